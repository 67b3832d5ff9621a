/*
 * Draws a square grid in a popup, lights the cells from the top left corner to the one under the
 * mouse, and on release hides itself and signals the chosen size. Painting, hit testing and the
 * centre calculation share the same border and cell size, so they must change together.
 */
#include "tablesizepicker.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int Border = 4;
} // namespace

TTableSizePicker::TTableSizePicker(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("TableSizePicker"));
    setFrameShape(QFrame::StyledPanel);
    // Without tracking, move events arrive only while a button is held, and the highlight would
    // not follow the mouse.
    setMouseTracking(true);
    setFixedSize(2 * Border + Cells * CellSize, 2 * Border + Cells * CellSize);
}

QPoint TTableSizePicker::CellCentre(int rows, int columns) const
{
    return {Border + (columns - 1) * CellSize + CellSize / 2,
            Border + (rows - 1) * CellSize + CellSize / 2};
}

// Width holds the columns and height the rows, both from 1. Point (31, 49) gives 27 / 18 + 1 = 2
// columns and 45 / 18 + 1 = 3 rows; points outside the grid go to the nearest cell.
QSize TTableSizePicker::cellAt(const QPoint& point) const
{
    return {qBound(1, (point.x() - Border) / CellSize + 1, Cells),
            qBound(1, (point.y() - Border) / CellSize + 1, Cells)};
}

void TTableSizePicker::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (int row = 0; row < Cells; ++row) {
        for (int column = 0; column < Cells; ++column) {
            const QRect cell(Border + column * CellSize, Border + row * CellSize, CellSize - 2,
                             CellSize - 2);
            const bool lit = column < FHover.width() && row < FHover.height();
            painter.fillRect(cell, palette().color(lit ? QPalette::Highlight : QPalette::Base));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell);
        }
    }
}

void TTableSizePicker::mouseMoveEvent(QMouseEvent* event)
{
    FHover = cellAt(event->position().toPoint());
    update();
}

void TTableSizePicker::mouseReleaseEvent(QMouseEvent* event)
{
    const QSize size = cellAt(event->position().toPoint());
    hide();
    Q_EMIT picked(size.height(), size.width());
}
