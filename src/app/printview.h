#pragma once

#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QPrinter;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TDbDatabase;
class TPagePreview;
class TPrintPages;
class TRadioGroup;
struct TComposeOptions;
struct TMainWindowSettings;

// The print page: the composed pages of the register's current certificate (or its
// application, or the alignment page), their preview with zoom, view and navigation, the
// margins, the printer with its calibration, printing and PDF. The main window places it,
// hands it the ribbon's print controls and routes the commands to it.
class TPrintView : public QWidget
{
    Q_OBJECT
public:
    // What the page needs of the window around it.
    struct THost
    {
        std::function<TDbDatabase*()> database;
        std::function<qint64()> currentCorId;
    };
    // The ribbon's controls of the print tab, which the page keeps in step.
    struct TRibbonControls
    {
        TRadioGroup* mode = nullptr;
        QToolButton* print = nullptr;
        QToolButton* printer = nullptr;
        QToolButton* savePdf = nullptr;
    };

    TPrintView(THost host, TRibbonControls ribbon, QWidget* parent = nullptr);
    ~TPrintView() override;

    // `asked`: the user asked for this composition (not a calibration or printer change).
    void ComposePrintPages(int mode, bool asked = true);
    void ComposeStatementPages(int kind);
    void showAlignmentPage();
    // The print mode chosen on the ribbon (1 data only, 2 blank only, 3 data on blank).
    int mode() const;
    // After a save, while the user still has the certificate in front of him: goods that the
    // print template's goods area cannot hold, named by their first line.
    void warnUnfitGoods(qint64 corId);

    // The commands of the ribbon's print group.
    void btnCertPrintClick();
    void btnPrinterClick();
    void btnSavePdfClick();

    void loadSettings(const TMainWindowSettings& window);
    void loadFirstStartSettings();
    void saveSettings(TMainWindowSettings& window) const;
    void retranslate();
    // Where the focus goes each time the page is shown.
    QWidget* firstControl() const;

    int PreviewCursor = 40; // PreviewCursorShape number: 40 magnifier, 41 hand

Q_SIGNALS:
    // Pages were composed (the window is printing now).
    void pagesComposed();
    // The print commands' enabled state or tool tips were set again.
    void printCommandsChanged(bool printerPresent);

private:
    void createControls();
    void bindControls();
    QPrinter* previewPrinter();
    void loadPrinterOffset();
    QMarginsF printMargins() const;
    TComposeOptions composeOptions();
    void afterComposition(qint64 corId);
    void captionPrintCert();
    void updatePrinterCommands();
    bool printPageKey(QWidget* widget, const QKeyEvent& key);
    void SetPageNo(int pageNo);
    void updateNavigation();
    void FitPreview();
    void previewClicked(QPoint pos, bool zoomIn);
    void rebuildZoomCombo();

    THost FHost;
    TRibbonControls FRibbon;
    std::shared_ptr<TPrintPages> PrintPages;
    std::shared_ptr<QPrinter> FPrinter; // shared: the header only names QPrinter
    std::function<void()> FRecompose;   // the last composition again, for the same pages
    double FZoom = 1.0;
    bool FLoadingOffset = false;
    bool FMarginsPlacePages = false;        // the composed pages sit inside the margins
    std::optional<QString> FComposedNumber; // the certificate number of the composed pages
    QString FPdfFolder;                     // where the last PDF went, offered next time

    QScrollArea* sbPrint = nullptr;
    TPagePreview* PagePreview = nullptr;
    QLabel* lbPrintCert = nullptr;
    QLabel* lbPrinterNote = nullptr; // no printer: preview and PDF only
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
    QDoubleSpinBox* edOffsetX = nullptr;
    QDoubleSpinBox* edOffsetY = nullptr;
};
