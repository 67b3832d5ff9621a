/*
 * Draws a print template over a certificate's record into a QPicture and notes where the ink of
 * each text falls. All elements share one painter and are drawn in template order, because font
 * and colour carry over from one to the next. The mode decides which elements appear, and the
 * element number decides how each is drawn. A field missing from its source stops the whole page,
 * while an empty value or absent goods rows do not.
 */
#include "pagecomposer.h"

#include "fieldtext.h"
#include "goodstable.h"
#include "pageunits.h"
#include "printrecord.h"
#include "wrappedtext.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

// The drawing surface's font and colour: set by elements, kept for the ones after them.
void applyFont(QPainter& painter, const TFontChange& change, const TPageUnits& units)
{
    // Most elements change nothing: the painter keeps its font and pen as they are.
    if (!change.name && !change.style && !change.size && !change.color)
        return;
    // Starts from the font in force, so the parts an element leaves unset are inherited from the
    // elements before it.
    QFont font = painter.font();
    if (change.name)
        font.setFamily(*change.name);
    if (change.style) {
        // The style is a set of bits: 5 gives bold and underlined, and 0 clears all four.
        font.setBold(*change.style & 1);
        font.setItalic(*change.style & 2);
        font.setUnderline(*change.style & 4);
        font.setStrikeOut(*change.style & 8);
    }
    if (change.size)
        font.setPixelSize(qMax(1, units.fontPixels(*change.size)));
    painter.setFont(font);
    if (change.color)
        painter.setPen(*change.color);
}

// Data-only mode leaves out the blank's elements, and blank-only mode keeps just those, except
// elements of type 2, which never appear there. The combined mode leaves out only the
// non-printable ones.
bool skipped(const TElem& elem, int mode)
{
    if (!elem.printable)
        return true;
    if (mode == pmDataOnly && elem.isblank)
        return true;
    if (mode == pmBlankOnly && !elem.isblank)
        return true;
    return elem.element == 2 && mode == pmBlankOnly;
}

int alignmentFlags(int alignment)
{
    switch (alignment) {
    case 2:
        return Qt::AlignHCenter;
    case 3:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Lives for one ComposePage() call. The template and the record are held by reference and must
// outlast it; the options are copied.
class TComposer
{
public:
    TComposer(const TPrintTemplate& tmpl, const TPrintRecord& record, int mode,
              const TComposeOptions& options)
        : FTemplate(tmpl), FRecord(record), FMode(mode), FOptions(options)
    {}

    std::optional<TComposedPage> run(QString* error)
    {
        TComposedPage page;
        page.size = TemplatePageSize(FTemplate);
        // Fixes the picture's bounds to the whole page; otherwise QPicture would work them out
        // from what was drawn.
        page.picture.setBoundingRect(QRect(QPoint(0, 0), page.size));
        QPainter painter(&page.picture);
        QFont font(u"Times New Roman"_s);
        // The 10-point font, 13 pixels high, and the black pen hold until an element changes them.
        font.setPixelSize(FUnits.fontPixels(10));
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (const QList<TElem>& group : FTemplate.groups)
            for (const TElem& elem : group)
                if (!draw(painter, elem, page, error))
                    return std::nullopt;
        // The recording must be finished before the page is handed out. On the early return above,
        // the painter, declared after the page, is destroyed first.
        painter.end();
        return page;
    }

private:
    QPoint offsetOf(const TElem& elem) const
    {
        // Each shift is rounded to pixels by itself: a template offset and a calibration of 3 mm
        // each give 11 + 11 = 22 pixels, although 6 mm at once would give 23.
        QPoint offset(FUnits.px(FTemplate.loffset), FUnits.px(FTemplate.toffset));
        if (!elem.isblank)
            offset +=
                QPoint(FUnits.px(FOptions.dataOffsetMm.x()), FUnits.px(FOptions.dataOffsetMm.y()));
        return offset;
    }

    bool draw(QPainter& painter, const TElem& elem, TComposedPage& page, QString* error)
    {
        // Must come before the skip test: an element that is not drawn still passes its font and
        // colour on to later ones. Returning first would change how those look in some modes.
        applyFont(painter, elem.font, FUnits);
        if (skipped(elem, FMode))
            return true;
        const QPoint offset = offsetOf(elem);
        const QRect rect(FUnits.px(elem.Left) + offset.x(), FUnits.px(elem.Top) + offset.y(),
                         FUnits.px(elem.Width), FUnits.px(elem.Height));
        const int format =
            alignmentFlags(elem.alignment) | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip;
        switch (elem.element) {
        case 1:
        case 2:
        case 8: {
            const auto text = FieldText(FRecord, elem.refid, elem.dbfield, elem.refkey, error);
            // None is a template error and ends the page; an empty text goes on and simply draws
            // nothing.
            if (!text)
                return false;
            QString shown = *text;
            shown.replace(u"\r\n"_s, u"\n"_s);
            QRect ink;
            // Type 8 uses only the element's top left corner. The 1 by 1 rectangle is an anchor,
            // from which the single unclipped line runs to the right; width, height and alignment
            // play no part.
            if (elem.element == 8)
                painter.drawText(QRect(rect.topLeft(), QSize(1, 1)),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine |
                                     Qt::TextDontClip,
                                 shown, &ink);
            else
                painter.drawText(rect, format, shown, &ink);
            if (!shown.trimmed().isEmpty())
                page.values << TPlacedValue{ink, shown};
            return true;
        }
        case 3: {
            // A caption is the template's own text: laid out once for every page.
            page.captions << DrawFixedText(painter, rect, alignmentFlags(elem.alignment),
                                           QString(elem.caption).replace(u"\r\n"_s, u"\n"_s));
            return true;
        }
        case 4:
        case 5: {
            // Only the pen and brush change: saving the whole painter state costs more
            // than the line.
            const QPen pen = painter.pen();
            const QBrush brush = painter.brush();
            // Qt takes a width of 0 as a cosmetic pen, which stays one pixel wide at every scale.
            // At least 1 makes the line grow with the picture.
            painter.setPen(QPen(Qt::black, qMax(1, elem.penwidth), Qt::SolidLine, Qt::SquareCap,
                                Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // The ends are computed as left + width because QRect::right() is one less. A line
            // from 10 with width 100 ends at 110, just where drawRect() puts the right edge of
            // such a box, so lines and boxes meet.
            if (elem.element == 5)
                painter.drawRect(rect);
            else if (elem.vertical)
                painter.drawLine(rect.left(), rect.top(), rect.left(), rect.top() + rect.height());
            else
                painter.drawLine(rect.left(), rect.top(), rect.left() + rect.width(), rect.top());
            painter.setPen(pen);
            painter.setBrush(brush);
            return true;
        }
        case 7:
            return drawGoods(painter, elem, offset, page, error);
        // An unknown element number is passed over without failing the page.
        default:
            return true;
        }
    }

    bool drawGoods(QPainter& painter, const TElem& elem, QPoint offset, TComposedPage& page,
                   QString* error)
    {
        const auto rows =
            FRecord.goods.value(TPrintRecord::goodsKey(elem.goodsTable, elem.goodsIndex));
        if (!rows)
            return true;
        const auto layout = LayoutGoodsTable(
            elem, *rows, FRecord.cert.value(u"cor_lang"_s).toString(), FUnits, offset, error);
        if (!layout)
            return false;
        // The cells' fonts stay in force after the table, like any element's.
        DrawGoodsTable(painter, elem, *layout, FUnits, offset, FOptions.closeGoodsArea);
        for (const TGoodsCell& cell : layout->cells)
            if (!cell.text.trimmed().isEmpty())
                page.values << TPlacedValue{GoodsCellInk(cell), cell.text};
        // Only the first table that overflows is reported; a later one does not replace its line
        // number and count.
        if (layout->overflow && !page.goodsOverflow) {
            page.goodsOverflow = true;
            page.firstUnfitGoodsLine = layout->firstUnfitLine;
            page.goodsLineCount = layout->lineCount;
        }
        return true;
    }

    const TPrintTemplate& FTemplate;
    const TPrintRecord& FRecord;
    const int FMode;
    const TComposeOptions FOptions;
    const TPageUnits FUnits;
};

} // namespace

QSize TemplatePageSize(const TPrintTemplate& tmpl)
{
    const TPageUnits units;
    // The template's width and height are those of the upright sheet. 210 by 297 mm gives 794 by
    // 1123 pixels, swapped for landscape.
    const QSize portrait(units.px(tmpl.width), units.px(tmpl.height));
    return tmpl.orient == TPageOrientation::Landscape ? portrait.transposed() : portrait;
}

std::optional<TComposedPage> ComposePage(const TPrintTemplate& tmpl, const TPrintRecord& record,
                                         int mode, const TComposeOptions& options, QString* error)
{
    return TComposer(tmpl, record, mode, options).run(error);
}

bool ElementDrawn(const TElem& elem, int mode)
{
    // Uses the composer's own test, so the answer follows the mode and flags and does not look at
    // whether there is any data.
    return !skipped(elem, mode);
}
