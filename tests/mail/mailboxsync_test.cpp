// Attachments made durable as a batch: many files over several folders synced together, a
// file of the same name replaced, and a file that cannot be synced named in the error with
// no temporary file left behind.
#include "mail/mailboxsync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Bytes(int n)
{
    return "attachment " + QByteArray::number(n) + ' ' + QByteArray(n % 700, char('a' + n % 26));
}

QStringList Temporaries(const QString& folder)
{
    return QDir(folder).entryList({u".plemo-*"_s}, QDir::Files | QDir::Hidden);
}

class AttachmentBatch : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c"}) {
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(name)));
            folders.append(root.filePath(QString::fromLatin1(name)));
        }
    }
    QString path(int n) const { return folders[n % 3] + u"/r%1.xml"_s.arg(n); }
    // Adds 200 files, spread over the three folders.
    void addAll(TAttachmentBatch& batch) const
    {
        for (int n = 0; n < 200; ++n)
            ASSERT_TRUE(batch.add(path(n), Bytes(n))) << n;
    }

    QTemporaryDir root;
    QStringList folders;
};

TEST_F(AttachmentBatch, CommitPutsEveryFileUnderItsNameReplacingAnOldOne)
{
    {
        QFile old(path(7));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    TAttachmentBatch batch;
    addAll(batch);
    // Nothing under its name before the commit but the old file.
    EXPECT_EQ(QDir(folders[1]).entryList(QDir::Files), QStringList{u"r7.xml"_s});
    QString error;
    ASSERT_TRUE(batch.commit(&error)) << qPrintable(error);
    for (int n = 0; n < 200; ++n) {
        QFile file(path(n));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << n;
        EXPECT_EQ(file.readAll(), Bytes(n)) << n;
    }
    for (const QString& folder : std::as_const(folders)) {
        EXPECT_EQ(Temporaries(folder), QStringList());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), folder.endsWith(u'c') ? 66 : 67);
    }
}

TEST_F(AttachmentBatch, AFileThatCannotBeSyncedFailsTheCommitNamingIt)
{
    {
        TAttachmentBatch batch;
        addAll(batch);
        // One temporary file taken away behind the batch's back: it cannot be opened to sync.
        const QStringList temporaries = Temporaries(folders[2]);
        ASSERT_EQ(temporaries.size(), 66);
        ASSERT_TRUE(QFile::remove(folders[2] + u'/' + temporaries.first()));
        QString error;
        EXPECT_FALSE(batch.commit(&error));
        EXPECT_TRUE(error.startsWith(u"Cannot write "_s)) << qPrintable(error);
        EXPECT_TRUE(error.contains(folders[2])) << qPrintable(error);
        // Nothing was renamed.
        for (const QString& folder : std::as_const(folders))
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    }
    // The batch takes its temporary files away when it goes.
    for (const QString& folder : std::as_const(folders))
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(AttachmentBatch, ABatchNotCommittedLeavesNoFile)
{
    {
        TAttachmentBatch batch;
        addAll(batch);
        EXPECT_EQ(Temporaries(folders[0]).size(), 67);
    }
    for (const QString& folder : std::as_const(folders))
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
