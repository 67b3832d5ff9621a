/*
 * Turns a text document into RTF. The body is built first, walking the frames from the root down
 * to paragraphs and runs of text, and on the way fonts and colours are entered in two lists; only
 * then is the header with its tables written and put in front. Tables in the text become RTF rows,
 * while a table inside a cell is flattened into lines with tabs. Paper size and margins come from
 * the page setup, not from the document.
 */
#include "rtfwriter.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Layout lengths are pixels at 96 per inch; RTF counts twentieths of a point.
int twipsFromPixels(double pixels)
{
    // 1440 twips to the inch divided by 96 pixels makes 15: an indent of 40 pixels is written as
    // 600.
    return int(std::lround(pixels * 15));
}

// For the paper and its margins, which are in millimetres: 210 mm become 210 * 1440 / 25.4 =
// 11905.5, rounded to 11906.
int twipsFromMm(double mm)
{
    return int(std::lround(mm * 1440 / 25.4));
}

// Good for one write() only, as the body and the lists keep growing. It refers to the document
// without copying it, so the document must outlive the writer.
class TRtfWriter
{
public:
    TRtfWriter(const QTextDocument& document, const TRtfPage& page)
        : FDocument(document), FPage(page)
    {
        // The default font takes index 0, which is the one that \deff0 in the header names.
        FFonts << FDocument.defaultFont().family();
        // The width between the margins, which table widths are measured against: 210 mm with
        // margins of 20 mm on both sides leaves 170 mm, or 9638 twips.
        FTextWidth = twipsFromMm(page.size.width() - page.margins.left() - page.margins.right());
    }

    QByteArray write()
    {
        // Must come before the header, because the font and colour lists are complete only after
        // the whole body has been written.
        writeFrame(FDocument.rootFrame(), false);
        QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (qsizetype i = 0; i < FFonts.size(); ++i)
            head +=
                "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escaped(FFonts[i]) + ";}";
        // The semicolon right after \colortbl makes an empty entry 0, the reader's automatic
        // colour. The document's own colours therefore start at 1.
        head += "}\n{\\colortbl;";
        for (const QColor& color : FColors)
            head += "\\red" + QByteArray::number(color.red()) + "\\green" +
                    QByteArray::number(color.green()) + "\\blue" +
                    QByteArray::number(color.blue()) + ';';
        head += "}\n";
        head += "\\paperw" + QByteArray::number(twipsFromMm(FPage.size.width())) + "\\paperh" +
                QByteArray::number(twipsFromMm(FPage.size.height())) + "\\margl" +
                QByteArray::number(twipsFromMm(FPage.margins.left())) + "\\margr" +
                QByteArray::number(twipsFromMm(FPage.margins.right())) + "\\margt" +
                QByteArray::number(twipsFromMm(FPage.margins.top())) + "\\margb" +
                QByteArray::number(twipsFromMm(FPage.margins.bottom())) + '\n';
        return head + FBody + "}\n";
    }

private:
    // Makes text fit for RTF, one UTF-16 unit at a time. Font names in the header pass through
    // here too.
    static QByteArray escaped(QStringView text)
    {
        QByteArray out;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // These three characters are RTF syntax and would open or close a group or start a
            // control word if left bare.
            if (u == u'\\' || u == u'{' || u == u'}') {
                out += '\\';
                out += char(u);
            } else if (u == u'\t') {
                // The space ends the control word and is swallowed by the reader, so it doesn't
                // show up in the text.
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == u'\n') {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u == QChar::ObjectReplacementCharacter) {
                // This character stands in the text where an inline object such as a picture sits;
                // the object isn't written, so its placeholder is left out as well.
                continue;
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u >= 0x80) {
                // RTF takes a signed 16-bit number; "?" is what a reader without Unicode shows.
                out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
            }
        }
        return out;
    }

    // Takes the first family of the run, or the default font if it names none. Families are added
    // at the end only, so numbers already written into the body stay right.
    int fontIndex(const QTextCharFormat& format)
    {
        const QStringList families = format.fontFamilies().toStringList();
        const QString family =
            families.isEmpty() ? FDocument.defaultFont().family() : families.first();
        qsizetype index = FFonts.indexOf(family);
        if (index < 0) {
            FFonts << family;
            index = FFonts.size() - 1;
        }
        return int(index);
    }

    int colorIndex(const QColor& color)
    {
        qsizetype index = FColors.indexOf(color);
        if (index < 0) {
            FColors << color;
            index = FColors.size() - 1;
        }
        // One more than the position in the list, because entry 0 of the colour table is the
        // automatic colour: the first colour of the document is \cf1.
        return int(index + 1);
    }

    // Each run is a group in braces, so its font and style end with it and can't spill into the
    // next run.
    void writeFragment(const QTextFragment& fragment)
    {
        const QTextCharFormat format = fragment.charFormat();
        // A run without a size of its own reports 0 and gets the default font's size.
        double points = format.fontPointSize();
        if (points <= 0)
            points = FDocument.defaultFont().pointSizeF();
        // \fs counts half points, so 11.5 points are written as 23. The lower bound of 2 is one
        // point.
        QByteArray group = "{\\f" + QByteArray::number(fontIndex(format)) + "\\fs" +
                           QByteArray::number(qMax(2L, std::lround(points * 2)));
        // RTF knows only bold or not bold, so every weight from DemiBold up becomes \b.
        if (format.fontWeight() >= QFont::DemiBold)
            group += "\\b";
        if (format.fontItalic())
            group += "\\i";
        if (format.fontUnderline())
            group += "\\ul";
        if (format.fontStrikeOut())
            group += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            group += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            group += "\\sub";
        // Only a colour that was really set is written; other text stays in the reader's automatic
        // colour.
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            group += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
        // The space ends the last control word; without it the text's first letters or digits
        // would be read as part of it.
        FBody += group + ' ' + escaped(fragment.text()) + '}';
    }

    QByteArray paragraphProperties(const QTextBlock& block) const
    {
        const QTextBlockFormat format = block.blockFormat();
        // Resets paragraph and character properties first, so the code below needs to write only
        // what differs from the defaults.
        QByteArray out = "\\pard\\plain";
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignRight)
            out += "\\qr";
        else if (align & Qt::AlignJustify)
            out += "\\qj";
        else
            out += "\\ql";
        // The margin and the indent levels add up: 10 pixels plus one level of 40 are 50 pixels,
        // written as \li750.
        const double indent = format.leftMargin() + format.indent() * FDocument.indentWidth();
        if (indent > 0)
            out += "\\li" + QByteArray::number(twipsFromPixels(indent));
        if (format.rightMargin() > 0)
            out += "\\ri" + QByteArray::number(twipsFromPixels(format.rightMargin()));
        // Compared with 0 and not with greater than 0, since a hanging first line has a negative
        // indent.
        if (format.textIndent() != 0)
            out += "\\fi" + QByteArray::number(twipsFromPixels(format.textIndent()));
        if (format.topMargin() > 0)
            out += "\\sb" + QByteArray::number(twipsFromPixels(format.topMargin()));
        if (format.bottomMargin() > 0)
            out += "\\sa" + QByteArray::number(twipsFromPixels(format.bottomMargin()));
        // With \slmult1 the number counts 240ths of a single line, so 150 percent becomes 360.
        if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
            out += "\\sl" + QByteArray::number(int(format.lineHeight() * 240 / 100)) + "\\slmult1";
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out += "\\pagebb";
        // A horizontal rule is a property of its block here, and it is written as a line under the
        // paragraph.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            out += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        return out;
    }

    void writeBlockText(const QTextBlock& block)
    {
        // The list marker goes in as ordinary text with a tab behind it; no RTF list is defined.
        if (QTextList* list = block.textList())
            FBody += escaped(list->itemText(block)) + "\\tab ";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                writeFragment(it.fragment());
        }
    }

    // `inCell`: paragraphs of a table cell; the caller ends the last one with \cell.
    void writeFrame(QTextFrame* frame, bool inCell, bool boxed = false)
    {
        // Within a cell \par stands between paragraphs, so it is written before each one but the
        // first. In the main text it ends every paragraph instead.
        bool first = true;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                // Only a table outside any cell becomes real RTF rows. Other frames are walked in
                // place, and the box of a bordered frame is handed down to the frames inside it.
                if (auto* table = qobject_cast<QTextTable*>(child); table && !inCell)
                    writeTable(table);
                else if (table)
                    writeNestedTable(table, first);
                else
                    writeFrame(child, inCell, boxed || hasBorder(child->frameFormat()));
                first = false;
                continue;
            }
            const QTextBlock block = it.currentBlock();
            // Paragraphs in a bordered frame get a box each; RTF joins neighbouring boxes.
            const QByteArray box = boxed ? "\\box\\brdrs\\brdrw10\\brsp40 " : "";
            if (inCell) {
                if (!first)
                    FBody += "\\par\n";
                FBody += paragraphProperties(block) + box + "\\intbl ";
            } else {
                FBody += paragraphProperties(block) + box + ' ';
            }
            writeBlockText(block);
            if (!inCell)
                FBody += "\\par\n";
            first = false;
        }
    }

    // Writes each row as one paragraph of the surrounding cell, with tabs between the columns:
    // cells a, b over c, d become "a tab b", \par, "c tab d". The argument first tells that
    // nothing precedes the table in the cell, so no \par is needed in front.
    void writeNestedTable(QTextTable* table, bool first)
    {
        for (int row = 0; row < table->rows(); ++row) {
            if (!first || row > 0)
                FBody += "\\par\n";
            FBody += "\\pard\\plain\\intbl ";
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A position covered by a merged cell returns that cell again; skipping it keeps
                // the text from being written twice.
                if (cell.row() != row || cell.column() != column)
                    continue;
                if (column > 0)
                    FBody += "\\tab ";
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (!it.currentFrame())
                        writeBlockText(it.currentBlock());
                }
            }
        }
    }

    // Each row is written in two passes, since RTF wants the definitions of all its cells before
    // the contents of the first.
    void writeTable(QTextTable* table)
    {
        const int columns = table->columns();
        const QTextTableFormat format = table->format();
        const QTextLength width = format.width();
        // A table of 50 percent in a text width of 9638 is 4819 wide. A width of another kind
        // fills the whole text width.
        const int tableWidth = width.type() == QTextLength::PercentageLength
                                   ? int(FTextWidth * width.rawValue() / 100)
                                   : FTextWidth;
        const QByteArray borders = format.border() > 0
                                       ? "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                         "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                                       : "";
        // The columns are equally wide. Each edge is worked out from the full width, so rounding
        // doesn't add up: 9638 over 3 columns gives 3212, 6425 and 9638.
        auto right = [&](int column) { return tableWidth * (column + 1) / columns; };
        for (int row = 0; row < table->rows(); ++row) {
            FBody += "\\trowd\\trgaph108\\trleft0\n";
            QList<QTextTableCell> cells;
            for (int column = 0; column < columns;) {
                const QTextTableCell cell = table->cellAt(row, column);
                // The last column the cell covers. A cell at column 1 with a span of 2 ends at 2,
                // gets a single \cellx there, and the loop goes on at column 3.
                const int end = cell.column() + cell.columnSpan() - 1;
                QByteArray def = cellBorders(cell, borders);
                // A cell merged downwards is defined again in each row it covers: \clvmgf in its
                // first row, \clvmrg in those below.
                if (cell.rowSpan() > 1)
                    def += cell.row() == row ? "\\clvmgf" : "\\clvmrg";
                FBody += def + "\\cellx" + QByteArray::number(right(end)) + '\n';
                cells << cell;
                column = end + 1;
            }
            // Exactly one \cell has to follow for every \cellx above, also for the continued parts
            // that have no text.
            for (const QTextTableCell& cell : cells) {
                if (cell.row() == row) {
                    writeCell(cell);
                } else {
                    // The continued part of a vertically merged cell is empty.
                    FBody += "\\pard\\plain\\intbl ";
                }
                FBody += "\\cell\n";
            }
            FBody += "\\row\n";
        }
        // Leaves the table state, so that what follows isn't taken for part of a cell.
        FBody += "\\pard\\plain\n";
    }

    static bool hasBorder(const QTextFrameFormat& format)
    {
        return format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
    }

    // A cell with borders of its own writes those; the others take the table's.
    static QByteArray cellBorders(const QTextTableCell& cell, const QByteArray& tableBorders)
    {
        // One of the four properties is enough to set the table's borders aside. A cell whose
        // borders are stored with width 0 thus gets none, even in a bordered table.
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        if (!format.hasProperty(QTextFormat::TableCellLeftBorder) &&
            !format.hasProperty(QTextFormat::TableCellTopBorder) &&
            !format.hasProperty(QTextFormat::TableCellRightBorder) &&
            !format.hasProperty(QTextFormat::TableCellBottomBorder))
            return tableBorders;
        QByteArray result;
        // A side without width or style is left out entirely. The others are at least 1 twip wide,
        // and a border of 1 pixel is written as 15.
        auto side = [&result](const char* word, qreal width, QTextFrameFormat::BorderStyle style) {
            if (width > 0 && style != QTextFrameFormat::BorderStyle_None)
                result += QByteArray(word) + "\\brdrs\\brdrw" +
                          QByteArray::number(qMax(1, qRound(width * 15)));
        };
        side("\\clbrdrt", format.topBorder(), format.topBorderStyle());
        side("\\clbrdrl", format.leftBorder(), format.leftBorderStyle());
        side("\\clbrdrb", format.bottomBorder(), format.bottomBorderStyle());
        side("\\clbrdrr", format.rightBorder(), format.rightBorderStyle());
        return result;
    }

    // Leaves the last paragraph open, because the \cell that writeTable adds ends it; a \par here
    // would put an empty line at the bottom of the cell.
    void writeCell(const QTextTableCell& cell)
    {
        bool first = true;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* nested = qobject_cast<QTextTable*>(child))
                    writeNestedTable(nested, first);
                else
                    writeFrame(child, true, hasBorder(child->frameFormat()));
                first = false;
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (!first)
                FBody += "\\par\n";
            FBody += paragraphProperties(block) + "\\intbl ";
            writeBlockText(block);
            first = false;
        }
    }

    const QTextDocument& FDocument;
    TRtfPage FPage;
    int FTextWidth;
    // The place of an entry in this list is its number in the body, so entries may be added but
    // not moved or removed. The same goes for the colours, counted from 1.
    QStringList FFonts;
    QList<QColor> FColors;
    QByteArray FBody;
};

} // namespace

// Every call makes a new writer, so nothing carries over from one document to the next.
QByteArray WriteRtf(const QTextDocument& document, const TRtfPage& page)
{
    return TRtfWriter(document, page).write();
}
