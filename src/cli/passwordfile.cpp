/*
 * Turns a file's first line into a password string.
 */
#include "passwordfile.h"

#include <QFile>
#include <QTextStream>

std::optional<QString> ReadPasswordFile(const QString& file, QTextStream& err)
{
    QFile secret(file);
    if (!secret.open(QIODevice::ReadOnly)) {
        err << "plemoctl: " << file << ": " << secret.errorString() << '\n';
        return std::nullopt;
    }
    QByteArray line = secret.readLine();
    // A loop, because CR LF leaves two characters to drop. An empty line gives an empty password,
    // not none.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    line.fill('\0');
    return password;
}
