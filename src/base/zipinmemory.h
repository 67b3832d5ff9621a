#pragma once

#include <QByteArray>

#include <optional>

#include <zip.h>

// A new ZIP archive written into memory with libzip: add entries to archive(), then
// finish() gives the archive's bytes. An archive not finished is discarded.
class TZipInMemory
{
public:
    TZipInMemory();
    ~TZipInMemory();
    TZipInMemory(const TZipInMemory&) = delete;
    TZipInMemory& operator=(const TZipInMemory&) = delete;

    // None when the archive could not be made.
    zip_t* archive() const { return FArchive; }
    // Writes the archive and returns its bytes; none when it could not be written.
    std::optional<QByteArray> finish();

private:
    zip_source_t* FMemory = nullptr;
    zip_t* FArchive = nullptr;
};
