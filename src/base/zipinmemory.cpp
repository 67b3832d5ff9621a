#include "zipinmemory.h"

TZipInMemory::TZipInMemory()
{
    zip_error_t error;
    zip_error_init(&error);
    FMemory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!FMemory)
        return;
    // Kept past zip_close, which would free it, so that the written bytes can be read.
    zip_source_keep(FMemory);
    FArchive = zip_open_from_source(FMemory, ZIP_TRUNCATE, nullptr);
    if (!FArchive)
        zip_source_free(FMemory); // the reference zip_open_from_source did not take
}

TZipInMemory::~TZipInMemory()
{
    if (FArchive)
        zip_discard(FArchive);
    if (FMemory)
        zip_source_free(FMemory);
}

std::optional<QByteArray> TZipInMemory::finish()
{
    if (!FArchive)
        return std::nullopt;
    if (zip_close(FArchive) != 0)
        return std::nullopt; // the destructor discards it
    FArchive = nullptr;
    std::optional<QByteArray> result;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(FMemory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        zip_source_open(FMemory) == 0) {
        QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t n = zip_source_read(FMemory, out.data(), stat.size);
        zip_source_close(FMemory);
        if (n == zip_int64_t(stat.size))
            result = std::move(out);
    }
    return result;
}
