#pragma once

#include "storage/dbtable.h"
#include "wndstate.h"

#include <QMainWindow>
#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class TRegisterExchange;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QPrinter;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TRadioGroup;
class TSettingsPage;
class TCertEditPage;
class TPagePreview;
struct TComposeOptions;
class TPrintPages;
class TRegisterView;
class TRibbon;
class TRibbonTab;
class TWindowMessage;
class TImfxImageDocuments;

// The program's main window: the ribbon, the four pages it switches, the status bar, and
// the window's part in start-up, language, skins and shutdown.
class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr); // FormCreate
    ~TMainFrm() override;                         // FormDestroy

    // Start-up steps the window carries out.
    bool OpenTables();
    void ShowListFirst();
    void ApplyEditorZoom();
    void ApplyLanguageCaptions();
    void LoadMainSettings();
    void SaveMainSettings();

    // Asks about the editor's unsaved changes; false when the user wanted them saved and
    // the save did not happen, so whatever was about to leave the editor must not.
    bool AskSaveChanges(bool closing);
    bool CertificateChanged() const;

    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);
    // The shared server named by this connection string is down: the status bar says, for
    // as long as the program runs, that certificates saved now are not shared.
    void ShowWorkingUnshared(const QString& connection);
    int ListRecordCount();

    // Ribbon handlers.
    bool ribTabChanging(TRibbonTab* newTab);
    void btnCloseClick();
    void btnAboutClick();
    void btnBackClick();
    void btnSettingsClick();
    void btnSkinsSkinChanged(const QString& skinName);
    void cbLanguagePropertiesChange();

    bool Initialized = false;
    bool ListBound = false; // the register's grid got its data (WM_LISTREADY)
    TWndState WndState = wsList;
    int PreviewCursor = 40; // PreviewCursorShape number: 40 magnifier, 41 hand

Q_SIGNALS:
    // WM_LISTREADY (wParam 0): the register binds its grid to the certificate table now.
    void listReady();
    // A window message the frame leaves to the pages (picked values, locate, documents text).
    void windowMessage(TWindowMessage* message);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The register and the editor, made once the database is open.
    void CreateCertificatePages();
    void bindEditorCommands();
    void markUnavailableCommands();
    // The keys of the frequent commands (mainfrm_shortcuts.cpp).
    void bindShortcuts();
    void syncShortcuts();
    void captionShortcuts();
    struct TFrameShortcut
    {
        QAction* action;
        QToolButton* button;
        TRibbonTab* tab;
    };
    QList<TFrameShortcut> FShortcuts;
    void PrepareNewCertificate();
    bool LoadCertificate();
    bool EnsureFillDateIndex();

    // The package commands (mainfrm_packages.cpp).
    void bindPackageCommands();
    qint64 certificateReadyForExport();
    void btnImportIMFXClick();
    // The register's export, sign-and-send and replies (registerexchange.cpp).
    std::unique_ptr<TRegisterExchange> FExchange;
    TImfxImageDocuments& documentList();
    // The attached-documents window and the list following the editor's certificate.
    void bindDocumentCommands();
    void openDocuments();
    void followEditorDocuments(qint64 corId, bool asNew);
    void storeDocuments(qint64 corId);
    std::unique_ptr<TImfxImageDocuments> DocImgList;

    TDbTable ListTable;
    // The print sub-menu's template entries from doc_mask, in index order.
    QList<QAction*> FTemplateActions;

    TRibbon* rib = nullptr;
    TRibbonTab* ribList = nullptr;
    TRibbonTab* ribEdit = nullptr;
    TRibbonTab* ribPrint = nullptr;
    TRibbonTab* ribSet = nullptr;
    QMenu* btnPrintMenu = nullptr;
    QMenu* btnSkinsMenu = nullptr;
    QComboBox* cbLanguage = nullptr;

    QStackedWidget* pages = nullptr;
    QWidget* ListPage = nullptr;
    QWidget* EditPage = nullptr;
    QWidget* PrintPage = nullptr;
    QWidget* SettingsPage = nullptr;
    QScrollArea* sbEdit = nullptr;
    QScrollArea* sbSet = nullptr;
    QScrollArea* sbPrint = nullptr;
    TPagePreview* PagePreview = nullptr;
    std::shared_ptr<TPrintPages> PrintPages;
    TSettingsPage* SettingsView = nullptr;
    TRegisterView* RegisterView = nullptr;
    TCertEditPage* CertPage = nullptr;

    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QWidget* ZoomContainer = nullptr;
    QSlider* ZoomBar = nullptr;
    QLabel* ZoomLabel = nullptr;
    QLabel* KeyStatePanel = nullptr;
    QLabel* UnsharedPanel = nullptr; // shown only while the shared server is away

    // Print page controls whose values the settings keep.
    TRadioGroup* rgPrintBlank = nullptr;
    QComboBox* cbZoom = nullptr;
    QRadioButton* rbFitPage = nullptr;
    QRadioButton* rbFitWidth = nullptr;
    QRadioButton* rbOnePage = nullptr;
    QRadioButton* rbTwoPages = nullptr;
    QCheckBox* cbGrid = nullptr;
    QRadioButton* rbZoomCursor = nullptr;
    QRadioButton* rbHandCursor = nullptr;
    QSpinBox* edTopMargin = nullptr;
    QSpinBox* edBotMargin = nullptr;
    QSpinBox* edLeftMargin = nullptr;
    QSpinBox* edRightMargin = nullptr;

    void createRibbon();
    void createListTab();
    void createEditTab();
    void createPrintTab();
    void createSetTab();
    void createPages();
    void createPrintPage();
    void createStatusBar();
    void applyInitialGeometry();

    void ribTabChanged(TRibbonTab* tab);
    void pagesChange(int index);
    bool leaveEditor();
    bool switchToList();
    void switchToEdit();
    bool switchToPrint();
    void switchToSettings();
    void buildPrintPages();
    void ListChanged();
    void OpenCertificateFromList(qint64 corId, bool asNew);
    void leaveSettings();
    void fillSettingsPage();

    void applyCaptionsTo(QObject* object, const QString& text, bool hint);
    void applyColumnCaptions();
    void captionUnsharedPanel();
    QString FUnsharedServer;
    void rebuildZoomCombo();
    void updateModeTexts();

    void FormShow();
    void FormClose();
    void DeferredInit();
    void fillPrintTemplates();
    // A print menu template entry: the template in the rich-text window.
    void btnEditFileMaskClick(QAction* sender);
    void readEdsLibraryPath();
    void ListReady();
    void FocusControl(QObject* control);
    void FocusField(QObject* control);
    void ZoomBarChange();
    void FormActivate();
    void AttachDocsWindow(QObject* window, bool attach);

    // The print page (mainfrm_printing.cpp).
    void bindPrintPage();
    void bindGoodsCapacityCheck();
    QPrinter* previewPrinter();
    void loadPrinterOffset();
    QMarginsF printMargins() const;
    qint64 currentPrintCorId();
    TComposeOptions composeOptions();
    void ComposePrintPages(int mode);
    void ComposeStatementPages(int kind);
    void showAlignmentPage();
    void pagesComposed(qint64 corId);
    void captionPrintCert();
    bool printPageKey(QWidget* widget, const QKeyEvent& key);
    void SetPageNo(int pageNo);
    void updateNavigation();
    void FitPreview();
    void previewClicked(QPoint pos, bool zoomIn);
    void btnCertPrintClick();
    void btnPrinterClick();
    void printFromList(int kind);
    std::shared_ptr<QPrinter> FPrinter; // shared: the header only names QPrinter
    std::function<void()> FRecompose;   // the last composition again, for the same pages
    double FZoom = 1.0;
    bool FLoadingOffset = false;
    QLabel* lbPrintCert = nullptr;
    std::optional<QString> FComposedNumber; // the certificate number of the composed pages
    QDoubleSpinBox* edOffsetX = nullptr;
    QDoubleSpinBox* edOffsetY = nullptr;

    bool FClosed = false;
    // The attached-documents window, closed whenever this window is activated.
    QPointer<QWidget> FDocsWindow;
};
