/*
 * Runs the mailbox code's listing, fetching, deleting and folder check against a Maildir tree
 * built in a temporary directory. The fixture makes the subfolders and points the account at them,
 * and its put writes one message file with a chosen modification time. The tests list messages,
 * take the file name that comes back as FMessageID and hand it to FetchAttachments or
 * DeleteMessages, then look at the disk. A failed fetch shows as an empty file list with the
 * reason in the body text.
 */
#include "base/langtext.h"
#include "mail/mailbox.h"
#include "mail/mailmessage.h"
#include "mailservers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The desktop mail client's store read as a Maildir folder, without a server.

namespace {

class MaildirTest : public testing::Test
{
protected:
    // The subfolders come first because a folder without them is not accepted as a Maildir, as
    // TestIncomingChecksTheFolder shows with root/new.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* sub : {"new", "cur", "tmp"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
        account.kind = TMailboxAccount::Kind::Maildir;
        account.maildir = root.path();
    }
    // A failed ASSERT in here leaves only put, so the failure is reported but the calling test
    // runs on.
    void put(const QString& relative, const QString& from, const QString& subject,
             const QDateTime& modified)
    {
        QFile file(root.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The Message-ID header is the file name plus @id: new/100.a.host carries 100.a.host@id,
        // so header and file name can be told apart.
        file.write(ReplyMessage(from, subject, relative.section(u'/', -1) + u"@id"_s, u"a.xml"_s,
                                "<reply/>"));
        file.close();
        // setFileTime needs an open file. The content is written and closed first so that no later
        // flush moves the time, and the mode is ReadWrite because WriteOnly alone would truncate
        // the message.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QTemporaryDir root;
    TMailboxAccount account;
};

TEST_F(MaildirTest, ListsUnreadMessagesOfAcceptedSendersNewestFirst)
{
    const QDateTime base(QDate(2026, 12, 1), QTime(9, 0));
    put(u"new/100.a.host"_s, u"reply@customs.gov.ua"_s, u"new one"_s, base.addSecs(60));
    put(u"new/101.b.host"_s, u"other@elsewhere.test"_s, u"not ours"_s, base.addSecs(120));
    // In cur/ a message is unread unless S stands among the flags after ":2,". This one has no
    // flags and counts; FS and RS below do not.
    put(u"cur/90.c.host:2,"_s, u"reply@customs.gov.ua"_s, u"unread in cur"_s, base.addSecs(180));
    put(u"cur/91.d.host:2,FS"_s, u"reply@customs.gov.ua"_s, u"seen"_s, base.addSecs(240));
    put(u"cur/92.e.host:2,RS"_s, u"reply@customs.gov.ua"_s, u"seen too"_s, base.addSecs(300));

    QList<std::pair<int, int>> progress;
    QString status;
    // The accepted address is in another letter case than the From headers, so the match has to
    // ignore case.
    const auto messages = ListNewMessages(
        account, {u"REPLY@customs.gov.ua"_s},
        [&progress](int total, int position) {
            progress.append({total, position});
            return false;
        },
        &status);
    EXPECT_TRUE(status.isEmpty()) << status.toStdString();
    ASSERT_EQ(messages.size(), 2);
    // First because its file time is base + 180 s against base + 60 s. The identifier is the whole
    // file name, flag suffix included, not the Message-ID header.
    EXPECT_EQ(messages[0].FSubject, u"unread in cur"_s);
    EXPECT_EQ(messages[0].FMessageID, u"90.c.host:2,"_s);
    EXPECT_EQ(messages[1].FSubject, u"new one"_s);
    EXPECT_EQ(messages[1].FMessageID, u"100.a.host"_s);
    // The total is taken before senders are compared: three unread files, though 101.b.host is
    // then left out. The first position is reported twice, and {0, -1} closes the run.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{3, 1}, {3, 1}, {3, 2}, {3, 3}, {0, -1}}));

    QTemporaryDir folder;
    QString body;
    const QStringList files =
        FetchAttachments(account, messages[1].FMessageID, folder.path(), &body);
    EXPECT_EQ(files, QStringList{folder.filePath(u"a.xml"_s)}) << body.toStdString();

    DeleteMessages(account, {messages[1].FMessageID});
    EXPECT_FALSE(QFile::exists(root.filePath(u"new/100.a.host"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"new/101.b.host"_s)));
}

// The lookup must go by the name before the colon: the identifier 200.f.host, listed from new/,
// has to find cur/200.f.host:2,S for both the fetch and the delete.
TEST_F(MaildirTest, AMessageTheMailClientMovedIsStillFound)
{
    put(u"new/200.f.host"_s, u"reply@customs.gov.ua"_s, u"moving"_s, QDateTime::currentDateTime());
    QString status;
    const auto messages = ListNewMessages(account, {u"reply@customs.gov.ua"_s}, {}, &status);
    ASSERT_EQ(messages.size(), 1) << status.toStdString();
    // The client reads it meanwhile: new/ to cur/, with its flags after the name.
    ASSERT_TRUE(
        QFile::rename(root.filePath(u"new/200.f.host"_s), root.filePath(u"cur/200.f.host:2,S"_s)));
    QTemporaryDir folder;
    QString body;
    EXPECT_EQ(FetchAttachments(account, messages[0].FMessageID, folder.path(), &body),
              QStringList{folder.filePath(u"a.xml"_s)})
        << body.toStdString();
    DeleteMessages(account, {messages[0].FMessageID});
    EXPECT_FALSE(QFile::exists(root.filePath(u"cur/200.f.host:2,S"_s)));
}

TEST_F(MaildirTest, IdentifiersNeverLeaveTheMailbox)
{
    QTemporaryDir outside;
    QFile victim(outside.filePath(u"victim"_s));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    // The victim is a complete message with an attachment, so a fetch that reached it would return
    // a file instead of an empty list.
    victim.write(ReplyMessage(u"reply@customs.gov.ua"_s, u"x"_s, u"x@y"_s, u"a.xml"_s, "1"));
    victim.close();
    const QString relative = QDir(root.filePath(u"new"_s)).relativeFilePath(victim.fileName());
    for (const QString& id : {relative, victim.fileName(), u".."_s, QString(), u"*"_s}) {
        QString body;
        EXPECT_TRUE(FetchAttachments(account, id, outside.path(), &body).isEmpty())
            << id.toStdString();
        EXPECT_FALSE(body.isEmpty());
        DeleteMessages(account, {id});
        EXPECT_TRUE(victim.exists()) << id.toStdString();
    }
}

TEST_F(MaildirTest, TestIncomingChecksTheFolder)
{
    QString error;
    EXPECT_TRUE(TestIncoming(account, &error)) << error.toStdString();
    TMailboxAccount notMaildir = account;
    // This folder exists but has no new, cur and tmp of its own, so existence alone must not pass
    // the check.
    notMaildir.maildir = root.filePath(u"new"_s);
    EXPECT_FALSE(TestIncoming(notMaildir, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(notMaildir.maildir)))
        << error.toStdString();
    QString status;
    EXPECT_TRUE(ListNewMessages(notMaildir, {u"a"_s}, {}, &status).isEmpty());
    EXPECT_EQ(status, error);
}

} // namespace

// A message larger than the mailbox reads is listed from its header block and refused when
// fetched, naming the limit; an attachment that cannot be saved fails the fetch with its name.
TEST_F(MaildirTest, LargeMessagesAndUnsavedAttachments)
{
    const QString big = root.filePath(u"new/200.big.host"_s);
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ReplyMessage(u"reply@customs.gov.ua"_s, u"large"_s, u"big@id"_s, u"a.xml"_s,
                                "<reply/>"));
        // One byte over the limit. The added zeros follow the real message, so the header block at
        // the start stays readable for the listing.
        ASSERT_TRUE(file.resize(MaxMailMessageBytes + 1)); // sparse: costs no disk
    }
    put(u"new/201.small.host"_s, u"reply@customs.gov.ua"_s, u"small"_s,
        QDateTime::currentDateTime());
    QString status;
    const auto messages = ListNewMessages(account, {u"reply@customs.gov.ua"_s}, {}, &status);
    ASSERT_EQ(messages.size(), 2) << qPrintable(status);

    QTemporaryDir folder;
    QString body;
    EXPECT_TRUE(FetchAttachments(account, u"200.big.host"_s, folder.path(), &body).isEmpty());
    EXPECT_TRUE(body.contains(MailTooLargeText())) << qPrintable(body);

    // A directory that already holds the name a.xml makes the attachment impossible to write.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"a.xml"_s));
    body.clear();
    EXPECT_TRUE(FetchAttachments(account, u"201.small.host"_s, folder.path(), &body).isEmpty());
    EXPECT_TRUE(body.contains(u"a.xml"_s)) << qPrintable(body);
}

// A batch fetched after Cancel asks for nothing more: its messages fail with the reason and
// leave no file.
TEST_F(MaildirTest, ACancelledBatchFetchesNoMessage)
{
    put(u"new/300.g.host"_s, u"reply@customs.gov.ua"_s, u"one"_s, QDateTime::currentDateTime());
    put(u"new/301.h.host"_s, u"reply@customs.gov.ua"_s, u"two"_s, QDateTime::currentDateTime());
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"a"_s) && QDir(folder.path()).mkpath(u"b"_s));
    // Each message gets its own folder because both attachments are named a.xml.
    QList<TMessageFetch> fetches = {{u"300.g.host"_s, folder.filePath(u"a"_s), {}, {}},
                                    {u"301.h.host"_s, folder.filePath(u"b"_s), {}, {}}};
    account.limits.cancel = std::make_shared<std::atomic<bool>>(true);
    FetchMessages(account, fetches);
    for (const TMessageFetch& fetch : fetches) {
        EXPECT_TRUE(fetch.files.isEmpty());
        EXPECT_TRUE(fetch.bodyText.contains(
            PickLangText(u"получение прервано пользователем|отримання перервано користувачем")))
            << fetch.bodyText.toStdString();
        EXPECT_TRUE(QDir(fetch.folder).isEmpty());
    }
    // The same list is fetched again once the flag is lowered; exactly one file per entry means
    // the earlier failure left nothing behind in the results.
    account.limits.cancel->store(false);
    FetchMessages(account, fetches);
    for (const TMessageFetch& fetch : fetches)
        EXPECT_EQ(fetch.files, QStringList{fetch.folder + u"/a.xml"_s})
            << fetch.bodyText.toStdString();
}
