// plemo-xlsread FILE: reads an .xls workbook through FreeXL and writes its cells on standard
// output (xlscellstream.h). FreeXL has known memory faults on hostile files, so it runs here,
// in a process of its own that can reach no network, write no file and use only bounded
// memory and time; whatever it does, the program only sees a stream or its absence.
#include "confine.h"
#include "declaredsize.h"
#include "spreadsheet/xlscellstream.h"

#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes each value as its raw bytes, without separators or padding, so a record's fields must be
// written in exactly the order the stream format gives.
class TStreamWriter
{
public:
    // The buffer has to be set before anything is written to standard output.
    TStreamWriter() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
    void tag(char value) { raw(&value, 1); }
    void u8(std::uint8_t value) { raw(&value, 1); }
    void u32(std::uint32_t value) { raw(&value, sizeof value); }
    void u64(std::uint64_t value) { raw(&value, sizeof value); }
    void number(double value) { raw(&value, sizeof value); }
    // A null pointer is written like an empty string: length 0 and no bytes.
    void text(const char* value)
    {
        const std::size_t length = value ? std::strlen(value) : 0;
        u32(std::uint32_t(length));
        raw(value, length);
    }
    void raw(const void* data, std::size_t size)
    {
        if (size > 0)
            std::fwrite(data, 1, size, stdout);
    }
    // The result serves as the process's exit code: 0 when the last buffered bytes went out, 1
    // otherwise.
    int finish() { return std::fflush(stdout) == 0 ? 0 : 1; }
};

// FreeXL asks to be closed even after a failed open.
class TFreeXl
{
public:
    // Runs on every way out of writeWorkbook, including the refusals in the middle of a sheet.
    ~TFreeXl() { freexl_close(handle); }
    const void* handle = nullptr;
};

// A query that fails reads as 0, which for the date mode means not 1904.
unsigned int info(const void* handle, unsigned short what)
{
    unsigned int value = 0;
    return freexl_get_info(handle, what, &value) == FREEXL_OK ? value : 0;
}

// The record has the same fields for every reason, with zeros and an empty sheet text where they
// do not apply. A refusal that was written well gives exit code 0, so only the tag tells it from a
// complete workbook.
int refuse(TStreamWriter& out, XlsStream::Refusal why, std::uint64_t declared = 0,
           std::uint64_t limit = 0, const char* sheet = nullptr)
{
    out.tag(XlsStream::TagRefusal);
    out.u8(why);
    out.u64(declared);
    out.u64(limit);
    out.text(sheet);
    return out.finish();
}

// Counts what the file declares (sheets, cells, strings) before FreeXL allocates anything
// for it. Returns false after writing the refusal.
bool checkDeclared(const char* path, TStreamWriter& out, int* result)
{
    const TDeclaredSize size = ReadDeclaredSize(path);
    // Tested first, because the counts are still zero when the file was too long to be examined.
    if (size.tooLarge) {
        *result = refuse(out, XlsStream::FileTooLarge, 0, MaxXlsFileBytes);
        return false;
    }
    if (size.sheets > XlsStream::MaxSheets) {
        *result = refuse(out, XlsStream::TooManySheets, size.sheets, XlsStream::MaxSheets);
        return false;
    }
    // A total equal to the limit still passes; the refusal names the sheet with the largest share,
    // not the one that crossed the limit.
    if (size.cells > XlsStream::MaxDeclaredCells) {
        *result = refuse(out, XlsStream::TooManyCells, size.cells, XlsStream::MaxDeclaredCells,
                         std::to_string(size.largestSheet).c_str());
        return false;
    }
    if (size.sharedStrings > XlsStream::MaxSharedStrings) {
        *result =
            refuse(out, XlsStream::TooManyStrings, size.sharedStrings, XlsStream::MaxSharedStrings);
        return false;
    }
    return true;
}

// Empty cells and types not listed here write nothing. That is why each record carries its own row
// and column: the reader cannot count cells to find a position.
void writeCell(TStreamWriter& out, unsigned int row, unsigned short column,
               const FreeXL_CellValue& cell)
{
    auto head = [&](XlsStream::Kind kind) {
        out.tag(XlsStream::TagCell);
        out.u32(row);
        out.u32(column);
        out.u8(kind);
    };
    switch (cell.type) {
    // Integers travel as doubles, which hold every 32-bit integer exactly, so the stream needs
    // only one number kind.
    case FREEXL_CELL_INT:
        head(XlsStream::Number);
        out.number(cell.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        head(XlsStream::Number);
        out.number(cell.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        if (cell.value.text_value && *cell.value.text_value) {
            head(XlsStream::Text);
            out.text(cell.value.text_value);
        }
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        if (cell.value.text_value) {
            head(cell.type == FREEXL_CELL_DATE       ? XlsStream::Date
                 : cell.type == FREEXL_CELL_DATETIME ? XlsStream::DateTime
                                                     : XlsStream::Time);
            out.text(cell.value.text_value);
        }
        break;
    default:
        break;
    }
}

// Cells are written as they are read, so a refusal can follow sheets that have already gone out.
// The stream then ends with the refusal record in place of the end tag.
int writeWorkbook(const char* path, TStreamWriter& out)
{
    TFreeXl file;
    const int opened = freexl_open(path, &file.handle);
    // Kept apart from the other failures so that the memory limit can be named instead of calling
    // the file corrupt.
    if (opened == FREEXL_INSUFFICIENT_MEMORY)
        return refuse(out, XlsStream::OutOfMemory, 0, XlsStream::MemoryLimitBytes);
    if (opened != FREEXL_OK || !file.handle)
        return refuse(out, XlsStream::Corrupt);
    const unsigned int sheets = info(file.handle, FREEXL_BIFF_SHEET_COUNT);
    out.tag(XlsStream::TagWorkbook);
    out.u8(info(file.handle, FREEXL_BIFF_DATEMODE) == FREEXL_BIFF_DATEMODE_1904 ? 1 : 0);
    out.u32(sheets);
    // Counted again, now by FreeXL. The limit of 255 also means that the cast of the index to
    // unsigned short below loses nothing.
    if (sheets > XlsStream::MaxSheets)
        return refuse(out, XlsStream::TooManySheets, sheets, XlsStream::MaxSheets);
    std::uint64_t declared = 0;
    for (unsigned int i = 0; i < sheets; ++i) {
        const auto index = static_cast<unsigned short>(i);
        const char* name = nullptr;
        freexl_get_worksheet_name(file.handle, index, &name);
        out.tag(XlsStream::TagSheet);
        out.text(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        // Selecting comes first, since the dimensions and cell calls that follow refer to the
        // active sheet.
        if (freexl_select_active_worksheet(file.handle, index) != FREEXL_OK ||
            freexl_worksheet_dimensions(file.handle, &rows, &columns) != FREEXL_OK)
            return refuse(out, XlsStream::Corrupt);
        // The counts FreeXL found, once more, before the cells are walked.
        declared += std::uint64_t(rows) * columns;
        // The sum runs over all sheets so far: 5 million cells in the first and 4 million in the
        // second refuse the workbook at sheet 2 with 9 million declared.
        if (declared > XlsStream::MaxDeclaredCells)
            return refuse(out, XlsStream::TooManyCells, declared, XlsStream::MaxDeclaredCells,
                          std::to_string(i + 1).c_str());
        // 702 is 26 + 26 * 26, the columns A to ZZ. Wider sheets are cut here, although the sum
        // above counted their full width.
        const unsigned short read =
            columns < XlsStream::MaxColumns ? columns : XlsStream::MaxColumns;
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short column = 0; column < read; ++column) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(file.handle, row, column, &cell) == FREEXL_OK)
                    writeCell(out, row, column, cell);
            }
        }
    }
    out.tag(XlsStream::TagEnd);
    return out.finish();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: plemo-xlsread FILE.xls\n", stderr);
        return 2;
    }
    // Must come before the file is opened. The file size limit of zero set there also means that
    // standard output has to be a pipe, as a regular file could not be written.
    ConfineReader();
    TStreamWriter out;
    // Goes out before any check, so a refused file also gives a stream with a valid start.
    out.raw(XlsStream::Magic, sizeof XlsStream::Magic);
    int result = 0;
    if (!checkDeclared(argv[1], out, &result))
        return result;
    return writeWorkbook(argv[1], out);
}
