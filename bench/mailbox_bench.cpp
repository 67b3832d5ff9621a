// Reading the mailbox through IMAP from the test Dovecot: listing 1 000 new messages and
// fetching each, against the curl command line doing the same in the same run.

#include "benchpair.h"
#include "mail/mailbox.h"
#include "mailservers.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Messages = 1000;
// The same address the test messages are sent from below, so the listing has to find all of them.
const QStringList Senders = {u"reply@customs.gov.ua"_s};

// Runs curl with the login in a config file, so that it stays off the command line.
void runCurl(const QString& config, const QStringList& arguments)
{
    QProcess curl;
    // With -sS curl shows no progress but still writes errors to stderr, which is the text die
    // prints.
    curl.start(u"curl"_s, QStringList{u"-sS"_s, u"-K"_s, config} + arguments);
    // The limit is ten minutes, in milliseconds. A curl that could not be started also ends up
    // here, since the wait then returns false.
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        die(u"curl failed: "_s + QString::fromUtf8(curl.readAllStandardError()));
}

} // namespace

int main()
{
    QString missing;
    const TestDovecot server = TestDovecot::fromEnvironment(&missing);
    if (!missing.isEmpty())
        die(missing);
    server.clear();
    for (int n = 1; n <= Messages; ++n)
        server.deliver(ReplyMessage(u"reply@customs.gov.ua"_s, u"Reply %1"_s.arg(n),
                                    u"m%1@customs.test"_s.arg(n), u"r%1.xml"_s.arg(n),
                                    QByteArray(200, 'x')));
    const TMailboxAccount account = server.account(TMailboxAccount::Kind::Imap, false);
    QTemporaryDir work;
    const QString config = work.filePath(u"curl.conf"_s);
    {
        // The inner block closes the file, which flushes the login to disk before curl reads it.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            die(u"cannot write "_s + config);
        file.write("user = \"" + server.user.toUtf8() + ':' + server.password.toUtf8() + "\"\n");
    }
    const QString url = u"imap://127.0.0.1:24143/INBOX"_s;
    // curl expands the brackets itself and makes one request for each number, so the messages are
    // expected to have the UIDs 1 to 1000.
    const QString range = u"[1-%1]"_s.arg(Messages);
    // Fetching a message body section over IMAP can set the Seen flag, and a search for unseen
    // messages would then find fewer. Both sides therefore clear the flag before each run, outside
    // the timed part.
    const auto markUnseen = [&] {
        runCurl(config, {url, u"-X"_s, u"UID STORE 1:* -FLAGS.SILENT (\\Seen)"_s});
    };

    // Filled by each listing run; the fetch measurement below goes through the result of the last
    // one.
    QList<TEDSMailMessage> listed;
    const auto [listOurs, listRaw] = medianMicros(
        5,
        TTimed(
            [&] {
                QString status;
                listed = ListNewMessages(account, Senders, {}, &status);
                if (listed.size() != Messages)
                    die(u"listed %1 messages: %2"_s.arg(listed.size()).arg(status));
            },
            markUnseen),
        TTimed(
            [&] {
                // The raw listing takes two steps, a search for the unseen messages and then the
                // header of each message by UID.
                runCurl(config, {url, u"-X"_s, u"UID SEARCH UNSEEN"_s, u"-o"_s, u"/dev/null"_s});
                // curl puts the current number of the range in place of #1, so the headers land in
                // h1 to h1000.
                runCurl(config, {url + u";UID="_s + range + u";SECTION=HEADER"_s, u"-o"_s,
                                 work.filePath(u"h#1"_s)});
            },
            markUnseen));
    report("list 1000 new messages (IMAP)", listOurs, listRaw, 1.5);

    QTemporaryDir saved;
    // Each message fetched as the import manager fetches it, saving its attachments.
    const auto [fetchOurs, fetchRaw] = medianMicros(
        3,
        [&] {
            // An empty result ends the bench, and body then supplies the text of the error.
            for (const TEDSMailMessage& message : listed) {
                QString body;
                if (FetchAttachments(account, message.FMessageID, saved.path(), &body).isEmpty())
                    die(u"fetch failed: "_s + body);
            }
        },
        [&] {
            // One curl process fetches the whole range. Nothing is prepared between runs, because
            // messages are asked for by UID whether seen or not.
            runCurl(config, {url + u";UID="_s + range, u"-o"_s, work.filePath(u"m#1"_s)});
        });
    report("fetch 1000 messages (IMAP)", fetchOurs, fetchRaw, 1.5);
    server.clear();
    return 0;
}
