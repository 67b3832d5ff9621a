#pragma once

#include <cstdint>
#include <string>

// What an .xls file declares, read from its BIFF records before FreeXL allocates anything
// for them: FreeXL reserves a cell for every row × column a sheet's DIMENSIONS record
// names and a slot for every string the shared string table announces.
struct TDeclaredSize
{
    bool readable = false;
    bool tooLarge = false;           // the file is longer than any invoice needs
    std::uint32_t sheets = 0;        // BOUNDSHEET records
    std::uint64_t cells = 0;         // sum of rows × columns of every DIMENSIONS
    std::uint32_t largestSheet = 0;  // 1-based number of the sheet that declares most
    std::uint64_t sharedStrings = 0; // unique strings the SST record announces
};

// Reads the compound file's workbook stream; readable is false when it cannot be found
// (FreeXL then refuses the file on its own).
TDeclaredSize ReadDeclaredSize(const std::string& path);

// Files longer than this are refused unread.
constexpr std::uint64_t MaxXlsFileBytes = 64u * 1024 * 1024;
