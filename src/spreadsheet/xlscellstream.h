#pragma once

// What plemo-xlsread writes on its standard output and the program reads back: a tag byte
// per record, numbers in the machine's own byte order (both ends run on the same machine).
//   'W' u8 uses1904  u32 sheetCount
//   'S' u32 nameLength  name (UTF-8)
//   'C' u32 row  u32 column  u8 kind  then a double (XlsNumber) or u32 length + UTF-8 text
//   'E'                      the workbook ended well
//   'X' u8 refusal  u64 declared  u64 limit  u32 length + sheet (its number from 1)
// Anything else, or a stream that stops before 'E' or 'X', is a failed read.
#include <cstdint>

namespace XlsStream {

constexpr char Magic[4] = {'P', 'X', 'L', '1'};

enum Tag : char
{
    TagWorkbook = 'W',
    TagSheet = 'S',
    TagCell = 'C',
    TagEnd = 'E',
    TagRefusal = 'X'
};

enum Kind : std::uint8_t
{
    Number = 1,
    Text = 2,
    Date = 3,     // "yyyy-mm-dd"
    DateTime = 4, // "yyyy-mm-dd hh:mm:ss"
    Time = 5      // "hh:mm:ss", kept as text
};

enum Refusal : std::uint8_t
{
    Corrupt = 1,
    TooManySheets = 2,
    TooManyCells = 3,
    OutOfMemory = 4,
    TooManyStrings = 5,
    FileTooLarge = 6
};

// What a workbook may declare before anything is read for it.
constexpr std::uint32_t MaxSheets = 255;
constexpr std::uint64_t MaxDeclaredCells = 8'000'000;
constexpr std::uint64_t MaxSharedStrings = 4'000'000;
// Columns beyond two letters are never read.
constexpr std::uint32_t MaxColumns = 702;
// The reader's own bounds: address space, processor seconds, open files.
constexpr std::uint64_t MemoryLimitBytes = 448ULL * 1024 * 1024;
constexpr unsigned CpuSeconds = 5;
constexpr unsigned OpenFiles = 16;

} // namespace XlsStream
