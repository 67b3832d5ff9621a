#pragma once

#include "loadscheme.h"
#include "schemechooser.h"
#include "workbook.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QSpinBox;
class QSplitter;
class QTabBar;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TSheetModel;

// The certificate a goods import window works for: a ticket the editor gives each
// certificate it holds (the result carries it back) and how the title names it.
struct TImportTarget
{
    qint64 ticket = 0;
    QString caption; // bilingual
};

// The goods import window: a workbook's sheet, the load scheme's items beside it, and
// "Load" sending the goods lines to the opener as a directory-500 result. The scheme's
// storage is TSchemeChooser's; the window only shows it and passes on what the user does.
class TfrmLoadInvoice : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmLoadInvoice(QWidget* opener, QWidget* parent = nullptr);
    ~TfrmLoadInvoice() override;

    // False with the reason when the file is no readable workbook (the window then keeps
    // what it showed).
    bool openWorkbook(const QString& fileName, QString* error);
    const TLoadScheme& scheme() const { return FChooser.scheme(); }

    // The certificate the goods go to; the title names it and every result carries its
    // ticket (lParam of WM_DIRRESULT).
    void setTarget(const TImportTarget& target);
    const TImportTarget& target() const { return FTarget; }
    // The editor left the certificate: asks whether to keep changed bindings, then closes.
    void certificateLeft();

    void btnLoadClick();
    void btnSaveSchemeClick(bool asNew);
    void btnRenameSchemeClick();
    void btnDeleteSchemeClick();

    // Places the window as it was last closed (tree width, Delete earlier goods), or over
    // placement the first time.
    void RestoreState(const QRect& placement);

    // The opener's zoom: scales the tree and becomes every sheet's zoom.
    void SetZoom(int percent);
    int Zoom() const { return FZoom; }
    // The active sheet's zoom; each sheet keeps its own while the user switches.
    int SheetZoom() const;
    void SetSheetZoom(int percent);

    // Where a context menu of the sheet was asked for.
    enum class TSheetArea
    {
        Cell,
        ColumnHeader,
        RowHeader
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void setActiveSheet(int index);
    void refreshItems();
    void loadSchemes();
    void updateTitle();
    QTreeWidgetItem* itemRow(int number) const;
    int focusedItem() const;
    void columnHeaderDblClick(int column);
    void rowHeaderDblClick(int row);
    void cellDblClick(int row, int column);
    void updateSchemeCommands();
    void buildSheetMenu();
    void popupSheetMenu(TSheetArea area, const QPoint& globalPos);
    void takeFocusedCell(int number);
    void selectRange();
    QWidget* createValueEditor(int number, QWidget* parent) const;
    void typeValue(int number, const QString& text);
    void applySheetZoom();

    QPointer<QWidget> FOpener;
    std::unique_ptr<TWorkbook> FBook;
    int FSheet = -1;
    TSchemeChooser FChooser;
    TImportTarget FTarget;
    QString FFileName;
    TSheetModel* FModel;
    QTableView* FSheetView;
    QTabBar* FSheetTabs;
    QTreeWidget* FTree;
    QSplitter* FSplitter;
    QComboBox* FSchemeBox;
    QAction* FDeletePrevious;
    QAction* FDeleteScheme;
    QAction* FSaveAsScheme;
    QMenu* FSheetMenu;
    QAction* FItemCommands[TLoadScheme::ItemCount];
    QAction* FSelectRange;
    QSpinBox* FZoomBox;
    std::vector<int> FSheetZooms;
    int FZoom = 100;
    QFont FSheetFont;
    int FColumnWidth = 0;
    int FRowHeight = 0;
};

// Opens (or raises) the import window for the editor page's certificate: asks for a
// workbook and shows the window only when one was read. A window open for another
// certificate is closed first.
TfrmLoadInvoice* OpenGoodsImport(QWidget* opener, int zoomPercent, const QRect& placement,
                                 const TImportTarget& target);
