#pragma once

#include <QTableWidget>

// The goods lines of boxes 8 to 10: one row per line, a column per field of TCorGoods after
// the key. Values are variants (text, number or date); an empty cell is null. Changes made
// by the user are reported through gridChanged(); filling by code is not.
class TGoodsGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TGoodsGrid(QWidget* parent = nullptr);

    static constexpr int InvoiceDateColumn = 5;

    // Column names in index order (col_cor_g_name …).
    static const QStringList& ColumnNames();

    QList<QVariantList> lines() const;
    void setLines(const QList<QVariantList>& lines);
    QVariant cellValue(int row, int column) const;
    // Sets a cell as the user would (reported as a change).
    void setCellValue(int row, int column, const QVariant& value);

    // A line was added and nothing typed into it yet.
    bool hasUntouchedNewLine() const { return FNewRow >= 0; }
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    void addLine();
    void duplicateLine();
    // Deletes the focused line; the caller has asked when its description is not empty.
    void deleteLine();
    int appendLine(const QVariantList& values);
    // Rows whose invoice date holds a text that reads as no date.
    QList<int> unreadableDateRows() const;
    // A unit chosen in the units directory: code and name without the unit rule.
    void setPickedUnit(int row, const QString& code, const QString& name);

Q_SIGNALS:
    void gridChanged();
    void unitButtonClicked(int row);

private:
    void cellChanged(QTableWidgetItem* item);
    void validateUnitCode(QTableWidgetItem* item);
    void markDate(QTableWidgetItem* item);
    void setValueSilently(int row, int column, const QVariant& value);

    bool FLock = false;
    int FNewRow = -1;
    QList<QVariantList> FShadow; // values after the last accepted change, for the unit rule
};
