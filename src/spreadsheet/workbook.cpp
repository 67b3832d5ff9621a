/*
 * Turns a file's bytes into sheets of cells and answers text and date queries on them. fromData()
 * picks a reader by the leading bytes, then calls finish() on each sheet, because lookups are
 * binary searches over sorted cells. Dates are kept as Julian days with the time as a fraction, so
 * the text and date queries share one conversion back to a calendar day.
 */
#include "workbook.h"

#include "base/shortdate.h"
#include "workbookreaders.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The row fills the high 32 bits, so comparing keys orders cells by row, then column: row 2,
// column 3 gives 0x200000003.
quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

const qint64 JulianOf1899_12_30 = QDate(1899, 12, 30).toJulianDay();
const qint64 JulianOf1904_01_01 = QDate(1904, 1, 1).toJulianDay();
const qint64 LastJulian = QDate(9999, 12, 31).toJulianDay();

QDate dateOfJulian(double julian)
{
    // The floor drops the time of day, leaving the whole day.
    return QDate::fromJulianDay(qint64(std::floor(julian)));
}

} // namespace

const TCellValue& TSheet::cell(int row, int column) const
{
    // One shared empty value lets a missing cell be returned by reference too.
    static const TCellValue empty;
    const quint64 key = cellKey(row, column);
    const auto found = std::lower_bound(FCells.begin(), FCells.end(), key,
                                        [](const Stored& s, quint64 k) { return s.key < k; });
    return found != FCells.end() && found->key == key ? found->value : empty;
}

// The pointer leads into FCells, so a later append() may invalidate it.
TCellValue* TSheet::find(int row, int column)
{
    const quint64 key = cellKey(row, column);
    const auto found = std::lower_bound(FCells.begin(), FCells.end(), key,
                                        [](const Stored& s, quint64 k) { return s.key < k; });
    return found != FCells.end() && found->key == key ? &found->value : nullptr;
}

void TSheet::append(int row, int column, TCellValue value)
{
    const quint64 key = cellKey(row, column);
    // Cells that arrive in strictly rising order spare finish() the sort; one step back or a
    // repeated position is enough to require it.
    if (!FCells.empty() && FCells.back().key >= key)
        FSorted = false;
    FCells.push_back({key, std::move(value)});
}

void TSheet::finish()
{
    if (!FSorted) {
        // A stable sort keeps repeated positions in the order they were appended, and lower_bound
        // then finds the first of them.
        std::stable_sort(FCells.begin(), FCells.end(),
                         [](const Stored& a, const Stored& b) { return a.key < b.key; });
        FSorted = true;
    }
    TCellRange range;
    bool any = false;
    auto include = [&](int row, int column) {
        // The first position replaces the whole range; merging it with the default would stretch
        // every range back to row 0, column 0.
        if (!any) {
            range = {row, column, row, column};
            any = true;
            return;
        }
        range.firstRow = std::min(range.firstRow, row);
        range.lastRow = std::max(range.lastRow, row);
        range.firstColumn = std::min(range.firstColumn, column);
        range.lastColumn = std::max(range.lastColumn, column);
    };
    for (const Stored& stored : FCells)
        include(int(stored.key >> 32), int(stored.key & 0xffffffffu));
    // Two opposite corners are enough to cover a merged area, which can reach beyond the stored
    // cells. With no cells and no merged areas the range stays empty.
    for (const TCellRange& area : merged) {
        include(area.firstRow, area.firstColumn);
        include(area.lastRow, area.lastColumn);
    }
    usedRange = range;
}

std::optional<double> SerialToJulian(double serial, TDateSystem system)
{
    if (!std::isfinite(serial) || serial < 0)
        return std::nullopt;
    double julian = 0;
    // Serial 0 is 1 January 1904 here. In the 1900 system, 1 gives 30 December 1899 plus 2 days, 1
    // January 1900; 59 gives 28 February, and both 60 and 61 land on 1 March.
    if (system == TDateSystem::Days1904)
        julian = double(JulianOf1904_01_01) + serial;
    else if (serial < 61)
        // Serial 60 is the 29 February 1900 that never was; earlier days sit one later.
        julian = double(JulianOf1899_12_30) + serial + 1;
    else
        julian = double(JulianOf1899_12_30) + serial;
    if (julian > double(LastJulian))
        return std::nullopt;
    return julian;
}

namespace {

// QString::number(value, 'g', 15) for the usual numbers, through std::to_chars, which is
// several times faster: both round to the same 15 digits and drop trailing zeros. Qt writes
// whole numbers of many trailing zeros, zero, and anything needing an exponent otherwise, so
// those take Qt's way.
QString NumberText(double value)
{
    if (std::isfinite(value) && value != 0) {
        // Room enough for 15 digits with a sign, a point and either the leading zeros of a small
        // fraction or an exponent.
        char text[32];
        const auto [end, error] =
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
        const std::string_view written(text, std::size_t(end - text));
        if (error == std::errc() && written.find('e') == std::string_view::npos) {
            const bool whole = written.find('.') == std::string_view::npos;
            const std::size_t lastDigit = written.find_last_not_of('0');
            // Counts the trailing zeros of a whole number: 1200 has 4 - 1 - 1 = 2 and is returned
            // here, while 1500000 has 7 - 1 - 1 = 5 and goes to Qt. A fraction has none left to
            // count.
            if (!whole || written.size() - 1 - lastDigit <= 4)
                return QString::fromLatin1(written.data(), qsizetype(written.size()));
        }
    }
    return QString::number(value, 'g', 15);
}

} // namespace

QString CellValueText(const TCellValue& value)
{
    switch (value.kind) {
    case TCellValue::Kind::Empty:
        return {};
    case TCellValue::Kind::Number:
        return NumberText(value.number);
    case TCellValue::Kind::Bool:
        return value.number != 0 ? u"TRUE"_s : u"FALSE"_s;
    case TCellValue::Kind::Text:
    case TCellValue::Kind::Error:
        return value.text;
    case TCellValue::Kind::Date: {
        const QDate date = dateOfJulian(value.number);
        // The day fraction becomes whole seconds, 0.5 giving 43200, or 12:00:00. Rounding absorbs
        // the inexact binary fraction, and a result of zero shows the date alone.
        const double seconds = std::round((value.number - std::floor(value.number)) * 86400);
        if (seconds < 1)
            return ShortDateText(date);
        return ShortDateTimeText(QDateTime(date, QTime(0, 0).addSecs(int(seconds))));
    }
    }
    return {};
}

const TSheet* TWorkbook::sheet(int index) const
{
    return index >= 0 && index < sheetCount() ? &sheets[std::size_t(index)] : nullptr;
}

QString TWorkbook::cellText(int sheetIndex, int row, int column) const
{
    const TSheet* found = sheet(sheetIndex);
    if (!found)
        return {};
    const TCellValue& value = found->cell(row, column);
    // A number 7 that the sheet shows as 007 gives "007" here but "7" from cellValueText(). Other
    // kinds use text as their value, not as a shown form.
    return value.isNumeric() && !value.text.isEmpty() ? value.text : CellValueText(value);
}

QString TWorkbook::cellValueText(int sheetIndex, int row, int column) const
{
    const TSheet* found = sheet(sheetIndex);
    return found ? CellValueText(found->cell(row, column)) : QString();
}

// Brings each kind of cell to a Julian day, then converts once at the end. The date is written
// only when the result is Date, and may be null if just the classification is wanted.
TWorkbook::TDateRead TWorkbook::readDate(int sheetIndex, int row, int column, QDate* date) const
{
    const TSheet* found = sheet(sheetIndex);
    if (!found)
        return TDateRead::Empty;
    const TCellValue& value = found->cell(row, column);
    std::optional<double> julian;
    switch (value.kind) {
    case TCellValue::Kind::Empty:
        return TDateRead::Empty;
    // The date system is already applied to a date cell; a plain number still needs it.
    case TCellValue::Kind::Date:
        julian = value.number;
        break;
    case TCellValue::Kind::Number:
        julian = SerialToJulian(value.number, dateSystem);
        break;
    case TCellValue::Kind::Text: {
        const QString text = value.text.trimmed();
        // Text of spaces alone counts as an empty cell, not as a wrong date.
        if (text.isEmpty())
            return TDateRead::Empty;
        // A date typed as text, as the program's dates are written or in ISO form.
        std::optional<QDate> typed = ReadShortDate(text);
        // After this fallback typed holds a value, though perhaps an invalid date, so the next
        // test can dereference it.
        if (!typed || !typed->isValid())
            typed = QDate::fromString(text, Qt::ISODate);
        if (!typed->isValid())
            return TDateRead::NotDate;
        julian = double(typed->toJulianDay());
        break;
    }
    default:
        return TDateRead::NotDate;
    }
    // Reached without a day when SerialToJulian() refused the number, such as a negative one.
    if (!julian)
        return TDateRead::NotDate;
    if (date)
        *date = dateOfJulian(*julian);
    return TDateRead::Date;
}

std::optional<QDate> TWorkbook::cellDate(int sheetIndex, int row, int column) const
{
    QDate date;
    if (readDate(sheetIndex, row, column, &date) == TDateRead::Date)
        return date;
    return std::nullopt;
}

std::unique_ptr<TWorkbook> TWorkbook::open(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The message holds Russian and Ukrainian halves split by a bar; replace() puts the file
        // name into both.
        if (error)
            *error = u"Не удалось открыть файл %1|Не вдалося відкрити файл %1"_s.replace(u"%1"_s,
                                                                                         fileName);
        return nullptr;
    }
    // A workbook never needs more than its archive limit on disk either.
    if (file.size() > MaxUnpackedBytes) {
        if (error)
            *error = WorkbookTooLargeText();
        return nullptr;
    }
    return fromData(file.readAll(), error);
}

std::unique_ptr<TWorkbook> TWorkbook::fromData(const QByteArray& data, QString* error)
{
    QString reason;
    std::unique_ptr<TWorkbook> book;
    // Data too short for either signature, even an empty file, falls through to the error text.
    if (data.startsWith("PK\x03\x04"))
        book = ReadZippedWorkbook(data, &reason);
    else if (data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        book = ReadXlsWorkbook(data, &reason);
    else
        reason = u"Файл не является книгой Excel или OpenDocument|"
                 u"Файл не є книгою Excel або OpenDocument"_s;
    // Sorting and the used range are settled before the book is handed out. The caller's error is
    // written only on failure.
    if (book) {
        for (TSheet& sheet : book->sheets)
            sheet.finish();
    } else if (error) {
        *error = reason;
    }
    return book;
}
