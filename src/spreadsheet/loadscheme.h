#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class TWorkbook;

// Column letters as spreadsheets name them: 0 → "A", 25 → "Z", 26 → "AA", at most two
// letters (701 → "ZZ"); empty outside that.
QString ColumnLetters(int column);
// One or two letters back to the column; -1 for anything else.
int ColumnFromLetters(QStringView letters);
// What the scheme tree accepts as typed: control characters, digits and the codes from
// "A" to "z"; everything else is dropped.
QString FilterTypedValue(const QString& text);

// One item of a load scheme: a row bound, a goods column, or an invoice cell.
struct TLoadXlsItem
{
    int column = -1;
    int row = -1;
    int number = 0;
    bool used = false;
    bool isRow = false;
    bool isStart = false;
    bool isCell = false;

    void setColumn(int value) { column = value, used = value >= 0; }
    void setRow(int value) { row = value, used = value >= 0; }
    // "12" for a row, "B4" for a cell, "F" for a column.
    QString displayValue() const;
    // A value the user typed into the scheme tree: a row number ("10"), a cell ("B4") or
    // column letters ("F"). Rows are kept inside 1..lastRow + 1 (1-based); an empty cell
    // value clears the cell.
    void setTypedValue(const QString& text, int lastRow);
    // The stored line "number;column;row;used;isRow;isStart;isCell".
    QString line() const;
    bool readLine(const QString& text);
};

// The eight items of a scheme, in item number order.
class TLoadScheme
{
public:
    enum Item
    {
        StartRow = 1,
        EndRow,
        Description,
        GrossWeight,
        UnitCode,
        UnitName,
        InvoiceNumber,
        InvoiceDate
    };
    static constexpr int ItemCount = 8;
    // Goods lines one load may bring.
    static constexpr int MaxLines = 10000;

    TLoadScheme();
    TLoadXlsItem& item(int number) { return FItems[std::size_t(number - 1)]; }
    const TLoadXlsItem& item(int number) const { return FItems[std::size_t(number - 1)]; }
    static QString caption(int number); // bilingual

    QStringList lines() const;
    // Items whose line is found take its fields; the others stay as they were.
    void readLines(const QStringList& lines);
    void clearPlaces();
    // Start row before first becomes first; an end row outside the sheet the last row.
    void fitRows(int firstRow, int lastRow);

private:
    std::array<TLoadXlsItem, ItemCount> FItems;
};

// What a load gives: the goods lines as the editor takes them (directory 500), or why not.
struct TGoodsImport
{
    enum class Result
    {
        Loaded,
        NothingChosen,
        NoLines,
        Refused
    };
    Result result = Result::NothingChosen;
    QByteArray document; // UTF-8, root <xlsload>, no declaration
    QString message;     // bilingual, for Refused
    int lines = 0;
    QList<int> undatedRows; // sheet rows (from 1) loaded without the date that could not be read
    QString notice;         // bilingual, names those rows; empty when there are none
};

// "The date cell C holds no date; sheet rows 6, 7 were loaded without it" (bilingual).
QString UndatedLinesText(const QString& cell, const QList<int>& rows);

// Turns the rows of one sheet into goods lines by the scheme. A column past the used range
// gives empty values; an invoice date cell whose text is no date gives lines without a date
// (listed in undatedRows). A range that cannot be loaded (the end row before the start,
// more rows than MaxLines) is refused as a whole.
TGoodsImport BuildGoodsImport(const TWorkbook& book, int sheet, const TLoadScheme& scheme,
                              bool clearEarlier);
