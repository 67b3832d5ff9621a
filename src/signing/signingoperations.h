#pragma once

#include "edslibrary.h"

#include <QStringList>

#include <functional>

// Signing a batch of files with one key reading, checking a signed file and opening the
// library's settings, over the signing library found in its folder.
class TSigningOperations
{
public:
    explicit TSigningOperations(QString libraryFolder) : FLibrary(std::move(libraryFolder)) {}

    // Called with the bilingual reason when the library cannot be loaded; the program shows
    // it, a command-line tool prints it.
    void setLoadErrorHandler(std::function<void(const QString&)> handler)
    {
        FOnLoadError = std::move(handler);
    }

    QString LibraryFolder() const { return FLibrary.folder(); }
    // Signs each file into its name with the extension replaced; stops at the first failure.
    bool SignFiles(const QStringList& files, const QString& extension, QString* error = nullptr);
    bool CheckSignedFile(const QString& signatureFile, const QString& target, bool dataInside,
                         QString& errorText);
    void ShowLibrarySettings();
    void UnloadLibrary();
    // The library loaded and initialised, for reading the key or keeping its settings; none
    // after the load error went to the handler.
    TEdsLibrary* ReadyLibrary() { return makeReady() ? &FLibrary : nullptr; }

    int keyReadings() const { return FKeyReadings; }

private:
    bool makeReady();
    bool SignFile(const QString& source, const QString& target, QString* error);

    TEdsLibrary FLibrary;
    bool FKeyRead = false;
    int FKeyReadings = 0;
    std::function<void(const QString&)> FOnLoadError;
};

// The file name with its extension (the part from the last dot) replaced.
QString ReplaceExtension(const QString& path, const QString& extension);
