#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

// A text wrapped at words into a rectangle's width, laid out once and drawn from that
// layout: the same lines, places and bounding rectangle as QPainter::drawText(rect,
// alignment | AlignTop | TextWordWrap | TextDontClip, text) and QFontMetrics::boundingRect
// with those flags, which would each lay the text out again. The alignment is
// Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight. Copies share the layout.
class TWrappedText
{
public:
    TWrappedText() = default;
    TWrappedText(const QString& text, const QFont& font, const QRect& rect,
                 int alignment = Qt::AlignLeft);

    // Where the text's lines lie, rounded out to whole pixels.
    QRect boundingRect() const { return FBounds; }
    void draw(QPainter& painter) const;

private:
    std::shared_ptr<const QTextLayout> FLayout; // none for an empty text
    QRect FRect;
    QRect FBounds;
    int FAlignment = Qt::AlignLeft;
};

// Draws a text that never changes between pages (a template's caption) in the painter's
// font as TWrappedText draws it, and gives its bounding rectangle (none for an empty text,
// as QPainter gives). Each text, rectangle,
// alignment and font is laid out once for all the pages that draw it.
QRect DrawFixedText(QPainter& painter, const QRect& rect, int alignment, const QString& text);
