#pragma once

#include "widgets/errorlist.h"
#include "storage/dbtable.h"
#include "wndstate.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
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
class TPrintPages;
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
    bool EnsureFillDateIndex();
    void ShowListFirst();
    void ApplyEditorZoom();
    void ApplyLanguageCaptions();
    void LoadMainSettings();
    void SaveMainSettings();

    void AskSaveChanges(bool closing);
    // The editor's part (the frame's share of it for now).
    void PrepareNewCertificate();
    bool LoadCertificate();
    bool SaveCertificate(bool closing);
    void ResetChangeFlags();
    // The register and the editor, made once the database is open.
    void CreateCertificatePages();
    bool CertificateChanged() const;
    TRegisterView* RegisterView = nullptr;
    TCertEditPage* CertPage = nullptr;

    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);
    int ListRecordCount();

    // Ribbon handlers.
    bool ribTabChanging(TRibbonTab* newTab);
    void btnCloseClick();
    void btnAboutClick();
    void btnBackClick();
    void btnSettingsClick();
    void btnSaveParamsClick();
    void btnCancelParamsClick();
    void btnSkinsSkinChanged(const QString& skinName);
    void cbLanguagePropertiesChange();

    bool Initialized = false;
    bool ListBound = false; // the register's grid got its data (WM_LISTREADY)
    TWndState WndState = wsList;
    bool FDataChanged = false;
    bool FDocImgChanged = false;
    int FEditChangeCount = 0;
    bool FGridChange = false;
    bool FEditChange = false;
    bool FGridLock = false;
    TErrorList Warn;
    std::unique_ptr<QPrinter> PreviewPrinter;
    qint32 cor_id = 0;
    double Zoom = 1.0;
    QString lbBrowseCaption;
    // The print sub-menu's template entries from doc_mask, in index order.
    QList<QAction*> FTemplateActions;

    TDbTable LngTable;
    TDbTable Cert_types;
    TDbTable CliTable;
    TDbTable cliTable2;
    TDbTable GoodsTable;
    TDbTable ListTable;
    TDbTable DocMaskTable;

    TRibbon* rib;
    TRibbonTab* ribList;
    TRibbonTab* ribEdit;
    TRibbonTab* ribPrint;
    TRibbonTab* ribSet;
    QMenu* btnPrintMenu;
    QMenu* btnSkinsMenu;
    QComboBox* cbLanguage;

    QStackedWidget* pages;
    QWidget* ListPage;
    QWidget* EditPage;
    QWidget* PrintPage;
    QWidget* SettingsPage;
    QScrollArea* sbEdit;
    QScrollArea* sbSet;
    QScrollArea* sbPrint;
    TPagePreview* PagePreview = nullptr;
    std::shared_ptr<TPrintPages> PrintPages;
    TSettingsPage* SettingsView;

    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QWidget* ZoomContainer;
    QSlider* ZoomBar;
    QLabel* ZoomLabel;
    QLabel* KeyStatePanel;

    // Print page controls whose values the settings keep.
    TRadioGroup* rgPrintBlank;
    QComboBox* cbZoom;
    QRadioButton* rbFitPage;
    QRadioButton* rbFitWidth;
    QRadioButton* rbOnePage;
    QRadioButton* rbTwoPages;
    QCheckBox* cbGrid;
    QRadioButton* rbZoomCursor;
    QRadioButton* rbHandCursor;
    QSpinBox* edTopMargin;
    QSpinBox* edBotMargin;
    QSpinBox* edLeftMargin;
    QSpinBox* edRightMargin;
    int PreviewCursor = 40; // PreviewCursorShape number: 40 magnifier, 41 hand

Q_SIGNALS:
    // WM_LISTREADY (wParam 0): the register binds its grid to the certificate table now.
    void listReady();
    // A window message the frame leaves to the pages (picked values, locate, documents text).
    void windowMessage(TWindowMessage* message);
    // A template of the print sub-menu was chosen (its doc_mask id).
    void docTemplateChosen(int id);
    void languageChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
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
    void switchToList();
    void switchToEdit();
    bool switchToPrint();
    void switchToSettings();
    void buildPrintPages();
    void ListChanged();
    void OpenCertificateFromList(qint64 corId, bool asNew);
    void leaveSettings();
    void fillSettingsPage();

    void applyCaptionsTo(QObject* object, const QString& text, bool hint);
    void rebuildZoomCombo();
    void updateModeTexts();

    void FormShow();
    void FormClose();
    void DeferredInit();
    void fillPrintTemplates();
    void readEdsLibraryPath();
    void ListReady();
    void FocusControl(QObject* control);
    void FocusField(QObject* control);
    void DocsChanged(bool changed);
    void ZoomBarChange();
    void FormActivate();
    void AttachDocsWindow(QObject* window, bool attach);

    bool FClosed = false;
    // The attached-documents window, closed whenever this window is activated.
    QPointer<QWidget> FDocsWindow;
};
