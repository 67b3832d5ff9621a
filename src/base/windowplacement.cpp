/*
 * Turns a window placement into hex text and back, by way of a fixed-size record of little-endian
 * 32-bit numbers. Both directions use the same byte offsets, so a change to one must be made in
 * the other. KeepOnWorkArea works apart from that, on plain rectangles, and brings back a window
 * whose corner lies off the work area.
 */
#include "windowplacement.h"

#include <QtEndian>

#include <array>

namespace {

// The byte order is fixed, so the text does not depend on the machine. The caller keeps at + 4
// within the record.
void put32(std::array<uchar, TWindowPlacement::RecordSize>& bytes, int at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

qint32 get32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

} // namespace

QString TWindowPlacement::toHex() const
{
    std::array<uchar, RecordSize> bytes{};
    put32(bytes, 0, qint32(length));
    put32(bytes, 4, qint32(flags));
    put32(bytes, 8, qint32(showCmd));
    put32(bytes, 12, minPosition.x());
    put32(bytes, 16, minPosition.y());
    put32(bytes, 20, maxPosition.x());
    put32(bytes, 24, maxPosition.y());
    put32(bytes, 28, normalPosition.left());
    put32(bytes, 32, normalPosition.top());
    // The record holds the edge just past the window: left 100 and width 800 give 900, while
    // QRect::right() would give 899.
    put32(bytes, 36, normalPosition.left() + normalPosition.width());
    put32(bytes, 40, normalPosition.top() + normalPosition.height());
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), RecordSize);
    return QString::fromLatin1(raw.toHex().toUpper());
}

std::optional<TWindowPlacement> TWindowPlacement::fromHex(QStringView hex)
{
    // Each byte takes two hex digits; a text of any other length is refused before anything is
    // read.
    if (hex.size() != 2 * RecordSize)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are not hex digits instead of failing, which would
    // leave fewer bytes than the reads below need.
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        const bool hexDigit =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
        if (!hexDigit)
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    TWindowPlacement p;
    p.length = quint32(get32(bytes, 0));
    p.flags = quint32(get32(bytes, 4));
    p.showCmd = quint32(get32(bytes, 8));
    p.minPosition = {get32(bytes, 12), get32(bytes, 16)};
    p.maxPosition = {get32(bytes, 20), get32(bytes, 24)};
    const qint32 left = get32(bytes, 28);
    const qint32 top = get32(bytes, 32);
    // The width comes back as the difference of the edges: 900 - 100 = 800.
    p.normalPosition = QRect(left, top, get32(bytes, 36) - left, get32(bytes, 40) - top);
    return p;
}

// The left and top edges decide, each axis on its own; an axis whose edge lies within the area
// keeps its place and size.
QRect KeepOnWorkArea(const QRect& window, const QRect& workArea)
{
    QRect r = window;
    if (r.left() < workArea.left() || r.left() > workArea.right()) {
        // moveLeft keeps the width, so the check below sees the window's own: on an area 1920 wide
        // starting at 0, left 2500 and width 2000 become 0 and 1920.
        r.moveLeft(workArea.left());
        if (r.width() > workArea.width())
            r.setWidth(workArea.width());
    }
    if (r.top() < workArea.top() || r.top() > workArea.bottom()) {
        r.moveTop(workArea.top());
        if (r.height() > workArea.height())
            r.setHeight(workArea.height());
    }
    return r;
}

QPoint CentredOnWorkArea(const QSize& size, const QRect& workArea)
{
    const int right = workArea.left() + workArea.width();
    const int bottom = workArea.top() + workArea.height();
    return {(right - size.width()) / 2, (bottom - size.height()) / 2};
}
