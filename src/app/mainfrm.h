#pragma once

#include "storage/dbtable.h"
#include "wndstate.h"

#include <QMainWindow>

#include <memory>

class QAction;
class TEditorDocuments;
class TRegisterExchange;
class TRegisterPackages;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class TRadioGroup;
class TSettingsPage;
class TCertEditPage;
class TPrintTemplates;
class TPrintView;
class TRegisterView;
class TRibbon;
class TRibbonTab;
class TWindowMessage;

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
    // A package opened from outside (the file manager, a second start): asks whether to add
    // its certificates, then imports it as the ribbon's import does.
    void OpenPackageFile(const QString& path);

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

    // The register's package and exchange commands and the editor's attached documents, each
    // its own class; the window creates them and routes its buttons there (mainfrm_packages.cpp).
    void createPackageOwners();
    void bindPackageCommands();
    std::unique_ptr<TEditorDocuments> FDocuments;
    std::unique_ptr<TRegisterPackages> FPackages;
    std::unique_ptr<TRegisterExchange> FExchange;

    TDbTable ListTable;
    // The print sub-menu's template entries from doc_mask.
    std::unique_ptr<TPrintTemplates> FPrintTemplates;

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
    TPrintView* PrintPage = nullptr;
    QWidget* SettingsPage = nullptr;
    QScrollArea* sbEdit = nullptr;
    QScrollArea* sbSet = nullptr;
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

    // The print mode on the print tab's ribbon; the print page keeps it in step.
    TRadioGroup* rgPrintBlank = nullptr;

    void createRibbon();
    void createListTab();
    void createEditTab();
    void createPrintTab();
    void createSetTab();
    void createPages();
    void createStatusBar();
    void applyInitialGeometry();

    void ribTabChanged(TRibbonTab* tab);
    void pagesChange(int index);
    bool leaveEditor();
    // What the editor page says of itself: a certificate open on it, new or stored.
    bool editorOpen() const;
    TWndState editorState() const;
    bool switchToList();
    void switchToEdit();
    bool switchToPrint();
    void switchToSettings();
    void ListChanged();
    void OpenCertificateFromList(qint64 corId, bool asNew);
    void leaveSettings();
    void fillSettingsPage();

    void applyCaptionsTo(QObject* object, const QString& text, bool hint);
    void applyColumnCaptions();
    void captionUnsharedPanel();
    QString FUnsharedServer;
    void updateModeTexts();

    void FormShow();
    void FormClose();
    void DeferredInit();
    void readEdsLibraryPath();
    void ListReady();
    void FocusControl(QObject* control);
    void FocusField(QObject* control);
    void ZoomBarChange();
    void FormActivate();

    // The print page and the print commands' routing (mainfrm_printing.cpp).
    TPrintView* createPrintView();
    void bindGoodsCapacityCheck();
    void addStatementToGridMenu();
    void printFromList(int kind);

    bool FClosed = false;
};
