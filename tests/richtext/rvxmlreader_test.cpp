/*
 * Checks how ReadRvxml fills a QTextDocument from XML and what it reports back: counts of items,
 * tables, formula fields and skipped elements, or an error. The tests mostly build a body as a
 * string, wrap it with rvxml and pass it through read, which expects success, then inspect the
 * document directly or through tablesOf and taggedTexts. The refusal tests call ReadRvxml
 * themselves, on a document that already holds "kept", so that a failed read can be shown to leave
 * it unchanged. The last test reads templates from the application's resources instead.
 */
#include "richtext/richtextformats.h"
#include "richtext/rvxmlreader.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The body goes in as it stands, without escaping, so callers must pass well-formed XML. The
// wrapper alone takes 54 bytes, which matters to tests that set a byte limit.
QByteArray rvxml(const QString& body)
{
    // The bytes have to be UTF-8 to agree with the declared encoding; the Cyrillic samples take
    // two bytes a letter.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rvxml>"_s + body + u"</rvxml>"_s)
        .toUtf8();
}

// For input that must be accepted. A refusal is recorded as a failure with the reader's message,
// and default counts are returned so that the calling test can run on.
TRvxmlReadInfo read(const QByteArray& data, QTextDocument& document)
{
    QString error;
    const auto info = ReadRvxml(data, document, &error);
    // EXPECT rather than ASSERT, because the fatal form only compiles in functions that return
    // void.
    EXPECT_TRUE(info) << qPrintable(error);
    return info.value_or(TRvxmlReadInfo());
}

// Lists tables in the order in which the walk first meets a block directly inside them. The
// pointers belong to the document and must not outlive it.
QList<QTextTable*> tablesOf(const QTextDocument& document)
{
    QList<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        // currentTable gives the innermost table around the block, so nested tables are found too.
        // A table has at least one block per cell, hence the check for duplicates.
        if (auto* table = cursor.currentTable(); table && !tables.contains(table))
            tables << table;
    }
    return tables;
}

// The tags of every text fragment, with the fragment's text.
QStringList taggedTexts(const QTextDocument& document)
{
    QStringList tagged;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The block walk also passes through table cells, so tagged text at any depth is
        // collected. Each entry has the form "tag=text", for example "note=tagged".
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.hasProperty(RvItemTagProperty))
                tagged << format.stringProperty(RvItemTagProperty) + u'=' + it.fragment().text();
        }
    }
    return tagged;
}

} // namespace

TEST(RvxmlReader, ParagraphsTabsLinesAndStyles)
{
    QTextDocument document;
    const auto info =
        read(rvxml(u"<textstyles><textstyle no=\"0\" fontname=\"Arial\" size=\"10\"/>"
                   u"<textstyle no=\"1\" fontname=\"Arial\" size=\"14\" bold=\"1\" italic=\"1\"/>"
                   u"</textstyles><parastyles><parastyle no=\"0\"/>"
                   u"<parastyle no=\"1\" align=\"center\"/></parastyles>"
                   u"<utext textstyleno=\"1\" parastyleno=\"1\">Лист</utext>"
                   u"<utext br=\"1\">Кому:</utext><tab/><utext> </utext><utext>митниці</utext>"
                   u"<break/><utext>after the line</utext>"
                   u"<utext br=\"1\" pagebreak=\"1\">page two</utext>"_s),
             document);
    // Six utext elements, one tab and one break make eight; the style definitions count neither as
    // items nor as skipped.
    EXPECT_EQ(info.items, 8);
    EXPECT_EQ(info.skipped, 0);
    // A paragraph starts at br="1"; text without it continues the current one, and the utext
    // holding a single space keeps that space. The break takes a block of its own with no text,
    // which gives the two newlines in a row.
    EXPECT_EQ(document.toPlainText(), u"Лист\nКому:\t митниці\n\nafter the line\npage two"_s);
    const QTextBlock title = document.begin();
    // Masked because the alignment value can carry vertical flags as well.
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat titleFormat = title.begin().fragment().charFormat();
    EXPECT_TRUE(titleFormat.fontWeight() >= QFont::Bold);
    EXPECT_TRUE(titleFormat.fontItalic());
    EXPECT_EQ(titleFormat.fontPointSize(), 14);
    // Title, then the "Кому:" line, then the empty block made by the break, which carries the
    // ruler property.
    const QTextBlock line = title.next().next();
    EXPECT_TRUE(line.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    EXPECT_TRUE(document.lastBlock().blockFormat().pageBreakPolicy() &
                QTextFormat::PageBreak_AlwaysBefore);
    // Inserting text normally marks a document as modified; a freshly read one must not look
    // edited.
    EXPECT_FALSE(document.isModified());
}

TEST(RvxmlReader, FormulaFieldsEmptiedAtAnyDepth)
{
    // A formula at the top, in a cell, and in a cell of a table inside a cell; other tags,
    // and "Auto" in another letter case, are ordinary items.
    QTextDocument document;
    const auto info =
        read(rvxml(u"<utext>No </utext><utext tag=\"auto\">[FieldValue(cor_number,0)]</utext>"
                   u"<utext tag=\"Auto\">[kept]</utext><utext tag=\"note\">tagged</utext>"
                   u"<table><tr><td><utext>cell </utext>"
                   u"<utext tag=\"auto\">[FieldValue(cor_md_num,0)]</utext></td>"
                   u"<td><table><tr><td><utext tag=\"auto\">[deep]</utext><utext>inner</utext></td>"
                   u"<td><utext tag=\"auto\">[deeper]</utext></td></tr></table></td></tr></table>"
                   u"<utext>end</utext>"_s),
             document);
    // One at the top, one in the outer table's first cell and two in the inner table. The tag
    // comparison is case-sensitive, so "Auto" is not counted.
    EXPECT_EQ(info.formulaFields, 4);
    EXPECT_EQ(info.tables, 2);
    const QString text = document.toPlainText();
    EXPECT_FALSE(text.contains(u"[FieldValue"_s)) << qPrintable(text);
    EXPECT_FALSE(text.contains(u"[deep"_s)) << qPrintable(text);
    // The formula stood between "No " and "[kept]", so the two now touch: its text is gone and
    // nothing was put in its place.
    EXPECT_TRUE(text.contains(u"No [kept]tagged"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"inner"_s));
    EXPECT_EQ(taggedTexts(document), QStringList({u"Auto=[kept]"_s, u"note=tagged"_s}));
    const auto tables = tablesOf(document);
    // Fatal, since the next lines index the list. The outer table comes first because its "cell "
    // block precedes the inner table.
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0]->cellAt(0, 0).firstCursorPosition().block().text(), u"cell "_s);
    EXPECT_EQ(tables[1]->cellAt(0, 0).firstCursorPosition().block().text(), u"inner"_s);
    // Text after a table must land in the block that follows it, not in the last cell.
    EXPECT_EQ(document.lastBlock().text(), u"end"_s);
}

TEST(RvxmlReader, MergedCellsKeepTheirPlaces)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* rows;
        int rowCount, columnCount;
        QList<QList<int>> spans; // row, column, row span, column span, of cells to check
        QStringList texts;       // row-major text of each cell that starts at its place
    };
    // Cells take the next free place in their row. In the row span case "a" also covers row 1,
    // column 0, so "d" lands in column 1. In the last case "b" covers row 1, column 1, so the span
    // of 3 on "c" is cut to 1 and the grid stays two columns wide. A rowspan of 9 in a one-row
    // table is likewise cut to 1.
    const Case cases[] = {
        {u"plain 2x2",
         u"<tr><td><utext>a</utext></td><td><utext>b</utext></td></tr>"
         u"<tr><td><utext>c</utext></td><td><utext>d</utext></td></tr>",
         2,
         2,
         {{0, 0, 1, 1}},
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"column span",
         u"<tr><td colspan=\"2\"><utext>ab</utext></td></tr>"
         u"<tr><td><utext>c</utext></td><td><utext>d</utext></td></tr>",
         2,
         2,
         {{0, 0, 1, 2}},
         {u"ab"_s, u"c"_s, u"d"_s}},
        {u"row span skips the covered place",
         u"<tr><td rowspan=\"2\"><utext>a</utext></td><td><utext>b</utext></td></tr>"
         u"<tr><td><utext>d</utext></td></tr>",
         2,
         2,
         {{0, 0, 2, 1}, {1, 1, 1, 1}},
         {u"a"_s, u"b"_s, u"d"_s}},
        {u"spans past the table are cut",
         u"<tr><td rowspan=\"9\" colspan=\"1\"><utext>a</utext></td>"
         u"<td><utext>b</utext></td></tr>",
         1,
         2,
         {{0, 0, 1, 1}},
         {u"a"_s, u"b"_s}},
        {u"overlapping spans stop at the taken place",
         u"<tr><td><utext>a</utext></td><td rowspan=\"2\"><utext>b</utext></td></tr>"
         u"<tr><td colspan=\"3\"><utext>c</utext></td></tr>",
         2,
         2,
         {{0, 1, 2, 1}, {1, 0, 1, 1}},
         {u"a"_s, u"b"_s, u"c"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        QTextDocument document;
        read(rvxml(u"<table>"_s + QString::fromUtf16(c.rows) + u"</table>"_s), document);
        const auto tables = tablesOf(document);
        ASSERT_EQ(tables.size(), 1);
        QTextTable* table = tables.first();
        EXPECT_EQ(table->rows(), c.rowCount);
        EXPECT_EQ(table->columns(), c.columnCount);
        for (const auto& span : c.spans) {
            // For a covered place cellAt returns the cell that covers it, so comparing row() and
            // column() proves that a cell really starts here.
            const QTextTableCell cell = table->cellAt(span[0], span[1]);
            EXPECT_EQ(cell.row(), span[0]);
            EXPECT_EQ(cell.column(), span[1]);
            EXPECT_EQ(cell.rowSpan(), span[2]);
            EXPECT_EQ(cell.columnSpan(), span[3]);
        }
        QStringList texts;
        for (int r = 0; r < table->rows(); ++r) {
            for (int col = 0; col < table->columns(); ++col) {
                const QTextTableCell cell = table->cellAt(r, col);
                // Takes a merged cell once, at its top left place: with "ab" over two columns,
                // column 1 reports column 0 and is passed over.
                if (cell.row() == r && cell.column() == col)
                    texts << cell.firstCursorPosition().block().text();
            }
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(RvxmlReader, UnknownElementsAreSkipped)
{
    QTextDocument document;
    const auto info =
        read(rvxml(u"<layout width=\"21\"/><utext>a</utext><picture src=\"x\"/>"
                   u"<group><utext>hidden</utext></group><utext>b</utext>"
                   u"<table></table><table><tr><td><widget/><utext>c</utext></td></tr></table>"_s),
             document);
    // The texts a, b and c. The table around c is not an item, and the utext inside the unknown
    // group is dropped with it.
    EXPECT_EQ(info.items, 3);
    EXPECT_EQ(info.skipped, 5); // layout, picture, group, the empty table, widget
    // Skipped elements between two texts do not start a new paragraph.
    EXPECT_TRUE(document.toPlainText().startsWith(u"ab"_s));
    EXPECT_FALSE(document.toPlainText().contains(u"hidden"_s));
}

TEST(RvxmlReader, BadInputLeavesTheDocumentAsItWas)
{
    struct Case
    {
        const char* name;
        QByteArray data;
    };
    // With the limit of 60 bytes set below, only the last case is too long, at 54 + 15 + 64 = 133
    // bytes. The others are short enough to fail for their own reason; the cut one ends inside the
    // XML declaration.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not XML", QByteArray("{\\rtf1 hello}")},
        {"another root", QByteArray("<mask><utext>x</utext></mask>")},
        {"cut short", rvxml(u"<utext>x</utext>"_s).left(20)},
        {"too large", rvxml(u"<utext>"_s + QString(64, u'x') + u"</utext>"_s)},
    };
    TRvxmlLimits limits;
    limits.maxBytes = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document(u"kept"_s);
        QString error;
        EXPECT_FALSE(ReadRvxml(c.data, document, &error, limits));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(document.toPlainText(), u"kept"_s);
    }
}

QString nestedTables(int depth)
{
    // Built from the inside out, one table of a single cell per step; depth 0 gives the bare text.
    QString nested = u"<utext>core</utext>"_s;
    for (int i = 0; i < depth; ++i)
        nested = u"<table><tr><td>"_s + nested + u"</td></tr></table>"_s;
    return nested;
}

// One row of `columns` cells, then `rows` - 1 rows of one cell: a small file declaring a
// large grid.
QString wideTable(int rows, int columns)
{
    // Only the first row sets the width: wideTable(400, 64) writes 64 + 399 = 463 cells but
    // declares a grid of 25,600.
    return u"<table><tr>"_s + u"<td/>"_s.repeated(columns) + u"</tr>"_s +
           u"<tr><td/></tr>"_s.repeated(rows - 1) + u"</table>"_s;
}

// What a document declares is counted before it is built; past a limit it is refused,
// the message names the limit, and the document stays as it was.
TEST(RvxmlReader, DeclaredSizesPastALimitAreRefused)
{
    // The default limits; most cases are computed from them and sit one past the edge, so they
    // follow if a limit changes. The spans of 64 and the grid sizes are fixed numbers and need
    // adjusting by hand.
    const TRvxmlLimits limits;
    struct Case
    {
        const char* name;
        QString body;
        QString limit; // named in the refusal; empty: the document is read
    };
    // Cells are summed over the document: two tables of 200 by 64 make 25,600 and are refused,
    // while two of 250 by 40 make 20,000 and are read. In the rowspan case the first cell fills
    // all 64 columns of both rows, which pushes the second row's cell to a 65th column.
    const Case cases[] = {
        {"nesting at the limit", nestedTables(limits.maxTableDepth), {}},
        {"nested one deeper", nestedTables(limits.maxTableDepth + 1),
         QString::number(limits.maxTableDepth)},
        {"a hundred nested", nestedTables(100), QString::number(limits.maxTableDepth)},
        {"items", u"<tab/>"_s.repeated(limits.maxItems + 1), QString::number(limits.maxItems)},
        {"rows", wideTable(limits.maxTableRows + 1, 1), QString::number(limits.maxTableRows)},
        {"columns", wideTable(1, limits.maxTableColumns + 1),
         QString::number(limits.maxTableColumns)},
        // Spans push the next cell past the last column.
        {"columns by spans", u"<table><tr><td colspan=\"64\"/><td/></tr></table>"_s,
         QString::number(limits.maxTableColumns)},
        {"rows spanned under a full row",
         u"<table><tr><td rowspan=\"2\" colspan=\"64\"/></tr><tr><td/></tr></table>"_s,
         QString::number(limits.maxTableColumns)},
        {"cells of one table", wideTable(400, 64), QString::number(limits.maxCells)},
        {"cells of several tables", wideTable(200, 64).repeated(2),
         QString::number(limits.maxCells)},
        {"cells at the limit", wideTable(250, 40).repeated(2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document(u"kept"_s);
        QString error;
        const auto info = ReadRvxml(rvxml(c.body), document, &error, limits);
        if (c.limit.isEmpty()) {
            EXPECT_TRUE(info) << qPrintable(error);
            continue;
        }
        EXPECT_FALSE(info);
        // Looking for the number shows that the expected limit caused the refusal and not another
        // one. The message must print it as plain digits, without group separators.
        EXPECT_TRUE(error.contains(c.limit)) << qPrintable(error);
        EXPECT_EQ(document.toPlainText(), u"kept"_s);
    }
}

// The starter documents of a new database read cleanly, with their formula fields empty.
TEST(RvxmlReader, StarterTemplatesRead)
{
    QFile list(u":/data/doc_mask.csv"_s);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Dropping empty parts keeps a final newline from counting as a line. The first line is not a
    // template and is passed over below, which leaves two.
    const QStringList lines = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines.mid(1)) {
        // Everything from the third field to the end of the line is the file name, including any
        // further commas.
        const QString file = line.section(u',', 2);
        SCOPED_TRACE(file.toStdString());
        QFile xml(u":/data/"_s + file);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        QTextDocument document;
        const auto info = read(xml.readAll(), document);
        EXPECT_GT(info.formulaFields, 0);
        EXPECT_GT(info.tables, 0);
        EXPECT_EQ(info.skipped, 0);
        // A bracket left in the text would mean a formula that was not emptied, so the templates'
        // ordinary text cannot contain "[" either.
        EXPECT_FALSE(document.toPlainText().contains(u'['));
    }
}
