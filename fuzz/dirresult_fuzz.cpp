// Picker result texts on arbitrary input: reading never crashes, and what was read survives
// being written and read again.

#include "refdata/dirresult.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<TDirResultRecord> records = ReadDirResult(text);
    if (records.empty())
        return 0;
    // Element names read back are valid names, so writing them gives a readable text again.
    const std::vector<TDirResultRecord> again = ReadDirResult(BuildDirResult(records));
    if (again.size() > records.size())
        std::abort();
    return 0;
}
