// .xls bytes through the workbook reader: a workbook or a reason, never a crash, and every
// cell of what was read can be asked for.

#include "workbookinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the .xls reader: the bytes always start as a compound file.
    return FuzzWorkbookInput(data, size, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}
