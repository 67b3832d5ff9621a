/*
 * Checks the message format and the request handler by round trip and by damage. Frames are built
 * with TRfsWriter, read back with TRfsReader in the order of writing, and then cut, given false
 * lengths or filled with bad content to see the reader refuse them. The handler tests pass raw
 * request bytes to TpsnxRFSPluginCmdHandler and read the number and result at the head of its
 * reply. The last test uses the same writer to make a settings block of another version.
 */
#include "remotefs/rfscmdhandler.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfsserverplugin.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One value of each type the tests read back, chosen so that a wrong width or sign shows. The
// uint64 has its top bit set, the block starts with a zero byte and so needs its explicit length
// of 3, and the file name takes two bytes per Cyrillic letter in UTF-8. A test that reads this
// frame must use the same order of calls.
QByteArray sampleFrame()
{
    // The first size does not fit in 32 bits, and the second entry's time of -1 must keep its
    // sign.
    TnxRFSRemoteDir dir{{0x5A2B1C3D, 1234567890123LL, RfsAttr::Archive, u"звіт.xml"_s},
                        {-1, 0, RfsAttr::Directory, u"sub"_s}};
    return TRfsWriter::request(RfsMsg::Open)
        .int32(-7)
        .uint32(65280)
        .int64(-1)
        .uint64(0xFEDCBA9876543210ULL)
        .boolean(true)
        .string(u"database/version.xml"_s)
        .block(QByteArray("\0\1\2", 3))
        .dir(dir)
        .frame();
}

// Each request meets a new plugin over an empty temporary folder, so no case depends on the one
// before. The handler works on the plugin, which must therefore be declared first and outlive it.
QByteArray replyFor(const QByteArray& request)
{
    QTemporaryDir dir;
    TpsnxServerRFSPlugin plugin;
    plugin.setDefaultDirectory(dir.path());
    TpsnxRFSPluginCmdHandler handler(plugin);
    return handler.handle(1, request);
}

// Reads the number and result that open a reply. Both start at 0, and a reply too short for them
// is a test failure at this point.
quint32 resultOf(const QByteArray& reply, quint32* number = nullptr)
{
    quint32 n = 0, result = 0;
    EXPECT_TRUE(TRfsReader(reply).replyHeader(n, result));
    if (number)
        *number = n;
    return result;
}

// Overwrites four bytes at the given place with a little-endian length and leaves the data behind
// it alone. The frame is taken by value, so the caller's copy stays whole for the next case.
// Callers pass 1 because byte 0 is the type of the value.
QByteArray withLength(QByteArray frame, qsizetype at, quint32 length)
{
    for (int i = 0; i < 4; ++i)
        frame[at + i] = char((length >> (8 * i)) & 0xFF);
    return frame;
}

} // namespace

TEST(RfsMessage, ValuesComeBackAsWritten)
{
    const QByteArray frame = sampleFrame(); // the reader only views it
    TRfsReader in(frame);
    quint32 number = 0, mode = 0;
    qint32 small = 0;
    qint64 big = 0;
    quint64 handle = 0;
    bool flag = false;
    QString text;
    QByteArray block;
    TnxRFSRemoteDir dir;
    ASSERT_TRUE(in.header(number));
    in.int32(small).uint32(mode).int64(big).uint64(handle).boolean(flag).string(text);
    in.block(block).dir(dir);
    ASSERT_TRUE(in.complete());
    EXPECT_EQ(number, RfsMsg::Open);
    EXPECT_EQ(small, -7);
    EXPECT_EQ(mode, 65280u);
    EXPECT_EQ(big, -1);
    EXPECT_EQ(handle, 0xFEDCBA9876543210ULL);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, u"database/version.xml"_s);
    EXPECT_EQ(block, QByteArray("\0\1\2", 3));
    ASSERT_EQ(dir.size(), 2);
    EXPECT_EQ(dir[0].FileName, u"звіт.xml"_s);
    EXPECT_EQ(dir[0].Size, 1234567890123LL);
    EXPECT_EQ(dir[1].Time, -1);
}

// The hex shows the layout: 5099 is 0x13EB and is stored as eb 13 00 00, the result 0 follows in
// four bytes, then type byte 02 and the eight bytes of the value, lowest first.
TEST(RfsMessage, IntegersAreLittleEndian)
{
    const QByteArray frame = TRfsWriter::reply(5099, 0).int64(0x0102030405060708LL).frame();
    EXPECT_EQ(frame.toHex(), QByteArray("eb13000000000000020807060504030201"));
}

TEST(RfsMessage, EveryTruncationIsAFailure)
{
    const QByteArray frame = sampleFrame();
    // Length 4 is the first that holds a whole message number, so the header can be read and the
    // failure must come from a value after it. The full size is left out because that frame is
    // valid.
    for (qsizetype length = 4; length < frame.size(); ++length) {
        TRfsReader in(QByteArrayView(frame).first(length));
        quint32 number = 0, mode = 0;
        qint32 small = 0;
        qint64 big = 0;
        quint64 handle = 0;
        bool flag = false;
        QString text;
        QByteArray block;
        TnxRFSRemoteDir dir;
        // The results of the single calls are ignored on purpose: once a read has failed, ok()
        // must stay false through the reads that follow.
        in.header(number);
        in.int32(small).uint32(mode).int64(big).uint64(handle).boolean(flag).string(text);
        in.block(block).dir(dir);
        EXPECT_FALSE(in.ok()) << "length " << length;
    }
}

TEST(RfsMessage, WrongTypeOrBadContentIsAFailure)
{
    struct Case
    {
        const char* name;
        QByteArray frame;
    };
    const QByteArray string = TRfsWriter().string(u"abc"_s).frame();
    const QByteArray block = TRfsWriter().block("abc").frame();
    const QByteArray dir = TRfsWriter().dir({{0, 0, 0, u"a"_s}}).frame();
    // These frames have no message number, since a writer made without request() or reply() starts
    // with the first value. In the UTF-8 case the length 2 is right, but C3 opens a two-byte
    // character and 28 cannot continue it.
    const Case cases[] = {
        {"integer where a string belongs", TRfsWriter().int32(3).frame()},
        {"string longer than allowed", withLength(string, 1, quint32(RfsLimits::MaxString) + 1)},
        {"string longer than the frame", withLength(string, 1, 0xFFFFFFFFu)},
        {"invalid UTF-8", QByteArray("\x04\x02\x00\x00\x00\xC3\x28", 7)},
    };
    for (const Case& c : cases) {
        QString value;
        EXPECT_FALSE(TRfsReader(c.frame).string(value).ok()) << c.name;
    }
    QByteArray value;
    EXPECT_FALSE(TRfsReader(withLength(block, 1, 0xFFFFFFFFu)).block(value).ok());
    EXPECT_FALSE(
        TRfsReader(withLength(block, 1, quint32(RfsLimits::MaxBlock) + 1)).block(value).ok());
    TnxRFSRemoteDir list;
    // A count of 2147483647 entries in a frame that holds one must end in failure, not in an
    // attempt to read or reserve that many.
    EXPECT_FALSE(TRfsReader(withLength(dir, 1, 0x7FFFFFFFu)).dir(list).ok());
    bool flag = false;
    EXPECT_FALSE(TRfsReader(QByteArray("\x03\x02", 2)).boolean(flag).ok());
}

TEST(RfsCmdHandler, BadRequestsGetErrorReplies)
{
    struct Case
    {
        const char* name;
        QByteArray request;
        quint32 number;
        quint32 result;
    };
    const QByteArray exists = TRfsWriter::request(RfsMsg::FileExists).string(u"a"_s).frame();
    // The number in the reply is the one sent, even when it is unknown, as with 4242. Where fewer
    // than four bytes arrive it cannot be read and the reply carries 0.
    const Case cases[] = {
        {"empty frame", QByteArray(), 0, RfsError::InvalidParameter},
        {"half a number", QByteArray("\xE9\x13", 2), 0, RfsError::InvalidParameter},
        {"unknown number", TRfsWriter::request(4242).string(u"a"_s).frame(), 4242,
         RfsError::InvalidFunction},
        {"missing value", TRfsWriter::request(RfsMsg::FileExists).frame(), RfsMsg::FileExists,
         RfsError::InvalidParameter},
        {"bytes left over", exists + QByteArray(1, '\0'), RfsMsg::FileExists,
         RfsError::InvalidParameter},
        {"read of more than a block",
         TRfsWriter::request(RfsMsg::Read).uint64(1).uint32(0).uint32(0xFFFFFFFFu).frame(),
         RfsMsg::Read, RfsError::InvalidParameter},
        {"write count beyond its data",
         TRfsWriter::request(RfsMsg::Write).uint64(1).uint32(0).uint32(10).block("abc").frame(),
         RfsMsg::Write, RfsError::InvalidParameter},
    };
    for (const Case& c : cases) {
        quint32 number = 0;
        const QByteArray reply = replyFor(c.request);
        EXPECT_EQ(resultOf(reply, &number), c.result) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        // An error reply is the number and the result, 4 + 4 bytes, with no values after them.
        EXPECT_EQ(reply.size(), 8) << c.name;
    }
}

TEST(RfsServerPlugin, SettingsKeepTheFolderAndRefuseOtherVersions)
{
    TpsnxServerRFSPlugin source;
    source.setDefaultDirectory(u"/srv/plemo/database"_s);
    TpsnxServerRFSPlugin target;
    EXPECT_EQ(target.loadSettings(source.saveSettings()), 0u);
    EXPECT_EQ(target.DefaultDirectory(), u"/srv/plemo/database"_s);
    // The settings begin with their version as an int32. Here it is 2, and the readable folder
    // behind it must not replace the one already loaded.
    const QByteArray version2 = TRfsWriter().int32(2).string(u"/x"_s).frame();
    EXPECT_EQ(target.loadSettings(version2), TpsnxServerRFSPlugin::SettingsVersionError);
    EXPECT_EQ(target.DefaultDirectory(), u"/srv/plemo/database"_s);
}
