// The remote file operations end to end: a client plugin and stream talking to a real server
// over each transport, on real files.

#include "rfslogcollector.h"

#include "remotefs/rfschannel.h"
#include "remotefs/rfsclientplugin.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfsremotefilestream.h"
#include "remotefs/rfsserver.h"
#include "remotefs/rfssystemfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs each test against a real server and client joined by the transport given as the parameter,
// with files in a temporary folder. Calls go from the stream or directly from the plugin through
// the channel to the server, which acts on the disk; tests then compare result codes, the files
// themselves, the server's counters and both logs. SetUp must start the server before connecting,
// and the plugin works on the channel that connecting returns. Members are destroyed in reverse
// order: client, channel, server, then the logs and the folder.
class RemoteFsOverChannel : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The served folder is one level below the temporary one, which leaves room beside it for
        // a file that clients must not reach.
        folder = dir.filePath(u"database"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        server = std::make_unique<TRfsServer>(folder);
        // The sink is attached before the server starts, so no line from its start is lost.
        server->plugin().setLogSink(serverLog.sink());
        server->plugin().setEventLogEnabled(true);
        ASSERT_TRUE(server->start(GetParam())) << server->errorString().toStdString();
        // Guards against the server running on some other transport than the one asked for, which
        // would make the test's name untrue.
        ASSERT_EQ(server->selectedTransport(), GetParam());
        channel = connect();
        ASSERT_TRUE(channel);
        client = std::make_unique<TpsnxRFSPlugin>(channel.get());
        client->setLogSink(clientLog.sink());
    }

    // Uses EXPECT because ASSERT can only return from a void function. A failure yields null, so
    // callers check the result before using it.
    std::unique_ptr<TRfsChannel> connect()
    {
        QString error;
        auto result = ConnectRfsChannel(GetParam(), folder, server.get(), &error);
        EXPECT_TRUE(result) << error.toStdString();
        return result;
    }

    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    // Writes to the disk directly, past the server. The file is closed on leaving, so the content
    // is there when the server opens it.
    void writeFile(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file that cannot be opened reads as empty, so comparing it with the expected content
    // fails.
    QByteArray readFile(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    // The sinks point into these collectors, so they are declared before the server and client and
    // outlive both.
    TRfsLogCollector serverLog;
    TRfsLogCollector clientLog;
    std::unique_ptr<TRfsServer> server;
    std::unique_ptr<TRfsChannel> channel;
    // Keeps only a raw pointer to the channel; it has to be destroyed, or given another channel,
    // before the channel goes.
    std::unique_ptr<TpsnxRFSPlugin> client;
};

// Lowercase digits with no prefix, the form that handles take in the log: 255 gives "ff".
QString hex(quint64 value)
{
    return QString::number(value, 16);
}

} // namespace

TEST_P(RemoteFsOverChannel, ReadsAndDeletesTheStructureFile)
{
    const QByteArray content = "<?xml version=\"1.0\"?><tables version=\"7\">ґ</tables>";
    writeFile(u"version.xml"_s, content);

    bool exists = false;
    ASSERT_EQ(client->FileExists(u"version.xml"_s, exists), RfsError::Ok);
    ASSERT_TRUE(exists);
    {
        TpsnxRemoteFileStream stream;
        ASSERT_TRUE(stream.CreateEx(client.get(), RfsMode::ReadShared, u"version.xml"_s))
            << stream.errorString().toStdString();
        // Sizes are in bytes: the last letter in the text takes two in UTF-8, and both sides count
        // it so.
        ASSERT_EQ(stream.GetSize(), content.size());
        QByteArray data(content.size(), Qt::Uninitialized);
        EXPECT_EQ(stream.read(data.data(), data.size()), content.size());
        EXPECT_EQ(data, content);
        // The handle is taken before close(), while the stream still holds it, to build the
        // expected log lines.
        const QString handle = hex(stream.handle());
        stream.close();
        EXPECT_EQ(server->plugin().statistics().OpenFiles, 0);

        const QStringList lines = clientLog.lines();
        EXPECT_TRUE(lines.contains(u"File exists: version.xml"_s));
        EXPECT_TRUE(
            lines.contains(u"Opened File: version.xml  Handle: %1  Result: 0"_s.arg(handle)));
        EXPECT_TRUE(lines.contains(
            u"Readed File Handle: %1  BytesRead: %2"_s.arg(handle).arg(content.size())));
        EXPECT_TRUE(lines.contains(u"Closed File Result: 0"_s));
        EXPECT_TRUE(serverLog.lines().contains(u"Session: %1  Opening File: %2  Handle: %3"_s.arg(
            hex(channel->sessionId()), path(u"version.xml"_s), handle)));
        // The whole content came in one request; the stream did not split the read or ask again
        // for the end of the file.
        EXPECT_EQ(serverLog.lines().filter(u"Reading from Handle"_s).size(), 1);
    }
    EXPECT_EQ(client->DeleteFile(u"version.xml"_s), RfsError::Ok);
    EXPECT_FALSE(QFileInfo::exists(path(u"version.xml"_s)));
    // A missing file is an answer, not an error: the call returns Ok and the flag turns false.
    ASSERT_EQ(client->FileExists(u"version.xml"_s, exists), RfsError::Ok);
    EXPECT_FALSE(exists);
    EXPECT_TRUE(clientLog.lines().contains(u"File does not exist: version.xml"_s));

    const TRfsStatistics stats = server->plugin().statistics();
    // Only the open counts as an access. The two existence checks and the deletion leave the
    // counter at 1.
    EXPECT_EQ(stats.FilesAccessed, 1);
    EXPECT_EQ(stats.BytesRead, content.size());
}

TEST_P(RemoteFsOverChannel, UnknownHandleIsReportedAndFailsTheStream)
{
    char buffer[8];
    // The starting value of 99 lets the test see that a failed read sets the count to zero.
    quint32 count = 99;
    qint64 size = 99;
    EXPECT_EQ(client->read(0xBAD, buffer, 0, sizeof(buffer), count), RfsError::UnknownHandle);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(client->GetSize(0xBAD, size), RfsError::UnknownHandle);
    EXPECT_EQ(client->SetSize(0xBAD, 1), RfsError::UnknownHandle);
    EXPECT_EQ(client->write(0xBAD, buffer, 0, sizeof(buffer), count), RfsError::UnknownHandle);

    writeFile(u"data.bin"_s, "0123456789");
    TpsnxRemoteFileStream stream;
    ASSERT_TRUE(stream.CreateEx(client.get(), RfsMode::ReadShared, u"data.bin"_s));
    // The server forgets the handle behind the stream's back.
    ASSERT_EQ(client->Close(stream.handle()), RfsError::Ok);
    // The stream still holds its handle and learns from the server's answer that it is gone. It
    // then returns -1, as a QIODevice does on an error, and keeps the remote code in lastResult().
    EXPECT_EQ(stream.read(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(stream.errorString(), u"Invalid Remote File Stream Handle"_s);
    EXPECT_EQ(stream.lastResult(), RfsError::UnknownHandle);
}

// Closing is idempotent: a handle that is no longer known still answers Ok, and the access
// counter, raised by the open, stays at 1.
TEST_P(RemoteFsOverChannel, ClosingTwiceAnswersZero)
{
    writeFile(u"a.txt"_s, "a");
    quint64 handle = 0;
    ASSERT_EQ(client->Open(u"a.txt"_s, RfsMode::ReadShared, handle), RfsError::Ok);
    EXPECT_EQ(client->Close(handle), RfsError::Ok);
    EXPECT_EQ(client->Close(handle), RfsError::Ok);
    EXPECT_EQ(server->plugin().statistics().FilesAccessed, 1);
}

TEST_P(RemoteFsOverChannel, EndOfSessionClosesItsFiles)
{
    writeFile(u"a.txt"_s, "a");
    writeFile(u"b.txt"_s, "b");
    quint64 first = 0, second = 0;
    ASSERT_EQ(client->Open(u"a.txt"_s, RfsMode::ReadShared, first), RfsError::Ok);
    ASSERT_EQ(client->Open(u"b.txt"_s, RfsMode::OpenReadWrite | RfsMode::ShareExclusive, second),
              RfsError::Ok);
    EXPECT_EQ(server->plugin().statistics().OpenFiles, 2);
    // Read now, because the channel that knows the id is destroyed before the log line is awaited.
    const quint32 session = channel->sessionId();

    // The plugin is detached first, so that it does not keep a pointer to a destroyed channel.
    client->setChannel(nullptr);
    channel.reset();
    // The server may notice the end of the connection later than the client, so the counters are
    // read only after this line appears. The session is written in decimal here, while the line
    // about opening a file has it in hex.
    ASSERT_TRUE(serverLog.waitFor(u"Removing Session: %1"_s.arg(session)));
    const TRfsStatistics stats = server->plugin().statistics();
    EXPECT_EQ(stats.OpenFiles, 0);
    // Closing by the server brings the open files from 2 to 0, but the accesses are a running
    // total and stay at 2.
    EXPECT_EQ(stats.FilesAccessed, 2);

    // The exclusive hold on b.txt went with the session.
    channel = connect();
    ASSERT_TRUE(channel);
    TpsnxRFSPlugin other(channel.get());
    quint64 again = 0;
    EXPECT_EQ(other.Open(u"b.txt"_s, RfsMode::OpenReadWrite, again), RfsError::Ok);
}

// Neither export nor 2024 exists beforehand; opening in Create mode makes both levels and then the
// file.
TEST_P(RemoteFsOverChannel, CreateModeMakesTheMissingFolder)
{
    {
        TpsnxRemoteFileStream stream;
        ASSERT_TRUE(stream.CreateEx(client.get(), RfsMode::Create, u"export/2024/cert.bin"_s))
            << stream.errorString().toStdString();
        EXPECT_EQ(stream.write("EUR.1 copy"), 10);
    }
    // The stream was not closed explicitly. Leaving its scope did that, so the ten bytes are on
    // disk and the server holds no open file.
    EXPECT_EQ(readFile(u"export/2024/cert.bin"_s), QByteArray("EUR.1 copy"));
    EXPECT_EQ(server->plugin().statistics().OpenFiles, 0);
}

TEST_P(RemoteFsOverChannel, StreamSeeksWritesAndTruncates)
{
    TpsnxRemoteFileStream stream;
    ASSERT_TRUE(stream.CreateEx(client.get(), RfsMode::Create, u"s.bin"_s));
    ASSERT_EQ(stream.write("hello world"), 11);
    // Five back from the end of 11 bytes is position 6, where "world" starts. Reading it leads to
    // 11, and 11 back from there is 0.
    EXPECT_EQ(stream.Seek(-5, TpsnxRemoteFileStream::FromEnd), 6);
    EXPECT_EQ(stream.read(5), QByteArray("world"));
    EXPECT_EQ(stream.Seek(-11, TpsnxRemoteFileStream::FromCurrent), 0);
    ASSERT_EQ(stream.write("J"), 1);
    // The file reads "Jello world" by now and is cut to its first five bytes.
    EXPECT_TRUE(stream.SetSize(5));
    // The write left the position at 1, and SetSize puts it back to 0. That is why readAll() below
    // returns the whole "Jello" and not "ello".
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.size(), 5);
    EXPECT_EQ(stream.readAll(), QByteArray("Jello"));
    stream.close();

    TpsnxRemoteFileStream reader;
    ASSERT_TRUE(reader.CreateEx(client.get(), RfsMode::ReadShared, u"s.bin"_s));
    // The mode given at opening binds the stream: one opened for reading refuses to write.
    EXPECT_EQ(reader.write("x"), -1);
}

TEST_P(RemoteFsOverChannel, ListsCopiesRenamesAndRemoves)
{
    writeFile(u"one.txt"_s, "12345");
    // Creates sub as well as inner in one call.
    ASSERT_EQ(client->MakeDirectory(u"sub/inner"_s), RfsError::Ok);
    EXPECT_EQ(client->CopyFile(u"one.txt"_s, u"sub/two.txt"_s), RfsError::Ok);
    EXPECT_EQ(client->RenameFile(u"sub/two.txt"_s, u"sub/three.txt"_s), RfsError::Ok);
    // Renaming onto an existing name is refused and does not replace the file.
    EXPECT_EQ(client->RenameFile(u"one.txt"_s, u"sub/three.txt"_s), RfsError::AlreadyExists);
    EXPECT_EQ(readFile(u"sub/three.txt"_s), QByteArray("12345"));

    TnxRFSRemoteDir list;
    // The backslash works as a separator and *.* as a match for all names. With no attributes
    // asked for, folders are left out, so inner is missing and one record remains.
    ASSERT_EQ(client->GetDirectory(u"sub\\*.*"_s, 0, list), RfsError::Ok);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].FileName, u"three.txt"_s);
    EXPECT_EQ(list[0].Size, 5);
    EXPECT_EQ(list[0].Attr, RfsAttr::Archive);
    ASSERT_EQ(client->GetDirectory(u"sub/*"_s, RfsAttr::Directory, list), RfsError::Ok);
    // Asking for folders adds inner to three.txt, with no entries for "." or "..". The list is
    // replaced on each call; otherwise it would hold 3.
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(clientLog.lines().contains(
        u"Retrieved Directory for Path sub/*  Directory records received: 2"_s));
    EXPECT_EQ(client->GetDirectory(u"missing/*"_s, 0, list), RfsError::PathNotFound);

    // At this point sub still holds three.txt and inner, while inner is empty and can go.
    EXPECT_EQ(client->RemoveDirectory(u"sub"_s), RfsError::DirNotEmpty);
    EXPECT_EQ(client->RemoveDirectory(u"sub/inner"_s), RfsError::Ok);
    // The two codes tell a missing file in an existing folder from a missing folder.
    EXPECT_EQ(client->DeleteFile(u"sub/missing.txt"_s), RfsError::FileNotFound);
    EXPECT_EQ(client->DeleteFile(u"nowhere/missing.txt"_s), RfsError::PathNotFound);
}

TEST_P(RemoteFsOverChannel, SettingAttributesKeepsReadOnly)
{
    writeFile(u"ro.txt"_s, "fixed");
    // Leaves out every write permission, which the server reports as the read-only attribute.
    ASSERT_TRUE(QFile::setPermissions(path(u"ro.txt"_s), QFile::ReadOwner | QFile::ReadGroup));
    qint32 attributes = 0, time = 0;
    ASSERT_EQ(client->GetFileAttributes(u"ro.txt"_s, attributes, time), RfsError::Ok);
    ASSERT_EQ(attributes, RfsAttr::ReadOnly | RfsAttr::Archive);

    // A value of -1 means "leave as it is", here for both the attributes and the time.
    EXPECT_EQ(client->SetFileAttributes(u"ro.txt"_s, -1, -1), RfsError::Ok);
    ASSERT_EQ(client->GetFileAttributes(u"ro.txt"_s, attributes, time), RfsError::Ok);
    EXPECT_EQ(attributes & RfsAttr::ReadOnly, RfsAttr::ReadOnly);

    // A new time on a read-only file: the time changes, the file stays read-only.
    const qint32 packed = RfsSys::packDosTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)));
    // DOS time stores seconds in steps of two. The time used has 8 seconds, an even number, so it
    // comes back exactly as sent.
    EXPECT_EQ(client->SetFileAttributes(u"ro.txt"_s, -1, packed), RfsError::Ok);
    ASSERT_EQ(client->GetFileAttributes(u"ro.txt"_s, attributes, time), RfsError::Ok);
    EXPECT_EQ(time, packed);
    EXPECT_EQ(attributes & RfsAttr::ReadOnly, RfsAttr::ReadOnly);

    quint64 handle = 0;
    EXPECT_EQ(client->Open(u"ro.txt"_s, RfsMode::OpenWrite, handle), RfsError::AccessDenied);
    // Read-only forbids deletion too, although on Unix the permissions of the folder alone would
    // decide that.
    EXPECT_EQ(client->DeleteFile(u"ro.txt"_s), RfsError::AccessDenied);

    // The attributes are replaced, not added to: Archive alone takes read-only away, and the
    // deletion below then works.
    EXPECT_EQ(client->SetFileAttributes(u"ro.txt"_s, RfsAttr::Archive, -1), RfsError::Ok);
    ASSERT_EQ(client->GetFileAttributes(u"ro.txt"_s, attributes, time), RfsError::Ok);
    EXPECT_EQ(attributes & RfsAttr::ReadOnly, 0);
    EXPECT_EQ(client->DeleteFile(u"ro.txt"_s), RfsError::Ok);
}

TEST_P(RemoteFsOverChannel, PathsOutsideTheFolderAreRefused)
{
    const QString outside = dir.filePath(u"outside.txt"_s);
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("secret");
    }
    // A link inside the served folder leads to its parent, so the last path in the list has no
    // ".." and still ends outside.
    ASSERT_TRUE(QFile::link(dir.path(), path(u"escape"_s)));
    // Absolute, climbing, climbing through a subfolder, with backslashes, with a drive letter,
    // with a host name, from the root, and through the link.
    const QString paths[] = {
        outside,
        u"../outside.txt"_s,
        u"sub/../../outside.txt"_s,
        u"..\\outside.txt"_s,
        u"C:\\x"_s,
        u"c:x"_s,
        u"\\\\host\\share\\x"_s,
        u"\\outside.txt"_s,
        u"escape/outside.txt"_s,
    };
    for (const QString& name : paths) {
        SCOPED_TRACE(name.toStdString());
        quint64 handle = 0;
        // Starts as true so that the refusal is seen to clear it.
        bool exists = true;
        qint32 attributes = 0, time = 0;
        TnxRFSRemoteDir list;
        EXPECT_EQ(client->Open(name, RfsMode::ReadShared, handle), RfsError::AccessDenied);
        EXPECT_EQ(client->Open(name, RfsMode::Create, handle), RfsError::AccessDenied);
        EXPECT_EQ(client->FileExists(name, exists), RfsError::AccessDenied);
        EXPECT_FALSE(exists);
        EXPECT_EQ(client->DeleteFile(name), RfsError::AccessDenied);
        // Both ends are checked, the source here and the target in the next call. There is no
        // copy.txt to rename, yet the answer is AccessDenied and not FileNotFound, so the paths
        // are judged before the files are looked for.
        EXPECT_EQ(client->CopyFile(name, u"copy.txt"_s), RfsError::AccessDenied);
        EXPECT_EQ(client->RenameFile(u"copy.txt"_s, name), RfsError::AccessDenied);
        EXPECT_EQ(client->GetFileAttributes(name, attributes, time), RfsError::AccessDenied);
        EXPECT_EQ(client->SetFileAttributes(name, RfsAttr::ReadOnly, -1), RfsError::AccessDenied);
        EXPECT_EQ(client->GetDirectory(name, 0, list), RfsError::AccessDenied);
        EXPECT_EQ(client->MakeDirectory(name + u"dir"_s), RfsError::AccessDenied);
        EXPECT_EQ(client->RemoveDirectory(name), RfsError::AccessDenied);
    }
    EXPECT_EQ(server->plugin().statistics().OpenFiles, 0);
    TnxRFSRemoteDir list;
    // The served folder holds nothing but the link, which is not listed, and a search without
    // matches answers FileNotFound.
    EXPECT_EQ(client->GetDirectory(u"*"_s, RfsAttr::Directory, list), RfsError::FileNotFound);
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("secret"));
    // The write permission shows that setting read-only did not get through to the outside file
    // either.
    EXPECT_TRUE(file.permissions() & QFile::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(path(u"copy.txt"_s)));
}

TEST_P(RemoteFsOverChannel, HandleOfAnotherSessionIsUnknown)
{
    writeFile(u"mine.txt"_s, "mine");
    quint64 handle = 0;
    ASSERT_EQ(client->Open(u"mine.txt"_s, RfsMode::ReadShared, handle), RfsError::Ok);

    auto otherChannel = connect();
    ASSERT_TRUE(otherChannel);
    // Both sessions are on the same server; only their ids differ, and a handle counts only within
    // the session that opened it.
    ASSERT_NE(otherChannel->sessionId(), channel->sessionId());
    TpsnxRFSPlugin other(otherChannel.get());
    char buffer[4];
    quint32 count = 0;
    qint64 size = 0;
    EXPECT_EQ(other.read(handle, buffer, 0, sizeof(buffer), count), RfsError::UnknownHandle);
    EXPECT_EQ(other.GetSize(handle, size), RfsError::UnknownHandle);
    EXPECT_EQ(other.SetSize(handle, 0), RfsError::UnknownHandle);
    // Answers Ok as for any unknown handle, but does not close the file: the owner can still ask
    // for its size below.
    EXPECT_EQ(other.Close(handle), RfsError::Ok);

    // Still the owner's.
    EXPECT_EQ(client->GetSize(handle, size), RfsError::Ok);
    // Four bytes also prove that the other session's SetSize to 0 did not cut the file.
    EXPECT_EQ(size, 4);
}

// An exclusive open shuts out further opens and deletion even when they come from the same
// session.
TEST_P(RemoteFsOverChannel, ExclusiveOpenIsASharingViolation)
{
    writeFile(u"locked.db"_s, "x");
    quint64 first = 0, second = 0;
    ASSERT_EQ(client->Open(u"locked.db"_s, RfsMode::OpenReadWrite | RfsMode::ShareExclusive, first),
              RfsError::Ok);
    EXPECT_EQ(client->Open(u"locked.db"_s, RfsMode::ReadShared, second),
              RfsError::SharingViolation);
    EXPECT_EQ(client->DeleteFile(u"locked.db"_s), RfsError::SharingViolation);
}

INSTANTIATE_TEST_SUITE_P(Transports, RemoteFsOverChannel,
                         ::testing::Values(RfsTransport::LocalSocket, RfsTransport::Tcp,
                                           RfsTransport::Direct),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores. A transport added to the
                             // values needs its own case here, or it would repeat "Direct".
                             switch (info.param) {
                             case RfsTransport::LocalSocket:
                                 return std::string("LocalSocket");
                             case RfsTransport::Tcp:
                                 return std::string("Tcp");
                             default:
                                 return std::string("Direct");
                             }
                         });
