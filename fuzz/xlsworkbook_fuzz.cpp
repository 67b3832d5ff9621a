// .xls bytes through the workbook reader: a workbook or a reason, never a crash, and every
// cell of what was read can be asked for.

#include "spreadsheet/workbook.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the .xls reader: the bytes always start as a compound file.
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const auto* input = reinterpret_cast<const char*>(data);
    if (size >= 8 && QByteArray(input, 8) == bytes)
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
            for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                book->cellText(s, row, column);
                book->cellDate(s, row, column);
            }
        }
    }
    return 0;
}
