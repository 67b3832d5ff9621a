#pragma once

#include <QAbstractTableModel>

class TWorkbook;

// One sheet of a workbook for a table view: spreadsheet column letters and 1-based row
// numbers in the headers.
class TSheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TSheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setSheet(const TWorkbook* book, int sheet);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TWorkbook* FBook = nullptr;
    int FSheet = -1;
};
