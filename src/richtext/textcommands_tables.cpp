// Table commands of the rich-text window.
#include "textcommands.h"

#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

namespace {

// The cells a command works on: the selected ones, else the caret's cell.
struct TCellBlock
{
    int firstRow = 0;
    int rows = 1;
    int firstColumn = 0;
    int columns = 1;
};

// `table` must be the table the cursor is in and not null; the callers check this.
TCellBlock cellBlock(const QTextCursor& cursor, QTextTable* table)
{
    TCellBlock block;
    cursor.selectedTableCells(&block.firstRow, &block.rows, &block.firstColumn, &block.columns);
    // A negative first row means no cells are selected. The caret's cell then counts as one
    // position, its top left one, even when it is merged.
    if (block.firstRow < 0) {
        const QTextTableCell cell = table->cellAt(cursor);
        block = {cell.row(), 1, cell.column(), 1};
    }
    return block;
}

void select(QTextCursor& cursor, int from, int to)
{
    // The first call moves anchor and caret together, the second just the caret, so the selection
    // ends with the caret at `to`.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
}

} // namespace

QTextTable* TTextCommands::InsertTable(int rows, int columns)
{
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Draws the touching edges of two cells as one line; otherwise their borders would lie side by
    // side.
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(2);
    // Qt leaves the cursor in the first cell, ready for typing.
    return FCursor.insertTable(rows, columns, format);
}

bool TTextCommands::InTable() const
{
    // In nested tables this is the innermost one around the caret, and the commands below work on
    // that.
    return FCursor.currentTable() != nullptr;
}

void TTextCommands::SelectCell()
{
    if (QTextTable* table = FCursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(FCursor);
        select(FCursor, cell.firstCursorPosition().position(),
               cell.lastCursorPosition().position());
    }
}

void TTextCommands::SelectTable()
{
    if (QTextTable* table = FCursor.currentTable())
        select(FCursor, table->firstCursorPosition().position(),
               table->lastCursorPosition().position());
}

void TTextCommands::SelectRows()
{
    QTextTable* table = FCursor.currentTable();
    if (!table)
        return;
    const TCellBlock block = cellBlock(FCursor, table);
    // Runs from the first column of the first row to the last column of the last. With rows 1 and
    // 2 selected, the last row is 1 + 2 - 1 = 2.
    select(FCursor, table->cellAt(block.firstRow, 0).firstCursorPosition().position(),
           table->cellAt(block.firstRow + block.rows - 1, table->columns() - 1)
               .lastCursorPosition()
               .position());
}

void TTextCommands::SelectColumns()
{
    QTextTable* table = FCursor.currentTable();
    if (!table)
        return;
    const TCellBlock block = cellBlock(FCursor, table);
    // Qt treats a selection across cells as a rectangle between its two corners. In a table of 4
    // rows, columns 1 and 2 are picked by going from cell (0, 1) to cell (3, 2), without the cells
    // beside them.
    select(FCursor, table->cellAt(0, block.firstColumn).firstCursorPosition().position(),
           table->cellAt(table->rows() - 1, block.firstColumn + block.columns - 1)
               .lastCursorPosition()
               .position());
}

void TTextCommands::DeleteRows()
{
    // Taking out the sole remaining row removes the table itself, so `table` must not be used
    // after this call.
    if (QTextTable* table = FCursor.currentTable())
        table->removeRows(table->cellAt(FCursor).row(), 1);
}

void TTextCommands::DeleteColumns()
{
    if (QTextTable* table = FCursor.currentTable())
        table->removeColumns(table->cellAt(FCursor).column(), 1);
}

void TTextCommands::DeleteTable()
{
    // Qt keeps no table without rows, so removing them all removes the table.
    if (QTextTable* table = FCursor.currentTable())
        table->removeRows(0, table->rows());
}

void TTextCommands::InsertRowAbove()
{
    if (QTextTable* table = FCursor.currentTable())
        table->insertRows(table->cellAt(FCursor).row(), 1);
}

void TTextCommands::InsertRowBelow()
{
    if (QTextTable* table = FCursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(FCursor);
        // Counts from below the whole cell: one at row 1 spanning 2 rows gives index 3, while row
        // + 1 would fall inside the merged cell. In the last row the index equals the row count,
        // which appends.
        table->insertRows(cell.row() + cell.rowSpan(), 1);
    }
}

void TTextCommands::InsertColumnLeft()
{
    if (QTextTable* table = FCursor.currentTable())
        table->insertColumns(table->cellAt(FCursor).column(), 1);
}

void TTextCommands::InsertColumnRight()
{
    if (QTextTable* table = FCursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(FCursor);
        // The column span is added for the same reason as the row span in InsertRowBelow.
        table->insertColumns(cell.column() + cell.columnSpan(), 1);
    }
}

void TTextCommands::MergeCells()
{
    if (QTextTable* table = FCursor.currentTable())
        table->mergeCells(FCursor);
}

void TTextCommands::SplitCell()
{
    if (QTextTable* table = FCursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(FCursor);
        // Undoes a merge: the cell shrinks to one position and the others it covered become cells
        // again. A cell that spans nothing stays as it is.
        table->splitCell(cell.row(), cell.column(), 1, 1);
    }
}

void TTextCommands::SplitTable()
{
    QTextTable* table = FCursor.currentTable();
    if (!table)
        return;
    const int row = table->cellAt(FCursor).row();
    // With the caret in the first row nothing would remain above, so there is no split.
    if (row <= 0)
        return;
    // With 5 rows and the caret in row 2, rows 2 to 4 move and rows 0 and 1 stay.
    const int count = table->rows() - row;
    QTextCursor rows(FCursor.document());
    select(rows, table->cellAt(row, 0).firstCursorPosition().position(),
           table->cellAt(table->rows() - 1, table->columns() - 1).lastCursorPosition().position());
    // The copy has to be made before removeRows deletes the cells. Whole rows are selected, so the
    // fragment holds a table and not loose text.
    const QTextDocumentFragment moved = rows.selection();
    rows.beginEditBlock();
    table->removeRows(row, count);
    QTextCursor after(FCursor.document());
    // Worked out after the removal, which shifts the positions behind it. At least one row is
    // left, so the table still exists and this is the first position past it.
    after.setPosition(table->lastPosition() + 1);
    // Leaves a paragraph between the two tables.
    after.insertBlock();
    after.insertFragment(moved);
    rows.endEditBlock();
    // The caret's old row is gone, so the caller's cursor, held by reference, moves to the end of
    // the inserted rows.
    FCursor = after;
}

void TTextCommands::SetCellAlignment(QTextCharFormat::VerticalAlignment alignment)
{
    QTextTable* table = FCursor.currentTable();
    if (!table)
        return;
    QTextTableCell cell = table->cellAt(FCursor);
    // setFormat replaces the cell's format, so the present one is copied and changed; borders set
    // earlier survive. SetCellBorders does the same.
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    format.setVerticalAlignment(alignment);
    cell.setFormat(format);
}

void TTextCommands::SetCellBorders(unsigned sides, bool shown)
{
    QTextTable* table = FCursor.currentTable();
    if (!table)
        return;
    const TCellBlock block = cellBlock(FCursor, table);
    // Width and style change together, so a hidden side has neither a width nor a line style.
    const qreal width = shown ? 1 : 0;
    const QTextFrameFormat::BorderStyle style =
        shown ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    for (int row = block.firstRow; row < block.firstRow + block.rows; ++row) {
        for (int column = block.firstColumn; column < block.firstColumn + block.columns; ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            // For a covered position cellAt returns the covering cell. If (0, 0) spans two
            // columns, (0, 1) yields column 0 and is skipped, so a merged cell is handled at its
            // top left position alone.
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue; // a position merged into another cell
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            // `sides` is a set of bits: 5 is Left and Top, so the right and bottom sides keep what
            // they had.
            if (sides & Left) {
                format.setLeftBorder(width);
                format.setLeftBorderStyle(style);
                format.setLeftBorderBrush(Qt::black);
            }
            if (sides & Right) {
                format.setRightBorder(width);
                format.setRightBorderStyle(style);
                format.setRightBorderBrush(Qt::black);
            }
            if (sides & Top) {
                format.setTopBorder(width);
                format.setTopBorderStyle(style);
                format.setTopBorderBrush(Qt::black);
            }
            if (sides & Bottom) {
                format.setBottomBorder(width);
                format.setBottomBorderStyle(style);
                format.setBottomBorderBrush(Qt::black);
            }
            cell.setFormat(format);
        }
    }
}
