/*
 * Turns file operations into request frames, sends them over a borrowed channel and unpacks the
 * replies into the caller's output arguments. An operation builds its frame with TRfsWriter and
 * hands it to call, which checks the channel and the reply's header; on Ok, readValues then reads
 * the values in the order the server wrote them. A failure code from the server goes back to the
 * caller unchanged. A channel has to be set before an operation can succeed.
 */
#include "remotefs/rfsclientplugin.h"

#include "remotefs/rfschannel.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

// Reads the reply values after the header; a reply that does not hold exactly them is bad.
template <typename Fill> quint32 readValues(const QByteArray& reply, Fill fill)
{
    // Starts again at the front of the frame, since call leaves the reply whole. The header is
    // read only to step over it; call has already checked its two numbers.
    TRfsReader in(reply);
    quint32 number = 0, result = 0;
    in.replyHeader(number, result);
    fill(in);
    // Fill may already have stored values when this fails, so callers that promise a cleared
    // output reset it afterwards.
    return in.complete() ? RfsError::Ok : RfsError::InvalidData;
}

} // namespace

void TpsnxRFSPlugin::log(const QString& line) const
{
    if (FLogSink)
        FLogSink(line);
}

// The result is Ok, the server's own failure code, or a local one: UnexpectedNetError when no
// reply came, InvalidData when the reply does not fit the request. On Ok the reply still holds its
// header.
quint32 TpsnxRFSPlugin::call(const QByteArray& request, QByteArray& reply)
{
    if (!FChannel || !FChannel->isOpen())
        return RfsError::UnexpectedNetError;
    reply = FChannel->request(request);
    if (reply.isEmpty())
        return RfsError::UnexpectedNetError;
    TRfsReader in(reply);
    quint32 requestNumber = 0, number = 0, result = 0;
    // The expected number is taken from the request frame, so callers need not pass it. A Close
    // request, 5098, accepts only a reply numbered 5098; the handler's answer to an unreadable
    // header carries 0 and ends as InvalidData.
    TRfsReader(request).header(requestNumber);
    if (!in.replyHeader(number, result) || number != requestNumber)
        return RfsError::InvalidData;
    // A failure carries no values; trailing bytes make it a bad reply.
    if (result != RfsError::Ok && !in.complete())
        return RfsError::InvalidData;
    return result;
}

quint32 TpsnxRFSPlugin::Open(const QString& aFileName, quint32 aMode, quint64& aHandle)
{
    return OpenEx(FChannel ? FChannel->sessionId() : 0, aFileName, aMode, aHandle);
}

quint32 TpsnxRFSPlugin::OpenEx(quint32, const QString& aFileName, quint32 aMode, quint64& aHandle)
{
    aHandle = 0;
    log(u"Opening File: %1"_s.arg(aFileName));
    QByteArray reply;
    quint32 result =
        call(TRfsWriter::request(RfsMsg::Open).string(aFileName).uint32(aMode).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [&](TRfsReader& in) { in.uint64(aHandle); });
    // readValues can fail after the handle was stored, for instance on trailing bytes, so it is
    // cleared again.
    if (result != RfsError::Ok)
        aHandle = 0;
    log(u"Opened File: %1  Handle: %2  Result: %3"_s.arg(aFileName, hex(aHandle)).arg(result));
    return result;
}

quint32 TpsnxRFSPlugin::Close(quint64 aHandle)
{
    log(u"Closing File Handle: %1"_s.arg(hex(aHandle)));
    QByteArray reply;
    quint32 result = call(TRfsWriter::request(RfsMsg::Close).uint64(aHandle).frame(), reply);
    // There are no values to fetch, but the empty fill still makes readValues check that nothing
    // follows the header. Other operations without outputs do the same.
    if (result == RfsError::Ok)
        result = readValues(reply, [](TRfsReader&) {});
    log(u"Closed File Result: %1"_s.arg(result));
    return result;
}

// aBuffer must have room for aCount bytes. Getting fewer than asked is still Ok, so the caller
// goes by aBytesRead. The handler refuses a count above RfsLimits::MaxBlock, so larger reads have
// to be split by the caller.
quint32 TpsnxRFSPlugin::read(quint64 aHandle, char* aBuffer, quint32 aOffSet, quint32 aCount,
                             quint32& aBytesRead)
{
    aBytesRead = 0;
    log(u"Reading File Handle: %1  BytesToRead: %2"_s.arg(hex(aHandle)).arg(aCount));
    QByteArray reply;
    quint32 result = call(
        TRfsWriter::request(RfsMsg::Read).uint64(aHandle).uint32(aOffSet).uint32(aCount).frame(),
        reply);
    if (result == RfsError::Ok) {
        quint32 count = 0;
        QByteArray data;
        // Asked for 100 bytes, a reply with count 40 and a 40-byte block sets aBytesRead to 40.
        // Count 40 with 39 bytes, or count 101, is InvalidData and leaves aBuffer untouched.
        result = readValues(reply, [&](TRfsReader& in) { in.uint32(count).block(data); });
        // The server must not send more than was asked, nor claim other than it sent.
        if (result == RfsError::Ok && (count > aCount || qsizetype(count) != data.size()))
            result = RfsError::InvalidData;
        if (result == RfsError::Ok) {
            // memcpy may not be given a null pointer even for a length of 0, so an empty read
            // skips it.
            if (count > 0)
                std::memcpy(aBuffer, data.constData(), count);
            aBytesRead = count;
        }
    }
    log(u"Readed File Handle: %1  BytesRead: %2"_s.arg(hex(aHandle)).arg(aBytesRead));
    return result;
}

quint32 TpsnxRFSPlugin::write(quint64 aHandle, const char* aBuffer, quint32 aOffSet, quint32 aCount,
                              quint32& aBytesWritten)
{
    aBytesWritten = 0;
    log(u"Writing File Handle: %1  BytesToWrite: %2"_s.arg(hex(aHandle)).arg(aCount));
    // Checked before the frame is built, so an oversized block costs no round trip. It is refused
    // as a whole; nothing is split here.
    if (qsizetype(aCount) > RfsLimits::MaxBlock)
        return RfsError::InvalidParameter;
    QByteArray reply;
    quint32 result = call(TRfsWriter::request(RfsMsg::Write)
                              .uint64(aHandle)
                              .uint32(aOffSet)
                              .uint32(aCount)
                              .block(QByteArrayView(aBuffer, qsizetype(aCount)))
                              .frame(),
                          reply);
    if (result == RfsError::Ok) {
        quint32 count = 0;
        result = readValues(reply, [&](TRfsReader& in) { in.uint32(count); });
        // A lower count passes as a partial write, so the caller has to compare aBytesWritten with
        // aCount. A higher one cannot be true.
        if (result == RfsError::Ok && count > aCount)
            result = RfsError::InvalidData;
        if (result == RfsError::Ok)
            aBytesWritten = count;
    }
    log(u"Writing File Handle: %1  BytesWritten: %2"_s.arg(hex(aHandle)).arg(aBytesWritten));
    return result;
}

quint32 TpsnxRFSPlugin::GetSize(quint64 aHandle, qint64& aSize)
{
    aSize = 0;
    log(u"Getting Size Handle: %1"_s.arg(hex(aHandle)));
    QByteArray reply;
    quint32 result = call(TRfsWriter::request(RfsMsg::GetSize).uint64(aHandle).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [&](TRfsReader& in) { in.int64(aSize); });
    // The size travels as a signed number, so -1 would parse; it becomes InvalidData and the
    // caller sees 0.
    if (result == RfsError::Ok && aSize < 0)
        result = RfsError::InvalidData;
    if (result != RfsError::Ok)
        aSize = 0;
    log(u"Size: %1"_s.arg(aSize));
    return result;
}

quint32 TpsnxRFSPlugin::SetSize(quint64 aHandle, qint64 aSize)
{
    log(u"Setting Size Handle: %1  Size: %2"_s.arg(hex(aHandle)).arg(aSize));
    QByteArray reply;
    quint32 result =
        call(TRfsWriter::request(RfsMsg::SetSize).uint64(aHandle).int64(aSize).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [](TRfsReader&) {});
    log(u"Set Size Handle: %1  Size: %2"_s.arg(hex(aHandle)).arg(aSize));
    return result;
}

// aExists is false after a failure too, so the caller must check the result before taking the file
// as absent.
quint32 TpsnxRFSPlugin::FileExists(const QString& aFileName, bool& aExists)
{
    aExists = false;
    log(u"Determining File Exists: %1"_s.arg(aFileName));
    QByteArray reply;
    quint32 result = call(TRfsWriter::request(RfsMsg::FileExists).string(aFileName).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [&](TRfsReader& in) { in.boolean(aExists); });
    if (result != RfsError::Ok)
        aExists = false;
    log((aExists ? u"File exists: %1"_s : u"File does not exist: %1"_s).arg(aFileName));
    return result;
}

quint32 TpsnxRFSPlugin::DeleteFile(const QString& aFileName)
{
    log(u"Deleting File: %1"_s.arg(aFileName));
    QByteArray reply;
    quint32 result = call(TRfsWriter::request(RfsMsg::DeleteFile).string(aFileName).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [](TRfsReader&) {});
    log(u"Delete File Result: %1"_s.arg(result));
    return result;
}

// Source first, then target: both are plain strings, so a swapped pair would still parse at the
// handler and rename the wrong way. CopyFile keeps the same order.
quint32 TpsnxRFSPlugin::RenameFile(const QString& aFrom, const QString& aTo)
{
    log(u"Rename File from: %1  to: %2"_s.arg(aFrom, aTo));
    QByteArray reply;
    quint32 result =
        call(TRfsWriter::request(RfsMsg::RenameFile).string(aFrom).string(aTo).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [](TRfsReader&) {});
    log(u"Rename File Result: %1"_s.arg(result));
    return result;
}

quint32 TpsnxRFSPlugin::CopyFile(const QString& aFrom, const QString& aTo)
{
    log(u"Copy File from: %1  to: %2"_s.arg(aFrom, aTo));
    QByteArray reply;
    quint32 result =
        call(TRfsWriter::request(RfsMsg::CopyFile).string(aFrom).string(aTo).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [](TRfsReader&) {});
    log(u"Copy File Result: %1"_s.arg(result));
    return result;
}

quint32 TpsnxRFSPlugin::GetDirectory(const QString& aPath, qint32 aAttributes,
                                     TnxRFSRemoteDir& aDirList)
{
    aDirList.clear();
    log(u"Getting Directory for Path %1"_s.arg(aPath));
    QByteArray reply;
    quint32 result = call(
        TRfsWriter::request(RfsMsg::GetDirectory).string(aPath).int32(aAttributes).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [&](TRfsReader& in) { in.dir(aDirList); });
    // A listing that broke off while being read is discarded, so the caller gets the whole
    // directory or an empty list.
    if (result != RfsError::Ok)
        aDirList.clear();
    log(u"Retrieved Directory for Path %1  Directory records received: %2"_s.arg(aPath).arg(
        aDirList.size()));
    return result;
}

quint32 TpsnxRFSPlugin::MakeDirectory(const QString& aPath)
{
    log(u"Creating Directory for Path %1"_s.arg(aPath));
    QByteArray reply;
    quint32 result = call(TRfsWriter::request(RfsMsg::MakeDirectory).string(aPath).frame(), reply);
    return result == RfsError::Ok ? readValues(reply, [](TRfsReader&) {}) : result;
}

quint32 TpsnxRFSPlugin::RemoveDirectory(const QString& aPath)
{
    log(u"Removing Directory for Path %1"_s.arg(aPath));
    QByteArray reply;
    quint32 result =
        call(TRfsWriter::request(RfsMsg::RemoveDirectory).string(aPath).frame(), reply);
    return result == RfsError::Ok ? readValues(reply, [](TRfsReader&) {}) : result;
}

quint32 TpsnxRFSPlugin::GetFileAttributes(const QString& aPath, qint32& aAttributes, qint32& aTime)
{
    aAttributes = 0;
    aTime = 0;
    log(u"Get File Attributes for Path %1"_s.arg(aPath));
    QByteArray reply;
    quint32 result =
        call(TRfsWriter::request(RfsMsg::GetFileAttributes).string(aPath).frame(), reply);
    if (result == RfsError::Ok)
        result = readValues(reply, [&](TRfsReader& in) { in.int32(aAttributes).int32(aTime); });
    return result;
}

quint32 TpsnxRFSPlugin::SetFileAttributes(const QString& aPath, qint32 aAttributes, qint32 aTime)
{
    log(u"Set File Attributes for Path %1"_s.arg(aPath));
    QByteArray reply;
    // The handler reads path, attributes and time in this order. The two numbers have the same
    // type, so exchanging them would go unnoticed.
    quint32 result = call(TRfsWriter::request(RfsMsg::SetFileAttributes)
                              .string(aPath)
                              .int32(aAttributes)
                              .int32(aTime)
                              .frame(),
                          reply);
    return result == RfsError::Ok ? readValues(reply, [](TRfsReader&) {}) : result;
}
