#pragma once

#include "loadscheme.h"
#include "workbook.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QTabBar;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TSheetModel;

// The goods import window: a workbook's sheet, the load scheme's items beside it, and
// "Load" sending the goods lines to the opener as a directory-500 result.
class TfrmLoadInvoice : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmLoadInvoice(QWidget* opener, QWidget* parent = nullptr);
    ~TfrmLoadInvoice() override;

    // False with the reason when the file is no readable workbook (the window then keeps
    // what it showed).
    bool openWorkbook(const QString& fileName, QString* error);
    const TLoadScheme& scheme() const { return FScheme; }

    void btnLoadClick();
    void btnSaveSchemeClick(bool asNew);
    void btnDeleteSchemeClick();

private:
    void buildWindow();
    void setActiveSheet(int index);
    void refreshItems();
    void applyScheme(qint64 id);
    void loadSchemes();
    QTreeWidgetItem* itemRow(int number) const;
    int focusedItem() const;
    void columnHeaderDblClick(int column);
    void rowHeaderDblClick(int row);
    void cellDblClick(int row, int column);
    void updateSchemeCommands();

    QPointer<QWidget> FOpener;
    std::unique_ptr<TWorkbook> FBook;
    int FSheet = -1;
    TLoadScheme FScheme;
    TSheetModel* FModel;
    QTableView* FSheetView;
    QTabBar* FSheetTabs;
    QTreeWidget* FTree;
    QComboBox* FSchemeBox;
    QAction* FDeletePrevious;
    QAction* FDeleteScheme;
    QAction* FSaveAsScheme;
};

// Opens (or raises) the import window for the editor page: asks for a workbook and shows
// the window only when one was read.
QWidget* OpenGoodsImport(QWidget* opener, int zoomPercent, const QRect& placement);
