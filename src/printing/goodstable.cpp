/*
 * Places the goods lines of a certificate in their area and draws them. LayoutGoodsTable() does
 * the measuring and decides what fits; DrawGoodsTable() then only replays the stored cells and
 * closes off the area, so it must get the same units and page offset as the layout. Cell
 * rectangles are in page pixels, while the running height is counted from the area's top.
 */
#include "goodstable.h"

#include "fieldtext.h"
#include "printrecord.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int RowGap = 5;
// Only the height of the rectangle handed to the text layout; a row's real height comes from the
// measured text.
constexpr int CellStartHeight = 10;

} // namespace

QFont GoodsColumnFont(const TTabCol& column, const TPageUnits& units)
{
    QFont font(column.fontname.isEmpty() ? u"Times New Roman"_s : column.fontname);
    // QFont takes only pixel sizes above zero. 10 points at 96 dpi become 13 pixels.
    font.setPixelSize(qMax(1, units.fontPixels(column.fontsize)));
    return font;
}

std::optional<TGoodsLayout> LayoutGoodsTable(const TElem& elem, const QList<TPrintRow>& rows,
                                             const QString& certLanguage, const TPageUnits& units,
                                             QPoint pageOffset, QString* error)
{
    TGoodsLayout layout;
    layout.areaTop = units.px(elem.Top) + pageOffset.y();
    layout.areaHeight = units.px(elem.Height);
    layout.lineCount = int(rows.size());
    // The columns' fonts and field lists, made once for all the rows.
    QList<QFont> fonts;
    QList<QStringList> fieldLists;
    fonts.reserve(elem.columns.size());
    fieldLists.reserve(elem.columns.size());
    for (const TTabCol& column : elem.columns) {
        fonts << GoodsColumnFont(column, units);
        // An empty list makes an empty cell; splitting an empty string would give a field without
        // a name.
        fieldLists << (column.dbfield.isEmpty() ? QStringList() : column.dbfield.split(u';'));
    }
    const QString fromWord = FromWord(certLanguage);
    int y = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        int rowHeight = 0;
        for (qsizetype c = 0; c < elem.columns.size(); ++c) {
            const TTabCol& column = elem.columns[c];
            QString text;
            if (auto built = BuildFieldText(fieldLists[c], rows[r], fromWord, error))
                text = built->replace(u"\r\n"_s, u"\n"_s);
            else
                return std::nullopt;
            const QRect cell(units.px(column.Left) + pageOffset.x(), layout.areaTop + y,
                             units.px(column.Width), CellStartHeight);
            // Measured once; the same layout draws the cell.
            TWrappedText wrapped(text, fonts[c], cell);
            const QRect needed = wrapped.boundingRect();
            rowHeight = qMax(rowHeight, needed.height());
            // Checked after each cell, as a later column may be the higher one. In an area 100
            // high with rows of 40, the rows start at 0, 45 and 90: the second ends at 85, the
            // third would end at 130, so firstUnfitLine is 3 and usedHeight stays 85. A row that
            // ends exactly at the bottom fits.
            if (y + rowHeight > layout.areaHeight) {
                layout.overflow = true;
                layout.firstUnfitLine = int(r) + 1;
                return layout;
            }
            layout.cells << TGoodsCell{cell, text, fonts[c], needed, std::move(wrapped)};
        }
        ++layout.rowsFitted;
        layout.usedHeight = y + rowHeight;
        y += rowHeight + RowGap;
    }
    return layout;
}

void DrawGoodsTable(QPainter& painter, const TElem& elem, const TGoodsLayout& layout,
                    const TPageUnits& units, QPoint pageOffset, bool closeArea)
{
    for (const TGoodsCell& cell : layout.cells) {
        painter.setFont(cell.font);
        cell.wrapped.draw(painter);
    }
    if (!closeArea || layout.overflow || layout.rowsFitted == 0 || elem.columns.isEmpty())
        return;
    const TTabCol& first = elem.columns.first();
    const int left = units.px(first.Left) + pageOffset.x();
    const int right = left + units.px(first.Width);
    // The line runs in the gap under the last row: with the area top at 100 and 85 pixels used it
    // lies at 100 + 85 + 2 = 187. The diagonal is drawn only if more than 10 pixels are left below
    // it.
    const int lineY = layout.areaTop + layout.usedHeight + RowGap / 2;
    const int bottom = layout.areaTop + layout.areaHeight;
    if (lineY >= bottom)
        return;
    // Keeps the black pen from reaching later elements; the cell fonts set above are outside this
    // pair and stay in the painter.
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(left, lineY, right, lineY);
    if (bottom - lineY > 2 * RowGap)
        painter.drawLine(left, bottom, right, lineY);
    painter.restore();
}

QRect GoodsCellInk(const TGoodsCell& cell)
{
    // The layout measured this very rectangle, flags, text and font.
    return cell.ink;
}

QString GoodsOverflowWarning()
{
    return u"Суммарная высота сведений о товарах превышает высоту графы для описания "
           "товаров.\r\nСведения о товарах, которые невозможно разместить в графе, "
           "распечатаны не будут!|Сумарна висота відомостей про товари перевищує висоту "
           "графи для опису товарів.\r\nВідомості про товари, які неможливо розмістити в "
           "графі, роздруковані не будуть!"_s;
}
