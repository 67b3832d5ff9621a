#pragma once

#include "richtext/textcommands.h"

#include <QWidget>

class TPagedView;

// A ruler along the top or the left of the paged view, in centimetres counted from the
// page's margin: the margins shaded, and on the top ruler the caret paragraph's first-line,
// left and right indents as markers, which the mouse drags.
class TRuler : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Thickness = 20;

    TRuler(Qt::Orientation orientation, TPagedView* view);

    // Where the ruler's zero (the left or top margin) and its markers stand, in the ruler's
    // own coordinates: first line, left indent, right indent (top ruler only).
    qreal Zero() const;
    QList<qreal> IndentMarkers() const;

Q_SIGNALS:
    // A marker let go at `position`, in the document's pixels from the left margin.
    void indentDragged(TTextCommands::IndentMarker marker, qreal position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Page edges and margins along the ruler, in its coordinates: page start, margin
    // start, margin end, page end.
    QList<qreal> edges() const;
    qreal pixelsPerCm() const;

    Qt::Orientation FOrientation;
    TPagedView* FView;
    // The marker being dragged (an index of IndentMarkers) and where it is, or -1.
    int FDragged = -1;
    qreal FDragAt = 0;
};
