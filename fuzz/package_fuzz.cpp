// A whole package on arbitrary bytes: the import reads it into a fresh database and either
// adds its certificates or refuses it with a message, never writing outside its folder.

#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "storage/datamodel.h"
#include "storage/dbdatabase.h"

#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static std::unique_ptr<TDbDatabase> db = [] {
        QString error;
        auto opened = TDbDatabase::OpenSqlite(dir.filePath(u"fuzz.db"_s), &error);
        if (!opened || !CreateCertDataTables(*opened))
            std::abort();
        return opened;
    }();
    TImportOptions options;
    options.imagesFolder = dir.filePath(u"images"_s);
    options.limits.entryBytes = 4 << 20;
    options.limits.totalBytes = 16 << 20;
    TImfxImageDocuments documents;
    const TImportResult result = ImportPackageBytes(
        *db, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), documents, options);
    if (result.message == -1 && result.corIds.isEmpty())
        std::abort(); // success always adds a certificate
    if (result.message >= 0 && !result.writtenFiles.isEmpty())
        std::abort(); // a refused package leaves no page behind
    return 0;
}
