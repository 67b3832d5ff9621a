/*
 * Runs the text commands of TTextCommands against bare QTextDocument objects, with no window or
 * widget. A test builds a document, puts a cursor on it and hands that cursor to a TTextCommands.
 * The commands follow that cursor: where a test moves it or selects with it after the commands
 * were built, the next command works at the new place. Results are read back from the document's
 * own formats, lists, frames and tables, so a test fails on what the document holds, not on what a
 * command reports.
 */
#include "richtext/textcommands.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// QTextCursor::charFormat() gives the format of the character before the cursor, hence the step of
// one: for position 0 the cursor stands at 1 and the first character is read. The position must be
// that of an existing character.
QTextCharFormat formatAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

void selectAll(QTextCursor& cursor)
{
    cursor.select(QTextCursor::Document);
}

} // namespace

// Each character command sets its format on the selection and, given again, takes it off.
TEST(TextCommands, CharacterFormatsToggleOnTheSelection)
{
    struct Case
    {
        const char* name;
        // A pointer to a member function, so that one loop can call a different command for each
        // row.
        void (TTextCommands::*command)();
        std::function<bool(const QTextCharFormat&)> isSet;
    };
    const Case cases[] = {
        {"bold", &TTextCommands::ToggleBold,
         [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
        {"italic", &TTextCommands::ToggleItalic,
         [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {"underline", &TTextCommands::ToggleUnderline,
         [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        {"strike-out", &TTextCommands::ToggleStrikeOut,
         [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
        {"overline", &TTextCommands::ToggleOverline,
         [](const QTextCharFormat& f) { return f.fontOverline(); }},
        {"subscript", &TTextCommands::ToggleSubscript,
         [](const QTextCharFormat& f) {
             return f.verticalAlignment() == QTextCharFormat::AlignSubScript;
         }},
        {"superscript", &TTextCommands::ToggleSuperscript,
         [](const QTextCharFormat& f) {
             return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
         }},
        {"all capitals", &TTextCommands::ToggleAllCaps,
         [](const QTextCharFormat& f) { return f.fontCapitalization() == QFont::AllUppercase; }},
    };
    for (const Case& c : cases) {
        // Puts the row's name into the failure output; the checks below read the same for each
        // row.
        SCOPED_TRACE(c.name);
        QTextDocument document(u"two words"_s);
        QTextCursor cursor(&document);
        selectAll(cursor);
        TTextCommands text(cursor);
        (text.*c.command)();
        EXPECT_TRUE(c.isSet(formatAt(document, 0)));
        // Position 7 is the "d" of "words". With position 0 this shows that the whole selection
        // changed, not just its first word.
        EXPECT_TRUE(c.isSet(formatAt(document, 7)));
        (text.*c.command)();
        // No new selection is made between the two calls, so the second sees text that is already
        // formatted throughout and has to clear it.
        EXPECT_FALSE(c.isSet(formatAt(document, 0)));
    }
}

// Without a selection a format goes to the word under the caret and to what is typed next.
TEST(TextCommands, WithoutSelectionTheWordAndTheNextTyping)
{
    QTextDocument document(u"alpha beta"_s);
    QTextCursor cursor(&document);
    // The caret stands inside "alpha", between "l" and "p", with nothing selected.
    cursor.setPosition(2);
    TTextCommands text(cursor);
    text.ToggleBold();
    EXPECT_GE(formatAt(document, 0).fontWeight(), QFont::Bold);
    // Position 7 is the "e" of "beta", the word the caret is not in.
    EXPECT_LT(formatAt(document, 7).fontWeight(), QFont::Bold);
    // The X lands at the caret, giving "alXpha beta", so position 2 below is the typed character
    // itself.
    text.InsertText(u"X"_s);
    EXPECT_GE(formatAt(document, 2).fontWeight(), QFont::Bold);

    // Sizes typed into the size box: whole half points, halves to the even one.
    const QLocale c = QLocale::c();
    // Traced in half points: 12.25 is 24.5, which goes to the even 24 and gives 12; 12.75 is 25.5,
    // which goes to 26 and gives 13. Text that is no number and a negative size both give 10,
    // blanks around a number are ignored, and 5000 is cut to the largest size, 1638.
    const struct
    {
        QString typed;
        qreal points;
    } sizes[] = {{u"10.5"_s, 10.5}, {u"abc"_s, 10},  {u"12.25"_s, 12}, {u"12.75"_s, 13},
                 {u"-3"_s, 10},     {u" 14 "_s, 14}, {u"5000"_s, 1638}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.typed.toStdString());
        selectAll(cursor);
        text.SetFontSizeText(size.typed, c);
        EXPECT_EQ(formatAt(document, 0).fontPointSize(), size.points);
    }
    selectAll(cursor);
    // The last row of the table left the text at 1638, so growing has no room and must stay there.
    // Keep that row last if rows are added.
    text.GrowFont(1);
    EXPECT_EQ(formatAt(document, 0).fontPointSize(), 1638);
}

TEST(TextCommands, ChangeCaseGoesBothWaysAndKeepsTheSelection)
{
    QTextDocument document(u"Митна декларація"_s);
    QTextCursor cursor(&document);
    selectAll(cursor);
    TTextCommands text(cursor);
    text.ChangeCase();
    EXPECT_EQ(document.toPlainText(), u"МИТНА ДЕКЛАРАЦІЯ"_s);
    // Nothing is selected again here: the second call must find the selection the first one left,
    // although the text under it was replaced. Text that is all capitals turns to small letters,
    // so the first capital "М" does not come back.
    text.ChangeCase();
    EXPECT_EQ(document.toPlainText(), u"митна декларація"_s);
}

// The indent commands move an item of a multi-level list between levels; numbering of a
// level goes on after a deeper item.
TEST(TextCommands, MultiLevelListsFollowTheIndent)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(u"one"_s);
    TTextCommands text(cursor);
    text.ToggleMultiLevelList();
    // insertBlock() carries the paragraph's format over, list membership included, so the three
    // new paragraphs join the list of "one" as first-level items.
    for (const QString& item : {u"one-a"_s, u"one-b"_s, u"two"_s}) {
        cursor.insertBlock();
        cursor.insertText(item);
    }
    // Blocks count from 0, so this is "one-a"; "one-b" follows below. The commands act on the
    // paragraph the cursor was just moved to.
    cursor.setPosition(document.findBlockByNumber(1).position());
    text.Indent(1);
    cursor.setPosition(document.findBlockByNumber(2).position());
    text.Indent(1);
    QStringList numbers;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        numbers << (block.textList() ? block.textList()->itemText(block) : QString());
    // "one-b" must join the inner list that "one-a" started, or it would show "a)" again. "two" is
    // then the second item of the outer list and shows "2.".
    EXPECT_EQ(numbers, (QStringList{u"1."_s, u"a)"_s, u"b)"_s, u"2."_s}));

    selectAll(cursor);
    // The selection spans both levels, and one call has to take the paragraphs of both out of
    // their lists.
    text.ToggleMultiLevelList();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.textList(), nullptr);
}

// A ruler marker dragged sets the indents of the selected paragraphs: rounded to the
// step, kept inside the text, the first line staying where it was when the left indent
// moves; one drag is one step to undo.
TEST(TextCommands, RulerMarkersSetTheIndents)
{
    using Marker = TTextCommands::IndentMarker;
    // The text width between the page margins, in the same unit as the indents and the marker
    // positions.
    constexpr qreal width = 600;
    constexpr qreal step = 10;
    struct Case
    {
        const char* name;
        Marker marker;
        // Measured from the left margin for all three markers. The right indent is therefore the
        // width less the position: 401 rounds to 400 and gives 600 - 400 = 200.
        qreal position;
        // The text indent counts from the left indent, so the first line stands at their sum, 150
        // at the start. Left moved to 30 needs 150 - 30 = 120 to keep it there. A first line
        // dragged to -80 stops at 0, which is 0 - 100 = -100. A right marker at 120 stops
        // MinTextWidth beyond the first line.
        qreal left, textIndent, right; // expected
    };
    // The paragraphs start with left 100, first line 150 (text indent 50), right 50.
    const Case cases[] = {
        {"first line, rounded", Marker::FirstLine, 204, 100, 100, 50},
        {"first line before the margin", Marker::FirstLine, -80, 100, -100, 50},
        {"left keeps the first line", Marker::Left, 30, 30, 120, 50},
        {"left never past the right indent", Marker::Left, 590, 550 - TTextCommands::MinTextWidth,
         150 - (550 - TTextCommands::MinTextWidth), 50},
        {"left not before the margin", Marker::Left, -40, 0, 150, 50},
        {"right", Marker::Right, 401, 100, 50, 200},
        {"right beyond the text", Marker::Right, 900, 100, 50, 0},
        {"right not over the first line", Marker::Right, 120, 100, 50,
         width - 150 - TTextCommands::MinTextWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line breaks make three paragraphs, starting at positions 0, 4 and 8.
        QTextDocument document(u"one\ntwo\nthree"_s);
        QTextCursor cursor(&document);
        QTextBlockFormat start;
        start.setLeftMargin(100);
        start.setTextIndent(50);
        start.setRightMargin(50);
        selectAll(cursor);
        cursor.mergeBlockFormat(start);
        // Drops the undo step of the setup above, so that the drag is the only thing left to undo.
        document.clearUndoRedoStacks();
        // The caret's paragraph and the next one are selected; the last stays.
        cursor.setPosition(1);
        // Position 5 is inside "two". Both paragraphs are only partly selected, yet the indents
        // apply to them as wholes.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        TTextCommands(cursor).DragIndent(c.marker, c.position, width, step);
        for (const QTextBlock& block : {document.begin(), document.begin().next()}) {
            const QTextBlockFormat format = block.blockFormat();
            EXPECT_DOUBLE_EQ(format.leftMargin(), c.left);
            EXPECT_DOUBLE_EQ(format.textIndent(), c.textIndent);
            EXPECT_DOUBLE_EQ(format.rightMargin(), c.right);
        }
        EXPECT_DOUBLE_EQ(document.lastBlock().blockFormat().leftMargin(), 100);
        document.undo();
        // One undo has emptied the stack, so the changes to two paragraphs and up to two indents
        // were a single step.
        EXPECT_FALSE(document.isUndoAvailable());
        for (const QTextBlock& block : {document.begin(), document.begin().next()}) {
            const QTextBlockFormat format = block.blockFormat();
            EXPECT_DOUBLE_EQ(format.leftMargin(), 100);
            EXPECT_DOUBLE_EQ(format.textIndent(), 50);
            EXPECT_DOUBLE_EQ(format.rightMargin(), 50);
        }
    }
}

TEST(TextCommands, ParagraphBorderAndBreaks)
{
    QTextDocument document(u"boxed"_s);
    QTextCursor cursor(&document);
    TTextCommands text(cursor);
    text.ToggleParagraphBorder();
    QTextFrame* frame = cursor.currentFrame();
    // Stops the test when no frame was made, since the checks below would then read the border of
    // the root frame.
    ASSERT_NE(frame, document.rootFrame());
    EXPECT_EQ(frame->frameFormat().border(), 1);
    text.ToggleParagraphBorder();
    // Read through the old pointer: the second toggle keeps the frame and only sets its border to
    // 0.
    EXPECT_EQ(frame->frameFormat().border(), 0);

    text.SetParagraphBackground(Qt::yellow);
    EXPECT_EQ(cursor.blockFormat().background().color(), QColor(Qt::yellow));
    text.InsertPageBreak();
    // The policy is a set of flags, so the one bit is tested instead of comparing the whole value.
    EXPECT_TRUE(cursor.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    text.RemovePageBreak();
    EXPECT_FALSE(cursor.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

// Table commands change the caret's table; outside a table they do nothing.
TEST(TextCommands, TableCommands)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    TTextCommands text(cursor);
    // The document has no table yet; these calls must come back without touching it.
    text.DeleteRows();
    text.MergeCells();
    EXPECT_FALSE(text.InTable());

    // The caret is inside the new table afterwards, which the row and column commands below rely
    // on.
    QTextTable* table = text.InsertTable(2, 3);
    ASSERT_TRUE(table);
    EXPECT_TRUE(text.InTable());
    EXPECT_TRUE(table->format().borderCollapse());
    text.InsertRowBelow();
    text.InsertColumnRight();
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 4);

    // Two cells of the first row selected: merged, lines on their foot only.
    cursor.setPosition(table->cellAt(0, 0).firstCursorPosition().position());
    // With anchor and caret in different cells, Qt selects whole cells, here the first two of the
    // top row.
    cursor.setPosition(table->cellAt(0, 1).firstCursorPosition().position(),
                       QTextCursor::KeepAnchor);
    text.SetCellBorders(TTextCommands::Bottom, true);
    const QTextTableCellFormat bordered = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(bordered.bottomBorder(), 1);
    // Asks whether the property exists at all: a top border stored as 0 would fail too, so the
    // command may write only the side it was given.
    EXPECT_FALSE(bordered.hasProperty(QTextFormat::TableCellTopBorder));
    text.MergeCells();
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    // Splitting needs the caret in the merged cell, without the selection used for merging.
    cursor.setPosition(table->cellAt(0, 0).firstCursorPosition().position());
    text.SplitCell();
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);

    cursor.setPosition(table->cellAt(0, 0).firstCursorPosition().position());
    text.SetCellAlignment(QTextCharFormat::AlignMiddle);
    EXPECT_EQ(table->cellAt(0, 0).format().toTableCellFormat().verticalAlignment(),
              QTextCharFormat::AlignMiddle);

    // Splitting at the second row leaves one row above and a table of two below.
    cursor.setPosition(table->cellAt(1, 2).firstCursorPosition().position());
    text.SplitTable();
    QList<QTextTable*> tables;
    // Child frames of the root can be tables or plain frames, so the cast picks out the tables.
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* found = qobject_cast<QTextTable*>(frame))
            tables << found;
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0]->rows(), 1);
    EXPECT_EQ(tables[1]->rows(), 2);

    cursor.setPosition(tables[1]->cellAt(0, 1).firstCursorPosition().position());
    text.SelectColumns();
    int firstRow = -1, rows = 0, firstColumn = -1, columns = 0;
    cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    // First row 0, two rows, first column 1, one column: the caret's column over the full height
    // of the lower table.
    EXPECT_EQ(QList<int>({firstRow, rows, firstColumn, columns}), QList<int>({0, 2, 1, 1}));
    cursor.clearSelection();
    text.DeleteTable();
    EXPECT_EQ(cursor.currentTable(), nullptr);
    // Only the upper table is left, so the lower one went as a whole and not just its contents.
    EXPECT_EQ(document.rootFrame()->childFrames().size(), 1);
}
