// A minimal compound-file walk: only far enough to find the workbook stream and its record
// headers. It runs inside the confined reader, before FreeXL; every offset is checked.
#include "declaredsize.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Ends a sector chain. Other special values, such as 0xFFFFFFFF for a free sector, need no
// constant: they exceed any table index and fail the size test in the walks.
constexpr std::uint32_t EndOfChain = 0xFFFFFFFEu;
constexpr std::size_t MaxFileBytes = MaxXlsFileBytes;

// Reads a little-endian number of up to four bytes, from the highest byte down: 34 12 gives
// 0x1234. A read that would pass the end gives 0, so callers may use offsets taken from the file
// without checking them first.
std::uint32_t le(const Bytes& data, std::size_t at, int bytes)
{
    if (at + std::size_t(bytes) > data.size())
        return 0;
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[at + std::size_t(i)];
    return value;
}

class TCompoundFile
{
public:
    explicit TCompoundFile(Bytes data) : FData(std::move(data)) {}

    // Has to succeed before workbookStream is called. The steps build on each other: the sector
    // size gives the count, both are needed to read the allocation table, and the table is needed
    // to follow the directory's chain.
    bool open()
    {
        static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (FData.size() < 512 || std::memcmp(FData.data(), magic, 8) != 0)
            return false;
        // The header holds the sector size as a power of two: 9 means 512 bytes, 12 means 4096.
        const std::uint32_t shift = le(FData, 0x1E, 2);
        if (shift != 9 && shift != 12)
            return false;
        FSectorSize = std::size_t(1) << shift;
        // The header's own sector is counted too, so the highest number that passes a test against
        // this count can start at the end of the file: 5120 bytes give 10, and sector 9 starts at
        // 5120. le then reads zeros, and chain makes its own check.
        FSectorCount = FData.size() / FSectorSize;
        if (!readFat())
            return false;
        FDirectory = chain(le(FData, 0x30, 4), FFat, FSectorSize, 0);
        return !FDirectory.empty();
    }

    // The stream named "Workbook" (BIFF8) or "Book" (BIFF5), whole.
    Bytes workbookStream()
    {
        // Streams shorter than this are kept in 64-byte pieces inside the root entry's stream, not
        // in sectors of their own.
        const std::uint32_t cutoff = le(FData, 0x38, 4);
        Bytes rootStream;
        bool haveRoot = false;
        for (std::size_t at = 0; at + 128 <= FDirectory.size(); at += 128) {
            const int type = FDirectory[at + 0x42];
            const std::uint32_t start = le(FDirectory, at + 0x74, 4);
            const std::uint32_t size = le(FDirectory, at + 0x78, 4);
            // The root entry comes first in a directory, so its stream is at hand by the time a
            // short workbook stream has to be cut from it.
            if (type == 5 && !haveRoot) {
                rootStream = chain(start, FFat, FSectorSize, size);
                haveRoot = true;
                continue;
            }
            if (type != 2 || !(nameIs(at, "Workbook") || nameIs(at, "Book")))
                continue;
            if (size >= cutoff)
                return chain(start, FFat, FSectorSize, size);
            return miniStream(rootStream, start, size);
        }
        return {};
    }

private:
    // Names are stored as UTF-16 and their length in bytes includes the terminator, so "Book" must
    // declare (4 + 1) * 2 = 10. The comparison is exact, including case.
    bool nameIs(std::size_t at, const char* name) const
    {
        const std::size_t length = std::strlen(name);
        if (le(FDirectory, at + 0x40, 2) != (length + 1) * 2)
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            if (le(FDirectory, at + i * 2, 2) != std::uint32_t(name[i]))
                return false;
        }
        return true;
    }

    // Sector 0 follows the header, which takes up one sector: with 512-byte sectors, sector 0
    // starts at 512 and sector 2 at 1536.
    std::size_t sectorOffset(std::uint32_t sector) const
    {
        return (std::size_t(sector) + 1) * FSectorSize;
    }

    // Collects the numbers of the sectors that hold the allocation table, 109 from the header and
    // the rest from a linked list of further sectors, then joins their contents into FFat. Unused
    // slots hold numbers beyond the file and are dropped by the range test.
    bool readFat()
    {
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109; ++i) {
            const std::uint32_t sector = le(FData, 0x4C + i * 4, 4);
            if (sector < FSectorCount)
                fatSectors.push_back(sector);
        }
        std::uint32_t difat = le(FData, 0x44, 4);
        // The last four bytes of each list sector link to the next one, which leaves 127 entries
        // in a 512-byte sector.
        const std::size_t perSector = FSectorSize / 4 - 1;
        // The hop limit ends a list that links back to itself, and the size test in the inner loop
        // keeps the collected numbers from growing without bound.
        for (std::size_t hops = 0; difat < FSectorCount && hops < FSectorCount; ++hops) {
            const std::size_t base = sectorOffset(difat);
            for (std::size_t i = 0; i < perSector && fatSectors.size() <= FSectorCount; ++i) {
                const std::uint32_t sector = le(FData, base + i * 4, 4);
                if (sector < FSectorCount)
                    fatSectors.push_back(sector);
            }
            difat = le(FData, base + perSector * 4, 4);
        }
        // More table sectors than the file has sectors means that some are repeated.
        if (fatSectors.size() > FSectorCount)
            return false;
        for (const std::uint32_t sector : fatSectors) {
            const std::size_t base = sectorOffset(sector);
            for (std::size_t i = 0; i < FSectorSize / 4; ++i)
                FFat.push_back(le(FData, base + i * 4, 4));
        }
        return !FFat.empty();
    }

    // Follows a sector chain through fat; size 0 takes the whole chain. A loop or a
    // sector outside the file ends it.
    Bytes chain(std::uint32_t sector, const std::vector<std::uint32_t>& fat, std::size_t sectorSize,
                std::uint32_t size) const
    {
        Bytes out;
        for (std::size_t hops = 0; sector != EndOfChain && sector < fat.size(); ++hops) {
            // No stream is longer than the file without a sector repeated.
            if (hops > fat.size() || (size && out.size() >= size) || out.size() >= FData.size())
                break;
            const std::size_t base = sectorOffset(sector);
            if (base + FSectorSize > FData.size())
                break;
            // Whole sectors are copied and the excess is cut off below: a size of 700 takes two
            // 512-byte sectors, 1024 bytes, and is trimmed to 700.
            out.insert(out.end(), FData.begin() + std::ptrdiff_t(base),
                       FData.begin() + std::ptrdiff_t(base + sectorSize));
            sector = fat[sector];
        }
        if (size && out.size() > size)
            out.resize(size);
        return out;
    }

    // Works like chain, but with its own table, whose first sector is named at 0x3C, and with
    // offsets into the root stream. No header precedes that stream, so piece 3 starts at 3 * 64 =
    // 192.
    Bytes miniStream(const Bytes& root, std::uint32_t sector, std::uint32_t size) const
    {
        const Bytes miniFatBytes = chain(le(FData, 0x3C, 4), FFat, FSectorSize, 0);
        std::vector<std::uint32_t> miniFat;
        for (std::size_t at = 0; at + 4 <= miniFatBytes.size(); at += 4)
            miniFat.push_back(le(miniFatBytes, at, 4));
        constexpr std::size_t MiniSector = 64;
        Bytes out;
        for (std::size_t hops = 0; sector != EndOfChain && sector < miniFat.size(); ++hops) {
            const std::size_t base = std::size_t(sector) * MiniSector;
            if (hops > miniFat.size() || out.size() >= size || base + MiniSector > root.size())
                break;
            out.insert(out.end(), root.begin() + std::ptrdiff_t(base),
                       root.begin() + std::ptrdiff_t(base + MiniSector));
            sector = miniFat[sector];
        }
        if (out.size() > size)
            out.resize(size);
        return out;
    }

    Bytes FData;
    std::size_t FSectorSize = 512;
    std::size_t FSectorCount = 0;
    // Entry n names the sector that follows sector n in its chain.
    std::vector<std::uint32_t> FFat;
    Bytes FDirectory;
};

// Walks the records by their four-byte header, id and body length. Each step moves at least four
// bytes, so the walk ends even when lengths are 0, and a length that points past the end stops it.
void countRecords(const Bytes& stream, TDeclaredSize& size)
{
    std::uint32_t sheetNumber = 0;
    std::uint64_t largest = 0;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint32_t id = le(stream, at, 2);
        const std::uint32_t length = le(stream, at + 2, 2);
        const std::size_t body = at + 4;
        std::uint64_t rows = 0;
        std::uint64_t columns = 0;
        switch (id) {
        case 0x0085: // BOUNDSHEET
            ++size.sheets;
            break;
        case 0x0809: // BOF of BIFF5/8; a worksheet's substream starts a sheet
            // Only worksheet substreams raise the number; the workbook's global part and charts
            // carry another type here.
            if (le(stream, body + 2, 2) == 0x0010)
                ++sheetNumber;
            break;
        case 0x00FC: // SST: total, then unique strings
            size.sharedStrings += le(stream, body + 4, 4);
            break;
        case 0x0200: // DIMENSIONS, BIFF8 (32-bit rows) or BIFF5 (16-bit rows)
            // The record gives the first row and the last row plus one, then the same for columns.
            // Only the upper bounds are used, so a sheet whose single cell is in row 1000, column
            // 20 counts as 1000 * 20 = 20000 cells.
            if (length >= 14) {
                rows = le(stream, body + 4, 4);
                columns = le(stream, body + 10, 2);
            } else {
                rows = le(stream, body + 2, 2);
                columns = le(stream, body + 6, 2);
            }
            break;
        case 0x0000: // DIMENSIONS of BIFF2
            rows = le(stream, body + 2, 2);
            columns = le(stream, body + 6, 2);
            break;
        default:
            break;
        }
        // Of equally large sheets the first is kept. A 32-bit row count times a 16-bit column
        // count fits in 64 bits.
        if (rows * columns > largest) {
            largest = rows * columns;
            size.largestSheet = sheetNumber;
        }
        size.cells += rows * columns;
        at = body + length;
    }
}

} // namespace

TDeclaredSize ReadDeclaredSize(const std::string& path)
{
    TDeclaredSize size;
    std::ifstream file(path, std::ios::binary);
    Bytes data;
    data.reserve(4096);
    char buffer[65536];
    // Stops at the first block that passes the limit, so no more than one buffer beyond it is held
    // in memory.
    while (file && data.size() <= MaxFileBytes) {
        file.read(buffer, sizeof buffer);
        data.insert(data.end(), buffer, buffer + file.gcount());
    }
    if (data.size() > MaxFileBytes) {
        size.tooLarge = true;
        return size;
    }
    TCompoundFile compound(std::move(data));
    if (!compound.open())
        return size;
    const Bytes stream = compound.workbookStream();
    if (stream.empty())
        return size;
    // Set only once a stream is found; on the earlier returns the counts are still zero.
    size.readable = true;
    countRecords(stream, size);
    return size;
}
