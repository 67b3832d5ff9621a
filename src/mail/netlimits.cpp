/*
 * Turns configured time-outs into limits on one libcurl transfer and afterwards names the limit
 * that ended it. attach comes first: it starts the clocks and registers progress, which libcurl
 * calls while the transfer runs, and take is fed the sizes of the received chunks. Both progress
 * and take leave flags behind, and reason weighs these flags, the curl code and the elapsed time
 * once the transfer is over. The free functions build the two-language texts and decide whether a
 * host is this machine.
 */
#include "netlimits.h"

#include "base/langtext.h"
#include "settings/mailparams.h"

#include <QHostAddress>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

TNetLimits NetLimitsFrom(const TMailParams& params)
{
    // maxAnswerBytes and cancel keep their defaults, no bound and no flag, so a caller that wants
    // either sets it on the result.
    TNetLimits limits;
    limits.connectSeconds = params.ConnectTimeout;
    limits.stallSeconds = params.StallTimeout;
    limits.totalSeconds = params.TotalTimeout;
    return limits;
}

void TNetWatch::attach(void* handle)
{
    auto* curl = static_cast<CURL*>(handle);
    FCurl = handle;
    FStarted.start();
    FLastMove.start();
    // curl reads 0 as its built-in default for the connect time-out and as no limit for the total
    // one, so a zero or negative setting becomes 1 s.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(qMax(1, FLimits.connectSeconds)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(qMax(1, FLimits.totalSeconds)));
    // libcurl's own stall check covers the transfer; ours covers the protocol's exchanges too.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(qMax(1, FLimits.stallSeconds)));
    // libcurl calls the progress function only with NOPROGRESS at 0. It gets this object's
    // address, so the watch must stay in place until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TNetWatch::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
}

bool TNetWatch::take(qint64 bytes)
{
    // With a bound of 1000, chunks of 600 and 400 still pass; one byte more sets the flag, which
    // then stays set.
    FAnswer += bytes;
    if (FLimits.maxAnswerBytes > 0 && FAnswer > FLimits.maxAnswerBytes)
        FOversized = true;
    return !FOversized;
}

// A non-zero return makes libcurl abort the transfer, and the flag set just before it tells reason
// why.
int TNetWatch::progress(void* self, long long, long long dlNow, long long, long long ulNow)
{
    auto* watch = static_cast<TNetWatch*>(self);
    if (watch->FLimits.cancel && watch->FLimits.cancel->load()) {
        watch->FCancelled = true;
        return 1;
    }
    const long long moved = dlNow + ulNow;
    if (moved != watch->FMoved) {
        watch->FMoved = moved;
        watch->FLastMove.start();
    }
    // Before the transfer the connect time-out rules; the stall clock starts once connected.
    if (!watch->FConnected) {
        // APPCONNECT_TIME stays 0 on a connection without TLS; there the TCP time shows that the
        // connection stands.
        curl_off_t connected = 0;
        curl_easy_getinfo(static_cast<CURL*>(watch->FCurl), CURLINFO_APPCONNECT_TIME_T, &connected);
        curl_off_t tcp = 0;
        curl_easy_getinfo(static_cast<CURL*>(watch->FCurl), CURLINFO_CONNECT_TIME_T, &tcp);
        if (connected > 0 || tcp > 0) {
            watch->FConnected = true;
            watch->FLastMove.start();
        }
    }
    if (watch->FConnected &&
        watch->FLastMove.hasExpired(qint64(watch->FLimits.stallSeconds) * 1000)) {
        watch->FStalled = true;
        return 1;
    }
    return 0;
}

QString TNetWatch::reason(int curlCode, const QString& server) const
{
    if (FCancelled)
        return NetCancelledText(server);
    if (FOversized)
        return PickLangText(u"Ответ сервера %1 длиннее %2 байт и обрезан.|"
                            u"Відповідь сервера %1 довша за %2 байт і обрізана.")
            .arg(server)
            .arg(FLimits.maxAnswerBytes);
    const qint64 elapsed = FStarted.elapsed();
    // libcurl reports its low-speed abort with the same code as its other time-outs, so the
    // elapsed time tells them apart. With limits of 15, 30 and 600 s, an end after 40 s is a
    // stall, after 15.2 s a failed connect and after 600 s the total limit.
    if (FStalled || (curlCode == CURLE_OPERATION_TIMEDOUT &&
                     elapsed > qint64(FLimits.connectSeconds) * 1000 + 500 &&
                     elapsed < qint64(FLimits.totalSeconds) * 1000 - 500))
        return NetStalledText(server, FLimits.stallSeconds);
    if (curlCode != CURLE_OPERATION_TIMEDOUT)
        return {};
    if (elapsed <= qint64(FLimits.connectSeconds) * 1000 + 500)
        return PickLangText(u"Сервер %1 не ответил на соединение за %2 с (ConnectTimeout).|"
                            u"Сервер %1 не відповів на з'єднання за %2 с (ConnectTimeout).")
            .arg(server)
            .arg(FLimits.connectSeconds);
    return NetTotalTimeText(server, FLimits.totalSeconds);
}

QString NetCancelledText(const QString& server)
{
    return PickLangText(u"Соединение с сервером %1 прервано пользователем.|"
                        u"З'єднання з сервером %1 перервано користувачем.")
        .arg(server);
}

QString NetStalledText(const QString& server, int seconds)
{
    return PickLangText(u"Сервер %1 не отвечает %2 с (StallTimeout).|"
                        u"Сервер %1 не відповідає %2 с (StallTimeout).")
        .arg(server)
        .arg(seconds);
}

QString NetTotalTimeText(const QString& server, int seconds)
{
    return PickLangText(u"Обмен с сервером %1 не завершён за %2 с (TotalTimeout).|"
                        u"Обмін з сервером %1 не завершено за %2 с (TotalTimeout).")
        .arg(server)
        .arg(seconds);
}

bool IsLoopbackHost(const QString& host)
{
    // QHostAddress wants "::1" without the brackets of "[::1]". It looks up no names, so a host
    // name other than localhost gives a null address and the answer false.
    QString name = host.trimmed();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    if (name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

QString PlainPasswordRefusedText(const QString& server)
{
    return PickLangText(u"Пароль не отправлен: соединение с сервером %1 не защищено (TLS "
                        u"выключен). Включите безопасное соединение.|Пароль не надіслано: "
                        u"з'єднання з сервером %1 не захищене (TLS вимкнено). Увімкніть "
                        u"безпечне з'єднання.")
        .arg(server);
}
