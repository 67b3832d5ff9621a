/*
 * Shows one sheet to a view as display text, read from the workbook on each request. The workbook
 * is held by plain pointer, so it must outlive its use here or be replaced through setSheet first.
 */
#include "sheetmodel.h"

#include "loadscheme.h"
#include "workbook.h"

void TSheetModel::setSheet(const TWorkbook* book, int sheet)
{
    beginResetModel();
    FBook = book;
    FSheet = sheet;
    endResetModel();
}

int TSheetModel::rowCount(const QModelIndex& parent) const
{
    const TSheet* sheet = FBook && !parent.isValid() ? FBook->sheet(FSheet) : nullptr;
    // Rows count from the sheet's top, not from the first used one, so that model indexes equal
    // sheet positions: a last row of 4 gives 5.
    return sheet && !sheet->usedRange.isEmpty() ? sheet->usedRange.lastRow + 1 : 0;
}

int TSheetModel::columnCount(const QModelIndex& parent) const
{
    const TSheet* sheet = FBook && !parent.isValid() ? FBook->sheet(FSheet) : nullptr;
    return sheet && !sheet->usedRange.isEmpty() ? sheet->usedRange.lastColumn + 1 : 0;
}

QVariant TSheetModel::data(const QModelIndex& index, int role) const
{
    if (!FBook || !index.isValid() || role != Qt::DisplayRole)
        return {};
    return FBook->cellText(FSheet, index.row(), index.column());
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? ColumnLetters(section) : QString::number(section + 1);
}
