// The structure-file reader on arbitrary bytes against a small in-memory database: it
// either applies the file or fails with a reason, and the tables always stay readable.

#include "storage/aliasfiles.h"
#include "storage/datamodel.h"
#include "storage/dbdatabase.h"
#include "storage/patchdatabase.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers a request for whatever file name with the same fuzz bytes, so the patch reads the input
// without touching the disk.
class MemoryFiles : public TAliasFiles
{
public:
    explicit MemoryFiles(QByteArray bytes) : FBytes(std::move(bytes)) {}
    std::unique_ptr<QIODevice> openRead(const QString&) override
    {
        auto buffer = std::make_unique<QBuffer>();
        // The data has to be set before the open, because QBuffer ignores setData while it is
        // open.
        buffer->setData(FBytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    // Reports success and keeps the bytes, so a later read would still find them.
    bool deleteFile(const QString&) override { return true; }

private:
    QByteArray FBytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "structure_fuzz";
    // The application object keeps references to argc and argv, so they are static like the object
    // itself.
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QString error;
    // A new in-memory database per input keeps one file's changes from reaching the next.
    auto db = TDbDatabase::OpenSqlite(u":memory:"_s, &error);
    if (!db)
        std::abort();
    for (const QString& table : {u"cert_client"_s, u"earth"_s}) {
        if (!db->createTable(*CertDataTable(table)))
            std::abort();
    }
    MemoryFiles files(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The result is dropped on purpose: both applying and refusing are acceptable, and the tables
    // are checked next either way.
    PatchDatabase(*db, files, u"CertData"_s, u"version.xml"_s, &error);
    for (const QString& table : {u"cert_client"_s, u"earth"_s}) {
        if (!db->tableOpens(table))
            std::abort();
    }
    return 0;
}
