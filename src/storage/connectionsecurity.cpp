/*
 * Decides from a PostgreSQL connection string whether traffic would leave this machine without TLS
 * being required, and words the warning for it. CrossesNetworkUnencrypted collects hosts and
 * sslmode from either the URL or the key=value form, fills gaps from PGHOST and PGSSLMODE, and
 * asks isThisMachine about each host. Nothing is connected or looked up; the answer rests on the
 * text and the environment alone.
 */
#include "connectionsecurity.h"

#include "base/langtext.h"
#include "shareddatabase.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isThisMachine(const QString& host)
{
    if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@'))
        return true;
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 ||
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool CrossesNetworkUnencrypted(const QString& connection)
{
    QStringList hosts;
    QString sslmode;
    bool named = false; // a service file may say anything: nothing is known then
    if (connection.contains(u"://")) {
        const QUrl url(connection);
        // Several hosts are written host1,host2 in the authority part.
        const QString authority = connection.section(u"://"_s, 1).section(u'/', 0, 0);
        // For u@db1:5432,[::1]:5433 the text after the last @ splits into two parts. The first is
        // cut at its colon to db1; the second is cut at its bracket to ::1, because colons belong
        // to the address.
        for (const QString& part : authority.section(u'@', -1).split(u',')) {
            QString host = part;
            if (host.startsWith(u'['))
                host = host.mid(1).section(u']', 0, 0);
            else
                host = host.section(u':', 0, 0);
            hosts << QUrl::fromPercentEncoding(host.toUtf8());
        }
        const QUrlQuery query(url);
        sslmode = query.queryItemValue(u"sslmode"_s);
        // A host parameter replaces the hosts of the authority part, while hostaddr adds to them,
        // so a remote hostaddr counts even beside a local host.
        if (query.hasQueryItem(u"host"_s))
            hosts = query.queryItemValue(u"host"_s, QUrl::FullyDecoded).split(u',');
        if (query.hasQueryItem(u"hostaddr"_s))
            hosts << query.queryItemValue(u"hostaddr"_s).split(u',');
        named = query.hasQueryItem(u"service"_s);
    } else {
        // A value is either quoted, where a backslash may escape a quote, or runs to the next
        // space. The quotes are stripped below but backslashes stay in the value.
        static const QRegularExpression pair(uR"((\w+)\s*=\s*('(?:[^'\\]|\\.)*'|\S+))"_s);
        for (const QRegularExpressionMatch& match : pair.globalMatch(connection)) {
            QString value = match.captured(2);
            if (value.startsWith(u'\''))
                value = value.mid(1, value.size() - 2);
            const QString key = match.captured(1).toLower();
            if (key == u"host" || key == u"hostaddr")
                hosts << value.split(u',');
            else if (key == u"sslmode")
                sslmode = value;
            else if (key == u"service")
                named = true;
        }
    }
    if (hosts.isEmpty() && named)
        return false;
    // With PGHOST unset this adds an empty host, which isThisMachine takes as local.
    if (hosts.isEmpty())
        hosts << qEnvironmentVariable("PGHOST");
    if (sslmode.isEmpty())
        sslmode = qEnvironmentVariable("PGSSLMODE");
    // One remote host in the list is enough, as any of them may be the one connected to.
    const bool remote =
        std::any_of(hosts.begin(), hosts.end(), [](const QString& h) { return !isThisMachine(h); });
    static const QStringList Encrypted = {u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    return remote && !Encrypted.contains(sslmode.trimmed().toLower());
}

QString UnencryptedConnectionText(const QString& connection, quint16 language)
{
    return PickLangText(u"Соединение с сервером базы данных %1 не защищено TLS: пароли и "
                        u"сертификаты передаются по сети открыто. Добавьте в строку "
                        u"подключения sslmode=verify-full и сертификат сервера (см. README).|"
                        u"З'єднання з сервером бази даних %1 не захищене TLS: паролі та "
                        u"сертифікати передаються мережею відкрито. Додайте до рядка "
                        u"підключення sslmode=verify-full і сертифікат сервера (див. README)."_s,
                        language)
        .arg(SharedServerDisplayName(connection));
}
