#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One cell as the workbook stores it. Dates hold their Julian day (and day fraction) so
// that the workbook's date system is already applied.
struct TCellValue
{
    enum class Kind : quint8
    {
        Empty,
        Number,
        Text,
        Bool,
        Error,
        Date
    };
    Kind kind = Kind::Empty;
    double number = 0;
    // A text or error cell's text; for a number or date what the sheet shows by its number
    // format, when that is not the plain value (one string per cell keeps big sheets small).
    QString text;

    bool isNumeric() const { return kind == Kind::Number || kind == Kind::Date; }
    void setShown(const QString& shown)
    {
        if (isNumeric())
            text = shown;
    }
};

// A rectangle of cells, 0-based and inclusive; empty when lastRow < firstRow.
struct TCellRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = -1;
    int lastColumn = -1;

    bool isEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const TCellRange&) const = default;
};

// One worksheet: its cells sorted by row and column, its used range and merged areas.
class TSheet
{
public:
    QString name;
    TCellRange usedRange;
    std::vector<TCellRange> merged;

    // The value at (row, column); an empty value when the cell holds nothing.
    const TCellValue& cell(int row, int column) const;
    // The stored cell, for a reader to complete; none when the cell holds nothing. Only
    // after finish().
    TCellValue* find(int row, int column);
    // Appends in row, then column order (the order the readers walk the sheet).
    void append(int row, int column, TCellValue value);
    // Fixes the used range from the stored cells and merged areas.
    void finish();
    std::size_t cellCount() const { return FCells.size(); }

private:
    struct Stored
    {
        quint64 key;
        TCellValue value;
    };
    std::vector<Stored> FCells;
    bool FSorted = true;
};

enum class TDateSystem
{
    Days1900,
    Days1904
};

// A workbook read from an .xlsx, .ods or .xls file, whole in memory. Reading outside
// input is bounded: oversized archives, sheets and corrupt files give an error text.
class TWorkbook
{
public:
    // Column letters name at most two letters, so later columns are never read.
    static constexpr int MaxColumns = 702;
    static constexpr int MaxRows = 1048576;
    // Cell positions one sheet's used range may span; beyond it the file is refused.
    static constexpr qint64 MaxSheetArea = 30'000'000;
    // Sheets a workbook may declare; counted before any is read.
    static constexpr int MaxSheets = 255;
    // Unpacked bytes an .xlsx/.ods archive may hold.
    static constexpr qint64 MaxUnpackedBytes = 512LL * 1024 * 1024;

    // The format is told by the file's first bytes, not its name.
    static std::unique_ptr<TWorkbook> open(const QString& fileName, QString* error);
    static std::unique_ptr<TWorkbook> fromData(const QByteArray& data, QString* error);

    int sheetCount() const { return int(sheets.size()); }
    const TSheet* sheet(int index) const;

    // The cell as the sheet shows it: by its number format (leading zeros, decimals, the
    // sheet's date format) where the file gives one, otherwise the plain value.
    QString cellText(int sheetIndex, int row, int column) const;
    // The plain value: numbers without trailing zeros, dates as dd.MM.yyyy.
    QString cellValueText(int sheetIndex, int row, int column) const;
    // A date cell, a number counted in the workbook's date system, or a text that is a
    // date as dd.MM.yyyy or yyyy-MM-dd; none for an empty cell, other text, or a number
    // that is not a day.
    std::optional<QDate> cellDate(int sheetIndex, int row, int column) const;
    // The cell as the import sees it: empty, a date, or not a date (text, error...).
    enum class TDateRead
    {
        Empty,
        Date,
        NotDate
    };
    TDateRead readDate(int sheetIndex, int row, int column, QDate* date) const;

    TDateSystem dateSystem = TDateSystem::Days1900;
    std::vector<TSheet> sheets;
};

// The day that a serial number means in a date system; none outside the years 1900-9999.
std::optional<double> SerialToJulian(double serial, TDateSystem system);
QString CellValueText(const TCellValue& value);
