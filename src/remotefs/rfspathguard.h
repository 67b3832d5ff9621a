#pragma once

#include <QString>

// Keeps every path a client names inside one folder: a drive, a share, an absolute path, a
// ".." that climbs out or a symbolic link that leads out is refused.
class TRfsPathGuard
{
public:
    explicit TRfsPathGuard(const QString& root = {});

    QString root() const { return FRoot; }
    // 0 with the absolute path in resolved, or RfsError::AccessDenied / InvalidName.
    quint32 resolve(const QString& path, QString& resolved) const;

private:
    QString FRoot;
};
