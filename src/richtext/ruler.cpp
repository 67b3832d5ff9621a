/*
 * Draws a centimetre ruler beside the paged view and turns mouse drags of the indent markers into
 * a signal. No page geometry is stored: edges() derives it from the view's current page, zoom and
 * sheet rectangle, and painting, Zero() and IndentMarkers() build on that. A press picks a marker,
 * moves only shift where it is drawn, and the release emits indentDragged, leaving any change of
 * the document to the receiver.
 */
#include "ruler.h"

#include "pagedview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TRuler::TRuler(Qt::Orientation orientation, TPagedView* view)
    : QWidget(view), FOrientation(orientation), FView(view)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("RulerHorizontal")
                                                : QStringLiteral("RulerVertical"));
}

qreal TRuler::pixelsPerCm() const
{
    // At 96 dpi this gives about 37.8 pixels at 100% zoom and about 75.6 at 200%.
    return FView->Editor()->logicalDpiX() / 2.54 * FView->Zoom() / 100.0;
}

QList<qreal> TRuler::edges() const
{
    const TPagedTextEdit* editor = FView->Editor();
    const TRtfPage& page = editor->Page();
    const qreal perMm = pixelsPerCm() / 10;
    // The ruler stands beside the viewport; its coordinates are the viewport's along it.
    const QRectF sheet = FView->SheetRect();
    if (FOrientation == Qt::Horizontal)
        return {sheet.left(), sheet.left() + page.margins.left() * perMm,
                sheet.right() - page.margins.right() * perMm, sheet.right()};
    return {sheet.top(), sheet.top() + page.margins.top() * perMm,
            sheet.bottom() - page.margins.bottom() * perMm, sheet.bottom()};
}

qreal TRuler::Zero() const
{
    return edges().at(1);
}

QList<qreal> TRuler::IndentMarkers() const
{
    if (FOrientation != Qt::Horizontal)
        return {};
    const QTextBlockFormat format = FView->Editor()->textCursor().blockFormat();
    const qreal scale = FView->Zoom() / 100.0;
    const QList<qreal> at = edges();
    // Block margins and indents are in unzoomed document pixels, while edges() already includes
    // the zoom, so only the former are scaled. With leftMargin 40, indent 1, an indentWidth of 40
    // and 150% zoom, the left marker stands (40 + 40) * 1.5 = 120 pixels past the margin; a
    // textIndent of -20 puts the first-line marker 30 pixels to its left.
    const qreal left = at[1] + (format.leftMargin() +
                                format.indent() * FView->Editor()->document()->indentWidth()) *
                                   scale;
    return {left + format.textIndent() * scale, left, at[2] - format.rightMargin() * scale};
}

void TRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool horizontal = FOrientation == Qt::Horizontal;
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QList<qreal> at = edges();
    auto band = [&](qreal from, qreal to) {
        return horizontal ? QRectF(from, 3, to - from, height() - 6)
                          : QRectF(3, from, width() - 6, to - from);
    };
    painter.fillRect(band(at[0], at[3]), palette().color(QPalette::Mid));
    painter.fillRect(band(at[1], at[2]), palette().color(QPalette::Base));

    // Ticks every quarter centimetre from the margin both ways, numbers every centimetre.
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Text));
    const qreal perCm = pixelsPerCm();
    const qreal thickness = horizontal ? height() : width();
    // Quarters count from the margin, so the loop starts below zero: a 20 mm margin gives -2 cm *
    // 4 = -8.
    for (int quarter = int(std::floor((at[0] - at[1]) / perCm * 4));
         at[1] + quarter * perCm / 4 <= at[3]; ++quarter) {
        const qreal pos = at[1] + quarter * perCm / 4;
        // Zero gets no number and falls through to the longer tick; quarter -8 is printed as 2.
        if (quarter % 4 == 0 && quarter != 0) {
            const QString number = QString::number(std::abs(quarter / 4));
            const QRectF box = horizontal ? QRectF(pos - 10, 0, 20, thickness)
                                          : QRectF(0, pos - 10, thickness, 20);
            painter.drawText(box, Qt::AlignCenter, number);
            continue;
        }
        const qreal length = quarter % 2 == 0 ? 6 : 3;
        const qreal from = (thickness - length) / 2;
        if (horizontal)
            painter.drawLine(QPointF(pos, from), QPointF(pos, from + length));
        else
            painter.drawLine(QPointF(from, pos), QPointF(from + length, pos));
    }
    if (!horizontal)
        return;
    QList<qreal> markers = IndentMarkers();
    // The paragraph keeps its old indent during the drag, so the marker is drawn at the mouse
    // instead of where its format puts it.
    if (FDragged >= 0)
        markers[FDragged] = FDragAt;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(palette().color(QPalette::Button));
    // First line: a triangle hanging from the top; left and right: triangles standing on
    // the bottom.
    const qreal h = height();
    painter.drawPolygon(QPolygonF(
        {QPointF(markers[0] - 4, 1), QPointF(markers[0] + 4, 1), QPointF(markers[0], 7)}));
    for (const qreal x : {markers[1], markers[2]})
        painter.drawPolygon(
            QPolygonF({QPointF(x - 4, h - 1), QPointF(x + 4, h - 1), QPointF(x, h - 7)}));
}

void TRuler::mousePressEvent(QMouseEvent* event)
{
    if (FOrientation != Qt::Horizontal || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QList<qreal> markers = IndentMarkers();
    const qreal x = event->position().x();
    // Where markers meet, the top half takes the first-line one, the bottom half the others.
    const bool top = event->position().y() < height() / 2.0;
    // The strict comparison below lets the earlier index win a tie. With markers 0 and 1 both at
    // 100, a click at 102 takes 0 in the top half and 1 in the bottom half.
    const QList<int> order = top ? QList<int>{0, 1, 2} : QList<int>{1, 2, 0};
    // A click 6 pixels or more from each marker leaves FDragged at -1, and later moves go to the
    // base class.
    qreal nearest = 6;
    for (const int i : order) {
        if (std::abs(markers[i] - x) < nearest) {
            nearest = std::abs(markers[i] - x);
            FDragged = i;
        }
    }
    FDragAt = x;
}

void TRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragged < 0)
        return QWidget::mouseMoveEvent(event);
    FDragAt = event->position().x();
    update();
}

void TRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDragged < 0 || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The index is cast straight to the enum, so the order of IndentMarkers() must match the
    // enum's values.
    const auto marker = TTextCommands::IndentMarker(FDragged);
    FDragged = -1;
    // Undoes the zoom: 150 pixels past zero at 150% become 100 document pixels.
    const qreal position = (event->position().x() - Zero()) * 100.0 / FView->Zoom();
    update();
    Q_EMIT indentDragged(marker, position);
}
