// The register and the certificate editor in the main window: the ribbon's commands, the
// window's mode and the messages the pages exchange.
#include "mainfrm.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "certpage/certeditpage.h"
#include "editordocuments.h"
#include "refdata/freedir.h"
#include "register/registerfollower.h"
#include "register/registerview.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/ribbon.h"
#include "widgets/unavailablecommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

// Makes the register and the editor and joins them to the ribbon, the documents list and the
// window's messages. It does nothing without a database or when RegisterView already exists, so a
// second call cannot connect the commands twice.
void TMainFrm::CreateCertificatePages()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db || RegisterView)
        return;
    RegisterView = new TRegisterView(*db, ListPage);
    ListPage->layout()->addWidget(RegisterView);
    // On the shared server other users change the register too; listening starts before the
    // list is read so no change falls between. Without it the list still works as before.
    if (db->engine() == TEngine::PostgreSQL && RegisterView->FollowChanges())
        connect(RegisterView->follower(), &TRegisterFollower::reloaded, this,
                [this] { ListChanged(); });
    // Captions applied before this point skipped the columns, as there was no register to take
    // them.
    applyColumnCaptions();
    // The register is opened only when WM_LISTREADY arrives, not while the pages are being built.
    connect(this, &TMainFrm::listReady, RegisterView, [this] {
        RegisterView->open();
        RegisterView->ListGrid->setFocus();
    });
    // The editor is prepared before the tab changes, so WndState already describes the new
    // certificate when the tab handlers run.
    connect(RegisterView, &TRegisterView::newCertificateRequested, this, [this] {
        PrepareNewCertificate();
        rib->SetActiveTab(ribEdit);
    });
    connect(RegisterView, &TRegisterView::openCertificateRequested, this,
            [this](qint64 corId, bool asNew) { OpenCertificateFromList(corId, asNew); });
    connect(RegisterView, &TRegisterView::certificateDeleted, this, [this] { ListChanged(); });
    connect(RegisterView, &TRegisterView::findChanged, this, [this] { ListChanged(); });
    auto ribbonButton = [this](const QString& name) { return rib->findChild<QToolButton*>(name); };
    connect(RegisterView, &TRegisterView::listCommandsChanged, this,
            [this, ribbonButton](bool canCreate, bool hasRecords) {
                ribbonButton(u"btnNewCert"_s)->setEnabled(canCreate);
                // Print, export and sending need a certificate; export shows on two tabs.
                for (const QString& name : {u"btnNewBy"_s, u"btnEditCert"_s, u"btnDeleteCert"_s,
                                            u"btnPrint"_s, u"btnIMFX"_s, u"btnSendMail"_s}) {
                    for (QToolButton* button : rib->findChildren<QToolButton*>(name))
                        SetCommandEnabled(button, hasRecords);
                }
            });
    connect(ribbonButton(u"btnNewCert"_s), &QToolButton::clicked, RegisterView,
            &TRegisterView::NewCertificate);
    connect(ribbonButton(u"btnNewBy"_s), &QToolButton::clicked, RegisterView,
            [this] { RegisterView->OpenCertificate(true); });
    connect(ribbonButton(u"btnEditCert"_s), &QToolButton::clicked, RegisterView,
            [this] { RegisterView->OpenCertificate(false); });
    connect(ribbonButton(u"btnDeleteCert"_s), &QToolButton::clicked, RegisterView,
            &TRegisterView::DeleteCertificate);

    // The editor keeps its own scrolling page; the frame's empty scroll box gives way.
    CertPage = new TCertEditPage(*db, EditPage);
    CertPage->setDirOpener(
        [](int zoom, int dirId, QWidget* opener, const QString& search, bool shortView) {
            return OpenFreeDir(zoom, dirId, opener, search, {}, shortView);
        });
    // The editor and the documents window work on one list, which FDocuments owns; this call
    // creates it if nothing has used it yet.
    CertPage->setDocumentList(&FDocuments->documentList());
    connect(CertPage, &TCertEditPage::importGoodsRequested, this, [this] {
        // The rectangle is the editor page's area in screen coordinates: mapToGlobal of an empty
        // point gives its top left corner.
        CertPage->openGoodsImport(ZoomBar->value(),
                                  QRect(CertPage->mapToGlobal(QPoint()), CertPage->size()));
    });
    sbEdit->hide();
    EditPage->layout()->addWidget(CertPage);
    bindEditorCommands();
    bindShortcuts();
    bindPackageCommands();
    bindGoodsCapacityCheck();
    addStatementToGridMenu();
    connect(CertPage, &TCertEditPage::certificateSaved, this, [this] {
        // A save can turn a new certificate into a stored one, so the mode is asked from the
        // editor again. In any other mode, such as the list, WndState must stay as it is.
        if (WndState == wsNew || WndState == wsEdit)
            WndState = editorState();
        updateModeTexts();
    });
    connect(ZoomBar, &QSlider::valueChanged, CertPage, &TCertEditPage::ZoomTrackBarChange);
    // valueChanged fires only on a change, so the zoom the slider already has is handed over once
    // by hand.
    CertPage->ZoomTrackBarChange(ZoomBar->value());
    markUnavailableCommands();

    connect(this, &TMainFrm::windowMessage, this, [this](TWindowMessage* message) {
        switch (message->message()) {
        case WM_LOCATECERT:
            // The register moves to the certificate whose key is in wParam; ListChanged then
            // refreshes the table and the status texts.
            RegisterView->LocateCertificate(message->wParam);
            ListChanged();
            break;
        case WM_SETDOCSTEXT:
        case WM_DOCSCHANGED: {
            // The editor gets its own copy of the message. sendEvent delivers it before returning,
            // so a local object lives long enough.
            TWindowMessage forwarded(message->message(), message->control, message->wParam,
                                     message->lParam, message->text);
            QCoreApplication::sendEvent(CertPage, &forwarded);
            break;
        }
        default:
            break;
        }
    });
}

// The record count on the list follows insertions and deletions.
void TMainFrm::ListChanged()
{
    // ListTable is refreshed in every mode, but the texts are renewed only while the list is
    // showing.
    ListTable.refresh();
    if (WndState == wsList)
        updateModeTexts();
}

// The editor's commands are the page's own actions; each ribbon button of the same name
// triggers its action and follows its enabled state. This is their one connection.
void TMainFrm::bindEditorCommands()
{
    for (QAction* action : CertPage->actions()) {
        // An action without a ribbon button of its name is simply left out.
        QToolButton* button = rib->findChild<QToolButton*>(action->objectName());
        if (!button)
            continue;
        button->setFocusPolicy(Qt::NoFocus); // the command works on the focused field
        // The changed signal reports later changes only, so the present state is copied first.
        button->setEnabled(action->isEnabled());
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
    }
}

void TMainFrm::OpenCertificateFromList(qint64 corId, bool asNew)
{
    // When the editor does not open the certificate, the documents, the mode and the active tab
    // all stay as they were.
    if (!CertPage || !CertPage->OpenCertificate(corId, asNew))
        return;
    // The documents follow only after the editor has succeeded, and the mode is set before the tab
    // switch so that its handlers see the new state.
    FDocuments->followEditor(corId, asNew);
    WndState = editorState();
    rib->SetActiveTab(ribEdit);
    updateModeTexts();
}

bool TMainFrm::CertificateChanged() const
{
    // Before the editor page exists there is nothing to lose, so the answer is false.
    return CertPage && CertPage->dataChanged();
}

void TMainFrm::PrepareNewCertificate()
{
    if (CertPage)
        CertPage->PrepareNewCertificate();
    // A new certificate has no key yet, hence 0. Nothing is being copied either, so the list is
    // not marked as new.
    FDocuments->followEditor(0, false);
    WndState = editorState();
}

bool TMainFrm::LoadCertificate()
{
    // Loads the register's current certificate into the editor. False means there was no table,
    // record or page to work with, or the load failed; the documents and WndState are then left
    // alone.
    if (!ListTable.isOpen() || ListTable.isEmpty() || !RegisterView || !CertPage)
        return false;
    const qint64 current = RegisterView->currentCorId();
    // Keys start above zero, so 0 or less means that no certificate is selected.
    if (current <= 0 || !CertPage->LoadCertificate(current))
        return false;
    FDocuments->followEditor(current, false);
    WndState = editorState();
    return true;
}
