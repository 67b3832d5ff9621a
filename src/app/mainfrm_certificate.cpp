// The register and the certificate editor in the main window: the ribbon's commands, the
// window's mode and the messages the pages exchange.
#include "mainfrm.h"

#include "certpage/certeditpage.h"
#include "base/langtext.h"
#include "refdata/freedir.h"
#include "register/registerview.h"
#include "spreadsheet/frmloadinvoice.h"
#include "widgets/ribbon.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "base/windowmessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

void TMainFrm::CreateCertificatePages()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db || RegisterView)
        return;
    RegisterView = new TRegisterView(*db, ListPage);
    ListPage->layout()->addWidget(RegisterView);
    connect(this, &TMainFrm::listReady, RegisterView, [this] {
        RegisterView->open();
        RegisterView->ListGrid->setFocus();
    });
    connect(RegisterView, &TRegisterView::newCertificateRequested, this, [this] {
        PrepareNewCertificate();
        rib->SetActiveTab(ribEdit);
    });
    connect(RegisterView, &TRegisterView::openCertificateRequested, this,
            [this](qint64 corId, bool asNew) { OpenCertificateFromList(corId, asNew); });
    connect(RegisterView, &TRegisterView::certificateDeleted, this, [this] { ListChanged(); });
    auto ribbonButton = [this](const QString& name) { return rib->findChild<QToolButton*>(name); };
    connect(RegisterView, &TRegisterView::listCommandsChanged, this,
            [ribbonButton](bool canCreate, bool hasRecords) {
                ribbonButton(u"btnNewCert"_s)->setEnabled(canCreate);
                for (const QString& name : {u"btnNewBy"_s, u"btnEditCert"_s, u"btnDeleteCert"_s})
                    ribbonButton(name)->setEnabled(hasRecords);
            });
    connect(ribbonButton(u"btnNewCert"_s), &QToolButton::clicked, RegisterView, &TRegisterView::NewCertificate);
    connect(ribbonButton(u"btnNewBy"_s), &QToolButton::clicked, RegisterView,
            [this] { RegisterView->OpenCertificate(true); });
    connect(ribbonButton(u"btnEditCert"_s), &QToolButton::clicked, RegisterView,
            [this] { RegisterView->OpenCertificate(false); });
    connect(ribbonButton(u"btnDeleteCert"_s), &QToolButton::clicked, RegisterView,
            &TRegisterView::DeleteCertificate);

    // The editor keeps its own scrolling page; the frame's empty scroll box gives way.
    CertPage = new TCertEditPage(*db, EditPage);
    CertPage->setDirOpener([](int zoom, int dirId, QWidget* opener, const QString& search, bool shortView) {
        return OpenFreeDir(zoom, dirId, opener, search, {}, shortView);
    });
    connect(CertPage, &TCertEditPage::importGoodsRequested, this, [this] {
        OpenGoodsImport(CertPage, ZoomBar->value(),
                        QRect(CertPage->mapToGlobal(QPoint()), CertPage->size()));
    });
    sbEdit->hide();
    EditPage->layout()->addWidget(CertPage);
    connect(ribbonButton(u"btnSave"_s), &QToolButton::clicked, this, [this] {
        if (SaveCertificate(false))
            updateModeTexts();
    });
    connect(ribbonButton(u"btnCancel"_s), &QToolButton::clicked, CertPage, &TCertEditPage::btnCancelClick);
    connect(ribbonButton(u"btnFirstField"_s), &QToolButton::clicked, CertPage, &TCertEditPage::btnFirstFieldClick);
    connect(ribbonButton(u"btnNextField"_s), &QToolButton::clicked, CertPage, &TCertEditPage::btnNextFieldClick);
    connect(ribbonButton(u"btnPriorField"_s), &QToolButton::clicked, CertPage, &TCertEditPage::btnPriorFieldClick);
    // The editing and case commands are the page's own actions under the buttons' names.
    for (QAction* action : CertPage->actions()) {
        if (QToolButton* button = ribbonButton(action->objectName())) {
            button->setFocusPolicy(Qt::NoFocus); // the command works on the focused field
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
        }
    }
    connect(CertPage, &TCertEditPage::saveEnabledChanged, this, [ribbonButton](bool enabled) {
        if (QToolButton* save = ribbonButton(u"btnSave"_s))
            save->setEnabled(enabled);
    });
    connect(ZoomBar, &QSlider::valueChanged, CertPage, &TCertEditPage::ZoomTrackBarChange);
    CertPage->ZoomTrackBarChange(ZoomBar->value());

    connect(this, &TMainFrm::windowMessage, this, [this](TWindowMessage* message) {
        switch (message->message()) {
        case WM_LOCATECERT:
            RegisterView->LocateCertificate(message->wParam);
            ListChanged();
            break;
        case WM_SETDOCSTEXT: {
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
    ListTable.refresh();
    if (WndState == wsList)
        updateModeTexts();
}

void TMainFrm::OpenCertificateFromList(qint64 corId, bool asNew)
{
    if (!CertPage || !CertPage->OpenCertificate(corId, asNew))
        return;
    cor_id = qint32(CertPage->corId());
    FDataChanged = false;
    WndState = asNew ? wsNew : wsEdit;
    rib->SetActiveTab(ribEdit);
    updateModeTexts();
}

bool TMainFrm::CertificateChanged() const
{
    return FDataChanged || (CertPage && CertPage->dataChanged());
}

void TMainFrm::PrepareNewCertificate()
{
    if (CertPage)
        CertPage->PrepareNewCertificate();
    cor_id = 0;
    FDataChanged = false;
    FDocImgChanged = false;
    WndState = wsNew;
}

bool TMainFrm::LoadCertificate()
{
    if (!ListTable.isOpen() || ListTable.isEmpty())
        return false;
    const qint64 current = RegisterView ? RegisterView->currentCorId() : ListTable.field(u"cor_id").toLongLong();
    if (CertPage && (current <= 0 || !CertPage->LoadCertificate(current)))
        return false;
    cor_id = qint32(current);
    FDataChanged = false;
    WndState = wsEdit;
    return true;
}

bool TMainFrm::SaveCertificate(bool closing)
{
    if (CertPage && !CertPage->SaveCertificate(closing))
        return false;
    if (CertPage)
        cor_id = qint32(CertPage->corId());
    FDataChanged = false;
    FDocImgChanged = false;
    if (WndState == wsNew)
        WndState = wsEdit;
    return true;
}

void TMainFrm::ResetChangeFlags()
{
    if (CertPage)
        CertPage->ResetChangeFlags();
    FEditChangeCount = 0;
    FGridChange = false;
    FEditChange = false;
    FDataChanged = false;
    FDocImgChanged = false;
}
