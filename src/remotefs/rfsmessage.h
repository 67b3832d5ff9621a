#pragma once

#include "remotefs/rfsremotedir.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Typed values of a request or reply frame. A request is its message number followed by the
// values; a reply is the request's number, the result code and, for result 0, its values.
// Every value starts with a type byte so that a frame read with the wrong shape fails.
namespace RfsLimits {
// Frames come from outside: nothing in them may make us allocate without bound.
inline constexpr qsizetype MaxBlock = 64 * 1024 * 1024;
inline constexpr qsizetype MaxString = 64 * 1024;
inline constexpr qsizetype MaxFrame = MaxBlock + 64 * 1024;
} // namespace RfsLimits

class TRfsWriter
{
public:
    static TRfsWriter request(quint32 number);
    static TRfsWriter reply(quint32 number, quint32 result);

    TRfsWriter& int32(qint32 value);
    TRfsWriter& uint32(quint32 value) { return int32(qint32(value)); }
    TRfsWriter& int64(qint64 value);
    TRfsWriter& uint64(quint64 value) { return int64(qint64(value)); }
    TRfsWriter& boolean(bool value);
    TRfsWriter& string(const QString& value);
    TRfsWriter& block(QByteArrayView value);
    TRfsWriter& dir(const TnxRFSRemoteDir& value);

    const QByteArray& frame() const { return FData; }

private:
    void raw32(quint32 value);
    void raw64(quint64 value);

    QByteArray FData;
};

// Reads values in order; the first failure sticks, so a caller may read everything and test
// ok() once. A frame with bytes left over after the last expected value is broken too.
class TRfsReader
{
public:
    explicit TRfsReader(QByteArrayView data) : FData(data) {}

    bool header(quint32& number);
    bool replyHeader(quint32& number, quint32& result);

    TRfsReader& int32(qint32& value);
    TRfsReader& uint32(quint32& value);
    TRfsReader& int64(qint64& value);
    TRfsReader& uint64(quint64& value);
    TRfsReader& boolean(bool& value);
    TRfsReader& string(QString& value);
    TRfsReader& block(QByteArray& value);
    TRfsReader& dir(TnxRFSRemoteDir& value);

    bool ok() const { return !FFailed; }
    // All values read and nothing left.
    bool complete() const { return !FFailed && FPos == FData.size(); }

private:
    bool tag(quint8 expected);
    bool raw32(quint32& value);
    bool raw64(quint64& value);
    bool take(qsizetype count, QByteArrayView& out);

    QByteArrayView FData;
    qsizetype FPos = 0;
    bool FFailed = false;
};
