#pragma once

#include <QObject>
#include <QTimer>

class TDbDatabase;
class TRegisterModel;
class TRegisterNotifications;

// Keeps an open register up to date with the shared server: when another user saves or
// deletes a certificate the register is read again in place. A burst of changes (an import,
// a save of many goods lines) gives one reading.
class TRegisterFollower : public QObject
{
    Q_OBJECT
public:
    TRegisterFollower(TDbDatabase& db, TRegisterModel* model, QObject* parent = nullptr);

    // Starts listening; false on the embedded engine or when the server refuses.
    bool start();
    // A change was told and the register will be read again shortly.
    bool pending() const { return FDelay.isActive(); }
    TRegisterNotifications* notifications() const { return FNotifications; }

    static constexpr int CoalesceMs = 200;

Q_SIGNALS:
    void reloaded();

private:
    void reload();

    TRegisterModel* FModel;
    TRegisterNotifications* FNotifications;
    QTimer FDelay;
};
