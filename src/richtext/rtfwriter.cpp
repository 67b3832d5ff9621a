/*
 * Turns a text document into RTF in one pass over its frames, paragraphs and tables. The body is
 * written first, and on the way fonts, colours and lists are collected and referred to by number;
 * the header with their tables is built afterwards and put in front. Those collections only grow,
 * so a number already written in the body stays valid. Paragraphs must be visited in document
 * order, because the list of the paragraph before decides whether a new list joins it. Formatting
 * that has no counterpart here is noted as a loss for the caller instead of stopping the export.
 */
#include "rtfwriter.h"

#include "base/langtext.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Layout lengths are pixels at 96 per inch; RTF counts twentieths of a point.
int twipsFromPixels(double pixels)
{
    // An inch is 1440 twips or 96 pixels, hence 15 twips a pixel: 40 pixels give 600.
    return int(std::lround(pixels * 15));
}

int twipsFromMm(double mm)
{
    // A width of 210 mm gives 11906 twips.
    return int(std::lround(mm * 1440 / 25.4));
}

QString lossText(QStringView text)
{
    return PickLangText(text);
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Gives only the line style; the callers put the side in front and the width behind.
// BorderStyle_None would come out as a solid line, so they test for it first.
QByteArray borderStyle(QTextFrameFormat::BorderStyle style)
{
    switch (style) {
    case QTextFrameFormat::BorderStyle_Dotted:
        return "\\brdrdot";
    case QTextFrameFormat::BorderStyle_Dashed:
        return "\\brdrdash";
    case QTextFrameFormat::BorderStyle_Double:
        return "\\brdrdb";
    case QTextFrameFormat::BorderStyle_DotDash:
        return "\\brdrdashd";
    case QTextFrameFormat::BorderStyle_DotDotDash:
        return "\\brdrdashdd";
    case QTextFrameFormat::BorderStyle_Groove:
        return "\\brdrengrave";
    case QTextFrameFormat::BorderStyle_Ridge:
        return "\\brdremboss";
    case QTextFrameFormat::BorderStyle_Inset:
        return "\\brdrinset";
    case QTextFrameFormat::BorderStyle_Outset:
        return "\\brdroutset";
    default:
        return "\\brdrs";
    }
}

QByteArray underline(const QTextCharFormat& format)
{
    switch (format.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
        return {};
    case QTextCharFormat::DashUnderline:
        return "\\uldash";
    case QTextCharFormat::DotLine:
        return "\\uld";
    case QTextCharFormat::DashDotLine:
        return "\\uldashd";
    case QTextCharFormat::DashDotDotLine:
        return "\\uldashdd";
    case QTextCharFormat::WaveUnderline:
    // The spell checker's underline is written like an ordinary wave.
    case QTextCharFormat::SpellCheckUnderline:
        return "\\ulwave";
    default:
        return "\\ul";
    }
}

// RTF's number format of a list level (\\levelnfc); 23 is a bullet.
int levelNumberFormat(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal:
        return 0;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    // Disc, circle, square and any style not named above become bullets, which sends
    // listLevelText() into its bullet branch.
    default:
        return 23;
    }
}

QChar bulletCharacter(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle:
        return QChar(0x25E6);
    case QTextListFormat::ListSquare:
        return QChar(0x25AA);
    default:
        return QChar(0x2022);
    }
}

// Twips a list's number hangs before its text.
constexpr int ListHang = 360;
// RTF numbers list levels 0 to 8. listLevel() clamps to that range, and listTables() writes all
// nine levels of a list even when only one is used.
constexpr int ListLevels = 9;

// A property can be present and still hold an empty brush, whose default colour is black; without
// the style test a background that was cleared would be written as black.
bool hasBrush(const QTextFormat& format, int property)
{
    return format.hasProperty(property) && format.brushProperty(property).style() != Qt::NoBrush;
}

// Serves one document once: write() appends to the members and does not reset them. The document
// is held by reference and has to outlive the writer.
class TRtfWriter
{
public:
    TRtfWriter(const QTextDocument& document, const TRtfPage& page)
        : FDocument(document), FPage(page)
    {
        // The default font comes first so that it gets number 0, the one \deff0 in the header
        // names.
        FFonts << FDocument.defaultFont().family();
        FTextWidth = twipsFromMm(page.size.width() - page.margins.left() - page.margins.right());
        // Laid out on pages (as in the window), the layout gives the columns' widths.
        FUseLayout = FDocument.pageSize().width() > 0;
    }

    QByteArray write()
    {
        // Has to run before the header is put together, since it fills the font, colour and list
        // tables.
        writeContainer(FDocument.rootFrame()->begin(), 0, false, FTextWidth);
        QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (qsizetype i = 0; i < FFonts.size(); ++i)
            head += "{\\f" + number(i) + "\\fnil\\fcharset0 " + escaped(FFonts[i]) + ";}";
        // The lone semicolon is entry 0, the automatic colour; this is why colorIndex() counts
        // from 1.
        head += "}\n{\\colortbl;";
        for (const QColor& color : FColors)
            head += "\\red" + number(color.red()) + "\\green" + number(color.green()) + "\\blue" +
                    number(color.blue()) + ';';
        head += "}\n";
        head += listTables();
        head += "\\paperw" + number(twipsFromMm(FPage.size.width())) + "\\paperh" +
                number(twipsFromMm(FPage.size.height())) + "\\margl" +
                number(twipsFromMm(FPage.margins.left())) + "\\margr" +
                number(twipsFromMm(FPage.margins.right())) + "\\margt" +
                number(twipsFromMm(FPage.margins.top())) + "\\margb" +
                number(twipsFromMm(FPage.margins.bottom())) + '\n';
        // The footer stands half the bottom margin above the page's edge. The 1 is only the
        // field's stored result; a reader replaces it with the number of the page.
        if (FPage.pageNumbers)
            head += "\\footery" + number(twipsFromMm(FPage.margins.bottom() / 2)) +
                    "\n{\\footer\\pard\\plain\\qc{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n";
        return head + FBody + "}\n";
    }

    QStringList losses;

private:
    static QByteArray escaped(QStringView text)
    {
        QByteArray out;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\\' || u == u'{' || u == u'}') {
                out += '\\';
                out += char(u);
            } else if (u == u'\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == u'\n') {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u == QChar::ObjectReplacementCharacter) {
                // This character only holds the place of an object such as a picture and has no
                // text to write.
                continue;
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u >= 0x80) {
                // RTF takes a signed 16-bit number; "?" is what a reader without Unicode shows.
                out += "\\u" + number(int(qint16(u))) + '?';
            }
        }
        return out;
    }

    // Notes a loss once, however often it occurs; the comparison is made on the text in the chosen
    // language.
    void lose(QStringView text)
    {
        const QString picked = lossText(text);
        if (!losses.contains(picked))
            losses << picked;
    }

    // Only the first family of the format is used, and a format that names none takes the
    // document's default. A family not met before is added at the end, so earlier numbers do not
    // shift.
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
        // Bringing colours to RGB lets the same colour given in another model, such as HSV, match
        // an entry that is already there.
        const QColor opaque = color.toRgb();
        qsizetype index = FColors.indexOf(opaque);
        if (index < 0) {
            FColors << opaque;
            index = FColors.size() - 1;
        }
        // The first colour gets 1, because 0 is the automatic colour.
        return int(index + 1);
    }

    // Returns the control words without a space at the end; writeFragment() adds it. Besides
    // building the words it may add a font, add colours and note losses.
    QByteArray charProperties(const QTextCharFormat& format)
    {
        // The size is 0 when the format sets none in points; the default font's size then stands
        // in.
        double points = format.fontPointSize();
        if (points <= 0)
            points = FDocument.defaultFont().pointSizeF();
        // \fs counts half points, so 10.5 points are written as 21. The lower bound of 2 keeps the
        // number positive even if the default font is sized in pixels, when its point size is -1.
        QByteArray group =
            "\\f" + number(fontIndex(format)) + "\\fs" + number(qMax(2L, std::lround(points * 2)));
        // Bold is only on or off in RTF: weights from 600 up count as bold, and a medium weight of
        // 500 is written as normal.
        if (format.fontWeight() >= QFont::DemiBold)
            group += "\\b";
        if (format.fontItalic())
            group += "\\i";
        group += underline(format);
        if (format.fontStrikeOut())
            group += "\\strike";
        if (format.fontOverline())
            lose(u"надчёркивание|надкреслення");
        switch (format.fontCapitalization()) {
        case QFont::AllUppercase:
            group += "\\caps";
            break;
        case QFont::SmallCaps:
            group += "\\scaps";
            break;
        case QFont::AllLowercase:
        case QFont::Capitalize:
            // The letters are written as they are stored, so the changed case seen on screen would
            // vanish unnoticed without this entry.
            lose(u"строчные буквы и буквы с прописной в начале слов|"
                 u"рядкові літери та великі літери на початку слів");
            break;
        default:
            break;
        }
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            group += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            group += "\\sub";
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            group += "\\cf" + number(colorIndex(format.foreground().color()));
        if (hasBrush(format, QTextFormat::BackgroundBrush))
            group += "\\chcbpat" + number(colorIndex(format.background().color()));
        return group;
    }

    void writeFragment(const QTextFragment& fragment)
    {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            // Equal pictures side by side share one fragment, in which each is one character, so
            // the length is the number of pictures.
            for (int i = 0; i < fragment.length(); ++i)
                writePicture(format.toImageFormat());
            return;
        }
        // The braces confine the formatting to this text, so nothing has to be switched off after
        // it.
        const QByteArray group =
            '{' + charProperties(format) + ' ' + escaped(fragment.text()) + '}';
        // An anchor without an address, such as a named target, is written as ordinary text.
        const QString href = format.isAnchor() ? format.anchorHref() : QString();
        if (href.isEmpty()) {
            FBody += group;
            return;
        }
        // The address stands between quotes in the field instruction, and a quote inside it would
        // end it early.
        QString target = href;
        target.remove(u'"');
        FBody += "{\\field{\\*\\fldinst HYPERLINK \"" + escaped(target) + "\"}{\\fldrslt " + group +
                 "}}";
    }

    // A picture resource may be stored as an image, a pixmap or the bytes of an encoded file.
    // Anything else, a missing resource included, gives a null image, which writePicture() notes
    // as a loss.
    QImage pictureOf(const QTextImageFormat& format) const
    {
        const QVariant data = FDocument.resource(QTextDocument::ImageResource, QUrl(format.name()));
        switch (data.typeId()) {
        case QMetaType::QImage:
            return data.value<QImage>();
        case QMetaType::QPixmap:
            return data.value<QPixmap>().toImage();
        case QMetaType::QByteArray:
            return QImage::fromData(data.toByteArray());
        default:
            break;
        }
        return {};
    }

    // The picture as PNG, at the size it has in the document (pixels at 96 per inch).
    void writePicture(const QTextImageFormat& format)
    {
        const QImage image = pictureOf(format);
        QByteArray png;
        QBuffer buffer(&png);
        // Nothing has been added to the body yet, so a picture that cannot be read or encoded
        // leaves no half-written group behind.
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            lose(
                u"рисунок, данных которого нет в документе|малюнок, даних якого немає в документі");
            return;
        }
        // A missing side follows the picture's proportions: 200 by 100 pixels with only a width of
        // 50 gets a height of 25. With neither side given, the picture's own size is used.
        double width = format.width();
        double height = format.height();
        if (width <= 0 && height <= 0) {
            width = image.width();
            height = image.height();
        } else if (width <= 0) {
            width = image.width() * height / qMax(1, image.height());
        } else if (height <= 0) {
            height = image.height() * width / qMax(1, image.width());
        }
        // \picw and \pich are the picture's own pixels; the goal sizes are what it takes up on the
        // page, in twips, so 50 pixels give 750.
        FBody += "{\\pict\\pngblip\\picw" + number(image.width()) + "\\pich" +
                 number(image.height()) + "\\picwgoal" + number(twipsFromPixels(width)) +
                 "\\pichgoal" + number(twipsFromPixels(height)) + '\n';
        // The data is cut into lines of 128 digits, 64 bytes each; RTF readers skip line breaks
        // here.
        const QByteArray hex = png.toHex();
        for (qsizetype at = 0; at < hex.size(); at += 128)
            FBody += hex.mid(at, 128) + '\n';
        FBody += '}';
    }

    // Starts by resetting the paragraph and character formatting, so only what differs from the
    // defaults needs a word. Call it once per paragraph and in order, as it also moves
    // FPreviousList on. The caller adds the space that ends the last control word.
    QByteArray paragraphProperties(const QTextBlock& block, int depth)
    {
        const QTextBlockFormat format = block.blockFormat();
        QByteArray out = "\\pard\\plain";
        if (depth > 0)
            out += "\\intbl";
        // \intbl alone means depth 1, so the depth is spelled out only for nested tables.
        if (depth > 1)
            out += "\\itap" + number(depth);
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignRight)
            out += "\\qr";
        else if (align & Qt::AlignJustify)
            out += "\\qj";
        else
            out += "\\ql";
        // The margin and the indent steps are added up, because RTF has a single left indent.
        double indent = format.leftMargin() + format.indent() * FDocument.indentWidth();
        int firstLine = twipsFromPixels(format.textIndent());
        if (QTextList* list = block.textList()) {
            // The text stands at the list's indent, the number hangs before it.
            const int level = listLevel(list);
            indent += list->format().indent() * FDocument.indentWidth();
            // With a list indent of one 40-pixel step the text stands at 600 twips and the first
            // line at -360, which puts the number at 240. A text indent of only 150 twips limits
            // the hang to 150, so the number does not slide past the left edge.
            firstLine -= qMin(ListHang, twipsFromPixels(indent));
            // \ls counts from 1 and listNumber() from 0.
            out += "\\ls" + number(listNumber(list, level) + 1) + "\\ilvl" + number(level);
        } else {
            // A paragraph outside lists breaks the run: a new list after it will not join the one
            // before.
            FPreviousList = -1;
        }
        if (indent > 0)
            out += "\\li" + number(twipsFromPixels(indent));
        if (format.rightMargin() > 0)
            out += "\\ri" + number(twipsFromPixels(format.rightMargin()));
        if (firstLine != 0)
            out += "\\fi" + number(firstLine);
        if (format.topMargin() > 0)
            out += "\\sb" + number(twipsFromPixels(format.topMargin()));
        if (format.bottomMargin() > 0)
            out += "\\sa" + number(twipsFromPixels(format.bottomMargin()));
        // With \slmult1 the value counts 240ths of a single line: 150 percent gives 360. Other
        // line height types write nothing and get the reader's default.
        if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
            out += "\\sl" + number(int(format.lineHeight() * 240 / 100)) + "\\slmult1";
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out += "\\pagebb";
        // Qt keeps a horizontal rule as a property of its paragraph; here it becomes that
        // paragraph's bottom border.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            out += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        if (hasBrush(format, QTextFormat::BackgroundBrush))
            out += "\\cbpat" + number(colorIndex(format.background().color()));
        return out;
    }

    // The number as text, for readers that know no list tables.
    void writeBlockText(const QTextBlock& block)
    {
        if (QTextList* list = block.textList())
            FBody += "{\\listtext " + escaped(list->itemText(block)) + "\\tab}";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                writeFragment(it.fragment());
        }
    }

    static int listLevel(const QTextList* list)
    {
        // An indent of 1 is level 0; an indent of 0 also gives level 0, and anything above 9 stays
        // at level 8.
        return qBound(0, list->format().indent() - 1, ListLevels - 1);
    }

    // The RTF list (from 0) a paragraph of `list` belongs to. A list joins the RTF list of
    // the paragraph just before when that one was in a list and the level is free there,
    // so the levels of a multi-level list (one list each here) are one list in RTF.
    int listNumber(const QTextList* list, int level)
    {
        // A list met before keeps its number even if other paragraphs came in between, so its
        // counting goes on.
        int found = FListNumbers.value(list, -1);
        if (found < 0) {
            // Say a list of indent 1 opened RTF list 0. A list of indent 2 right after it finds
            // level 1 free and joins. Another list of indent 1 after that finds level 0 taken and
            // opens RTF list 1.
            if (FPreviousList >= 0 && !FLists[FPreviousList][level].has_value()) {
                found = FPreviousList;
            } else {
                found = int(FLists.size());
                FLists.append(QList<std::optional<QTextListFormat>>(ListLevels));
            }
            FLists[found][level] = list->format();
            FListNumbers.insert(list, found);
        }
        // Set for known lists too, so that the next paragraph is compared with this one.
        FPreviousList = found;
        return found;
    }

    QByteArray listLevelText(const std::optional<QTextListFormat>& given, int level) const
    {
        // A level that no list of the document uses still needs a definition; it gets decimal
        // numbers and an indent one step deeper than the level above.
        QTextListFormat format;
        format.setStyle(QTextListFormat::ListDecimal);
        format.setIndent(level + 1);
        if (given)
            format = *given;
        const int nfc = levelNumberFormat(format.style());
        const int indent = twipsFromPixels(format.indent() * FDocument.indentWidth());
        QByteArray out = "{\\listlevel\\levelnfc" + number(nfc) + "\\levelnfcn" + number(nfc) +
                         "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1";
        // \leveltext begins with its length as a hex byte: a bullet is one character and has no
        // place for a number.
        if (nfc == 23) {
            out += "{\\leveltext\\'01" + escaped(QString(bulletCharacter(format.style()))) +
                   ";}{\\levelnumbers;}";
        } else {
            const QString prefix = format.hasProperty(QTextFormat::ListNumberPrefix)
                                       ? format.numberPrefix()
                                       : QString();
            // The full stop stands in only when no suffix was set; a suffix set to empty text
            // stays empty.
            const QString suffix =
                format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : u"."_s;
            // Two hex digits hold one byte, hence the limit of 255.
            auto hex = [](qsizetype value) {
                return QByteArray::number(qBound(qsizetype(0), value, qsizetype(255)), 16)
                    .rightJustified(2, '0');
            };
            // The text is its length, the prefix, the level as a placeholder and the suffix;
            // \levelnumbers tells where the placeholder stands. For "(" and ")" at level 0 the
            // length is 03, the placeholder 00 and its position 02.
            out += "{\\leveltext\\'" + hex(prefix.size() + 1 + suffix.size()) + escaped(prefix) +
                   "\\'" + hex(level) + escaped(suffix) + ";}{\\levelnumbers\\'" +
                   hex(prefix.size() + 1) + ";}";
        }
        // The hang follows the same rule as in paragraphProperties().
        return out + "\\fi-" + number(qMin(ListHang, indent)) + "\\li" + number(indent) + '}';
    }

    // Each list gets an override with the same number, so the \ls written in a paragraph leads
    // straight to its list. Without lists both tables are left out.
    QByteArray listTables() const
    {
        if (FLists.isEmpty())
            return {};
        QByteArray lists = "{\\*\\listtable";
        QByteArray overrides = "{\\*\\listoverridetable";
        for (qsizetype i = 0; i < FLists.size(); ++i) {
            const QByteArray id = number(i + 1);
            lists += "\n{\\list\\listtemplateid" + id;
            for (int level = 0; level < ListLevels; ++level)
                lists += listLevelText(FLists[i][level], level);
            lists += "{\\listname ;}\\listid" + id + '}';
            overrides += "\n{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
        }
        return lists + "}\n" + overrides + "}\n";
    }

    // Paragraphs and tables of a frame or cell at table depth `depth` (0: outside tables).
    // A paragraph is ended by the next one, a table or the end of its container; a cell
    // mark needs a paragraph of its own depth before it, so a cell that ends with a table
    // (or holds nothing) gets an empty one.
    void writeContainer(QTextFrame::iterator it, int depth, bool boxed, int width)
    {
        // True while the last paragraph written still lacks its end mark.
        bool open = false;
        auto close = [&] {
            if (open)
                FBody += "\\par\n";
            open = false;
        };
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                // The paragraph before a table or frame has to end first, or the two would run
                // together.
                close();
                if (auto* table = qobject_cast<QTextTable*>(child))
                    writeTable(table, depth + 1, width);
                else
                    writeContainer(child->begin(), depth, boxed || hasBorder(child->frameFormat()),
                                   width);
                continue;
            }
            close();
            // Paragraphs in a bordered frame get a box each; RTF joins neighbouring boxes.
            const QByteArray box = boxed ? "\\box\\brdrs\\brdrw10\\brsp40 " : "";
            FBody += paragraphProperties(it.currentBlock(), depth) + box + ' ';
            writeBlockText(it.currentBlock());
            open = true;
        }
        // In a cell the last paragraph stays open, because the cell mark from writeTable() ends
        // it; a \par here would add an empty line to the cell.
        if (depth == 0 || boxed)
            close();
        else if (!open)
            FBody += "\\pard\\plain\\intbl" + (depth > 1 ? "\\itap" + number(depth) : "") + ' ';
    }

    // Right edges of the columns in twips from the table's left: the document's column
    // constraints when it has them, else the widths the layout gave, else equal parts.
    QList<int> columnRights(QTextTable* table, int tableWidth) const
    {
        const int columns = table->columns();
        QList<double> parts(columns, 0);
        const QList<QTextLength> constraints = table->format().columnWidthConstraints();
        bool known = false;
        // Constraints count only when there is one for each column. In a table 9000 twips wide,
        // columns of 20 percent, 100 pixels and two of variable width get 1800, 1500 and 2850
        // each.
        if (constraints.size() == columns) {
            double fixed = 0;
            int variable = 0;
            for (int c = 0; c < columns; ++c) {
                const QTextLength& length = constraints[c];
                if (length.type() == QTextLength::FixedLength)
                    parts[c] = twipsFromPixels(length.rawValue());
                else if (length.type() == QTextLength::PercentageLength)
                    parts[c] = tableWidth * length.rawValue() / 100;
                else
                    ++variable;
                fixed += parts[c];
            }
            for (int c = 0; c < columns && variable > 0; ++c) {
                if (constraints[c].type() == QTextLength::VariableLength)
                    parts[c] = qMax(0.0, (tableWidth - fixed) / variable);
            }
            known = true;
        } else if (FUseLayout) {
            known = layoutParts(table, parts);
        }
        // From here the parts are only proportions, so the pixels from layoutParts() serve as well
        // as twips. If nothing is known each part becomes 1, which also wipes what a failed
        // layoutParts() left: three columns in 9000 twips then end at 3000, 6000 and 9000.
        double total = 0;
        for (double& part : parts) {
            if (!known || part <= 0)
                part = 1;
            total += part;
        }
        QList<int> rights;
        double sum = 0;
        for (double part : parts) {
            // Rounding the running sum, not each width, keeps errors from adding up, and the last
            // edge falls exactly on the table's width.
            sum += part;
            rights << int(std::lround(tableWidth * sum / total));
        }
        return rights;
    }

    // Column widths as laid out: the distance between the first paragraphs of cells that
    // start in neighbouring columns, the last column up to the table's right edge.
    bool layoutParts(QTextTable* table, QList<double>& parts) const
    {
        QAbstractTextDocumentLayout* layout = FDocument.documentLayout();
        const int columns = table->columns();
        QList<double> lefts(columns, -1);
        for (int row = 0; row < table->rows(); ++row) {
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(row, c);
                // A cell that spans columns is returned for each of them but tells the left edge
                // of its first column only. The first row in which a cell starts in the column
                // decides.
                if (lefts[c] < 0 && cell.column() == c)
                    lefts[c] = layout->blockBoundingRect(cell.firstCursorPosition().block()).left();
            }
        }
        const double right = layout->frameBoundingRect(table).right();
        for (int c = 0; c < columns; ++c) {
            const double next = c + 1 < columns ? lefts[c + 1] : right;
            // Fails when no cell starts in a column or the edges do not increase; columnRights()
            // then uses equal parts. Left edges of 4 and 104 with a right edge of 304 give 100 and
            // 200.
            if (lefts[c] < 0 || next <= lefts[c])
                return false;
            parts[c] = next - lefts[c];
        }
        return true;
    }

    QByteArray cellDefinition(const QTextTableCell& cell, int row, const QByteArray& tableBorders)
    {
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        QByteArray def = cellBorders(format, tableBorders);
        // The same cell is returned for each row it covers: its first row opens the vertical
        // merge, the later ones continue it. Cells that span columns need no such word, as
        // writeTable() writes them as one wide cell.
        if (cell.rowSpan() > 1)
            def += cell.row() == row ? "\\clvmgf" : "\\clvmrg";
        switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignMiddle:
            def += "\\clvertalc";
            break;
        case QTextCharFormat::AlignBottom:
            def += "\\clvertalb";
            break;
        case QTextCharFormat::AlignTop:
            def += "\\clvertalt";
            break;
        default:
            break;
        }
        if (hasBrush(format, QTextFormat::BackgroundBrush))
            def += "\\clcbpat" + number(colorIndex(format.background().color()));
        return def;
    }

    // `depth` 1 is a table of the text; deeper ones stand in cells and end their cells and
    // rows with the nested marks, their row definition after the row's cells.
    void writeTable(QTextTable* table, int depth, int available)
    {
        // Keeps a list in the first cell from joining the one before the table.
        FPreviousList = -1;
        const int columns = table->columns();
        const QTextTableFormat format = table->format();
        const QTextLength width = format.width();
        // A percentage is taken of the space available, a fixed width is cut to it, and a variable
        // width fills it.
        int tableWidth = available;
        if (width.type() == QTextLength::PercentageLength)
            tableWidth = int(available * qBound(0.0, width.rawValue(), 100.0) / 100);
        else if (width.type() == QTextLength::FixedLength)
            tableWidth = qMin(available, twipsFromPixels(width.rawValue()));
        // Leaves room for 30 twips a column on average, so four columns take at least 120 even in
        // a very narrow cell.
        tableWidth = qMax(tableWidth, columns * 30);
        // \trgaph is half the space between neighbouring cells, which is the padding on one side.
        const int gap = twipsFromPixels(qMax(0.0, format.cellPadding()));
        const QByteArray borders =
            format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None
                ? sides(borderStyle(format.borderStyle()) + "\\brdrw10")
                : QByteArray();
        const QList<int> rights = columnRights(table, tableWidth);
        for (int row = 0; row < table->rows(); ++row) {
            QByteArray definition = "\\trowd\\trgaph" + number(gap) + "\\trleft0\n";
            QList<QTextTableCell> cells;
            // Goes from cell to cell, not column by column: a cell over columns 1 and 2 is defined
            // once, with the right edge of column 2.
            for (int column = 0; column < columns;) {
                const QTextTableCell cell = table->cellAt(row, column);
                const int end = qMin(columns - 1, cell.column() + cell.columnSpan() - 1);
                definition +=
                    cellDefinition(cell, row, borders) + "\\cellx" + number(rights[end]) + '\n';
                cells << cell;
                // Moves on by at least one column, so the loop ends whatever span a cell reports.
                column = qMax(column + 1, end + 1);
            }
            if (depth == 1)
                FBody += definition;
            int left = 0;
            for (const QTextTableCell& cell : cells) {
                const int end = qMin(columns - 1, cell.column() + cell.columnSpan() - 1);
                // What a nested table may fill: the cell without the gap on both sides. Between
                // edges 3000 and 6000 with a gap of 60 that is 2880.
                const int cellWidth = qMax(30, rights[end] - left - 2 * gap);
                left = rights[end];
                // A cell that began in a row above was written there; writing it again would
                // repeat its text.
                if (cell.row() == row) {
                    writeContainer(cell.begin(), depth, false, cellWidth);
                } else {
                    // The continued part of a vertically merged cell is empty.
                    FBody += "\\pard\\plain\\intbl" +
                             (depth > 1 ? "\\itap" + number(depth) : QByteArray()) + ' ';
                }
                FBody += depth == 1 ? "\\cell\n" : "\\nestcell\n";
            }
            if (depth == 1)
                FBody += "\\row\n";
            else
                FBody += "{\\*\\nesttableprops " + definition + "\\nestrow}{\\nonesttables\\par}\n";
        }
        // Takes the text that follows out of the table.
        if (depth == 1)
            FBody += "\\pard\\plain\n";
        // A list after the table does not join one inside its cells.
        FPreviousList = -1;
    }

    // The same line on all four sides of a cell, for tables whose cells have no borders of their
    // own.
    static QByteArray sides(const QByteArray& line)
    {
        return "\\clbrdrt" + line + "\\clbrdrl" + line + "\\clbrdrb" + line + "\\clbrdrr" + line;
    }

    static bool hasBorder(const QTextFrameFormat& format)
    {
        return format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
    }

    // A cell with borders of its own writes those; the others take the table's.
    static QByteArray cellBorders(const QTextTableCellFormat& format,
                                  const QByteArray& tableBorders)
    {
        // One border of its own is enough to drop the table's borders for the whole cell: a cell
        // that sets only its left border gets no line on the other sides.
        if (!format.hasProperty(QTextFormat::TableCellLeftBorder) &&
            !format.hasProperty(QTextFormat::TableCellTopBorder) &&
            !format.hasProperty(QTextFormat::TableCellRightBorder) &&
            !format.hasProperty(QTextFormat::TableCellBottomBorder))
            return tableBorders;
        QByteArray result;
        // Adds a side only if it has a width and a style. The width goes from pixels to twips,
        // with 1 as the least, so a thin line does not round to nothing.
        auto side = [&result](const char* word, qreal width, QTextFrameFormat::BorderStyle style) {
            if (width > 0 && style != QTextFrameFormat::BorderStyle_None)
                result += QByteArray(word) + borderStyle(style) + "\\brdrw" +
                          number(qMax(1, qRound(width * 15)));
        };
        side("\\clbrdrt", format.topBorder(), format.topBorderStyle());
        side("\\clbrdrl", format.leftBorder(), format.leftBorderStyle());
        side("\\clbrdrb", format.bottomBorder(), format.bottomBorderStyle());
        side("\\clbrdrr", format.rightBorder(), format.rightBorderStyle());
        return result;
    }

    const QTextDocument& FDocument;
    TRtfPage FPage;
    int FTextWidth;
    bool FUseLayout = false;
    QStringList FFonts;
    QList<QColor> FColors;
    QByteArray FBody;
    // The levels of each RTF list, as the document's lists give them.
    QList<QList<std::optional<QTextListFormat>>> FLists;
    // The keys are the document's own list objects, so the document must not change while it is
    // being written.
    QHash<const QTextList*, int> FListNumbers;
    // The RTF list of the paragraph before, or -1 if it had none or a table boundary lies between.
    int FPreviousList = -1;
};

} // namespace

QByteArray WriteRtf(const QTextDocument& document, const TRtfPage& page, QStringList* losses)
{
    TRtfWriter writer(document, page);
    QByteArray rtf = writer.write();
    // Copied after write(), which collects the losses. The caller's list is replaced, not
    // extended, and a null pointer means they are not wanted.
    if (losses)
        *losses = writer.losses;
    return rtf;
}
