/*
 * Encodes values into a frame and decodes them again, both ends agreeing on a type byte before
 * each value and on little-endian numbers. The writer appends to one byte array and returns
 * itself, so calls chain. The reader moves one cursor over bytes it does not own, and its access
 * to them goes through take(), the single place where bounds are checked. A typed read assigns its
 * argument only once the value has been accepted, so after a failure the caller's variable keeps
 * what it held.
 */
#include "remotefs/rfsmessage.h"

#include <QStringDecoder>

namespace {

// These numbers are part of the wire format, so both ends must use the same ones. Unsigned values
// have no tags of their own: quint32 0xFFFFFFFF travels as TagInt32 with the same bits as -1.
enum Tag : quint8
{
    TagInt32 = 1,
    TagInt64 = 2,
    TagBool = 3,
    TagString = 4,
    TagBlock = 5,
    TagDir = 6,
};

// Smallest encoded directory entry: four tagged values, the name empty.
constexpr qsizetype MinDirEntry = (1 + 4) + (1 + 8) + (1 + 4) + (1 + 4);

} // namespace

TRfsWriter TRfsWriter::request(quint32 number)
{
    TRfsWriter writer;
    writer.raw32(number);
    return writer;
}

TRfsWriter TRfsWriter::reply(quint32 number, quint32 result)
{
    TRfsWriter writer;
    writer.raw32(number);
    writer.raw32(result);
    return writer;
}

void TRfsWriter::raw32(quint32 value)
{
    // Least significant byte first, whatever the host's order: 0x01020304 is appended as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i)
        FData.append(char((value >> (8 * i)) & 0xFF));
}

void TRfsWriter::raw64(quint64 value)
{
    for (int i = 0; i < 8; ++i)
        FData.append(char((value >> (8 * i)) & 0xFF));
}

TRfsWriter& TRfsWriter::int32(qint32 value)
{
    FData.append(char(TagInt32));
    raw32(quint32(value));
    return *this;
}

TRfsWriter& TRfsWriter::int64(qint64 value)
{
    FData.append(char(TagInt64));
    raw64(quint64(value));
    return *this;
}

TRfsWriter& TRfsWriter::boolean(bool value)
{
    FData.append(char(TagBool));
    FData.append(char(value ? 1 : 0));
    return *this;
}

TRfsWriter& TRfsWriter::string(const QString& value)
{
    // The length counts UTF-8 bytes, not characters, so it has to be taken after the conversion.
    const QByteArray utf8 = value.toUtf8();
    FData.append(char(TagString));
    raw32(quint32(utf8.size()));
    FData.append(utf8);
    return *this;
}

TRfsWriter& TRfsWriter::block(QByteArrayView value)
{
    FData.append(char(TagBlock));
    raw32(quint32(value.size()));
    FData.append(value);
    return *this;
}

TRfsWriter& TRfsWriter::dir(const TnxRFSRemoteDir& value)
{
    FData.append(char(TagDir));
    raw32(quint32(value.size()));
    // TRfsReader::dir() reads the four fields in exactly this order; change both together.
    for (const TnxRFSRemoteDirEntry& entry : value)
        int32(entry.Time).int64(entry.Size).int32(entry.Attr).string(entry.FileName);
    return *this;
}

bool TRfsReader::take(qsizetype count, QByteArrayView& out)
{
    // Comparing with what is left, instead of adding count to FPos, cannot overflow. Once FFailed
    // is set each later take() fails here too, which is what makes the first error stick.
    if (FFailed || count < 0 || count > FData.size() - FPos) {
        FFailed = true;
        return false;
    }
    // A view into the caller's data, valid only as long as that data is; string() and block() copy
    // out of it.
    out = FData.sliced(FPos, count);
    FPos += count;
    return true;
}

bool TRfsReader::raw32(quint32& value)
{
    QByteArrayView bytes;
    if (!take(4, bytes))
        return false;
    value = 0;
    // Without the quint8 cast a byte from 0x80 up could be sign-extended and set all the higher
    // bits.
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[i])) << (8 * i);
    return true;
}

bool TRfsReader::raw64(quint64& value)
{
    QByteArrayView bytes;
    if (!take(8, bytes))
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= quint64(quint8(bytes[i])) << (8 * i);
    return true;
}

bool TRfsReader::tag(quint8 expected)
{
    QByteArrayView bytes;
    if (!take(1, bytes))
        return false;
    if (quint8(bytes[0]) != expected)
        FFailed = true;
    return !FFailed;
}

bool TRfsReader::header(quint32& number)
{
    return raw32(number);
}

bool TRfsReader::replyHeader(quint32& number, quint32& result)
{
    // number may already be set when the result code is missing, so only the return value tells
    // whether both are there.
    return raw32(number) && raw32(result);
}

TRfsReader& TRfsReader::int32(qint32& value)
{
    quint32 raw = 0;
    if (tag(TagInt32) && raw32(raw))
        value = qint32(raw);
    return *this;
}

TRfsReader& TRfsReader::uint32(quint32& value)
{
    quint32 raw = 0;
    if (tag(TagInt32) && raw32(raw))
        value = raw;
    return *this;
}

TRfsReader& TRfsReader::int64(qint64& value)
{
    quint64 raw = 0;
    if (tag(TagInt64) && raw64(raw))
        value = qint64(raw);
    return *this;
}

TRfsReader& TRfsReader::uint64(quint64& value)
{
    quint64 raw = 0;
    if (tag(TagInt64) && raw64(raw))
        value = raw;
    return *this;
}

TRfsReader& TRfsReader::boolean(bool& value)
{
    QByteArrayView bytes;
    if (!tag(TagBool) || !take(1, bytes))
        return *this;
    // Any other byte is a broken frame, not a loose "true".
    if (bytes[0] != 0 && bytes[0] != 1)
        FFailed = true;
    else
        value = bytes[0] == 1;
    return *this;
}

TRfsReader& TRfsReader::string(QString& value)
{
    quint32 length = 0;
    QByteArrayView bytes;
    if (!tag(TagString) || !raw32(length))
        return *this;
    if (length > quint32(RfsLimits::MaxString) || !take(qsizetype(length), bytes)) {
        FFailed = true;
        return *this;
    }
    // Stateless because the whole text is in this one call: a sequence cut off at the end is an
    // error, not a start to be continued.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        FFailed = true;
    else
        value = std::move(text);
    return *this;
}

TRfsReader& TRfsReader::block(QByteArray& value)
{
    quint32 length = 0;
    QByteArrayView bytes;
    if (!tag(TagBlock) || !raw32(length))
        return *this;
    if (length > quint32(RfsLimits::MaxBlock) || !take(qsizetype(length), bytes)) {
        FFailed = true;
        return *this;
    }
    value = bytes.toByteArray();
    return *this;
}

TRfsReader& TRfsReader::dir(TnxRFSRemoteDir& value)
{
    quint32 count = 0;
    if (!tag(TagDir) || !raw32(count))
        return *this;
    // The count is only believed as far as the bytes present can hold that many entries.
    if (qsizetype(count) > (FData.size() - FPos) / MinDirEntry) {
        // An entry takes at least 5 + 9 + 5 + 5 = 24 bytes, so with 240 bytes left a count of 11
        // fails before anything is reserved.
        FFailed = true;
        return *this;
    }
    TnxRFSRemoteDir entries;
    entries.reserve(qsizetype(count));
    for (quint32 i = 0; i < count && ok(); ++i) {
        TnxRFSRemoteDirEntry entry;
        int32(entry.Time).int64(entry.Size).int32(entry.Attr).string(entry.FileName);
        entries.append(std::move(entry));
    }
    if (ok())
        value = std::move(entries);
    return *this;
}
