#include "imapstream.h"

#include "mailmessage.h"
#include "mailsession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A line of the answer (not counting literals) longer than this is not IMAP we can use.
constexpr qsizetype MaxLineBytes = 1 << 20;
// A UID FETCH line stays well below the 8 000 bytes every server takes.
constexpr qsizetype MaxSetBytes = 6000;
// UID FETCH commands sent before the answer of the first of them is in.
constexpr qsizetype CommandsInFlight = 2;
// How often a wait looks at the cancel flag and the clocks.
constexpr int PollMilliseconds = 200;

// The UIDs as IMAP sets ("3:7,9"), each short enough for one command line.
QList<QByteArray> UidSets(QList<qint64> uids)
{
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    QList<QByteArray> sets;
    QByteArray set;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype last = i;
        while (last + 1 < uids.size() && uids[last + 1] == uids[last] + 1)
            ++last;
        QByteArray run = QByteArray::number(uids[i]);
        if (last > i)
            run += ':' + QByteArray::number(uids[last]);
        if (!set.isEmpty() && set.size() + run.size() + 1 > MaxSetBytes) {
            sets.append(set);
            set.clear();
        }
        set += (set.isEmpty() ? "" : ",") + run;
        i = last + 1;
    }
    if (!set.isEmpty())
        sets.append(set);
    return sets;
}

// A server's line as it may be shown: short, printable.
QString Excerpt(const QByteArray& line)
{
    QByteArray shown = line.left(120);
    for (char& c : shown)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            c = '?';
    return QString::fromUtf8(shown);
}

// The connection: libcurl connects and logs in, the commands and answers are ours.
class TImapConnection
{
public:
    explicit TImapConnection(const TMailboxAccount& account)
        : FAccount(account), FCurl(static_cast<CURL*>(NewMailHandle()))
    {}
    ~TImapConnection()
    {
        // An answer left half read would confuse libcurl's LOGOUT: the socket is shut first.
        if (FCurl && FBroken && FSocket != CURL_SOCKET_BAD)
            ::shutdown(FSocket, SHUT_RDWR);
        if (FCurl)
            curl_easy_cleanup(FCurl);
    }
    TImapConnection(const TImapConnection&) = delete;
    TImapConnection& operator=(const TImapConnection&) = delete;

    bool open();
    bool send(const QByteArray& bytes);
    // The next line without its line end.
    bool readLine(QByteArray* line);
    // size bytes of a literal into out, or skipped when out is null.
    bool readLiteral(qint64 size, QByteArray* out);
    // The total time-out starts again: a new message.
    void restartClock() { FStarted.start(); }
    // The stall clock starts again after a pause of our own.
    void resumed() { FLastMove.start(); }

    bool fail(const QString& text, bool cancelled = false)
    {
        if (FError.isEmpty())
            FError = text;
        FBroken = true;
        FCancelled = FCancelled || cancelled;
        return false;
    }
    QString error() const { return FError; }
    bool cancelled() const { return FCancelled; }

private:
    bool fill();
    // The cancel flag, the stall and the total time-out; false once one of them ends it.
    bool limitsHold();
    bool wait(short events);
    QString brokenOff(CURLcode code) const
    {
        return u"The connection to %1 broke off: %2"_s.arg(
            FAccount.server, MailErrorText(FAccount, code, nullptr, false));
    }

    const TMailboxAccount& FAccount;
    CURL* FCurl = nullptr;
    curl_socket_t FSocket = CURL_SOCKET_BAD;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    QElapsedTimer FStarted;
    QElapsedTimer FLastMove;
    QString FError;
    bool FBroken = false;
    bool FCancelled = false;
};

bool TImapConnection::open()
{
    if (!FCurl)
        return fail(u"The mail library could not start a connection."_s);
    if (const QString refusal = MailAccountRefusal(FAccount); !refusal.isEmpty())
        return fail(refusal);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetMailConnection(FCurl, FAccount, MailServerUrl(FAccount));
    // libcurl stops once it is logged in; the socket is then ours to talk on.
    curl_easy_setopt(FCurl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, errorBuffer);
    TNetWatch watch(FAccount.limits);
    watch.attach(FCurl);
    const CURLcode code = curl_easy_perform(FCurl);
    EndMailTransfer(FCurl);
    if (code != CURLE_OK) {
        const QString limit = watch.reason(code, FAccount.server);
        return fail(limit.isEmpty() ? MailErrorText(FAccount, code, errorBuffer, false) : limit,
                    watch.cancelled());
    }
    if (curl_easy_getinfo(FCurl, CURLINFO_ACTIVESOCKET, &FSocket) != CURLE_OK ||
        FSocket == CURL_SOCKET_BAD)
        return fail(u"The connection to %1 closed after the login."_s.arg(FAccount.server));
    FStarted.start();
    FLastMove.start();
    return true;
}

bool TImapConnection::limitsHold()
{
    const TNetLimits& limits = FAccount.limits;
    if (limits.cancel && limits.cancel->load())
        return fail(NetCancelledText(FAccount.server), true);
    if (FLastMove.hasExpired(qint64(limits.stallSeconds) * 1000))
        return fail(NetStalledText(FAccount.server, limits.stallSeconds));
    if (FStarted.hasExpired(qint64(limits.totalSeconds) * 1000))
        return fail(NetTotalTimeText(FAccount.server, limits.totalSeconds));
    return true;
}

// Waits until the socket can be read or written.
bool TImapConnection::wait(short events)
{
    if (!limitsHold())
        return false;
    pollfd watched{FSocket, events, 0};
    if (::poll(&watched, 1, PollMilliseconds) < 0 && errno != EINTR)
        return fail(u"The connection to %1 failed: %2"_s.arg(
            FAccount.server, QString::fromLocal8Bit(strerror(errno))));
    return true;
}

bool TImapConnection::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        size_t sent = 0;
        const CURLcode code =
            curl_easy_send(FCurl, bytes.constData() + done, size_t(bytes.size() - done), &sent);
        if (code == CURLE_AGAIN) {
            if (!wait(POLLOUT))
                return false;
            continue;
        }
        if (code != CURLE_OK)
            return fail(brokenOff(code));
        done += qsizetype(sent);
        FLastMove.start();
    }
    return true;
}

bool TImapConnection::fill()
{
    // What was read is dropped once it is half the buffer.
    if (FPos > 0 && FPos >= FBuffer.size() / 2) {
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    // Looked at before every read too, so that an answer that keeps coming is stopped as well.
    if (!limitsHold())
        return false;
    char chunk[64 * 1024];
    for (;;) {
        size_t received = 0;
        const CURLcode code = curl_easy_recv(FCurl, chunk, sizeof chunk, &received);
        if (code == CURLE_AGAIN) {
            if (!wait(POLLIN))
                return false;
            continue;
        }
        if (code != CURLE_OK)
            return fail(brokenOff(code));
        if (received == 0)
            return fail(
                u"The server %1 closed the connection before its answer was complete."_s.arg(
                    FAccount.server));
        FBuffer.append(chunk, qsizetype(received));
        FLastMove.start();
        return true;
    }
}

bool TImapConnection::readLine(QByteArray* line)
{
    qsizetype searched = 0; // counted from FPos: filling may move what is left
    for (;;) {
        const qsizetype end = FBuffer.indexOf('\n', FPos + searched);
        if (end >= 0) {
            qsizetype length = end - FPos;
            if (length > 0 && FBuffer.at(end - 1) == '\r')
                --length;
            *line = FBuffer.mid(FPos, length);
            FPos = end + 1;
            return true;
        }
        if (FBuffer.size() - FPos > MaxLineBytes)
            return fail(u"The server %1 sent a line longer than %2 bytes."_s.arg(FAccount.server)
                            .arg(MaxLineBytes));
        searched = FBuffer.size() - FPos;
        if (!fill())
            return false;
    }
}

bool TImapConnection::readLiteral(qint64 size, QByteArray* out)
{
    if (out) {
        out->clear();
        out->reserve(qsizetype(size));
    }
    qint64 left = size;
    while (left > 0) {
        if (FPos == FBuffer.size() && !fill())
            return false;
        const qsizetype take = qsizetype(qMin<qint64>(left, FBuffer.size() - FPos));
        if (out)
            out->append(FBuffer.constData() + FPos, take);
        FPos += take;
        left -= take;
    }
    return true;
}

// The size of the literal a line ends with ("{123}" or "{123+}").
std::optional<qint64> LiteralSize(const QByteArray& line)
{
    if (!line.endsWith('}'))
        return std::nullopt;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0)
        return std::nullopt;
    QByteArray digits = line.mid(open + 1, line.size() - open - 2);
    if (digits.endsWith('+'))
        digits.chop(1);
    if (digits.isEmpty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// One untagged FETCH answer, its literals read aside: the text with "{n}" where each was.
struct TFetchAnswer
{
    QByteArray text;
    QList<QByteArray> literals;
    QList<bool> skipped; // a literal past the largest message, not kept
};

// Reads the items of "(UID 5 FLAGS (\Seen) BODY[] {123})": the UID and the message.
class TItemReader
{
public:
    explicit TItemReader(const TFetchAnswer& answer) : FAnswer(answer) {}

    // False when the text is not a list of items.
    bool read(qsizetype from, TImapFetched* fetched, bool* hasBody)
    {
        FPos = from;
        *hasBody = false;
        const QByteArray& text = FAnswer.text;
        for (;;) {
            while (FPos < text.size() && text.at(FPos) == ' ')
                ++FPos;
            if (FPos >= text.size())
                return false;
            if (text.at(FPos) == ')')
                return FPos + 1 == text.size();
            const QByteArray name = readName().toUpper();
            if (name.isEmpty() || FPos >= text.size() || text.at(FPos) != ' ')
                return false;
            ++FPos;
            const qsizetype valueStart = FPos;
            const int literal = FLiteral;
            if (!skipValue())
                return false;
            if (name == "UID") {
                bool ok = false;
                fetched->uid = text.mid(valueStart, FPos - valueStart).toLongLong(&ok);
                if (!ok || fetched->uid <= 0)
                    return false;
            } else if (name == "BODY[]") {
                *hasBody = true;
                if (FLiteral > literal) {
                    fetched->raw = FAnswer.literals.at(literal);
                    fetched->tooLarge = FAnswer.skipped.at(literal);
                } else if (text.at(valueStart) == '"') {
                    fetched->raw = unquoted(valueStart);
                } // NIL: nothing
            }
        }
    }

private:
    // An item's name: an atom with its section ("BODY[HEADER.FIELDS (TO)]<0>").
    QByteArray readName()
    {
        const QByteArray& text = FAnswer.text;
        const qsizetype start = FPos;
        int depth = 0;
        while (FPos < text.size()) {
            const char c = text.at(FPos);
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (depth == 0 && (c == ' ' || c == '(' || c == ')'))
                break;
            ++FPos;
        }
        return text.mid(start, FPos - start);
    }
    bool skipQuoted()
    {
        const QByteArray& text = FAnswer.text;
        for (++FPos; FPos < text.size(); ++FPos) {
            if (text.at(FPos) == '\\')
                ++FPos;
            else if (text.at(FPos) == '"') {
                ++FPos;
                return true;
            }
        }
        return false;
    }
    bool skipLiteral()
    {
        const qsizetype close = FAnswer.text.indexOf('}', FPos);
        if (close < 0 || FLiteral >= FAnswer.literals.size())
            return false;
        FPos = close + 1;
        ++FLiteral;
        return true;
    }
    bool skipValue()
    {
        const QByteArray& text = FAnswer.text;
        int depth = 0;
        do {
            if (FPos >= text.size())
                return false;
            const char c = text.at(FPos);
            if (c == '"') {
                if (!skipQuoted())
                    return false;
            } else if (c == '{') {
                if (!skipLiteral())
                    return false;
            } else if (c == '(') {
                ++depth;
                ++FPos;
            } else if (c == ')') {
                if (depth == 0)
                    return false;
                --depth;
                ++FPos;
            } else if (c == ' ') {
                if (depth == 0)
                    return false;
                ++FPos;
            } else {
                while (FPos < text.size() && !QByteArrayView(" ()\"{").contains(text.at(FPos)))
                    ++FPos;
            }
        } while (depth > 0);
        return true;
    }
    QByteArray unquoted(qsizetype at) const
    {
        QByteArray value;
        const QByteArray& text = FAnswer.text;
        for (qsizetype i = at + 1; i < text.size() && text.at(i) != '"'; ++i) {
            if (text.at(i) == '\\' && i + 1 < text.size())
                ++i;
            value.append(text.at(i));
        }
        return value;
    }

    const TFetchAnswer& FAnswer;
    qsizetype FPos = 0;
    int FLiteral = 0;
};

} // namespace

TImapStreamEnd StreamImapMessages(const TMailboxAccount& account, const QList<qint64>& uids,
                                  const std::function<void(TImapFetched&&)>& take, QString* error)
{
    TImapConnection connection(account);
    const auto end = [&] {
        *error = connection.error();
        return connection.cancelled() ? TImapStreamEnd::Cancelled : TImapStreamEnd::Broken;
    };
    if (!connection.open())
        return end();
    // The commands go without waiting for answers, but only a few at a time: a server busy
    // sending a long answer may stop reading, and a full send buffer on both sides would
    // leave each waiting for the other.
    const QList<QByteArray> sets = UidSets(uids);
    qsizetype sent = 0;
    QSet<QByteArray> waiting{"F0"};
    const auto sendNext = [&](QByteArray commands) {
        while (sent < sets.size() && waiting.size() < CommandsInFlight + 1) {
            const QByteArray tag = 'F' + QByteArray::number(sent + 1);
            commands += tag + " UID FETCH " + sets[sent++] + " BODY[]\r\n";
            waiting.insert(tag);
        }
        return commands.isEmpty() || connection.send(commands);
    };
    if (!sendNext("F0 SELECT INBOX\r\n"))
        return end();

    const QSet<qint64> asked(uids.begin(), uids.end());
    QSet<qint64> handed;
    qint64 largest = MaxMailMessageBytes;
    if (account.limits.maxAnswerBytes > 0)
        largest = qMin(largest, account.limits.maxAnswerBytes);
    static thread_local const QRegularExpression fetchStart(
        u"^\\* \\d+ FETCH \\("_s, QRegularExpression::CaseInsensitiveOption);
    const auto notImap = [&](const QByteArray& line) {
        return connection.fail(u"The server %1 gave an answer that is not IMAP: %2"_s.arg(
            account.server, Excerpt(line)));
    };
    while (!waiting.isEmpty()) {
        QByteArray line;
        if (!connection.readLine(&line))
            return end();
        if (!line.startsWith("* ")) {
            const qsizetype space = line.indexOf(' ');
            const QByteArray tag = line.left(space);
            if (space < 0 || !waiting.contains(tag)) {
                notImap(line);
                return end();
            }
            const QByteArray status = line.mid(space + 1).trimmed();
            if (!status.startsWith("OK")) {
                connection.fail(
                    u"The server %1 refused: %2"_s.arg(account.server, Excerpt(status)));
                return end();
            }
            waiting.remove(tag);
            if (!sendNext(QByteArray()))
                return end();
            continue;
        }
        if (line.startsWith("* BYE")) {
            connection.fail(u"The server %1 closed the connection: %2"_s.arg(account.server,
                                                                             Excerpt(line.mid(6))));
            return end();
        }
        const bool fetch = fetchStart.match(QString::fromLatin1(line.left(40))).hasMatch();
        TFetchAnswer answer;
        answer.text = line;
        if (fetch)
            connection.restartClock();
        // The line goes on after each literal; only its newest part can announce the next.
        while (const std::optional<qint64> size = LiteralSize(line)) {
            const QByteArray before =
                answer.text.left(answer.text.lastIndexOf('{')).trimmed().toUpper();
            const bool message = fetch && before.endsWith("BODY[]");
            const bool skip = !message || *size > largest;
            QByteArray bytes;
            if (!connection.readLiteral(*size, skip ? nullptr : &bytes))
                return end();
            answer.literals.append(bytes);
            answer.skipped.append(message && skip);
            if (!connection.readLine(&line))
                return end();
            if (answer.text.size() + line.size() > MaxLineBytes) {
                notImap(line);
                return end();
            }
            answer.text += line;
        }
        if (!fetch)
            continue; // EXISTS, RECENT, FLAGS and the like
        TImapFetched fetched;
        bool hasBody = false;
        if (!TItemReader(answer).read(answer.text.indexOf('(') + 1, &fetched, &hasBody) ||
            (hasBody && fetched.uid <= 0)) {
            notImap(answer.text);
            return end();
        }
        // A change of flags the server reports on its own, or a message not asked for.
        if (!hasBody || !asked.contains(fetched.uid) || handed.contains(fetched.uid))
            continue;
        handed.insert(fetched.uid);
        take(std::move(fetched));
        // Saving it took our time, not the server's.
        connection.resumed();
    }
    error->clear();
    return TImapStreamEnd::Complete;
}
