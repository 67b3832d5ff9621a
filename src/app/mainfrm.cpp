/*
 * Builds the main window, turns window messages into calls and signals, and handles its showing,
 * activation and closing. The constructor creates the ribbon, pages and status bar before it
 * connects their change handlers. Showing the window posts WM_DEFERREDINIT, so DeferredInit runs
 * from event() later. Closing asks about unsaved changes first, then FormClose closes the
 * certificate table and saves the settings, and FClosed keeps the destructor from doing that
 * twice.
 */
#include "mainfrm.h"

#include "aboutdlg.h"
#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/mainwindowgeometry.h"
#include "base/windowmessages.h"
#include "captiontable.h"
#include "certpage/certeditpage.h"
#include "editordocuments.h"
#include "packages/imfximagedocuments.h"
#include "printtemplates.h"
#include "refdata/datacache.h"
#include "register/registermodel.h"
#include "register/registerview.h"
#include "registerexchange.h"
#include "registerpackages.h"
#include "widgets/accessiblenames.h"
#include "widgets/previewcursors.h"
#include "widgets/printercheck.h"
#include "widgets/ribbon.h"
#include "widgets/skins.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>

using namespace Qt::Literals::StringLiterals;

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent)
{
    Initialized = false;
    // Comes first because FormActivate and the WM_LISTREADY branch use FDocuments without a null
    // check.
    createPackageOwners();
    setObjectName(u"MainFrm"_s);
    InstallAccessibleNames();
    setWindowTitle(MainWindowTitle());
    applyInitialGeometry();

    createRibbon();
    FPrintTemplates = std::make_unique<TPrintTemplates>(btnPrintMenu, this);
    createPages();
    createStatusBar();
    rib->SetTabVisible(ribSet, false);
    sbEdit->horizontalScrollBar()->setValue(0);
    sbEdit->verticalScrollBar()->setValue(0);

    // The slider's value lies 50 below the percentage, as ZoomBarChange adds 50: the range 50 to
    // 150 stands for 100% to 200%. Its signal is not connected yet, so the zoom that matches value
    // 50 is set by hand.
    ZoomBar->setRange(50, 150);
    ZoomBar->setValue(50);
    SetDocsZoom(100);

    cbLanguage->addItem(u"Українська"_s, int(LangUkrainian));
    cbLanguage->addItem(u"Русский"_s, int(LangRussian));
    // findData gives -1 for a language without an entry, which leaves the combo with nothing
    // selected.
    cbLanguage->setCurrentIndex(cbLanguage->findData(int(CurrentLanguage())));

    // The tab-changing handler and the change handlers join only once the window is built.
    rib->SetTabChangingHandler([this](TRibbonTab* tab) { return ribTabChanging(tab); });
    connect(rib, &TRibbon::tabChanged, this, &TMainFrm::ribTabChanged);
    connect(pages, &QStackedWidget::currentChanged, this, &TMainFrm::pagesChange);
    connect(cbLanguage, &QComboBox::currentIndexChanged, this,
            &TMainFrm::cbLanguagePropertiesChange);
    connect(ZoomBar, &QSlider::valueChanged, this, &TMainFrm::ZoomBarChange);
}

TMainFrm::~TMainFrm()
{
    // A window destroyed without being closed still has to close its table and save the settings;
    // after closeEvent that is already done.
    if (!FClosed)
        FormClose();
    FreeDataCache();
}

void TMainFrm::applyInitialGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the geometry is worked out for 1200 by 800.
    const QRect window = MainWindowInitialGeometry(screen ? screen->size() : QSize(1200, 800));
    resize(window.size());
    move(window.topLeft());
}

bool TMainFrm::event(QEvent* event)
{
    // Events of other types go to QMainWindow untouched.
    auto* message = dynamic_cast<TWindowMessage*>(event);
    if (!message)
        return QMainWindow::event(event);
    switch (message->message()) {
    case WM_FOCUSCONTROL:
        FocusControl(message->control);
        return true;
    case WM_FOCUSFIELD:
        FocusField(message->control);
        return true;
    case WM_LISTREADY:
        // One message serves two senders: wParam 0 means the register may bind its data, wParam 1
        // that the documents window opened (lParam above 0) or closed.
        if (message->wParam == 0)
            ListReady();
        else if (message->wParam == 1)
            FDocuments->attachWindow(message->control, message->lParam > 0);
        return true;
    case WM_DEFERREDINIT:
        DeferredInit();
        return true;
    case WM_DIRRESULT:
    case WM_LOCATECERT:
    case WM_SETDOCSTEXT:
    case WM_DOCSCHANGED:
    case WM_MAILFILES:
        // Receivers get the event itself, not a copy, so they must finish with it before the emit
        // returns.
        Q_EMIT windowMessage(message);
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void TMainFrm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation too; only gaining it counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainFrm::FormActivate()
{
    FDocuments->closeWindow();
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // ribMouseWheel: the wheel over the ribbon would flip through the tabs.
    if (event->type() == QEvent::Wheel && watched == rib->TabBar())
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimized
    // window, and must not start the deferred initialization again.
    if (!event->spontaneous())
        FormShow();
}

void TMainFrm::FormShow()
{
    // Posted instead of called, so the show event is finished before DeferredInit runs.
    PostWindowMessage(this, WM_DEFERREDINIT);
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // The closing work is already done, so a repeated close passes without a second question.
    if (FClosed) {
        event->accept();
        return;
    }
    // The user asked to keep the changes and they could not be saved: the window stays,
    // so nothing typed is lost.
    if (!AskSaveChanges(true)) {
        event->ignore();
        return;
    }
    // Asked about: the editor's work ends here, and with it its edit lock.
    if (editorOpen())
        CertPage->CloseCertificate();
    event->accept();
    FormClose();
}

void TMainFrm::FormClose()
{
    FClosed = true;
    ListTable.close();
    SaveMainSettings();
}

void TMainFrm::FocusControl(QObject* control)
{
    // Stricter than FocusField: a disabled, hidden or unfocusable control leaves the focus where
    // it is, whereas FocusField tries any widget.
    auto* widget = qobject_cast<QWidget*>(control);
    if (widget && widget->isEnabled() && widget->isVisible() &&
        widget->focusPolicy() != Qt::NoFocus)
        widget->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::FocusField(QObject* control)
{
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::ListReady()
{
    ListBound = true;
    Q_EMIT listReady();
}

void TMainFrm::ApplyEditorZoom()
{
    ZoomBarChange();
}

void TMainFrm::ZoomBarChange()
{
    // Slider value 75 gives 125, and the label repeats what DocsZoom() then reports.
    SetDocsZoom(ZoomBar->value() + 50);
    ZoomLabel->setText(u"%1%"_s.arg(DocsZoom()));
}

void TMainFrm::btnCloseClick()
{
    close();
}

void TMainFrm::btnAboutClick()
{
    ShowAbout(false, this);
}

void TMainFrm::btnSkinsSkinChanged(const QString& skinName)
{
    ApplySkin(skinName);
}

QString TMainFrm::StatusText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : panel == 1 ? StatusPanel1->text() : QString();
}

void TMainFrm::SetStatusText(int panel, const QString& text)
{
    if (panel == 0)
        StatusPanel0->setText(text);
    else if (panel == 1)
        StatusPanel1->setText(text);
}

int TMainFrm::ListRecordCount()
{
    // While the find box narrows the register, the count is of its matches.
    if (RegisterView && RegisterView->model()->isSearching())
        return RegisterView->model()->totalCount();
    // A table that is not open counts as empty, so callers need no check of their own.
    return ListTable.isOpen() ? ListTable.recordCount() : 0;
}
