// Reading the mailbox through IMAP from the test Dovecot: listing 1 000 new messages and
// fetching them (every attachment on disk before the call returns), against the curl command
// line doing the same in the same run. PLEMO_BENCH_IMAP_PORT names the Dovecot's IMAP port
// when it is not the tests' own.

#include "benchpair.h"
#include "mail/mailbox.h"
#include "mail/mailboxkinds.h"
#include "mail/mailboxsync.h"
#include "mailservers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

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
    TMailboxAccount account = server.account(TMailboxAccount::Kind::Imap, false);
    if (const int port = qEnvironmentVariableIntValue("PLEMO_BENCH_IMAP_PORT"); port > 0)
        account.port = port;
    QTemporaryDir work;
    const QString config = work.filePath(u"curl.conf"_s);
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            die(u"cannot write "_s + config);
        file.write("user = \"" + server.user.toUtf8() + ':' + server.password.toUtf8() + "\"\n");
    }
    const QString url = u"imap://127.0.0.1:%1/INBOX"_s.arg(account.port);
    const QString range = u"[1-%1]"_s.arg(Messages);
    const auto markUnseen = [&] {
        runCurl(config, {url, u"-X"_s, u"UID STORE 1:* -FLAGS.SILENT (\\Seen)"_s});
    };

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
                runCurl(config, {url, u"-X"_s, u"UID SEARCH UNSEEN"_s, u"-o"_s, u"/dev/null"_s});
                runCurl(config, {url + u";UID="_s + range + u";SECTION=HEADER"_s, u"-o"_s,
                                 work.filePath(u"h#1"_s)});
            },
            markUnseen));
    report("list 1000 new messages (IMAP)", listOurs, listRaw, 1.5);

    // Each round writes into a new empty folder, as the import manager does, curl too.
    std::unique_ptr<QTemporaryDir> saved;
    const auto freshFolder = [&] {
        saved.reset();
        saved = std::make_unique<QTemporaryDir>();
    };
    // Fetched as one batch: every attachment written, all synced, before any could be deleted.
    const auto [fetchOurs, fetchRaw] = medianMicros(
        5,
        TTimed(
            [&] {
                QList<TMessageFetch> fetches;
                for (const TEDSMailMessage& message : listed)
                    fetches.append({message.FMessageID, saved->path(), {}, {}});
                FetchMessages(account, fetches);
                for (const TMessageFetch& fetch : fetches)
                    if (fetch.files.isEmpty())
                        die(u"fetch failed: "_s + fetch.bodyText);
            },
            freshFolder),
        TTimed(
            [&] {
                runCurl(config, {url + u";UID="_s + range, u"-o"_s, saved->filePath(u"m#1"_s)});
            },
            freshFolder));
    report("fetch 1000 messages (IMAP), durable", fetchOurs, fetchRaw, 1.5);
    // Where the batch's time goes: the server's answers (one exchange), reading and writing,
    // the syncs.
    {
        QTemporaryDir parts;
        QStringList ids;
        for (const TEDSMailMessage& message : listed)
            ids.append(message.FMessageID);
        QList<QByteArray> raws(ids.size());
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!FetchImapBatch(
                account, ids,
                [&](qsizetype i, const std::optional<QByteArray>& raw, const QString&) {
                    raws[i] = raw.value_or(QByteArray());
                },
                &error))
            die(error);
        const double retrieve = double(timer.nsecsElapsed()) / 1000.0;
        timer.restart();
        TAttachmentBatch batch;
        for (const QByteArray& raw : std::as_const(raws))
            (void)SaveMailContent(raw, parts.path(), &error, &batch);
        const double save = double(timer.nsecsElapsed()) / 1000.0;
        timer.restart();
        if (!batch.commit(&error))
            die(error);
        const double sync = double(timer.nsecsElapsed()) / 1000.0;
        // GMime's parsing alone, as reading the headers does it, without any file.
        timer.restart();
        for (const QByteArray& raw : std::as_const(raws))
            (void)ReadMailHeaders(raw, &error);
        const double parse = double(timer.nsecsElapsed()) / 1000.0;
        std::printf("  parts: retrieve %.1f ms, read and write %.1f ms (parsing alone %.1f ms), "
                    "sync %.1f ms\n",
                    retrieve / 1000, save / 1000, parse / 1000, sync / 1000);
    }
    // One at a time, as the import manager opens a message: each synced on its own.
    const auto [singleOurs, singleRaw] = medianMicros(
        1,
        TTimed(
            [&] {
                for (const TEDSMailMessage& message : listed) {
                    QString body;
                    if (FetchAttachments(account, message.FMessageID, saved->path(), &body)
                            .isEmpty())
                        die(u"fetch failed: "_s + body);
                }
            },
            freshFolder),
        TTimed(
            [&] {
                runCurl(config, {url + u";UID="_s + range, u"-o"_s, saved->filePath(u"m#1"_s)});
            },
            freshFolder));
    report("  one message at a time", singleOurs, singleRaw, 0);
    server.clear();
    return 0;
}
