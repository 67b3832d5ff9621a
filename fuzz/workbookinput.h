#pragma once

// What the workbook fuzz targets share: the bytes made to start as the format's file does
// (so the fuzzer spends its time inside one reader), read, and every cell of what was read
// asked for. A workbook or a reason, never a crash.

#include "spreadsheet/workbook.h"

#include <cstdlib>

inline int FuzzWorkbookInput(const uint8_t* data, size_t size, const QByteArray& magic)
{
    QByteArray bytes = magic;
    const auto* input = reinterpret_cast<const char*>(data);
    if (size >= size_t(magic.size()) && QByteArray(input, magic.size()) == magic)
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
