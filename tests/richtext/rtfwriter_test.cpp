/*
 * Checks WriteRtf in two ways: by looking for exact pieces of RTF in its output, and by letting
 * LibreOffice convert that output and comparing what it read with the source document. For the
 * second way the QTextDocument and LibreOffice's flat OpenDocument XML are each reduced to a list
 * of text lines, which are then compared as strings. Both sides must therefore word a line
 * identically, and a change to the line format on one side needs the same change on the other. The
 * tests that convert need the soffice program on the search path; the others run without it.
 */
#include "richtext/rtfwriter.h"
#include "richtext/rvxmlreader.h"
#include "richtext/textcommands.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A letter with formats, Cyrillic, a table with a merged cell and a formula field.
const QByteArray letter =
    QStringLiteral(
        u"<rvxml><textstyles><textstyle no=\"0\" fontname=\"Liberation Serif\" size=\"12\"/>"
        u"<textstyle no=\"1\" fontname=\"Liberation Sans\" size=\"16\" bold=\"1\"/>"
        u"<textstyle no=\"2\" fontname=\"Liberation Serif\" size=\"12\" italic=\"1\" "
        u"underline=\"1\"/></textstyles>"
        u"<parastyles><parastyle no=\"1\" align=\"center\"/></parastyles>"
        u"<utext textstyleno=\"1\" parastyleno=\"1\">Супровідний лист</utext>"
        u"<utext br=\"1\">Сертифікат № </utext><utext tag=\"auto\">[cor_number]</utext>"
        u"<utext textstyleno=\"2\">{braces} \\ back</utext>"
        u"<table><tr><td><utext>Товар</utext></td><td><utext>Вага, кг</utext></td></tr>"
        u"<tr><td><utext>Ячмінь</utext></td><td><utext>800</utext></td></tr>"
        u"<tr><td colspan=\"2\"><utext>Разом: 800</utext></td></tr></table>"
        u"<utext>Директор</utext></rvxml>")
        .toUtf8();

// Uses EXPECT rather than ASSERT because the function returns a value, and ASSERT works only in
// functions returning void.
QByteArray letterRtf()
{
    QTextDocument document;
    QString error;
    EXPECT_TRUE(ReadRvxml(letter, document, &error)) << qPrintable(error);
    return WriteRtf(document);
}

TEST(RtfWriter, EscapesAndFormats)
{
    const QByteArray rtf = letterRtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    // Only ASCII in the file: Cyrillic as signed 16-bit \u numbers.
    for (const char c : rtf)
        ASSERT_LT(uchar(c), 0x80);
    // The numbers are the code points in decimal: С is U+0421, or 1057, and у is U+0443, or 1091.
    // The question mark after each is what a reader without Unicode support shows instead.
    EXPECT_TRUE(rtf.contains("\\u1057?\\u1091?")) << rtf.constData(); // "Су"
    // Braces and the backslash are RTF syntax, so each needs a backslash in front to be read as
    // text.
    EXPECT_TRUE(rtf.contains("\\{braces\\} \\\\ back"));
    // RTF gives font sizes in half points, so the 16 point bold style becomes \fs32.
    EXPECT_TRUE(rtf.contains("\\fs32\\b "));
    EXPECT_TRUE(rtf.contains("\\i\\ul "));
    EXPECT_TRUE(rtf.contains("\\qc"));
    EXPECT_TRUE(rtf.contains("Liberation Sans;"));
    EXPECT_EQ(rtf.count("\\row"), 3);
    // The rows have 2, 2 and 1 cells: the merged cell of the last row is written once, not once
    // for each column it covers.
    EXPECT_EQ(rtf.count("\\cell\n"), 5);
    // A4 with margins left 2 cm, others 1 cm.
    EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838\\margl1134\\margr567\\margt567"));
    // The formula field leaves nothing in the file, not even its name.
    EXPECT_FALSE(rtf.contains("cor_number"));

    QTextDocument wide;
    // A character beyond 16 bits is written as its two surrogates, each as a signed number: 0xD83D
    // is 55357, and minus 65536 gives -10179; 0xDE00 is 56832 and gives -8704. The no-break space
    // and the tab have RTF control words of their own.
    wide.setPlainText(QString::fromUtf16(u"\U0001F600\u00A0\t"));
    EXPECT_TRUE(WriteRtf(wide).contains("\\u-10179?\\u-8704?\\~\\tab "));
}

// A link stays a link; page numbers shown in the window become a footer's page field.
TEST(RtfWriter, LinksAndPageNumbers)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat link;
    link.setAnchor(true);
    // The address stands between quotation marks in the HYPERLINK field, so a quotation mark
    // inside it would end it early. The expected text below has them dropped: "x" becomes x.
    link.setAnchorHref(u"https://customs.gov.ua/\"x\""_s);
    cursor.insertText(u"customs"_s, link);
    TRtfPage page;
    // A default TRtfPage asks for no page numbers, so the footer must appear only after the flag
    // is set.
    EXPECT_FALSE(WriteRtf(document, page).contains("\\footer"));
    page.pageNumbers = true;
    const QByteArray rtf = WriteRtf(document, page);
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst HYPERLINK \"https://customs.gov.ua/x\"}"
                             "{\\fldrslt {"))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\footer\\pard\\plain\\qc{\\field{\\*\\fldinst PAGE}"));
}

// Converts `rtf` with LibreOffice (headless) into `format` and gives back the result.
QByteArray convertWithLibreOffice(const QByteArray& rtf, const QString& format,
                                  const QString& extension)
{
    // A failed EXPECT does not stop this function; it runs on and returns whatever could be read,
    // so the caller's own comparison may fail as well.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    EXPECT_FALSE(soffice.isEmpty())
        << "soffice is missing (Debian package libreoffice-writer-nogui)";
    // Holds the input, the output and the LibreOffice profile, and is deleted with all of them on
    // return. The result is therefore read into memory before that.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"letter.rtf"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    // Closed before the program starts, so that everything written has reached the disk by the
    // time soffice reads it.
    file.close();

    QProcess process;
    process.setWorkingDirectory(dir.path());
    // A profile of its own inside the temporary directory keeps the run apart from the user's
    // settings and from a LibreOffice that is already open.
    process.start(soffice,
                  {u"-env:UserInstallation=file://%1/profile"_s.arg(dir.path()), u"--headless"_s,
                   u"--convert-to"_s, format, u"--outdir"_s, dir.path(), file.fileName()});
    // The limit is in milliseconds, so 240000 allows four minutes. It has to cover the creation of
    // a new profile on each run.
    EXPECT_TRUE(process.waitForFinished(240000)) << "soffice did not finish";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    // LibreOffice keeps the base name and changes the extension: letter.rtf becomes letter.txt.
    // The extension is a separate argument because the format may also carry a filter name and its
    // options, as in the text export below.
    QFile converted(dir.filePath(u"letter."_s + extension));
    EXPECT_TRUE(converted.open(QIODevice::ReadOnly)) << process.readAllStandardOutput().constData();
    return converted.readAll();
}

} // namespace

// The written file opens in LibreOffice, which reads back the same text.
TEST(RtfWriter, LibreOfficeReadsTheText)
{
    QString text = QString::fromUtf8(
        convertWithLibreOffice(letterRtf(), u"txt:Text (encoded):UTF8"_s, u"txt"_s));
    // The UTF-8 export may begin with a byte order mark, which would otherwise stick to the first
    // line and spoil the comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    // Trimming also removes a carriage return left by the split at \n. Blank lines are then
    // dropped, so only the text and its order count, not the spacing between paragraphs and cells.
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    // Each table cell comes out as a line of its own. In the second line the formula field between
    // "№ " and "{braces}" has left no trace.
    const QStringList expected = {u"Супровідний лист"_s,
                                  u"Сертифікат № {braces} \\ back"_s,
                                  u"Товар"_s,
                                  u"Вага, кг"_s,
                                  u"Ячмінь"_s,
                                  u"800"_s,
                                  u"Разом: 800"_s,
                                  u"Директор"_s};
    EXPECT_EQ(lines, expected) << qPrintable(text);
}

TEST(RtfWriter, CellAndParagraphBorders)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTableFormat plain;
    // The table itself draws no lines, so any border in the output must come from the cell format
    // set below.
    plain.setBorder(0);
    QTextTable* table = cursor.insertTable(1, 2, plain);
    QTextTableCell left = table->cellAt(0, 0);
    // Starts from the format the cell already has, so that setFormat adds the border without
    // dropping its other properties.
    QTextTableCellFormat format = left.format().toTableCellFormat();
    format.setBottomBorder(1);
    format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    left.setFormat(format);
    // Leaves the table, so the frame is inserted after it and not inside a cell.
    cursor.movePosition(QTextCursor::End);
    QTextFrameFormat box;
    box.setBorder(1);
    box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    cursor.insertFrame(box)->firstCursorPosition().insertText(u"boxed"_s);

    const QByteArray rtf = WriteRtf(document);
    // Only the left cell has a line, only at its foot.
    EXPECT_EQ(rtf.count("\\clbrdr"), 1) << rtf.constData();
    // Border widths are in twips, 1440 to the inch. One pixel at 96 to the inch is 1440 / 96 = 15.
    // The \cellx right after it shows that no other side follows.
    EXPECT_TRUE(rtf.contains("\\clbrdrb\\brdrs\\brdrw15\\cellx")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\box\\brdrs\\brdrw10\\brsp40  {\\f0\\fs18 boxed}"))
        << rtf.constData();
}

namespace {

// What a reader sees of a document, one line per paragraph, table and cell, in order:
// text (pictures as their pixel size, all capitals marked), backgrounds, spans and
// vertical alignment, list items with their level and number ("1.", "a)", "i)", "bullet").
// Empty paragraphs are left out.
class TOutline
{
public:
    // Open to the outline functions, which append the table and cell lines directly; paragraphs go
    // through the method below.
    QStringList lines;

    // Builds a line such as "p bg=#ffff00: text" or "p list=1/bullet: text". Skipping empty text
    // matters because the empty paragraphs around tables need not be the same in the document and
    // in LibreOffice's copy.
    void paragraph(const QString& text, const QString& background, const QString& list = {})
    {
        if (!text.isEmpty())
            lines << u"p"_s + (background.isEmpty() ? QString() : u" bg="_s + background) +
                         (list.isEmpty() ? QString() : u" list="_s + list) + u": "_s + text;
    }
};

// The short names are the values OpenDocument uses for its number formats, so this side matches
// what TFodtOutline copies from the XML. Every style not listed counts as a bullet.
QString listKind(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal:
        return u"1"_s;
    case QTextListFormat::ListLowerAlpha:
        return u"a"_s;
    case QTextListFormat::ListLowerRoman:
        return u"i"_s;
    default:
        return u"bullet"_s;
    }
}

// A brush that was never set still reports black as its color, so its style is checked first and
// gives an empty name. Otherwise the result has the form #rrggbb, as in the OpenDocument
// attributes.
QString colorName(const QBrush& brush)
{
    return brush.style() == Qt::NoBrush ? QString() : brush.color().name();
}

// This is the size of the stored pixels, not the size on the page: a 40x30 image shown at 80x60
// reads as 40x30.
QString pictureText(const QImage& image)
{
    return u"[picture %1x%2]"_s.arg(image.width()).arg(image.height());
}

// Declared ahead because tables and frames call each other: a cell is outlined as a frame, and a
// frame may hold further tables.
void outlineFrame(const QTextDocument& document, QTextFrame::iterator it, TOutline& out);

void outlineTable(const QTextDocument& document, QTextTable* table, TOutline& out)
{
    out.lines << u"table %1x%2"_s.arg(table->rows()).arg(table->columns());
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // cellAt gives the same merged cell for every position it covers, so only its top left
            // position makes a line. For "Разом", which spans two columns in row 1, position 1,1
            // returns a cell whose column is 0 and is skipped.
            if (cell.row() != row || cell.column() != column)
                continue;
            const QTextTableCellFormat format = cell.format().toTableCellFormat();
            const QString valign =
                format.verticalAlignment() == QTextCharFormat::AlignMiddle   ? u" middle"_s
                : format.verticalAlignment() == QTextCharFormat::AlignBottom ? u" bottom"_s
                                                                             : QString();
            const QString background = colorName(format.background());
            // Gives the position counted from 0, then rows by columns spanned: the green cell of
            // the test document reads "cell 0,0 1x1 bg=#ccffcc middle".
            out.lines << u"cell %1,%2 %3x%4%5%6"_s.arg(row)
                             .arg(column)
                             .arg(cell.rowSpan())
                             .arg(cell.columnSpan())
                             .arg(background.isEmpty() ? QString() : u" bg="_s + background)
                             .arg(valign);
            // The contents follow the cell's own line, so nested tables appear inside the lines of
            // the outer one, closed by their own "end table".
            outlineFrame(document, cell.begin(), out);
        }
    }
    out.lines << u"end table"_s;
}

void outlineFrame(const QTextDocument& document, QTextFrame::iterator it, TOutline& out)
{
    for (; !it.atEnd(); ++it) {
        // Tables are tested first because a QTextTable is also a QTextFrame and would otherwise be
        // taken for a plain one.
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            outlineTable(document, table, out);
            continue;
        }
        // Any other frame adds no line of its own; its paragraphs are listed as if they stood
        // directly in the text.
        if (it.currentFrame()) {
            outlineFrame(document, it.currentFrame()->begin(), out);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        QString text;
        // A paragraph is a run of fragments, one for each change of format, and they are joined
        // into one text with pictures and capitals marked in place.
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat format = f.fragment().charFormat();
            if (format.isImageFormat()) {
                // The picture is looked up among the document's resources by its name. A name with
                // no image behind it gives an empty QImage and so "[picture 0x0]".
                const QImage image =
                    document
                        .resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                        .value<QImage>();
                text += pictureText(image);
            } else if (format.fontCapitalization() == QFont::AllUppercase) {
                text += u"<caps>"_s + f.fragment().text() + u"</caps>"_s;
            } else {
                text += f.fragment().text();
            }
        }
        const QTextList* list = block.textList();
        QString kind;
        if (list) {
            const QTextListFormat format = list->format();
            kind = listKind(format.style());
            // A number format without its own suffix is shown with a full stop, so that is put in
            // here. A plain decimal list at the first level reads "1/1.", level first; a second
            // level of letters with a bracket reads "2/a)".
            if (kind != u"bullet"_s)
                kind = format.numberPrefix() + kind +
                       (format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                          : u"."_s);
            kind = u"%1/%2"_s.arg(format.indent()).arg(kind);
        }
        out.paragraph(text, colorName(block.blockFormat().background()), kind);
    }
}

// The same outline of a flat OpenDocument text (LibreOffice's .fodt), with the pictures
// it holds and the column widths of its tables (percent of the table).
class TFodtOutline
{
public:
    // The styles are collected before the body is walked, because paragraphs, cells and columns
    // there refer to them by name. If the XML does not parse, loaded() returns false, and the
    // tests check it before using the rest.
    explicit TFodtOutline(const QByteArray& fodt)
    {
        FLoaded = bool(FXml.load_buffer(fodt.constData(), size_t(fodt.size())));
        for (const auto& style :
             FXml.document_element().child("office:automatic-styles").children("style:style"))
            FStyles.insert(QString::fromUtf8(style.attribute("style:name").value()), style);
        // List styles may stand in either group. The automatic ones are read second, so they win
        // if a name occurs in both.
        for (const char* group : {"office:styles", "office:automatic-styles"})
            for (const auto& style :
                 FXml.document_element().child(group).children("text:list-style"))
                FListStyles.insert(QString::fromUtf8(style.attribute("style:name").value()), style);
        body(FXml.document_element().child("office:body").child("office:text"));
    }

    bool loaded() const { return FLoaded; }
    TOutline outline;
    // Filled in the order the pictures are met in the text.
    QList<QImage> pictures;
    // One list per table. An outer table adds its list before its cells are walked, so it comes
    // ahead of the tables nested in it.
    QList<QList<int>> columnPercents;

private:
    // An unknown or missing style name gives an empty node. Reading children and attributes of an
    // empty node yields empty values in pugixml, so callers chain their lookups without checks.
    pugi::xml_node style(const pugi::xml_node& node, const char* attribute) const
    {
        return FStyles.value(QString::fromUtf8(node.attribute(attribute).value()));
    }

    // Joins the text of a paragraph, calling itself for nested elements. It also collects pictures
    // as a side effect, so it has to run just once for each paragraph.
    QString text(const pugi::xml_node& node)
    {
        QString out;
        for (const auto& child : node.children()) {
            const std::string_view name = child.name();
            if (child.type() == pugi::node_pcdata) {
                out += QString::fromUtf8(child.value());
            } else if (name == "text:s") {
                // OpenDocument writes repeated spaces as one element with a count; without the
                // count it stands for a single space.
                out += QString(qMax(1, child.attribute("text:c").as_int(1)), u' ');
            } else if (name == "text:tab") {
                out += u'\t';
            } else if (name == "draw:image") {
                // In the flat format a picture is stored inside the XML as Base64 text, possibly
                // surrounded by white space.
                const QByteArray data = QByteArray::fromBase64(
                    QByteArray(child.child("office:binary-data").child_value()).trimmed());
                const QImage image = QImage::fromData(data);
                pictures << image;
                out += pictureText(image);
            } else if (name == "text:span") {
                const bool caps = std::string_view(style(child, "text:style-name")
                                                       .child("style:text-properties")
                                                       .attribute("fo:text-transform")
                                                       .value()) == "uppercase";
                const QString inner = text(child);
                // A span without text gets no marks, so an empty run in capitals does not make an
                // otherwise empty paragraph look filled.
                out += caps && !inner.isEmpty() ? u"<caps>"_s + inner + u"</caps>"_s : inner;
            } else {
                // Links, picture frames and other wrappers add nothing themselves, but what they
                // contain still counts; this is how a draw:image inside its frame is reached.
                out += text(child);
            }
        }
        return out;
    }

    // Walks block elements in document order and is used alike for the whole text, a cell, a list
    // and a list item. Elements it does not name are passed over together with their contents.
    void body(const pugi::xml_node& node)
    {
        for (const auto& child : node.children()) {
            const std::string_view name = child.name();
            if (name == "text:p" || name == "text:h") {
                outline.paragraph(text(child),
                                  QString::fromUtf8(style(child, "text:style-name")
                                                        .child("style:paragraph-properties")
                                                        .attribute("fo:background-color")
                                                        .value()),
                                  listItem());
            } else if (name == "table:table") {
                table(child);
            } else if (name == "text:list") {
                // A nested list takes the style of the outermost one unless it names its own.
                const QString named = QString::fromUtf8(child.attribute("text:style-name").value());
                FLists << (named.isEmpty() && !FLists.isEmpty() ? FLists.last() : named);
                // The style name stays on the stack only while the list's contents are walked, so
                // the length of FLists is the nesting level at any paragraph.
                body(child);
                FLists.removeLast();
            } else if (name == "text:list-item" || name == "text:section") {
                body(child);
            }
        }
    }

    // "level/kind" of a paragraph inside lists, from the list style's level.
    QString listItem() const
    {
        if (FLists.isEmpty())
            return {};
        // Levels count from 1 in OpenDocument, and the innermost list is last on the stack, so its
        // depth is the level to look for.
        const int level = int(FLists.size());
        for (const auto& levelStyle : FListStyles.value(FLists.last()).children()) {
            if (levelStyle.attribute("text:level").as_int() != level)
                continue;
            if (std::string_view(levelStyle.name()) == "text:list-level-style-bullet")
                return u"%1/bullet"_s.arg(level);
            // Prefix, format and suffix are joined as they stand in the style, giving "1/1." or
            // "2/a)", the same form outlineFrame builds.
            return u"%1/%2%3%4"_s.arg(level)
                .arg(QString::fromUtf8(levelStyle.attribute("style:num-prefix").value()))
                .arg(QString::fromUtf8(levelStyle.attribute("style:num-format").value()))
                .arg(QString::fromUtf8(levelStyle.attribute("style:num-suffix").value()));
        }
        // A list style that does not describe this level gives a question mark, which matches no
        // line from the document and so shows up in the comparison.
        return u"%1/?"_s.arg(level);
    }

    void table(const pugi::xml_node& node)
    {
        QList<double> widths;
        for (const auto& column : node.children("table:table-column")) {
            const double width = QString::fromUtf8(style(column, "table:style-name")
                                                       .child("style:table-column-properties")
                                                       .attribute("style:column-width")
                                                       .value())
                                     .remove(u"in"_s)
                                     .toDouble();
            // Neighbouring columns of one style may be written once with a repeat count, so the
            // width is added for each column it stands for.
            for (int i = 0;
                 i < qMax(1, column.attribute("table:number-columns-repeated").as_int(1)); ++i)
                widths << width;
        }
        double total = 0;
        for (double width : widths)
            total += width;
        QList<int> percents;
        // Widths become whole percentages, so small rounding in the conversion does not matter:
        // 1.7 and 5.1 inches give 25 and 75. A total of 0 gives zeros instead of a division by
        // zero.
        for (double width : widths)
            percents << int(std::lround(total > 0 ? 100 * width / total : 0));
        columnPercents << percents;
        // The rows are counted in a pass of their own because the table line, which names their
        // number, comes before the lines of the cells.
        int rows = 0;
        for (const auto& row : node.children("table:table-row")) {
            Q_UNUSED(row);
            ++rows;
        }
        outline.lines << u"table %1x%2"_s.arg(rows).arg(widths.size());
        int r = 0;
        for (const auto& row : node.children("table:table-row")) {
            int c = 0;
            for (const auto& cell : row.children()) {
                const std::string_view name = cell.name();
                // A position hidden by a merged cell still moves the column on, so later cells
                // keep their real column. It makes no line, just as outlineTable skips such
                // positions.
                if (name == "table:covered-table-cell") {
                    ++c;
                    continue;
                }
                if (name != "table:table-cell")
                    continue;
                const pugi::xml_node properties =
                    style(cell, "table:style-name").child("style:table-cell-properties");
                const std::string_view valign =
                    properties.attribute("style:vertical-align").value();
                const QString background =
                    QString::fromUtf8(properties.attribute("fo:background-color").value());
                // Must match the wording in outlineTable. Missing span attributes mean 1, and
                // "transparent" counts as no background, since the document side leaves an unset
                // background out.
                outline.lines
                    << u"cell %1,%2 %3x%4%5%6"_s.arg(r)
                           .arg(c)
                           .arg(qMax(1, cell.attribute("table:number-rows-spanned").as_int(1)))
                           .arg(qMax(1, cell.attribute("table:number-columns-spanned").as_int(1)))
                           .arg(background.isEmpty() || background == u"transparent"_s
                                    ? QString()
                                    : u" bg="_s + background)
                           .arg(valign == "middle"   ? u" middle"_s
                                : valign == "bottom" ? u" bottom"_s
                                                     : QString());
                body(cell);
                ++c;
            }
            ++r;
        }
        outline.lines << u"end table"_s;
    }

    pugi::xml_document FXml;
    bool FLoaded = false;
    // The nodes kept in both hashes only point into FXml, so they are valid just as long as it is
    // loaded.
    QHash<QString, pugi::xml_node> FStyles;
    QHash<QString, pugi::xml_node> FListStyles;
    // A stack with the style name of each list that is open at the moment, the innermost last.
    QStringList FLists;
};

// A document as the window builds one: a template with nested tables, cell backgrounds
// and vertical alignment, then a paragraph background, all capitals, a picture and a
// table with column widths of its own, laid out on A4 pages.
void buildRichDocument(QTextDocument& document, QImage& picture)
{
    const QByteArray rvxml =
        QStringLiteral(
            u"<rvxml><utext>Супровідний лист</utext>"
            u"<table><tr><td bgcolor=\"#ccffcc\" valign=\"middle\"><utext>Отримувач</utext></td>"
            u"<td><utext>Митниця</utext>"
            u"<table><tr><td bgcolor=\"#ffeeaa\"><utext>Код</utext></td><td><utext>UA100</utext>"
            u"<table><tr><td valign=\"bottom\"><utext>глибоко</utext></td></tr></table>"
            u"</td></tr></table><utext>після</utext></td></tr>"
            u"<tr><td colspan=\"2\"><utext>Разом</utext></td></tr></table>"
            u"<utext>Кінець</utext></rvxml>")
            .toUtf8();
    QString error;
    ASSERT_TRUE(ReadRvxml(rvxml, document, &error)) << qPrintable(error);
    // A4 at 96 pixels to the inch: 210 mm is about 794 pixels and 297 mm about 1123.
    document.setPageSize(QSizeF(794, 1123));

    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat shaded;
    shaded.setBackground(QColor(u"#ffff00"_s));
    cursor.insertBlock(shaded);
    cursor.insertText(u"Увага: "_s);
    QTextCharFormat caps;
    caps.setFontCapitalization(QFont::AllUppercase);
    cursor.insertText(u"терміново"_s, caps);

    picture = QImage(40, 30, QImage::Format_RGB32);
    // Red follows x and green follows y, so no two pixels are alike and a shifted, flipped or
    // blurred picture is noticed. The largest values, 39 * 6 = 234 and 29 * 8 = 232, fit a byte; x
    // * y reaches 1131 and is cut to one.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    document.addResource(QTextDocument::ImageResource, QUrl(u"plemo://logo"_s), picture);
    // A new block takes over the format of the one before it, so a default format is given to keep
    // the yellow background from spreading.
    cursor.insertBlock(QTextBlockFormat());
    QTextImageFormat image;
    image.setName(u"plemo://logo"_s);
    // Shown at twice its pixel size, so the test also notices if the picture were scaled to its
    // display size when written.
    image.setWidth(80);
    image.setHeight(60);
    cursor.insertText(u"Печатка "_s, QTextCharFormat());
    cursor.insertImage(image);

    cursor.insertBlock(QTextBlockFormat());
    // The widths are plainly unequal, so columns written at equal width would not pass. No table
    // is added after this one, and the test relies on that.
    QTextTableFormat widths;
    widths.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    widths.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                      QTextLength(QTextLength::PercentageLength, 75)});
    QTextTable* table = cursor.insertTable(1, 2, widths);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"вузька"_s);
    table->cellAt(0, 1).firstCursorPosition().insertText(u"широка"_s);

    // Lists as the window's commands make them: bullets, then a multi-level list.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(QTextBlockFormat());
    TTextCommands text(cursor);
    cursor.insertText(u"пункт"_s);
    text.ToggleList(QTextListFormat::ListDisc);
    cursor.insertBlock();
    cursor.insertText(u"ще пункт"_s);
    cursor.insertBlock();
    // The new paragraph still belongs to the bulleted list, so the same command is given again to
    // take it out before the plain text.
    text.ToggleList(QTextListFormat::ListDisc);
    cursor.insertText(u"між списками"_s);
    cursor.insertBlock();
    cursor.insertText(u"перший"_s);
    text.ToggleMultiLevelList();
    // Each step is relative to the paragraph before it, whose level the new block takes over. From
    // "перший" at level 1 the items go to level 2, then 3, and back by two to level 1.
    for (const auto& [item, step] :
         {std::pair{u"вкладений"_s, 1}, std::pair{u"глибший"_s, 1}, std::pair{u"другий"_s, -2}}) {
        cursor.insertBlock();
        cursor.insertText(item);
        text.Indent(step);
    }
}

} // namespace

// LibreOffice reads back from the file what the document holds: the text, the tables with
// their nesting, spans, backgrounds and vertical alignment, the paragraph background, all
// capitals, the picture (pixel for pixel) and the column widths.
TEST(RtfWriter, LibreOfficeReadsTheDocument)
{
    QTextDocument document;
    QImage picture;
    buildRichDocument(document, picture);
    QStringList losses;
    const QByteArray rtf = WriteRtf(document, TRtfPage(), &losses);
    // Everything built here can be expressed in RTF, so the writer must report nothing left out.
    EXPECT_TRUE(losses.isEmpty()) << qPrintable(losses.join(u", "_s));

    TOutline expected;
    outlineFrame(document, document.rootFrame()->begin(), expected);
    const TFodtOutline read(convertWithLibreOffice(rtf, u"fodt"_s, u"fodt"_s));
    // Stops here if the XML did not parse; the empty outline would only add misleading
    // differences.
    ASSERT_TRUE(read.loaded());
    EXPECT_EQ(read.outline.lines, expected.lines)
        << "LibreOffice:\n"
        << qPrintable(read.outline.lines.join(u'\n')) << "\ndocument:\n"
        << qPrintable(expected.lines.join(u'\n'));
    ASSERT_EQ(read.pictures.size(), 1);
    // The decoded picture may come back in another pixel format, and QImage compares formats too,
    // so it is brought to the format of the original first.
    EXPECT_EQ(read.pictures[0].convertToFormat(QImage::Format_RGB32), picture);
    ASSERT_FALSE(read.columnPercents.isEmpty());
    // The last table in the document is the one with its own widths, since the template's tables
    // all stand before it.
    EXPECT_EQ(read.columnPercents.last(), (QList<int>{25, 75}));
}

// What RTF cannot hold is named, each kind once; the rest of the document is written.
TEST(RtfWriter, ListsWhatRtfCannotHold)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat over;
    // Overline and a picture without a resource are the two kinds of loss. The overline is used
    // for two pieces of text and must still be named once, hence the count of 2.
    over.setFontOverline(true);
    cursor.insertText(u"над"_s, over);
    cursor.insertText(u"лінією"_s, over);
    QTextImageFormat missing;
    missing.setName(u"plemo://nowhere"_s);
    cursor.insertImage(missing);
    // The default format ends both the overline and the image format, so this text is ordinary and
    // must be written whole after the losses.
    cursor.insertText(u" кінець"_s, QTextCharFormat());

    QStringList losses;
    const QByteArray rtf = WriteRtf(document, TRtfPage(), &losses);
    EXPECT_EQ(losses.size(), 2) << qPrintable(losses.join(u", "_s));
    EXPECT_TRUE(rtf.contains(" \\u1082?\\u1110?\\u1085?\\u1077?\\u1094?\\u1100?")); // " кінець"
    // A picture that cannot be found leaves no empty picture group behind.
    EXPECT_FALSE(rtf.contains("\\pict"));

    QTextDocument letterDocument;
    QString error;
    ASSERT_TRUE(ReadRvxml(letter, letterDocument, &error)) << qPrintable(error);
    QStringList none;
    WriteRtf(letterDocument, TRtfPage(), &none);
    // The letter loses nothing, although its formula field is not written: the writer does not
    // report such a field.
    EXPECT_TRUE(none.isEmpty()) << qPrintable(none.join(u", "_s));
}
