/*
 * Runs the mailbox calls against a Dovecot server found through the environment, over IMAP and
 * POP3, with and without TLS. A typical test delivers numbered messages, lists them, and hands the
 * ids from that listing to a fetch or a delete, then looks at the files saved or lists again. The
 * message number ties subject, Message-ID, file name and attachment bytes together, so a mix-up
 * between messages shows. The fixture empties the shared maildir before and after each test, so
 * two runs must not use one server at the same time. The last tests check host names, ports and
 * account settings without any mail.
 */
#include "base/langtext.h"
#include "mail/mailbox.h"
#include "mail/mailmessage.h"
#include "mail/mailsession.h"
#include "mailservers.h"
#include "settings/mailparams.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = TMailboxAccount::Kind;
using Progress = QList<std::pair<int, int>>;

const QStringList Senders = {u"reply@customs.gov.ua"_s, u"smtp:  EDI@sfs.GOV.ua "_s};

// The step 7 has no common factor with 256, so the 5000 bytes take every value, zero and line ends
// included, and a transfer that treats them as text is noticed. Seed 1 begins 1, 8, 15. Seeds 1 to
// 5 differ at every position, so one attachment cannot pass for another.
QByteArray AttachmentBytes(int seed)
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char((i * 7 + seed) % 256));
    return bytes;
}

struct Reply
{
    // The From header as sent: an encoded name with an address, a plain name with an address, or a
    // bare address.
    QString from;
    bool accepted;
};

// Delivered in this order: the newest is the last.
const Reply Replies[] = {
    {u"=?utf-8?B?0JzQuNGC0L3QuNGG0Y8=?= <reply@customs.gov.ua>"_s, true},
    {u"spam@elsewhere.test"_s, false},
    {u"SFS Customs <EDI@SFS.GOV.UA>"_s, true},
    {u"Other <other@elsewhere.test>"_s, false},
    {u"reply@customs.gov.ua"_s, true},
};

// The subject is not plain ASCII, so comparing subjects also checks that the header text comes
// back intact.
QString Subject(int n)
{
    return u"Ответ %1"_s.arg(n);
}

// One way to reach the server. The name ends up in the test's name, so it may hold only letters,
// digits and underscores.
struct Transport
{
    const char* name;
    Kind kind;
    bool ssl;
};

// Gives each test an empty mailbox on the test server. Tests that need mail deliver it themselves.
class DovecotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString missing;
        server = TestDovecot::fromEnvironment(&missing);
        // Missing settings fail the test instead of skipping it. A fatal failure here also keeps
        // the test body from running with a server that is not set up.
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        server.clear();
    }
    void TearDown() override
    {
        // This runs even when SetUp failed, and then there may be no maildir to empty.
        if (!server.maildir.isEmpty())
            server.clear();
    }
    // Message n comes from Replies[n - 1], so messages 1, 3 and 5 have accepted senders and 2 and
    // 4 do not.
    void deliverFive() const
    {
        for (int n = 1; n <= 5; ++n)
            server.deliver(ReplyMessage(Replies[n - 1].from, Subject(n),
                                        u"r%1@customs.test"_s.arg(n), u"reply%1.p7s"_s.arg(n),
                                        AttachmentBytes(n)));
    }
    static QStringList subjects(const QList<TEDSMailMessage>& messages)
    {
        QStringList list;
        for (const TEDSMailMessage& message : messages)
            list.append(message.FSubject);
        return list;
    }

    TestDovecot server;
};

class MailboxTransport : public DovecotTest, public testing::WithParamInterface<Transport>
{
protected:
    TMailboxAccount account() const { return server.account(GetParam().kind, GetParam().ssl); }
    bool imap() const { return GetParam().kind == Kind::Imap; }
};

TEST_P(MailboxTransport, ListsAcceptedSendersNewestFirst)
{
    deliverFive();
    Progress progress;
    QString status;
    const auto messages = ListNewMessages(
        account(), Senders,
        [&progress](int total, int position) {
            // Returning false lets the listing go on; true would stop it.
            progress.append({total, position});
            return false;
        },
        &status);
    EXPECT_TRUE(status.isEmpty()) << status.toStdString();
    EXPECT_EQ(subjects(messages), QStringList({Subject(5), Subject(3), Subject(1)}));
    // The exact calls are fixed for each protocol: IMAP gives a total of 6 for the five messages,
    // POP3 gives 5 and reports position 1 twice. Both close with 0 and -1, which tells the caller
    // that the listing is over.
    const Progress expected =
        imap() ? Progress{{6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {0, -1}}
               : Progress{{5, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {0, -1}};
    EXPECT_EQ(progress, expected);
    ASSERT_EQ(messages.size(), 3);
    // The newest comes first, so index 2 is message 1, whose encoded sender name must arrive
    // decoded.
    EXPECT_EQ(messages[2].FFromName, u"Митниця"_s);
    EXPECT_EQ(messages[2].FFromAddr, u"reply@customs.gov.ua"_s);
    // Message 5 has a bare address, which then serves as the name too.
    EXPECT_EQ(messages[0].FFromName, u"reply@customs.gov.ua"_s);
    // Senders are matched without regard to case, but the address is kept as the header wrote it.
    EXPECT_EQ(messages[1].FFromAddr, u"EDI@SFS.GOV.UA"_s);
    EXPECT_EQ(messages[0].FMailTo, u"broker@plemo.test"_s);
    EXPECT_FALSE(messages[0].FDateTimeStr.isEmpty());
    // Over POP3 the id is the Message-ID without its angle brackets. Nothing is asked here about
    // the form of an IMAP id.
    if (!imap()) {
        EXPECT_EQ(messages[0].FMessageID, u"r5@customs.test"_s);
    }

    // Listing reads nothing: the same messages are new the next time.
    const auto again = ListNewMessages(account(), Senders, {}, &status);
    EXPECT_EQ(subjects(again), subjects(messages)) << status.toStdString();
}

TEST_P(MailboxTransport, StopHalfWayKeepsWhatWasFound)
{
    deliverFive();
    Progress progress;
    QString status;
    const auto messages = ListNewMessages(
        account(), Senders,
        [&progress](int total, int position) {
            progress.append({total, position});
            // The third call asks for the stop. By then message 5 has been taken and message 3 not
            // yet, for either protocol: IMAP is at position 3 and POP3, which reports position 1
            // twice, at position 2.
            return progress.size() == 3;
        },
        &status);
    EXPECT_EQ(subjects(messages), QStringList{Subject(5)});
    // Three calls and the closing one: a stopped listing also reports its end.
    ASSERT_EQ(progress.size(), 4);
    EXPECT_EQ(progress.last(), std::make_pair(0, -1));
}

TEST_P(MailboxTransport, FetchSavesTheAttachmentBytes)
{
    deliverFive();
    QString status;
    const auto messages = ListNewMessages(account(), Senders, {}, &status);
    ASSERT_EQ(messages.size(), 3) << status.toStdString();
    QTemporaryDir folder;
    QString body;
    // The id comes from a listing that has already ended, so it must still be good in a later
    // call. Index 1 is message 3, hence reply3.p7s and seed 3.
    const QStringList files =
        FetchAttachments(account(), messages[1].FMessageID, folder.path(), &body);
    ASSERT_EQ(files, QStringList{folder.filePath(u"reply3.p7s"_s)}) << body.toStdString();
    QFile file(files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), AttachmentBytes(3));
    EXPECT_EQ(body, u"Reply attached."_s);
}

TEST_P(MailboxTransport, FetchOfAnUnknownMessageGivesTheErrorText)
{
    deliverFive();
    QTemporaryDir folder;
    QString body;
    // The last argument receives the message text on success and the error text on failure, so an
    // empty file list can be explained to the user.
    EXPECT_TRUE(FetchAttachments(account(), u"999999"_s, folder.path(), &body).isEmpty());
    // PickLangText takes the Russian or the Ukrainian half, so the check holds in either language.
    EXPECT_TRUE(body.startsWith(PickLangText(u" Ошибка получения содержимого сообщения:| Помилка "
                                             u"отримання вмісту повідомлення:")))
        << body.toStdString();
}

// A batch: each message into its folder, an unknown one failing alone, no temporary file
// left behind, and a file of the same name replaced.
TEST_P(MailboxTransport, FetchOfSeveralMessagesSavesEachIntoItsFolder)
{
    deliverFive();
    QString status;
    const auto messages = ListNewMessages(account(), Senders, {}, &status);
    ASSERT_EQ(messages.size(), 3) << status.toStdString();
    QTemporaryDir first;
    QTemporaryDir second;
    {
        // The inner block closes the old file before the fetch has to replace it.
        QFile old(second.filePath(u"reply1.p7s"_s));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    // The unknown id stands between two good ones: a batch that gave up at the first failure would
    // leave the third entry without its file.
    QList<TMessageFetch> fetches{{messages[0].FMessageID, first.path(), {}, {}},
                                 {u"999999"_s, first.path(), {}, {}},
                                 {messages[2].FMessageID, second.path(), {}, {}}};
    FetchMessages(account(), fetches);
    EXPECT_EQ(fetches[0].files, QStringList{first.filePath(u"reply5.p7s"_s)})
        << fetches[0].bodyText.toStdString();
    EXPECT_EQ(fetches[0].bodyText, u"Reply attached."_s);
    EXPECT_TRUE(fetches[1].files.isEmpty());
    // Told apart from a message that has no attachment, so callers can report the failure.
    EXPECT_TRUE(fetches[1].failed);
    EXPECT_FALSE(fetches[0].failed || fetches[2].failed);
    // Either wording will do: one that names the id, or the same opening as a single fetch uses.
    EXPECT_TRUE(fetches[1].bodyText.contains(u"999999"_s) ||
                fetches[1].bodyText.startsWith(
                    PickLangText(u" Ошибка получения содержимого сообщения:| Помилка "
                                 u"отримання вмісту повідомлення:")))
        << fetches[1].bodyText.toStdString();
    EXPECT_EQ(fetches[2].files, QStringList{second.filePath(u"reply1.p7s"_s)});
    for (const auto& [path, seed] : {std::pair{first.filePath(u"reply5.p7s"_s), 5},
                                     std::pair{second.filePath(u"reply1.p7s"_s), 1}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), AttachmentBytes(seed));
    }
    const auto names = [](const QTemporaryDir& folder) {
        // Hidden files are listed as well, since a temporary file with a leading dot would
        // otherwise go unseen.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    };
    EXPECT_EQ(names(first), QStringList{u"reply5.p7s"_s});
    EXPECT_EQ(names(second), QStringList{u"reply1.p7s"_s});
}

// A batch meeting a message removed from the server after the listing and one past the
// largest answer taken: those two fail alone, the others are saved whole.
TEST_P(MailboxTransport, FetchOfSeveralMessagesOutlivesADeletedAndAnOversizedOne)
{
    // Message 3 carries 60000 bytes and will pass the limit of 40000 set below. The others carry
    // 5000, which stays well under it even when encoded for mail.
    for (int n = 1; n <= 4; ++n)
        server.deliver(ReplyMessage(u"reply@customs.gov.ua"_s, Subject(n),
                                    u"d%1@customs.test"_s.arg(n), u"reply%1.p7s"_s.arg(n),
                                    n == 3 ? QByteArray(60000, 'z') : AttachmentBytes(n)));
    QString status;
    const auto messages = ListNewMessages(account(), Senders, {}, &status);
    ASSERT_EQ(subjects(messages), QStringList({Subject(4), Subject(3), Subject(2), Subject(1)}))
        << status.toStdString();
    // The message is taken from the disk after the listing, so its id is known to the caller but
    // no longer to the server. It is found by its Message-ID in the content, and exactly one file
    // may match.
    QDirIterator files(server.maildir, QDir::Files, QDirIterator::Subdirectories);
    int removed = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("<d2@customs.test>"))
            removed += file.remove() ? 1 : 0;
    }
    ASSERT_EQ(removed, 1);
    // The limit is set on a copy and only for the fetch; the listing above ran with the usual
    // limits.
    TMailboxAccount limited = account();
    limited.limits.maxAnswerBytes = 40000;
    QTemporaryDir folder;
    QList<TMessageFetch> fetches;
    for (const TEDSMailMessage& message : messages)
        fetches.append({message.FMessageID, folder.path(), {}, {}});
    FetchMessages(limited, fetches);
    EXPECT_EQ(fetches[0].files, QStringList{folder.filePath(u"reply4.p7s"_s)})
        << fetches[0].bodyText.toStdString();
    EXPECT_EQ(fetches[3].files, QStringList{folder.filePath(u"reply1.p7s"_s)})
        << fetches[3].bodyText.toStdString();
    // With the newest first, index 1 is message 3, the oversized one, and index 2 is message 2,
    // the deleted one. Indexes 0 and 3 are messages 4 and 1.
    for (const int i : {1, 2}) {
        EXPECT_TRUE(fetches[i].failed) << i;
        EXPECT_TRUE(fetches[i].files.isEmpty()) << i;
    }
    // Only IMAP is held to a text that tells the two causes apart; for POP3 the failed mark is
    // enough.
    if (imap()) {
        EXPECT_TRUE(fetches[1].bodyText.contains(MailTooLargeText()))
            << fetches[1].bodyText.toStdString();
        EXPECT_TRUE(fetches[2].bodyText.contains(u"is not on the server"_s))
            << fetches[2].bodyText.toStdString();
    }
    for (const auto& [name, seed] :
         {std::pair{u"reply4.p7s"_s, 4}, std::pair{u"reply1.p7s"_s, 1}}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), AttachmentBytes(seed));
    }
    // entryList sorts by name, so reply1 comes before reply4 whatever the order of saving.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({u"reply1.p7s"_s, u"reply4.p7s"_s}));
}

TEST_P(MailboxTransport, WrongPasswordIsAnErrorWithoutThePassword)
{
    deliverFive();
    TMailboxAccount wrong = account();
    // A password found nowhere else, so meeting it in an error text can only mean that it leaked.
    // The status starts with a known word to show that the call really writes it.
    wrong.password = u"Wr0ngSecret-%1"_s.arg(QString::fromLatin1(GetParam().name));
    QString status = u"unchanged"_s;
    EXPECT_TRUE(ListNewMessages(wrong, Senders, {}, &status).isEmpty());
    EXPECT_FALSE(status.isEmpty());
    EXPECT_NE(status, u"unchanged"_s);
    EXPECT_FALSE(status.contains(wrong.password)) << status.toStdString();

    QString error;
    EXPECT_FALSE(TestIncoming(wrong, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(wrong.password)) << error.toStdString();
    // The same account with its own password gets in, so the refusals above were due to the
    // password alone.
    EXPECT_TRUE(TestIncoming(account(), &error)) << error.toStdString();

    QTemporaryDir folder;
    // These ids need not exist: the login fails first, and every entry must still be marked as
    // failed, not just the first.
    QList<TMessageFetch> fetches{{u"1"_s, folder.path(), {}, {}}, {u"2"_s, folder.path(), {}, {}}};
    FetchMessages(wrong, fetches);
    for (const TMessageFetch& fetch : std::as_const(fetches)) {
        EXPECT_TRUE(fetch.failed);
        EXPECT_FALSE(fetch.bodyText.contains(wrong.password)) << fetch.bodyText.toStdString();
    }
}

TEST_P(MailboxTransport, DeletedMessagesAreNotListedAgain)
{
    deliverFive();
    QString status;
    const auto messages = ListNewMessages(account(), Senders, {}, &status);
    ASSERT_EQ(messages.size(), 3) << status.toStdString();
    QString id = messages[0].FMessageID;
    if (!imap())
        id = id.toUpper(); // the Message-ID is matched without regard to case
    // The call's effect is judged by a new listing, where message 5 must be gone and messages 3
    // and 1 still stand.
    DeleteMessages(account(), {id});
    EXPECT_EQ(subjects(ListNewMessages(account(), Senders, {}, &status)),
              QStringList({Subject(3), Subject(1)}));
}

INSTANTIATE_TEST_SUITE_P(
    Transports, MailboxTransport,
    testing::Values(Transport{"imap", Kind::Imap, false}, Transport{"imaps", Kind::Imap, true},
                    Transport{"pop3", Kind::Pop3, false}, Transport{"pop3s", Kind::Pop3, true}),
    [](const testing::TestParamInfo<Transport>& info) { return info.param.name; });

// Without a Message-ID a POP3 message is named by the server's unique id: it is opened and
// removed alone, and an empty id removes nothing.
TEST_F(DovecotTest, Pop3MessagesWithoutMessageIdStandOnlyForThemselves)
{
    for (int n = 1; n <= 3; ++n) {
        QByteArray raw = ReplyMessage(u"reply@customs.gov.ua"_s, Subject(n), u"gone@x"_s,
                                      u"reply%1.p7s"_s.arg(n), AttachmentBytes(n));
        // The whole header line goes, line end included, so that no blank line cuts the headers
        // short. The check after it catches a change in how ReplyMessage writes the line, which
        // would make the replacement do nothing.
        raw.replace("Message-ID: <gone@x>\r\n", "");
        ASSERT_FALSE(raw.contains("Message-ID"));
        server.deliver(raw);
    }
    const TMailboxAccount pop3 = server.account(Kind::Pop3, true);
    QString status;
    const auto messages = ListNewMessages(pop3, Senders, {}, &status);
    ASSERT_EQ(messages.size(), 3) << status.toStdString();
    QStringList ids;
    for (const TEDSMailMessage& message : messages)
        ids << message.FMessageID;
    // Were the ids empty or shared, fewer than three would be left here.
    ids.removeDuplicates();
    ASSERT_EQ(ids.size(), 3) << ids.join(u' ').toStdString();

    QTemporaryDir folder;
    QString body;
    const QStringList files = FetchAttachments(pop3, messages[1].FMessageID, folder.path(), &body);
    ASSERT_EQ(files.size(), 1) << body.toStdString();
    QFile attachment(files.first());
    ASSERT_TRUE(attachment.open(QIODevice::ReadOnly));
    EXPECT_EQ(attachment.readAll(), AttachmentBytes(2));

    // None of the three messages has a Message-ID, so an empty id compared carelessly would match
    // them all.
    DeleteMessages(pop3, {QString()});
    EXPECT_EQ(ListNewMessages(pop3, Senders, {}, &status).size(), 3);
    DeleteMessages(pop3, {messages[1].FMessageID});
    EXPECT_EQ(subjects(ListNewMessages(pop3, Senders, {}, &status)),
              QStringList({Subject(3), Subject(1)}));
}

TEST_F(DovecotTest, ImapDeletionKeepsACopyInTheRefusalFolder)
{
    deliverFive();
    const TMailboxAccount imap = server.account(Kind::Imap, true);
    QString status;
    const auto messages = ListNewMessages(imap, Senders, {}, &status);
    ASSERT_EQ(messages.size(), 3) << status.toStdString();
    // Indexes 0 and 2 are messages 5 and 1; message 3 stays in the inbox.
    DeleteMessages(imap, {messages[0].FMessageID, messages[2].FMessageID});
    EXPECT_EQ(subjects(ListNewMessages(imap, Senders, {}, &status)), QStringList{Subject(3)});

    QStringList kept;
    // The copies are looked for on the disk, under the folder's dotted name in the maildir. The
    // search goes into subdirectories because a maildir keeps its messages in those.
    QDirIterator it(QDir(server.maildir).filePath(u".PlemoRefuse"_s), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray raw = file.readAll();
            for (int n : {1, 5})
                if (raw.contains("<r" + QByteArray::number(n) + "@customs.test>"))
                    kept.append(QString::number(n));
        }
    }
    // The iterator promises no order, so the numbers are sorted before the comparison.
    kept.sort();
    EXPECT_EQ(kept, QStringList({u"1"_s, u"5"_s}));
}

TEST_F(DovecotTest, ImapDeletionWithoutARefusalFolderStillDeletes)
{
    deliverFive();
    // A plain file where the folder would go: the server cannot create the folder.
    QFile blocker(QDir(server.maildir).filePath(u".PlemoRefuse"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TMailboxAccount imap = server.account(Kind::Imap, false);
    QString status;
    const auto messages = ListNewMessages(imap, Senders, {}, &status);
    ASSERT_EQ(messages.size(), 3) << status.toStdString();
    DeleteMessages(imap, {messages[0].FMessageID});
    EXPECT_EQ(subjects(ListNewMessages(imap, Senders, {}, &status)),
              QStringList({Subject(3), Subject(1)}));
    // The blocker is still a plain file: no folder took its place, and the message was deleted
    // without a copy.
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

TEST_F(DovecotTest, ListingsInParallelThreadsDoNotMeet)
{
    deliverFive();
    const QStringList expected = {Subject(5), Subject(3), Subject(1)};
    // The server numbers the new messages at its first look; that look comes first here.
    QString status;
    ASSERT_EQ(subjects(ListNewMessages(server.account(Kind::Imap, false), Senders, {}, &status)),
              expected)
        << status.toStdString();
    // Each thread writes only its own entry, and the entries are read after the threads are
    // joined, so no lock is needed.
    QStringList results[4];
    const TMailboxAccount accounts[4] = {
        server.account(Kind::Imap, true), server.account(Kind::Pop3, true),
        server.account(Kind::Imap, false), server.account(Kind::Pop3, false)};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it while the thread runs. The
        // status inside belongs to the thread as well and hides the outer one.
        threads.emplace_back([&, i] {
            QString status;
            for (int round = 0; round < 3; ++round)
                results[i] += subjects(ListNewMessages(accounts[i], Senders, {}, &status));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Three rounds of three subjects make nine in a fixed order; a round that failed or mixed with
    // another would break the sequence.
    for (const QStringList& result : results)
        EXPECT_EQ(result, expected + expected + expected);
}

TEST_F(DovecotTest, ImapWithoutUnseenMessagesSaysSo)
{
    Progress progress;
    QString status;
    const auto messages = ListNewMessages(
        server.account(Kind::Imap, false), Senders,
        [&progress](int total, int position) {
            progress.append({total, position});
            return false;
        },
        &status);
    EXPECT_TRUE(messages.isEmpty());
    // An empty mailbox is not an error, yet the status is filled: it says there is nothing new and
    // names the server.
    EXPECT_EQ(status,
              PickLangText(u"Новые сообщения на сервере %1 отсутствуют|Нові повідомлення на "
                           u"сервері %1 відсутні")
                  .arg(u"localhost"_s));
    EXPECT_EQ(progress, Progress{std::make_pair(0, -1)});
}

TEST_F(DovecotTest, NoSendersListsNothing)
{
    deliverFive();
    QString status = u"unchanged"_s;
    bool called = false;
    // Without senders nothing could match, so even the closing progress call is left out and the
    // old status is emptied.
    EXPECT_TRUE(ListNewMessages(
                    server.account(Kind::Pop3, false), {},
                    [&called](int, int) { return called = true; }, &status)
                    .isEmpty());
    EXPECT_FALSE(called);
    EXPECT_TRUE(status.isEmpty());
}

// A TLS port and whether the account keeps the test authority's file. Every case must end in a
// refusal.
struct CertificateCase
{
    const char* name;
    int port;
    Kind kind;
    bool trustTestCa;
};

class RefusedCertificate : public DovecotTest, public testing::WithParamInterface<CertificateCase>
{
};

TEST_P(RefusedCertificate, GivesAClearMessage)
{
    deliverFive();
    TMailboxAccount account = server.account(GetParam().kind, true);
    account.port = GetParam().port;
    // Without this file the test authority is unknown and its certificate must be refused. The
    // first case keeps the file and is refused all the same.
    if (!GetParam().trustTestCa)
        account.caFile.clear();
    const QString expected = PickLangText(u"Сертификат сервера localhost не прошёл проверку|"
                                          u"Сертифікат сервера localhost не пройшов перевірку");
    QString status;
    EXPECT_TRUE(ListNewMessages(account, Senders, {}, &status).isEmpty());
    EXPECT_TRUE(status.startsWith(expected)) << status.toStdString();
    QString error;
    EXPECT_FALSE(TestIncoming(account, &error));
    EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
    QTemporaryDir folder;
    QString body;
    EXPECT_TRUE(FetchAttachments(account, u"1"_s, folder.path(), &body).isEmpty());
    // A fetch puts its own words before the reason, so the reason is searched for inside the text
    // and not at its start.
    EXPECT_TRUE(body.contains(expected)) << body.toStdString();
    // Several messages at once go over a connection of their own: refused the same way.
    QList<TMessageFetch> fetches{{u"1"_s, folder.path(), {}, {}}, {u"2"_s, folder.path(), {}, {}}};
    FetchMessages(account, fetches);
    for (const TMessageFetch& fetch : std::as_const(fetches)) {
        EXPECT_TRUE(fetch.failed);
        EXPECT_TRUE(fetch.bodyText.contains(expected)) << fetch.bodyText.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, RefusedCertificate,
    testing::Values(CertificateCase{"rogueImaps", 24994, Kind::Imap, true},
                    CertificateCase{"imapsWithoutTheTestCa", 24993, Kind::Imap, false},
                    CertificateCase{"pop3sWithoutTheTestCa", 24995, Kind::Pop3, false}),
    [](const testing::TestParamInfo<CertificateCase>& info) { return info.param.name; });

TEST(MailboxAccount, ServerNamesThatAreNoHostAreRefused)
{
    // A path, a blank, a user part, a query and no name at all: each must be refused as a host,
    // for both protocols, and with the same text from either call.
    for (const QString& name : {u"localhost/INBOX;UID=1"_s, u"mail host"_s, u"user@localhost"_s,
                                u"localhost?x"_s, QString()}) {
        for (const Kind kind : {Kind::Imap, Kind::Pop3}) {
            TMailboxAccount account;
            account.kind = kind;
            account.server = name;
            account.port = 24143;
            QString error;
            EXPECT_FALSE(TestIncoming(account, &error)) << name.toStdString();
            EXPECT_FALSE(error.isEmpty());
            QString status;
            EXPECT_TRUE(ListNewMessages(account, Senders, {}, &status).isEmpty());
            EXPECT_EQ(status, error);
        }
    }
}

// Port 0 means the protocol's usual port. POP3 with TLS also turns 110 into 995, while IMAP with
// TLS keeps a given 143; other given ports are used as they are.
TEST(MailboxAccount, PortFollowsProtocolAndTls)
{
    struct Case
    {
        Kind kind;
        bool ssl;
        int given;
        int used;
    };
    const Case cases[] = {
        {Kind::Pop3, false, 0, 110},       {Kind::Pop3, true, 0, 995},
        {Kind::Pop3, true, 110, 995},      {Kind::Pop3, false, 110, 110},
        {Kind::Pop3, true, 24995, 24995},  {Kind::Imap, false, 0, 143},
        {Kind::Imap, true, 0, 993},        {Kind::Imap, true, 143, 143},
        {Kind::Imap, false, 24143, 24143},
    };
    for (const Case& c : cases) {
        TMailboxAccount account;
        account.kind = c.kind;
        account.ssl = c.ssl;
        account.port = c.given;
        EXPECT_EQ(MailPort(account), c.used) << int(c.kind) << ' ' << c.ssl << ' ' << c.given;
    }
}

TEST(MailboxAccount, ComesFromTheMailParameters)
{
    TMailParams params;
    params.POP3Server = u" mail.example.test "_s;
    params.POP3User = u"broker"_s;
    params.POP3Pswd = u"secret"_s;
    params.TlsCaFile = u"/etc/ca.pem"_s;
    params.MapiMaildir = u"/home/u/Maildir"_s;
    struct Case
    {
        bool readFromPop3, useImap, ssl;
        QString port;
        Kind kind;
        int expectedPort;
    };
    // Without ReadFromPOP3 the kind is Maildir even though UseImap is set. A port that is no
    // number, such as x or an empty text, becomes 0, which MailPort replaces with the usual one.
    const Case cases[] = {
        {true, true, true, u"993"_s, Kind::Imap, 993},
        {true, false, false, u"110"_s, Kind::Pop3, 110},
        {true, false, true, u"x"_s, Kind::Pop3, 0},
        {true, true, false, u""_s, Kind::Imap, 0},
        {false, true, false, u"143"_s, Kind::Maildir, 143},
    };
    // The same parameters serve all the cases, so every row sets each of the four values that
    // vary.
    for (const Case& c : cases) {
        params.ReadFromPOP3 = c.readFromPop3;
        params.UseImap = c.useImap;
        params.Pop3SSL = c.ssl;
        params.POP3Port = c.port;
        const TMailboxAccount account = MailboxAccountFrom(params);
        EXPECT_EQ(account.kind, c.kind);
        EXPECT_EQ(account.port, c.expectedPort);
        EXPECT_EQ(account.ssl, c.ssl);
        // The blanks around the server name in the parameters must be gone.
        EXPECT_EQ(account.server, u"mail.example.test"_s);
        EXPECT_EQ(account.user, u"broker"_s);
        EXPECT_EQ(account.password, u"secret"_s);
        EXPECT_EQ(account.caFile, u"/etc/ca.pem"_s);
        EXPECT_EQ(account.maildir, u"/home/u/Maildir"_s);
    }
}

} // namespace
