#pragma once

#include <QWidget>

class TPagedView;

// A ruler along the top or the left of the paged view, in centimetres counted from the
// page's margin: the margins shaded, and on the top ruler the caret paragraph's first-line,
// left and right indents as markers.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Page edges and margins along the ruler, in its coordinates: page start, margin
    // start, margin end, page end.
    QList<qreal> edges() const;
    qreal pixelsPerCm() const;

    Qt::Orientation FOrientation;
    TPagedView* FView;
};
