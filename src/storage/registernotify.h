#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDriver>

class TDbDatabase;

// Other users' changes to the certificate register, told by the shared server: triggers on
// `cert` and `cert_goods` notify one fixed channel after every statement that changes them,
// and each open register listens on it. The embedded engine has one user: nothing there.
inline constexpr char16_t RegisterChannel[] = u"plemo_register";

// Makes the notifying triggers on a PostgreSQL database whose certificate tables exist; may
// run again and from two processes at once. True at once on the embedded engine.
bool EnsureRegisterNotifications(TDbDatabase& db, QString* error);

// Listens on the register channel through a database session and tells of changes made by
// other sessions; this session's own changes are known to it already.
class TRegisterNotifications : public QObject
{
    Q_OBJECT
public:
    explicit TRegisterNotifications(TDbDatabase& db, QObject* parent = nullptr);
    ~TRegisterNotifications() override;

    // False on the embedded engine or when the server refuses to listen.
    bool subscribe();
    bool subscribed() const { return FSubscribed; }

Q_SIGNALS:
    void changedElsewhere();
    // Every notice on the channel, this session's own included (for tests).
    void noticed(QSqlDriver::NotificationSource source);

private:
    void onNotification(const QString& name, QSqlDriver::NotificationSource source);

    TDbDatabase& FDb;
    QPointer<QSqlDriver> FDriver;
    bool FSubscribed = false;
};
