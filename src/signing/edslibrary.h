#pragma once

#include "edsexports.h"

#include <QLibrary>
#include <QString>

#include <optional>

// The signing library, loaded from its folder on first use and kept until unloaded. Whether
// the file is there is checked once; the answer stays for the whole run.
class TEdsLibrary
{
public:
    explicit TEdsLibrary(QString folder) : FFolder(std::move(folder)) {}
    ~TEdsLibrary() { unload(); }
    TEdsLibrary(const TEdsLibrary&) = delete;
    TEdsLibrary& operator=(const TEdsLibrary&) = delete;

    QString folder() const { return FFolder; }
    QString filePath() const;

    // Loaded and initialised. False with the bilingual reason in loadError() when the library
    // is missing or does not load (the caller shows it); false with no reason when an export
    // is missing or the library refuses to start.
    bool makeReady();
    QString loadError() const { return FLoadError; }
    bool isPresent();
    void unload();

    int initialize();
    int guiAndSettings();
    int readPrivateKey();
    int processFile(const QString& source, const QString& target, int mode, int dataInside,
                    QString* errorText);

private:
    template <typename F> F entry(const char* name);

    QString FFolder;
    std::optional<bool> FPresent;
    QLibrary FLibrary;
    bool FInitialized = false;
    QString FLoadError;
};

// The bilingual texts of a library that cannot be used.
QString EdsMissingText();
QString EdsLoadFailedText();
QString EdsInitErrorText();
QString EdsCaption();
