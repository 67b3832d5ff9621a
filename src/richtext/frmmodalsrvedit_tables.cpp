// The table layout commands of the document window (selection of rows and columns, the
// table properties, splitting, cell borders) and the symbol picker.
#include "frmmodalsrvedit.h"

#include "pagedview.h"

#include "base/langtext.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each side is one bit, so a command can name several at once: All is 1 + 2 + 4 + 8 = 15, and
// setBorders tests each bit by itself.
enum Side : unsigned
{
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
    All = 15
};

// The cells a command works on: the selected ones, else the caret's cell.
struct TCellBlock
{
    // Rows and columns are a first index from 0 and a count, so the last row is firstRow + rows -
    // 1: firstRow 2 with rows 3 covers rows 2, 3 and 4.
    int firstRow = 0;
    int rows = 1;
    int firstColumn = 0;
    int columns = 1;
};

// Qt answers -1 for the first row when the cursor has no cell selection, and that is the sign to
// fall back on the caret's cell. A text selection inside a single cell therefore still gives a
// block of one cell.
TCellBlock cellBlock(const QTextCursor& cursor, QTextTable* table)
{
    TCellBlock block;
    cursor.selectedTableCells(&block.firstRow, &block.rows, &block.firstColumn, &block.columns);
    if (block.firstRow < 0) {
        const QTextTableCell cell = table->cellAt(cursor);
        block = {cell.row(), 1, cell.column(), 1};
    }
    return block;
}

// Changes only the sides whose bit is set; the other borders keep what the cell already had,
// because the new format starts as a copy of the old one.
void setBorders(QTextTable* table, const TCellBlock& block, unsigned sides, bool shown)
{
    // Hiding stores a width of 0 and the style None instead of removing the properties. The cell
    // thus still counts as having borders of its own, and the RTF writer doesn't give it the
    // table's borders.
    const qreal width = shown ? 1 : 0;
    const QTextFrameFormat::BorderStyle style =
        shown ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    for (int row = block.firstRow; row < block.firstRow + block.rows; ++row) {
        for (int column = block.firstColumn; column < block.firstColumn + block.columns; ++column) {
            // For a position covered by a merged cell cellAt returns the merged cell itself, with
            // its own first row and column. Comparing these with the loop's position formats such
            // a cell once, at its top left corner.
            QTextTableCell cell = table->cellAt(row, column);
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue; // a position merged into another cell
            QTextTableCellFormat format = cell.format().toTableCellFormat();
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

// The range goes in before the value, since QSpinBox cuts a value to the range it has at that
// moment: with the default range of 0 to 99 a row count of 150 would become 99.
QSpinBox* intBox(QWidget* parent, const QString& name, int low, int high, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// Serves the three lengths of the table properties, 0 to 20 in steps of a half. The box rounds to
// one decimal, so what is read back is the rounded number.
QDoubleSpinBox* realBox(QWidget* parent, const QString& name, qreal value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 20);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setValue(value);
    return box;
}

} // namespace

// Connects the commands by name. Most handlers go through withTable, which finds the caret's table
// when the command is triggered and not when it is connected.
void TfrmModalSRVEdit::connectTableLayoutCommands()
{
    // Wraps a handler into a slot. The handler is captured by value because the slot is called
    // long after this method has returned. Without a table the handler is skipped, but the
    // commands are refreshed all the same.
    auto withTable = [this](auto change) {
        return [this, change] {
            // textCursor() returns a copy, so a handler that moves or selects must hand its cursor
            // back with setTextCursor to make the change visible.
            QTextCursor cursor = FEditor->textCursor();
            if (QTextTable* table = cursor.currentTable())
                change(cursor, table);
            updateTableCommands();
        };
    };
    // With this as the context object the connection ends with the window, and the slot can't run
    // on a destroyed form.
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    // Selects from the start of the first cell in the block's first row to the end of the last
    // cell in its last row. Qt widens a selection whose ends lie in different cells to whole
    // cells, so the full rows are taken.
    on(u"SelectRows"_s, withTable([this](QTextCursor& cursor, QTextTable* table) {
           const TCellBlock block = cellBlock(cursor, table);
           QTextCursor select = table->cellAt(block.firstRow, 0).firstCursorPosition();
           select.setPosition(table->cellAt(block.firstRow + block.rows - 1, table->columns() - 1)
                                  .lastCursorPosition()
                                  .position(),
                              QTextCursor::KeepAnchor);
           FEditor->setTextCursor(select);
       }));
    // The same with rows and columns exchanged: the selection runs from row 0 to the last row. A
    // block with firstColumn 1 and columns 2 ends in column 2, and the cells between form a
    // rectangle.
    on(u"SelectColumns"_s, withTable([this](QTextCursor& cursor, QTextTable* table) {
           const TCellBlock block = cellBlock(cursor, table);
           QTextCursor select = table->cellAt(0, block.firstColumn).firstCursorPosition();
           select.setPosition(
               table->cellAt(table->rows() - 1, block.firstColumn + block.columns - 1)
                   .lastCursorPosition()
                   .position(),
               QTextCursor::KeepAnchor);
           FEditor->setTextCursor(select);
       }));
    // Not wrapped in withTable: showTableProperties looks for the table itself and refreshes the
    // commands only after OK.
    on(u"TableProperties"_s, [this] { showTableProperties(); });
    on(u"SplitTable"_s, withTable([this](QTextCursor& cursor, QTextTable* table) {
           // The rows from the caret's row on become a table of their own below.
           const int row = table->cellAt(cursor).row();
           // Splitting at the top row would leave nothing above, so the command does nothing
           // there.
           if (row <= 0)
               return;
           // In a table of 5 rows with the caret in row 2, count is 3: rows 2 to 4 move and rows 0
           // and 1 stay.
           const int count = table->rows() - row;
           QTextCursor rows = table->cellAt(row, 0).firstCursorPosition();
           rows.setPosition(table->cellAt(table->rows() - 1, table->columns() - 1)
                                .lastCursorPosition()
                                .position(),
                            QTextCursor::KeepAnchor);
           // The fragment is a copy of the cells, and it must be taken before removeRows deletes
           // them.
           const QTextDocumentFragment moved = rows.selection();
           // An edit block belongs to the document, not to the cursor, so the removal and the
           // insertion through the other cursor become one undo step.
           rows.beginEditBlock();
           table->removeRows(row, count);
           QTextCursor after(FEditor->document());
           // lastPosition() is read after the removal, when the table has its new end; one further
           // is the first position outside it. The block inserted there leaves an empty paragraph
           // between the two tables.
           after.setPosition(table->lastPosition() + 1);
           after.insertBlock();
           after.insertFragment(moved);
           rows.endEditBlock();
           FEditor->setTextCursor(after);
       }));
    // A single side is only ever switched on; CellBorderNone is the one command that hides
    // borders, and it does so on all four sides.
    for (const auto& [name, sides, shown] :
         {std::tuple{u"CellBorderLeft"_s, unsigned(Left), true},
          std::tuple{u"CellBorderRight"_s, unsigned(Right), true},
          std::tuple{u"CellBorderTop"_s, unsigned(Top), true},
          std::tuple{u"CellBorderBottom"_s, unsigned(Bottom), true},
          std::tuple{u"CellBorderAll"_s, unsigned(All), true},
          std::tuple{u"CellBorderNone"_s, unsigned(All), false}}) {
        // Plain copies for the slot to capture by value, since it outlives the list that the
        // loop's names refer to.
        const unsigned which = sides;
        const bool on_ = shown;
        on(name, withTable([which, on_](QTextCursor& cursor, QTextTable* table) {
               setBorders(table, cellBlock(cursor, table), which, on_);
           }));
    }
}

// Fills a modal dialog from the caret's table and writes the values back after OK. On Cancel the
// document hasn't been touched.
void TfrmModalSRVEdit::showTableProperties()
{
    QTextTable* table = FEditor->textCursor().currentTable();
    if (!table)
        return;
    QTextTableFormat format = table->format();
    QDialog dialog(this);
    dialog.setObjectName(u"dlgTableProperties"_s);
    dialog.setWindowTitle(PickLangText(u"Свойства таблицы|Властивості таблиці"));
    auto* form = new QFormLayout(&dialog);
    QSpinBox* rows = intBox(&dialog, u"seRows"_s, 1, 500, table->rows());
    QSpinBox* columns = intBox(&dialog, u"seColumns"_s, 1, 63, table->columns());
    // A width that isn't a percentage is shown as 100, and OK then stores it as a percentage. A
    // fraction is cut off: 33.5 is shown as 33.
    const QTextLength width = format.width();
    QSpinBox* percent =
        intBox(&dialog, u"seWidth"_s, 10, 100,
               width.type() == QTextLength::PercentageLength ? int(width.rawValue()) : 100);
    percent->setSuffix(u" %"_s);
    QDoubleSpinBox* border = realBox(&dialog, u"seBorder"_s, format.border());
    QDoubleSpinBox* padding = realBox(&dialog, u"sePadding"_s, format.cellPadding());
    QDoubleSpinBox* spacing = realBox(&dialog, u"seSpacing"_s, format.cellSpacing());
    form->addRow(PickLangText(u"Строки|Рядки"), rows);
    form->addRow(PickLangText(u"Столбцы|Стовпці"), columns);
    form->addRow(PickLangText(u"Ширина|Ширина"), percent);
    form->addRow(PickLangText(u"Граница|Межа"), border);
    form->addRow(PickLangText(u"Поля ячеек|Поля комірок"), padding);
    form->addRow(PickLangText(u"Интервал между ячейками|Інтервал між комірками"), spacing);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The cursor only serves to group the changes, so that one undo takes back the new size and
    // the new format together.
    QTextCursor edit = FEditor->textCursor();
    edit.beginEditBlock();
    // Rows and columns come and go at the end, as the size picker grows a table.
    if (rows->value() > table->rows())
        table->appendRows(rows->value() - table->rows());
    else if (rows->value() < table->rows())
        table->removeRows(rows->value(), table->rows() - rows->value());
    if (columns->value() > table->columns())
        table->appendColumns(columns->value() - table->columns());
    else if (columns->value() < table->columns())
        table->removeColumns(columns->value(), table->columns() - columns->value());
    // Read again because adding or removing columns changes the column count kept in the format.
    // The copy taken before the dialog would bring the old count back.
    format = table->format();
    format.setWidth(QTextLength(QTextLength::PercentageLength, percent->value()));
    format.setBorder(border->value());
    format.setBorderStyle(border->value() > 0 ? QTextFrameFormat::BorderStyle_Solid
                                              : QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(padding->value());
    format.setCellSpacing(spacing->value());
    // Collapsed borders let neighbouring cells share one line, which only suits cells without a
    // gap. The comparison with 0 is exact because the box rounds to tenths.
    format.setBorderCollapse(spacing->value() == 0);
    // The column widths follow the new column count.
    format.clearColumnWidthConstraints();
    table->setFormat(format);
    edit.endEditBlock();
    updateTableCommands();
}

// Shows a grid of signs and puts the chosen one at the caret, in place of any selected text.
void TfrmModalSRVEdit::insertSymbol()
{
    QDialog dialog(this);
    dialog.setObjectName(u"dlgSymbol"_s);
    dialog.setWindowTitle(PickLangText(u"Символ|Символ"));
    auto* layout = new QVBoxLayout(&dialog);
    // The signs documents for customs need beside the letters of the keyboard.
    const QString symbols =
        u"€$£¥₴₽©®™§¶°±×÷≈≠≤≥∞µ‰№←→↑↓•…–—«»„“”‘’½¼¾²³¹√∑∆Ω"_s;
    constexpr int Columns = 10;
    // The division rounds up: 48 signs give (48 + 9) / 10 = 5 rows, and the last two cells of the
    // fifth row get no item.
    auto* grid = new QTableWidget((int(symbols.size()) + Columns - 1) / Columns, Columns, &dialog);
    grid->setObjectName(u"SymbolGrid"_s);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(32);
    grid->verticalHeader()->setDefaultSectionSize(32);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont font = grid->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    grid->setFont(font);
    // Each sign must fit in one UTF-16 unit, because at(i) takes a single unit; a sign beyond
    // U+FFFF would be split over two cells. Index 23 lands in row 2, column 3.
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        auto* item = new QTableWidgetItem(symbols.at(i));
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(int(i / Columns), int(i % Columns), item);
    }
    grid->setMinimumSize(Columns * 32 + 4, grid->rowCount() * 32 + 4);
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click first makes the item current, so it can close the dialog like OK and
    // currentItem() below finds the right sign.
    connect(grid, &QTableWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The current cell may be one of those without an item, and then there is nothing to insert.
    const QTableWidgetItem* chosen = grid->currentItem();
    if (!chosen || chosen->text().isEmpty())
        return;
    FEditor->textCursor().insertText(chosen->text());
    FEditor->setFocus();
}
