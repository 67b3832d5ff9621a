// .xls (BIFF) through FreeXL, which reads from a file: the bytes go to a private
// temporary file first.
#include "workbookreaders.h"

#include <QDateTime>
#include <QTemporaryFile>

#include <freexl.h>

namespace {

// Owns the FreeXL handle and closes it on each way out of the reader, which returns early at
// several failures. It cannot be copied, as two owners would close the same handle twice.
class TFreeXlHandle
{
public:
    TFreeXlHandle() = default;
    ~TFreeXlHandle()
    {
        if (FHandle)
            freexl_close(FHandle);
    }
    TFreeXlHandle(const TFreeXlHandle&) = delete;
    TFreeXlHandle& operator=(const TFreeXlHandle&) = delete;

    const void* get() const { return FHandle; }
    const void** out() { return &FHandle; }

private:
    const void* FHandle = nullptr;
};

// A failed query gives 0: an unreadable sheet count then means no sheets, and an unreadable date
// mode leaves the workbook's default date system.
unsigned int info(const void* handle, unsigned short what)
{
    unsigned int value = 0;
    return freexl_get_info(handle, what, &value) == FREEXL_OK ? value : 0;
}

// Turns FreeXL's date text into a Julian day number with the time as a fraction counted from
// midnight. "2024-01-01 12:00:00" becomes 2460311 + 43200000 / 86400000 = 2460311.5. Text that
// does not parse is kept as text, so the cell's content is not lost.
TCellValue dateValue(const char* text, bool withTime)
{
    const QString stamp = QString::fromLatin1(text);
    TCellValue value;
    // For a bare date the empty time stands for midnight, which gives a whole day number.
    const QDateTime moment = withTime ? QDateTime::fromString(stamp, u"yyyy-MM-dd HH:mm:ss")
                                      : QDateTime(QDate::fromString(stamp, u"yyyy-MM-dd"), {});
    if (!moment.isValid()) {
        value.kind = TCellValue::Kind::Text;
        value.text = stamp;
        return value;
    }
    value.kind = TCellValue::Kind::Date;
    value.number =
        double(moment.date().toJulianDay()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
    return value;
}

TCellValue cellValue(const FreeXL_CellValue& cell)
{
    TCellValue value;
    switch (cell.type) {
    case FREEXL_CELL_INT:
        value.kind = TCellValue::Kind::Number;
        value.number = cell.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        value.kind = TCellValue::Kind::Number;
        value.number = cell.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    // FreeXL hands out a pure time as text, and it is kept that way, with no day to count from.
    case FREEXL_CELL_TIME:
        if (cell.value.text_value && *cell.value.text_value) {
            value.kind = TCellValue::Kind::Text;
            value.text = QString::fromUtf8(cell.value.text_value);
        }
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        if (cell.value.text_value)
            value = dateValue(cell.value.text_value, cell.type == FREEXL_CELL_DATETIME);
        break;
    default:
        break;
    }
    return value;
}

// Reads one sheet and keeps just its filled cells, row by row. On failure it sets the error, which
// must not be null, and returns false.
bool readSheet(const void* handle, unsigned short index, TSheet& sheet, QString* error)
{
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, index, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The sheet has to be made active first: FreeXL's dimension and cell calls work on the active
    // sheet and take no sheet index.
    if (freexl_select_active_worksheet(handle, index) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        *error = WorkbookCorruptText();
        return false;
    }
    const unsigned int readColumns = std::min<unsigned int>(columns, TWorkbook::MaxColumns);
    // The product is taken in 64 bits so that it cannot wrap. A sheet with rows but no columns
    // counts as one column wide, so its rows are limited too.
    if (qint64(rows) * std::max(1u, readColumns) > TWorkbook::MaxSheetArea) {
        *error = SheetTooLargeText(sheet.name);
        return false;
    }
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < readColumns; ++column) {
            FreeXL_CellValue cell;
            // A cell that cannot be read is left out like an empty one; it does not fail the
            // sheet.
            if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
                continue;
            TCellValue value = cellValue(cell);
            if (value.kind != TCellValue::Kind::Empty)
                sheet.append(int(row), int(column), std::move(value));
        }
    }
    return true;
}

} // namespace

std::unique_ptr<TWorkbook> ReadXlsWorkbook(const QByteArray& data, QString* error)
{
    QTemporaryFile file;
    // The flush is needed because FreeXL opens the file by name and would miss bytes still in this
    // object's buffer.
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        *error = WorkbookCorruptText();
        return nullptr;
    }
    const QByteArray path = file.fileName().toLocal8Bit();
    // Declared after the temporary file and so destroyed before it: FreeXL closes the file before
    // it is removed.
    TFreeXlHandle handle;
    if (freexl_open(path.constData(), handle.out()) != FREEXL_OK || !handle.get()) {
        *error = WorkbookCorruptText();
        return nullptr;
    }
    auto book = std::make_unique<TWorkbook>();
    if (info(handle.get(), FREEXL_BIFF_DATEMODE) == FREEXL_BIFF_DATEMODE_1904)
        book->dateSystem = TDateSystem::Days1904;
    const unsigned int count = info(handle.get(), FREEXL_BIFF_SHEET_COUNT);
    book->sheets.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
        // One unreadable or oversized sheet fails the whole workbook; no partly read book is
        // returned.
        if (!readSheet(handle.get(), static_cast<unsigned short>(i), book->sheets[i], error))
            return nullptr;
    }
    return book;
}
