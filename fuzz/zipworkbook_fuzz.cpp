// .xlsx and .ods bytes through the workbook reader (libzip, pugixml, liborcus): a workbook
// or a reason, never a crash, and every cell of what was read can be asked for.

#include "spreadsheet/workbook.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the archive readers: the bytes always start as a ZIP archive.
    QByteArray bytes("PK\x03\x04", 4);
    const auto* input = reinterpret_cast<const char*>(data);
    if (size >= 4 && QByteArray(input, 4) == bytes)
        bytes.clear();
    bytes.append(input, qsizetype(size));
    QString error;
    const auto book = TWorkbook::fromData(bytes, &error);
    if (!book) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (int s = 0; s < book->sheetCount(); ++s) {
        const TCellRange range = book->sheet(s)->usedRange;
        for (int row = range.firstRow; row <= range.lastRow && row < range.firstRow + 50; ++row) {
            for (int column = range.firstColumn;
                 column <= range.lastColumn && column < range.firstColumn + 50; ++column) {
                book->cellText(s, row, column);
                book->cellValueText(s, row, column);
                book->cellDate(s, row, column);
            }
        }
    }
    return 0;
}
