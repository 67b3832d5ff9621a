#pragma once

#include <QObject>

#include <functional>

class QWidget;
class TCertEditPage;
class TImfxImageDocuments;
class TRegisterView;
class TRibbon;

// The register's package import, and the certificate an export or a sending works on. They
// belong to the register, not to the main window, which only binds the import button here and
// lends what the commands need from it.
class TRegisterPackages : public QObject
{
public:
    struct THost
    {
        QWidget* window = nullptr; // owns the dialogs and gets the locate message
        // The pages, once the database is open; null before.
        std::function<TRegisterView*()> registerView;
        std::function<TCertEditPage*()> editor;
        // True while the register is the window's page (not the editor's work).
        std::function<bool()> onList;
        std::function<TImfxImageDocuments&()> documents;
    };

    explicit TRegisterPackages(THost host, QObject* parent = nullptr);

    // Connects the ribbon's "btnImportIMFX" button.
    void bind(TRibbon* ribbon);

    void btnImportIMFXClick();
    // A package opened from outside (the file manager, a second start): asks whether to add
    // its certificates, then imports it as the ribbon's import does.
    void OpenPackageFile(const QString& path);
    // The stored certificate must be ready: the editor's changes saved, or the stored one
    // checked and its gaps accepted. The key of the certificate to export, 0 to stop.
    qint64 certificateReadyForExport();
    // Page files an import killed before its end left aside are settled at the next start.
    void settleAbandonedImports();

private:
    // The import itself, after the user chose or confirmed the file.
    void importPackageFile(const QString& path);

    THost FHost;
};
