#include "wrappedtext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// The text as QPainter lays it out: "\r" and tabs as spaces, "\n" as a line break.
QString layoutText(QString text)
{
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\t')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    return text;
}

} // namespace

TWrappedText::TWrappedText(const QString& text, const QFont& font, const QRect& rect) : FRect(rect)
{
    const QFontMetricsF metrics(font);
    if (text.isEmpty()) {
        FBounds = QRectF(rect.x(), rect.y(), 0, metrics.height()).toAlignedRect();
        return;
    }
    auto layout = std::make_shared<QTextLayout>(layoutText(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal leading = metrics.leading();
    const qreal lineWidth = qMax<qreal>(0, rect.width());
    qreal height = -leading;
    qreal width = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(lineWidth);
        // Lines on whole pixels, as QPainter places them.
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = qMax(width, line.naturalTextWidth());
    }
    layout->endLayout();
    FBounds = QRectF(rect.x(), rect.y(), width, height).toAlignedRect();
    FLayout = std::move(layout);
}

void TWrappedText::draw(QPainter& painter) const
{
    if (!FLayout)
        return;
    for (int i = 0; i < FLayout->lineCount(); ++i)
        FLayout->lineAt(i).draw(&painter, QPointF(FRect.topLeft()));
}
