/*
 * Paints the ribbon's icons in code instead of loading pictures. RibbonIcon picks a 16 or 32 unit
 * grid through isSmall, prepares a scaled painter for each of two resolutions and passes it to
 * draw, which selects the drawing routine. The routines work in grid units and never see the
 * scale. Each sets its own pen and brush, and later shapes cover earlier ones, so the order of
 * calls within a routine is part of the picture.
 */
#include "ribbonicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor Ink(0x3A, 0x4A, 0x5E);
const QColor Accent(0x2B, 0x6C, 0xB5);
const QColor Paper(0xFB, 0xFB, 0xFB);

// Works from back to front: the body, starting at y 11, hides the lower edge of the input sheet,
// which ends at 12, and the output sheet then covers the body from 19 down.
void drawPrinter(QPainter& p, bool setup)
{
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Paper);
    p.drawRect(QRectF(9, 3, 14, 9)); // paper in
    p.setBrush(QColor(0x9A, 0xA8, 0xB8));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(8, 19, 16, 10)); // paper out
    p.setPen(QPen(Accent, 1.2));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(18, 26));
    // The green disc with its white tick goes last, on top of the printer's lower right corner.
    if (setup) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x2E, 0x8B, 0x57));
        p.drawEllipse(QRectF(19, 17, 12, 12));
        p.drawLine(QPointF(22, 23), QPointF(24.5, 25.5));
        p.drawLine(QPointF(24.5, 25.5), QPointF(28, 20.5));
    }
}

void drawEnvelope(QPainter& p)
{
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(0xF4, 0xE7, 0xC5));
    p.drawRect(QRectF(3, 8, 26, 17));
    p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(16, 18), QPointF(29, 8)}));
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({QPointF(20, 24), QPointF(26, 24), QPointF(26, 21), QPointF(31, 26),
                                QPointF(26, 31), QPointF(26, 28), QPointF(20, 28)}));
    p.drawPath(arrow);
}

void drawGlobe(QPainter& p)
{
    p.setPen(QPen(Accent.darker(120), 1.5));
    p.setBrush(QColor(0xCF, 0xE3, 0xF7));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    // Without clearing the brush, the inner ellipse would be filled as well.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 3, 12, 26));
    p.drawLine(QPointF(16, 3), QPointF(16, 29));
    p.drawLine(QPointF(3, 16), QPointF(29, 16));
    // These lines lie 7 above and below the centre, where a circle of radius 13 is about 10.95
    // wide on each side; running from 6 to 26 keeps their ends just inside the rim.
    p.drawLine(QPointF(6, 9), QPointF(26, 9));
    p.drawLine(QPointF(6, 23), QPointF(26, 23));
}

void drawPalette(QPainter& p)
{
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(0xE8, 0xD8, 0xB8));
    QPainterPath shape;
    shape.addEllipse(QRectF(3, 5, 26, 22));
    QPainterPath hole;
    hole.addEllipse(QRectF(17, 18, 6, 5));
    // The hole is cut out of the path rather than painted over, so the background shows through
    // it.
    p.drawPath(shape.subtracted(hole));
    const QColor colours[] = {QColor(0xD9, 0x3B, 0x3B), QColor(0x3B, 0x8E, 0xD9),
                              QColor(0x3B, 0xB0, 0x5A), QColor(0xF2, 0xC1, 0x2E)};
    const QPointF spots[] = {{9, 12}, {15, 9}, {22, 11}, {9, 19}};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        p.drawEllipse(spots[i], 2.6, 2.6);
    }
}

void drawPicture(QPainter& p)
{
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(0xDD, 0xEE, 0xFB));
    p.drawRect(QRectF(3, 6, 26, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4C, 0xA6, 0x4C));
    p.drawPolygon(QPolygonF(
        {QPointF(4, 25), QPointF(12, 14), QPointF(18, 21), QPointF(22, 17), QPointF(28, 25)}));
    p.setBrush(QColor(0xF2, 0xC1, 0x2E));
    p.drawEllipse(QPointF(23, 11), 2.5, 2.5);
    p.setBrush(Accent);
    // The two bars form a plus sign: both are centred on (26, 22.25).
    p.drawRect(QRectF(22, 21, 8, 2.5));
    p.drawRect(QRectF(24.75, 18.25, 2.5, 8));
}

void drawCopy(QPainter& p)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    // At single scale a 1 unit pen centred on a half coordinate covers exactly one pixel row or
    // column, which keeps the edges sharp under antialiasing.
    p.drawRect(QRectF(2.5, 2.5, 8, 9));
    p.drawRect(QRectF(5.5, 5.5, 8, 9));
}

void drawPaste(QPainter& p)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(0xC8, 0xA0, 0x6A));
    p.drawRect(QRectF(2.5, 3.5, 9, 11));
    p.setBrush(Paper);
    p.drawRect(QRectF(6.5, 6.5, 7, 8));
    p.drawRect(QRectF(5, 2, 4, 2.5));
}

void drawSelection(QPainter& p, bool cross)
{
    p.setPen(QPen(Ink, 1, Qt::DashLine));
    p.setBrush(QColor(0xCF, 0xE3, 0xF7));
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    if (cross) {
        // This pen replaces the dashed one, so the cross is drawn with solid lines.
        p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 1.6));
        p.drawLine(QPointF(6, 5), QPointF(12, 11));
        p.drawLine(QPointF(12, 5), QPointF(6, 11));
    }
}

// Centres a glyph in the 16 unit square. The size is in pixels before scaling, so the painter's
// scale enlarges the text along with the shapes.
void drawText(QPainter& p, const QString& text, const QColor& colour, int size)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(size);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

void draw(QPainter& p, TRibbonIcon icon)
{
    switch (icon) {
    case TRibbonIcon::Printer:
        return drawPrinter(p, false);
    case TRibbonIcon::PrinterSetup:
        return drawPrinter(p, true);
    case TRibbonIcon::Envelope:
        return drawEnvelope(p);
    case TRibbonIcon::Globe:
        return drawGlobe(p);
    case TRibbonIcon::Palette:
        return drawPalette(p);
    case TRibbonIcon::Picture:
        return drawPicture(p);
    case TRibbonIcon::Copy:
        return drawCopy(p);
    case TRibbonIcon::Cut:
        return drawText(p, u"\u2702"_s, Ink, 14);
    case TRibbonIcon::Paste:
        return drawPaste(p);
    case TRibbonIcon::Delete:
        return drawText(p, u"\u2715"_s, QColor(0xC0, 0x39, 0x2B), 12);
    case TRibbonIcon::SelectAll:
        return drawSelection(p, false);
    case TRibbonIcon::Deselect:
        return drawSelection(p, true);
    case TRibbonIcon::LowerCase:
        return drawText(p, u"a"_s, Accent, 13);
    case TRibbonIcon::UpperCase:
        return drawText(p, u"A"_s, Accent, 13);
    case TRibbonIcon::FirstUpper:
        return drawText(p, u"Aa"_s, Accent, 11);
    }
}

// Depends on the order of the enumerators: those from Copy on are drawn on the 16 grid, so a new
// 32 unit icon has to be declared before Copy.
bool isSmall(TRibbonIcon icon)
{
    return icon >= TRibbonIcon::Copy;
}

} // namespace

QIcon RibbonIcon(TRibbonIcon icon)
{
    const int size = isSmall(icon) ? 16 : 32;
    QIcon result;
    // Each icon is drawn twice, a large one at 32 and 64 pixels and a small one at 16 and 32, so
    // that QIcon has a sharp picture for high-density screens.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        draw(painter, icon);
        // The painter must let go of the pixmap before it is copied into the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}
