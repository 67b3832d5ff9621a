// The register's package commands, its exchange commands and the editor's attached documents:
// the window creates their owners and routes its buttons and messages there.
#include "mainfrm.h"

#include "editordocuments.h"
#include "registerexchange.h"
#include "registerpackages.h"
#include "settingspage.h"

#include <QPushButton>

// The lambdas read RegisterView, CertPage and WndState at each call, not here, so those members
// may be set or change after the owners exist.
void TMainFrm::createPackageOwners()
{
    FDocuments = std::make_unique<TEditorDocuments>(TEditorDocuments::THost{this});
    FPackages = std::make_unique<TRegisterPackages>(TRegisterPackages::THost{
        this, [this] { return RegisterView; }, [this] { return CertPage; },
        [this] { return WndState == wsList; },
        [this]() -> TImfxImageDocuments& { return FDocuments->documentList(); }});
}

// Needs createPackageOwners, the ribbon and SettingsView first, because FPackages, FDocuments, rib
// and the settings page's button are used at once.
void TMainFrm::bindPackageCommands()
{
    FPackages->bind(rib);
    FExchange = std::make_unique<TRegisterExchange>(TRegisterExchange::THost{
        this, [this] { return FPackages->certificateReadyForExport(); },
        [this]() -> TImfxImageDocuments& { return FDocuments->documentList(); },
        [this] { SaveMainSettings(); }});
    FExchange->bind(rib);
    // FExchange is the receiver, so Qt drops this connection when the exchange object is
    // destroyed.
    connect(SettingsView->btnRunEDSDialog, &QPushButton::clicked, FExchange.get(),
            &TRegisterExchange::showLibrarySettings);
    FDocuments->bind();
}

void TMainFrm::OpenPackageFile(const QString& path)
{
    FPackages->OpenPackageFile(path);
}
