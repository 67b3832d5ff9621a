#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

// A text wrapped at words into a rectangle's width, laid out once and drawn from that
// layout: the same lines, places and bounding rectangle as QPainter::drawText(rect,
// AlignLeft | AlignTop | TextWordWrap | TextDontClip, text) and QFontMetrics::boundingRect
// with those flags, which would each lay the text out again. Copies share the layout.
class TWrappedText
{
public:
    TWrappedText() = default;
    TWrappedText(const QString& text, const QFont& font, const QRect& rect);

    // Where the text's lines lie, rounded out to whole pixels.
    QRect boundingRect() const { return FBounds; }
    void draw(QPainter& painter) const;

private:
    std::shared_ptr<const QTextLayout> FLayout; // none for an empty text
    QRect FRect;
    QRect FBounds;
};
