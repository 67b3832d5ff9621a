/*
 * Maps the preview's cursor numbers to cursors, painting the magnifier at each request and taking
 * the others from Qt's standard shapes.
 */
#include "previewcursors.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The white strokes go down first and wider, so a light rim stays around the black ones and the
// glass shows on dark pages too: 5 under 3 leaves 1 pixel on each side of the handle.
QCursor magnifier()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 5));
    painter.drawLine(QPointF(18, 18), QPointF(28, 28));
    painter.drawEllipse(QPointF(11, 11), 8, 8);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(QPointF(18, 18), QPointF(28, 28));
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(QPointF(11, 11), 8, 8);
    painter.end();
    // The hot spot is the lens's centre, where the zoom is aimed.
    return QCursor(pixmap, 11, 11);
}

} // namespace

QCursor PreviewCursorShape(int number)
{
    switch (number) {
    case ZoomCursorNumber:
        return magnifier();
    case HandCursorNumber:
        return QCursor(Qt::OpenHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
