// The batched IMAP fetch against answers a real server does not give: a peer of its own on
// loopback sends them. Whatever breaks, every message fails with a clear error and no file
// stays, so that no message is deleted from the server.
#include "imappeer.h"
#include "mail/mailbox.h"
#include "mailservers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Message(int n)
{
    return ReplyMessage(u"reply@customs.gov.ua"_s, u"Reply %1"_s.arg(n),
                        u"m%1@customs.test"_s.arg(n), u"reply%1.p7s"_s.arg(n),
                        QByteArray(300 + n, char('a' + n)));
}

QByteArray Literal(const QByteArray& bytes)
{
    return '{' + QByteArray::number(bytes.size()) + "}\r\n" + bytes;
}

TMailboxAccount PeerAccount(const ImapPeer& peer)
{
    TMailboxAccount account;
    account.kind = TMailboxAccount::Kind::Imap;
    account.server = u"127.0.0.1"_s;
    account.port = peer.port();
    account.user = u"broker"_s;
    account.password = u"secret"_s;
    account.limits.connectSeconds = 5;
    account.limits.stallSeconds = 2;
    return account;
}

QStringList Entries(const QTemporaryDir& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct BrokenAnswer
{
    const char* name;
    QByteArray answer;
    bool hangUp;
    QString expected; // a part of every message's error
};

class BrokenImapAnswer : public testing::TestWithParam<BrokenAnswer>
{
};

TEST_P(BrokenImapAnswer, FailsEveryMessageAndKeepsNoFile)
{
    ImapPeer peer(GetParam().answer, GetParam().hangUp);
    ASSERT_GT(peer.port(), 0);
    QTemporaryDir folder;
    QList<TMessageFetch> fetches{{u"1"_s, folder.path(), {}, {}}, {u"2"_s, folder.path(), {}, {}}};
    FetchMessages(PeerAccount(peer), fetches);
    for (const TMessageFetch& fetch : fetches) {
        EXPECT_TRUE(fetch.failed);
        EXPECT_TRUE(fetch.files.isEmpty());
        EXPECT_TRUE(fetch.bodyText.contains(GetParam().expected)) << qPrintable(fetch.bodyText);
        EXPECT_TRUE(fetch.bodyText.contains(u"127.0.0.1"_s)) << qPrintable(fetch.bodyText);
        EXPECT_FALSE(fetch.bodyText.contains(u"secret"_s));
    }
    EXPECT_EQ(Entries(folder), QStringList());
}

const QString ClosedEarly = u"closed the connection before its answer was complete"_s;
const QString NotImap = u"not IMAP"_s;

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenImapAnswer,
    testing::Values(
        // The first message whole, the second cut off in its bytes: the whole answer is
        // suspect, the first one too.
        BrokenAnswer{"cutShortInAMessage",
                     "* 1 FETCH (UID 1 BODY[] " + Literal(Message(1)) + ")\r\n" +
                         "* 2 FETCH (UID 2 BODY[] {900}\r\n" + Message(2).left(100),
                     true, ClosedEarly},
        BrokenAnswer{"cutShortBeforeTheEnd",
                     "* 1 FETCH (UID 1 BODY[] " + Literal(Message(1)) + ")\r\n", true, ClosedEarly},
        // Announced far past the largest message: skipped, not held, until the peer hangs up.
        BrokenAnswer{"hugeLiteral", "* 1 FETCH (UID 1 BODY[] {900000000000}\r\nFrom: a\r\n", true,
                     ClosedEarly},
        BrokenAnswer{"literalSizePastAnyNumber",
                     "* 1 FETCH (UID 1 BODY[] {99999999999999999999}\r\nFrom: a\r\n)\r\n"
                     "TAG OK done\r\n",
                     false, NotImap},
        BrokenAnswer{"lineThatIsNoImap", "hello there\r\nTAG OK done\r\n", false, NotImap},
        BrokenAnswer{"messageWithoutItsUid",
                     "* 1 FETCH (BODY[] " + Literal(Message(1)) + ")\r\nTAG OK done\r\n", false,
                     NotImap},
        BrokenAnswer{"unclosedItemList",
                     "* 1 FETCH (UID 1 BODY[] " + Literal(Message(1)) + "\r\nTAG OK done\r\n",
                     false, NotImap},
        BrokenAnswer{"fetchRefused", "TAG NO Mailbox is locked\r\n", false,
                     u"refused: NO Mailbox is locked"_s},
        // The first message, then nothing: the stall time-out ends the wait.
        BrokenAnswer{"stalledHalfWay", "* 1 FETCH (UID 1 BODY[] " + Literal(Message(1)) + ")\r\n",
                     false, u"StallTimeout"_s},
        BrokenAnswer{"byeHalfWay",
                     "* 1 FETCH (UID 1 BODY[] " + Literal(Message(1)) +
                         ")\r\n* BYE Server shutting down\r\n",
                     true, u"Server shutting down"_s}),
    [](const testing::TestParamInfo<BrokenAnswer>& info) { return info.param.name; });

// What a server may well send: the UID after the message, a message in quotes, a change of
// flags of another message, a message not asked for, and one command for all the messages.
TEST(ImapStream, ReadsEveryFormOfAFetchAnswer)
{
    ImapPeer peer("* 7 FETCH (FLAGS (\\Seen))\r\n* 1 FETCH (FLAGS (\\Seen) BODY[] " +
                      Literal(Message(1)) + " UID 11)\r\n* 9 FETCH (UID 99 BODY[] " +
                      Literal(Message(3)) + ")\r\n* 2 FETCH (UID 12 BODY[] " + Literal(Message(2)) +
                      ")\r\n* 3 FETCH (UID 14 BODY[] \"Subject: \\\"quoted\\\"\")\r\n"
                      "TAG OK Fetch completed\r\n",
                  false);
    ASSERT_GT(peer.port(), 0);
    QTemporaryDir first;
    QTemporaryDir other;
    QList<TMessageFetch> fetches{{u"11"_s, first.path(), {}, {}},
                                 {u"12"_s, other.path(), {}, {}},
                                 {u"13"_s, other.path(), {}, {}},
                                 {u"11"_s, other.path(), {}, {}},
                                 {u"14"_s, other.path(), {}, {}}};
    FetchMessages(PeerAccount(peer), fetches);
    EXPECT_EQ(fetches[0].files, QStringList{first.filePath(u"reply1.p7s"_s)})
        << qPrintable(fetches[0].bodyText);
    EXPECT_EQ(fetches[0].bodyText, u"Reply attached."_s);
    EXPECT_EQ(fetches[1].files, QStringList{other.filePath(u"reply2.p7s"_s)})
        << qPrintable(fetches[1].bodyText);
    EXPECT_TRUE(fetches[2].failed);
    EXPECT_TRUE(fetches[2].bodyText.contains(u"The message 13 is not on the server."_s))
        << qPrintable(fetches[2].bodyText);
    // The same message asked for twice goes into both folders.
    EXPECT_EQ(fetches[3].files, QStringList{other.filePath(u"reply1.p7s"_s)});
    // A message of headers alone, read from its quotes: no attachment, no failure.
    EXPECT_FALSE(fetches[4].failed) << qPrintable(fetches[4].bodyText);
    EXPECT_TRUE(fetches[4].files.isEmpty());
    for (const auto& [path, n] : {std::pair{first.filePath(u"reply1.p7s"_s), 1},
                                  std::pair{other.filePath(u"reply2.p7s"_s), 2}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        EXPECT_EQ(file.readAll(), QByteArray(300 + n, char('a' + n)));
    }
    EXPECT_EQ(Entries(other), QStringList({u"reply1.p7s"_s, u"reply2.p7s"_s}));
    EXPECT_EQ(peer.fetches(), QByteArray("F1 UID FETCH 11:14 BODY[]\n"));
}

// Many UIDs far apart: several UID FETCH commands, each line short enough for any server, that
// together ask for every message once.
TEST(ImapStream, ManyMessagesAreAskedForInCommandsOfBoundedLength)
{
    ImapPeer peer("TAG OK Fetch completed\r\n", false);
    ASSERT_GT(peer.port(), 0);
    QTemporaryDir folder;
    QList<TMessageFetch> fetches;
    for (int n = 0; n < 3000; ++n)
        fetches.append({QString::number(1000000 + 2 * n), folder.path(), {}, {}});
    FetchMessages(PeerAccount(peer), fetches);
    for (const TMessageFetch& fetch : std::as_const(fetches))
        ASSERT_TRUE(fetch.bodyText.contains(u"is not on the server"_s))
            << qPrintable(fetch.bodyText);
    const QList<QByteArray> lines = peer.fetches().trimmed().split('\n');
    EXPECT_GT(lines.size(), 1);
    QList<QByteArray> asked;
    for (const QByteArray& line : lines) {
        EXPECT_LT(line.size(), 8000);
        const QList<QByteArray> words = line.split(' ');
        ASSERT_EQ(words.size(), 5) << line.constData();
        EXPECT_EQ(words[4], "BODY[]");
        asked += words[3].split(',');
    }
    ASSERT_EQ(asked.size(), 3000);
    for (int n = 0; n < 3000; ++n)
        EXPECT_EQ(asked[n], QByteArray::number(1000000 + 2 * n));
}

// Cancels the fetch once the first message's file is written, waiting on it rather than on a
// clock.
class TCancelOnFirstFile
{
public:
    TCancelOnFirstFile(const QString& folder, std::shared_ptr<std::atomic<bool>> flag)
        : FThread([this, folder, flag] {
              while (!FStopped && QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
                  std::this_thread::yield();
              flag->store(true);
          })
    {}
    ~TCancelOnFirstFile() { stop(); }
    void stop()
    {
        FStopped = true;
        if (FThread.joinable())
            FThread.join();
    }

private:
    std::atomic<bool> FStopped = false;
    std::thread FThread;
};

// A cancel while the server is silent: the message that came whole is kept, as when
// messages are fetched one by one, the other fails with the reason.
TEST(ImapStream, CancelKeepsTheMessagesThatCameWhole)
{
    ImapPeer peer("* 1 FETCH (UID 1 BODY[] " + Literal(Message(1)) + ")\r\n", false);
    ASSERT_GT(peer.port(), 0);
    QTemporaryDir folder;
    TMailboxAccount account = PeerAccount(peer);
    account.limits.stallSeconds = 60;
    account.limits.cancel = std::make_shared<std::atomic<bool>>(false);
    TCancelOnFirstFile canceller(folder.path(), account.limits.cancel);
    QList<TMessageFetch> fetches{{u"1"_s, folder.path(), {}, {}}, {u"2"_s, folder.path(), {}, {}}};
    FetchMessages(account, fetches);
    canceller.stop();
    EXPECT_EQ(fetches[0].files, QStringList{folder.filePath(u"reply1.p7s"_s)})
        << qPrintable(fetches[0].bodyText);
    EXPECT_TRUE(fetches[1].failed);
    EXPECT_TRUE(fetches[1].bodyText.contains(NetCancelledText(u"127.0.0.1"_s)))
        << qPrintable(fetches[1].bodyText);
    EXPECT_EQ(Entries(folder), QStringList{u"reply1.p7s"_s});
}

// A cancel while the answer keeps coming stops it too, not only a wait for a silent server.
TEST(ImapStream, CancelStopsAnAnswerThatKeepsComing)
{
    constexpr int Count = 2000;
    QByteArray answer;
    for (int n = 1; n <= Count; ++n)
        answer += "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(n) +
                  " BODY[] " + Literal(Message(n)) + ")\r\n";
    ImapPeer peer(answer + "TAG OK Fetch completed\r\n", false);
    ASSERT_GT(peer.port(), 0);
    QTemporaryDir folder;
    TMailboxAccount account = PeerAccount(peer);
    account.limits.cancel = std::make_shared<std::atomic<bool>>(false);
    TCancelOnFirstFile canceller(folder.path(), account.limits.cancel);
    QList<TMessageFetch> fetches;
    for (int n = 1; n <= Count; ++n)
        fetches.append({QString::number(n), folder.path(), {}, {}});
    FetchMessages(account, fetches);
    canceller.stop();
    EXPECT_FALSE(fetches.first().failed) << qPrintable(fetches.first().bodyText);
    EXPECT_TRUE(fetches.last().failed);
    EXPECT_TRUE(fetches.last().bodyText.contains(NetCancelledText(u"127.0.0.1"_s)))
        << qPrintable(fetches.last().bodyText);
}

} // namespace
