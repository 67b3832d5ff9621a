/*
 * Turns the arguments of export and import into one call on the package code, and its result into
 * lines and an exit status. Wrong arguments return 2 in silence, leaving the usage to the caller;
 * a failure is told on err and returns 1. The caller owns the open database.
 */
#include "packagecommands.h"

#include "base/langtext.h"
#include "packages/imfxexport.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int ExportPackageCommand(TDbDatabase& db, const QStringList& args, QTextStream& out,
                         QTextStream& err)
{
    qint64 corId = 0;
    bool sign = false;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--sign"_s)
            sign = true;
        else if (args[i] == u"-o"_s && i + 1 < args.size())
            path = args[++i];
        else if (corId == 0)
            corId = args[i].toLongLong();
        else
            return 2;
    }
    // Text that is not a number converts to 0, so it is refused here together with a missing or
    // negative key.
    if (corId <= 0 || path.isEmpty())
        return 2;
    TSigningOperations signing(FindEdsLibraryFolder(EdsLibraryPathSetting()));
    signing.setLoadErrorHandler([&err](const QString& text) {
        err << "plemoctl: " << PickLangText(EdsInitErrorText()) << ": " << PickLangText(text)
            << '\n';
    });
    // Stays empty without --sign. The function set below refers to signing, which must outlive the
    // export.
    TSignFiles signer;
    if (sign)
        signer = [&signing](const QStringList& files, const QString& ext, QString* error) {
            return signing.SignFiles(files, ext, error);
        };
    TImfxImageDocuments documents;
    const TExportResult result = ExportPackage(db, corId, path, documents, signer);
    if (!result.ok) {
        err << "plemoctl: " << PickLangText(result.error) << '\n';
        return 1;
    }
    out << path << '\n';
    return 0;
}

int ImportPackageCommand(TDbDatabase& db, const QStringList& args, QTextStream& out,
                         QTextStream& err)
{
    TImportOptions options;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--images"_s && i + 1 < args.size())
            options.imagesFolder = args[++i];
        else if (path.isEmpty())
            path = args[i];
        else
            return 2;
    }
    if (path.isEmpty())
        return 2;
    TImfxImageDocuments documents;
    const TImportResult result = ImportPackage(db, path, documents, options);
    // Told before the outcome is judged, so it appears on success and failure alike.
    if (!result.ignored.isEmpty())
        err << "plemoctl: not read: " << result.ignored.join(u", "_s) << '\n';
    // A negative message number means success; 0 and above name a failure.
    if (result.message >= 0) {
        err << "plemoctl: " << ImportFailureText(result, path) << '\n';
        if (!result.error.isEmpty() && result.message != 3)
            err << "plemoctl: " << result.error << '\n';
        return 1;
    }
    // Only a warning: the keys are still printed and the status stays 0.
    for (const QString& unmoved : result.unmovedFiles)
        err << "plemoctl: page file not moved in: " << unmoved << '\n';
    for (const qint64 key : result.corIds)
        out << key << '\n';
    return 0;
}
