/*
 * Signs files in batches, checks signatures and opens the library's settings window, all through
 * one TEdsLibrary. Each operation first passes makeReady(), which hands a load error to the
 * handler. A batch reads the private key once, and FKeyRead carries that fact from file to file
 * until the next batch or an unload clears it.
 */
#include "signingoperations.h"

#include "base/currentfolderguard.h"
#include "base/langtext.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString ReplaceExtension(const QString& path, const QString& extension)
{
    // The dot is sought in the file name alone, so dots in folder names do not count. For
    // "/d.x/act.xml" and ".p7s" the cut is 12 - 7 + 3 = 8, giving "/d.x/act.p7s"; "/d.x/act" has
    // no dot in its name and becomes "/d.x/act.p7s" too. The extension brings its own dot.
    const QFileInfo info(path);
    const qsizetype dot = info.fileName().lastIndexOf(u'.');
    const qsizetype cut = dot < 0 ? path.size() : path.size() - info.fileName().size() + dot;
    return path.left(cut) + extension;
}

bool TSigningOperations::makeReady()
{
    if (FLibrary.makeReady())
        return true;
    if (!FLibrary.loadError().isEmpty() && FOnLoadError)
        FOnLoadError(FLibrary.loadError());
    return false;
}

bool TSigningOperations::SignFile(const QString& source, const QString& target, QString* error)
{
    if (!makeReady()) {
        if (error)
            *error = FLibrary.loadError();
        return false;
    }
    TCurrentFolderGuard folder;
    if (!FKeyRead) {
        // Counts attempts, so a reading that fails is included.
        ++FKeyReadings;
        const TEdsLibrary::KeyReading key = FLibrary.readPrivateKey();
        if (!key.ok) {
            if (error)
                *error = PickLangText(u"Не удалось прочитать личный ключ|Не вдалося прочитати "
                                      u"особистий ключ"_s) +
                         (key.text.isEmpty() ? QString() : u": "_s + key.text);
            return false;
        }
        FKeyRead = true;
    }
    QString text;
    if (FLibrary.processFile(source, target, -1, -1, &text) == 0) {
        if (error)
            *error = u"%1: %2"_s.arg(source, text);
        return false;
    }
    return true;
}

bool TSigningOperations::SignFiles(const QStringList& files, const QString& extension,
                                   QString* error)
{
    // Forces a fresh key reading for the batch: three files cost one reading. An empty list
    // succeeds without loading the library, and files signed before a failure keep their
    // signatures.
    FKeyRead = false;
    for (const QString& file : files)
        if (!SignFile(file, ReplaceExtension(file, extension), error))
            return false;
    return true;
}

bool TSigningOperations::CheckSignedFile(const QString& signatureFile, const QString& target,
                                         bool dataInside, QString& errorText)
{
    errorText.clear();
    if (!makeReady())
        return false;
    TCurrentFolderGuard folder;
    return FLibrary.processFile(signatureFile, target, 0, dataInside ? -1 : 0, &errorText) != 0;
}

void TSigningOperations::ShowLibrarySettings()
{
    if (!makeReady())
        return;
    FLibrary.guiAndSettings();
    // Unloading makes the next operation load and initialise the library again, and read the key
    // again.
    UnloadLibrary();
}

void TSigningOperations::UnloadLibrary()
{
    FLibrary.unload();
    FKeyRead = false;
}
