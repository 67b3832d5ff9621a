// .xlsx and .ods bytes through the workbook reader (libzip, pugixml, liborcus): a workbook
// or a reason, never a crash, and every cell of what was read can be asked for.

#include "workbookinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the archive readers: the bytes always start as a ZIP archive.
    return FuzzWorkbookInput(data, size, QByteArray("PK\x03\x04", 4));
}
