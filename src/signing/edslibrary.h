#pragma once

#include "edsexports.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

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
    // is missing or does not load (the caller shows it; it names the file looked for and the
    // loader's error); false with no reason when an export is missing or the library refuses
    // to start.
    bool makeReady();
    QString loadError() const { return FLoadError; }
    bool isPresent();
    void unload();

    int initialize();
    int guiAndSettings();
    // The key as the library read it; on failure text holds the library's cause.
    struct KeyReading
    {
        bool ok = false;
        QString text; // the subject on success, the cause on failure
        QString commonName;
        QString issuer;
        QString validFrom; // "yyyymmddhhmmss", when the library tells
        QString validTo;
    };
    KeyReading readPrivateKey();
    // Our library's additions; false with a reason when the library in use lacks them.
    bool canStoreSettings();
    bool storeSettings(const QString& keyFile, const QString& password, const QStringList& caFiles,
                       QString* error);
    QString settingsText();
    int processFile(const QString& source, const QString& target, int mode, int dataInside,
                    QString* errorText);

private:
    template <typename F> F entry(const char* name);
    // Tells the library the interface language when it takes it.
    void tellLanguage();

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
