#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
class TImfxImageDocuments;
class TRibbon;
class TSigningOperations;

// The register's exchange commands: the current certificate exported as a package, signed
// and sent to customs, and the customs replies. They belong to the register, not to the main
// window, which only binds the register ribbon's buttons here and lends what the commands
// need from it.
class TRegisterExchange : public QObject
{
public:
    struct THost
    {
        QWidget* window = nullptr; // owns the dialogs
        // The key of the certificate to export, made ready (saved, or its gaps accepted); 0
        // to stop.
        std::function<qint64()> readyCertificate;
        std::function<TImfxImageDocuments&()> documents;
        std::function<void()> saveSettings;
    };

    explicit TRegisterExchange(THost host, QObject* parent = nullptr);
    ~TRegisterExchange() override;

    // Connects the ribbon's "btnIMFX", "btnSendMail" and "btnMailList" buttons.
    void bind(TRibbon* ribbon);

    void btnIMFXClick();
    void btnSendMailClick();
    void btnMailListClick();
    // The signing library's own settings window (the parameters page's library button).
    void showLibrarySettings();

private:
    // One signing library for the session, so the key is read once.
    TSigningOperations& signing();

    THost FHost;
    std::unique_ptr<TSigningOperations> FSigning;
};
