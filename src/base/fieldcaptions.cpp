/*
 * Turns zlib-compressed text in code page 1251 into a list of lines: the bytes are inflated in
 * memory, decoded and split at line breaks. A missing resource or a damaged stream ends in an
 * empty list, so callers never get half of the captions.
 */
#include "fieldcaptions.h"

#include "codepage1251.h"

#include <QFile>
#include <QRegularExpression>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The list is a few kilobytes; anything that inflates past this is not ours.
constexpr qsizetype MaxInflated = 1 << 20;

QByteArray inflateAll(const QByteArray& compressed, bool& ok)
{
    ok = false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    char chunk[16384];
    int status = Z_OK;
    // A truncated stream ends the loop too: without input inflate makes no progress and returns
    // Z_BUF_ERROR, so ok stays false.
    while (status == Z_OK && out.size() <= MaxInflated) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the room left unused: with 16000 left, 384 bytes are appended.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    ok = status == Z_STREAM_END;
    return out;
}

} // namespace

QStringList ParseFieldCaptions(const QByteArray& compressed)
{
    if (compressed.isEmpty())
        return {};
    bool ok = false;
    const QByteArray raw = inflateAll(compressed, ok);
    if (!ok)
        return {};
    // "\r\n" stands first so that a Windows line break counts once, not as two with an empty line
    // between.
    static const QRegularExpression lineBreak(u"\\r\\n|\\n|\\r"_s);
    QStringList lines = FromCp1251(raw).split(lineBreak);
    // A closing line break leaves one empty piece at the end; blank lines inside the text stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList LoadFieldCaptions()
{
    QFile resource(u":/edits/edits"_s);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return ParseFieldCaptions(resource.readAll());
}
