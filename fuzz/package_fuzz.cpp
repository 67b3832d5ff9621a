// A whole package on arbitrary bytes, from memory and from a file: the import reads it into a
// fresh database and either adds its certificates or refuses it with a message that says why,
// leaving no page file and no hidden page folder behind; inflating stays within the budget.

#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "storage/datamodel.h"
#include "storage/dbdatabase.h"

#include <QDir>
#include <QFile>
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
    options.limits.entries = 200;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = dir.filePath(u"package.imfx"_s);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(bytes);
    }
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        QDir(options.imagesFolder).removeRecursively();
        TImfxImageDocuments documents;
        const TImportResult result = fromFile ? ImportPackage(*db, file, documents, options)
                                              : ImportPackageBytes(*db, bytes, documents, options);
        if (result.message == -1 && result.corIds.isEmpty())
            std::abort(); // success always adds a certificate
        if (result.message == 3 && result.error.isEmpty())
            std::abort(); // a refusal says why
        const QStringList left =
            QDir(options.imagesFolder)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (result.message >= 0 && (!result.writtenFiles.isEmpty() || !left.isEmpty()))
            std::abort(); // a refused package leaves no page behind
        if (result.message == -1 && left.size() != result.writtenFiles.size())
            std::abort(); // only the pages, moved in; no hidden folder
    }
    return 0;
}
