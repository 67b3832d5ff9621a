// The table properties dialog and the symbol picker of the document window.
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
#include <QTextTable>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The range goes in before the value, because a QSpinBox starts with 0 to 99 and would cut 150
// rows down to 99.
QSpinBox* intBox(QWidget* parent, const QString& name, int low, int high, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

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

// Works on the table at the caret and leaves quietly if there is none. The boxes belong to the
// dialog, which lives until the method returns, so they can still be read after exec().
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
    // The minimum of 1 matters below: removing all rows or columns of a QTextTable deletes the
    // table itself, and the pointer is still used afterwards.
    QSpinBox* rows = intBox(&dialog, u"seRows"_s, 1, 500, table->rows());
    QSpinBox* columns = intBox(&dialog, u"seColumns"_s, 1, 63, table->columns());
    // Only a percentage can be shown here: a width of 60 % gives 60, while a fixed or unset width
    // starts at 100. Accepting stores a percentage in either case.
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

    QTextCursor edit = FEditor->textCursor();
    // Groups the row, column and format changes into one undo step. Nothing may return before
    // endEditBlock.
    edit.beginEditBlock();
    // Rows and columns come and go at the end, as the size picker grows a table.
    if (rows->value() > table->rows())
        table->appendRows(rows->value() - table->rows());
    else if (rows->value() < table->rows())
        table->removeRows(rows->value(), table->rows() - rows->value());
    // From 5 columns to 3, removeColumns(3, 2) drops the last two; from 2 to 4, appendColumns(2)
    // adds two.
    if (columns->value() > table->columns())
        table->appendColumns(columns->value() - table->columns());
    else if (columns->value() < table->columns())
        table->removeColumns(columns->value(), table->columns() - columns->value());
    // Read afresh, as the column changes above are recorded in the table's format and the copy
    // from before the dialog is out of date.
    format = table->format();
    format.setWidth(QTextLength(QTextLength::PercentageLength, percent->value()));
    format.setBorder(border->value());
    format.setBorderStyle(border->value() > 0 ? QTextFrameFormat::BorderStyle_Solid
                                              : QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(padding->value());
    format.setCellSpacing(spacing->value());
    // Neighbouring borders merge into one line only when there is no gap between cells; a spacing
    // of 0.5 keeps them apart.
    format.setBorderCollapse(spacing->value() == 0);
    // The column widths follow the new column count.
    format.clearColumnWidthConstraints();
    table->setFormat(format);
    edit.endEditBlock();
    updateTableCommands();
}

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
    // Rounds up to whole rows: 48 signs give (48 + 9) / 10 = 5 rows, the last with two cells that
    // hold no item.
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
    // Each sign has to be a single UTF-16 unit, as at(i) would cut a surrogate pair in half. Index
    // 23 goes to row 2, column 3, both counted from 0.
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
    connect(grid, &QTableWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Null when no cell is current or when the current one is an empty cell at the end.
    const QTableWidgetItem* chosen = grid->currentItem();
    if (!chosen || chosen->text().isEmpty())
        return;
    // Replaces a selection if there is one. The cursor is a temporary copy, but it edits the
    // shared document.
    FEditor->textCursor().insertText(chosen->text());
    FEditor->setFocus();
}
