#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// A window's placement in the layout of the Windows WINDOWPLACEMENT record (44 bytes,
// little-endian): length, flags, show command, minimised position, maximised position,
// normal rectangle (left, top, right, bottom; right and bottom exclusive). Stored in the
// settings file as 88 upper-case hexadecimal digits.
struct TWindowPlacement
{
    static constexpr int RecordSize = 44;
    static constexpr quint32 SW_SHOWNORMAL = 1;
    static constexpr quint32 SW_SHOWMINIMIZED = 2;
    static constexpr quint32 SW_SHOWMAXIMIZED = 3;

    quint32 length = RecordSize;
    quint32 flags = 0;
    quint32 showCmd = SW_SHOWNORMAL;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normalPosition; // as a QRect: width = right - left

    QString toHex() const;
    // Nothing unless the text is exactly 88 hexadecimal digits.
    static std::optional<TWindowPlacement> fromHex(QStringView hex);
};

// Brings a window whose left or top edge lies off the work area back onto it, at the work
// area's edge, narrowed or lowered to the work area when it is larger.
QRect KeepOnWorkArea(const QRect& window, const QRect& workArea);

// The position of a window of the given size centred the way a missing placement asks:
// ((right - width) / 2, (bottom - height) / 2) of the work area, halving with sign.
QPoint CentredOnWorkArea(const QSize& size, const QRect& workArea);
