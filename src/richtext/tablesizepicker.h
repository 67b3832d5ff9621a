#pragma once

#include <QFrame>

// The table size picker of the insert tab: a grid of cells under the button; the cell
// clicked gives the rows and columns of the new table.
class TTableSizePicker : public QFrame
{
    Q_OBJECT
public:
    explicit TTableSizePicker(QWidget* parent);

    static constexpr int Cells = 8;
    static constexpr int CellSize = 18;
    // Where the cell of `rows` by `columns` lies, for a click.
    QPoint CellCentre(int rows, int columns) const;

Q_SIGNALS:
    void picked(int rows, int columns);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize cellAt(const QPoint& point) const;

    QSize FHover{1, 1};
};
