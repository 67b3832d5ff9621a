#include "wrappedtext.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <mutex>
#include <tuple>
#include <unordered_map>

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

// Where a line or the whole text starts across the rectangle for its width.
qreal alignedOffset(int alignment, qreal rectWidth, qreal width)
{
    if (alignment & Qt::AlignRight)
        return rectWidth - width;
    if (alignment & Qt::AlignHCenter)
        return (rectWidth - width) / 2;
    return 0;
}

} // namespace

TWrappedText::TWrappedText(const QString& text, const QFont& font, const QRect& rect, int alignment)
    : FRect(rect), FAlignment(alignment)
{
    const QFontMetricsF metrics(font);
    if (text.isEmpty()) {
        const qreal x = rect.x() + alignedOffset(alignment, rect.width(), 0);
        FBounds = QRectF(x, rect.y(), 0, metrics.height()).toAlignedRect();
        return;
    }
    auto layout = std::make_shared<QTextLayout>(layoutText(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // Each line is aligned when it is drawn, as QPainter does.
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
    const qreal x = rect.x() + alignedOffset(alignment, rect.width(), width);
    FBounds = QRectF(x, rect.y(), width, height).toAlignedRect();
    FLayout = std::move(layout);
}

void TWrappedText::draw(QPainter& painter) const
{
    if (!FLayout)
        return;
    for (int i = 0; i < FLayout->lineCount(); ++i) {
        const QTextLine line = FLayout->lineAt(i);
        const qreal x = alignedOffset(FAlignment, FRect.width(), line.horizontalAdvance());
        line.draw(&painter, QPointF(FRect.x() + x, FRect.y()));
    }
}

QRect DrawFixedText(QPainter& painter, const QRect& rect, int alignment, const QString& text)
{
    using TKey = std::tuple<QString, QRect, int, QFont>;
    struct TKeyHash
    {
        size_t operator()(const TKey& key) const
        {
            const QRect& rect = std::get<1>(key);
            return qHashMulti(0, std::get<0>(key), rect.x(), rect.y(), rect.width(), rect.height(),
                              std::get<2>(key), std::get<3>(key));
        }
    };
    // Never freed: a layout holds fonts, which must not be freed after the application.
    // Drawn under the lock, as a layout is not drawn from two threads at once.
    // QPainter draws nothing and tells no place for an empty text.
    if (text.isEmpty())
        return {};
    static std::mutex mutex;
    static auto* const layouts = new std::unordered_map<TKey, TWrappedText, TKeyHash>();
    const std::lock_guard lock(mutex);
    TKey key{text, rect, alignment, painter.font()};
    auto found = layouts->find(key);
    if (found == layouts->end()) {
        // Templates are few; the bound keeps a long run over many from growing.
        if (layouts->size() >= 4096)
            layouts->clear();
        TWrappedText wrapped(text, std::get<3>(key), rect, alignment);
        found = layouts->emplace(std::move(key), std::move(wrapped)).first;
    }
    found->second.draw(painter);
    return found->second.boundingRect();
}
