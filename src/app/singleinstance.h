#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user: the first start listens on a local socket named after the
// program and the user; a later start only asks the first one to come to the front.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is the first; false after the running one was asked to raise
    // its window, and to open the file when one is named (this process should then end).
    bool Acquire(const QString& openFile = {});
    bool IsOwner() const { return FServer != nullptr; }

    static QString ServerName();

Q_SIGNALS:
    // Another start asked the running copy to bring its window to the front.
    void activationRequested();
    // Another start was given this file (an absolute path) to open.
    void fileOpenRequested(const QString& path);

private:
    bool notifyRunning(const QString& openFile);
    void acceptConnections();

    QLocalServer* FServer = nullptr;
};
