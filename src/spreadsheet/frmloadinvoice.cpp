#include "frmloadinvoice.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "loadschemestore.h"
#include "sheetmodel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int DirImportedGoods = 500;
constexpr int NumberRole = Qt::UserRole + 1;

QPointer<TfrmLoadInvoice> OpenWindow;

} // namespace

TfrmLoadInvoice::TfrmLoadInvoice(QWidget* opener, QWidget* parent)
    : QWidget(parent, Qt::Window), FOpener(opener)
{
    setObjectName(u"frmLoadInvoice"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    loadSchemes();
}

TfrmLoadInvoice::~TfrmLoadInvoice() = default;

void TfrmLoadInvoice::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QToolBar(this);
    layout->addWidget(toolbar);
    auto addCommand = [this, toolbar](const char16_t* name, const char16_t* caption) {
        QAction* action = toolbar->addAction(PickLangText(QString::fromUtf16(caption)));
        action->setObjectName(QString::fromUtf16(name));
        action->setToolTip(action->text());
        return action;
    };
    connect(addCommand(u"btnLoad", u"Внести данные в сертификат|Внести дані у сертифікат"),
            &QAction::triggered, this, &TfrmLoadInvoice::btnLoadClick);
    FDeletePrevious = addCommand(u"btnDeletePrevious",
                                 u"Удалять ранее внесенные товары|Вилучати раніше внесені товари");
    FDeletePrevious->setCheckable(true);
    FSchemeBox = new QComboBox(this);
    FSchemeBox->setObjectName(u"cbScheme"_s);
    FSchemeBox->setEditable(true);
    FSchemeBox->setMinimumContentsLength(20);
    FSchemeBox->setToolTip(PickLangText(u"Схема загрузки данных|Схема внесення даних"));
    toolbar->addWidget(FSchemeBox);
    connect(FSchemeBox, &QComboBox::activated, this, [this](int index) {
        applyScheme(FSchemeBox->itemData(index).toLongLong());
        TXmlIniFile ini;
        TLoadSchemeStore(ini).makeCurrent(FSchemeBox->itemText(index));
    });
    connect(addCommand(u"btnSaveScheme", u"Сохранить схему|Зберегти схему"), &QAction::triggered,
            this, [this] { btnSaveSchemeClick(false); });
    FSaveAsScheme =
        addCommand(u"btnSaveSchemeAs", u"Сохранить схему как новую|Зберегти схему як нову");
    connect(FSaveAsScheme, &QAction::triggered, this, [this] { btnSaveSchemeClick(true); });
    FDeleteScheme = addCommand(u"btnDeleteScheme", u"Удалить схему|Вилучити схему");
    connect(FDeleteScheme, &QAction::triggered, this, &TfrmLoadInvoice::btnDeleteSchemeClick);
    connect(addCommand(u"btnOpenFile", u"Открыть файл...|Відкрити файл..."), &QAction::triggered,
            this, [this] {
                const QString name = QFileDialog::getOpenFileName(
                    this, PickLangText(u"Выбор книги Microsoft Excel|Вибір книги Microsoft Excel"),
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                    u"Книги Microsoft Excel (*.xlsx *.xls *.ods);;%1 (*)"_s.arg(
                        PickLangText(u"Все файлы|Всі файли")));
                QString error;
                if (!name.isEmpty() && !openWorkbook(name, &error))
                    QMessageBox::critical(this, PickLangText(u"Ошибка|Помилка"),
                                          PickLangText(error));
            });
    connect(addCommand(u"btnExit", u"Выход|Вихід"), &QAction::triggered, this, &QWidget::close);

    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);
    FTree = new QTreeWidget(splitter);
    FTree->setObjectName(u"SchemeTree"_s);
    FTree->setColumnCount(2);
    FTree->setHeaderLabels({PickLangText(u"Графы сертификата|Графи сертификату"), QString()});
    FTree->setRootIsDecorated(false);
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n) {
        auto* row = new QTreeWidgetItem(FTree, {PickLangText(TLoadScheme::caption(n))});
        row->setData(0, NumberRole, n);
    }
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        const int n = row->data(0, NumberRole).toInt();
        if (column != 0 || n < 1 || row->checkState(0) == Qt::PartiallyChecked)
            return;
        TLoadXlsItem& it = FScheme.item(n);
        const bool used = row->checkState(0) == Qt::Checked && it.column >= 0;
        if (used != it.used) {
            it.used = used;
            refreshItems();
        }
    });

    auto* sheetSide = new QWidget(splitter);
    auto* sheetLayout = new QVBoxLayout(sheetSide);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    FModel = new TSheetModel(this);
    FSheetView = new QTableView(sheetSide);
    FSheetView->setObjectName(u"SheetView"_s);
    FSheetView->setModel(FModel);
    FSheetView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sheetLayout->addWidget(FSheetView, 1);
    FSheetTabs = new QTabBar(sheetSide);
    FSheetTabs->setObjectName(u"SheetTabs"_s);
    FSheetTabs->setShape(QTabBar::RoundedSouth);
    sheetLayout->addWidget(FSheetTabs);
    connect(FSheetTabs, &QTabBar::currentChanged, this, &TfrmLoadInvoice::setActiveSheet);
    connect(FSheetView->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TfrmLoadInvoice::columnHeaderDblClick);
    connect(FSheetView->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TfrmLoadInvoice::rowHeaderDblClick);
    connect(FSheetView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { cellDblClick(index.row(), index.column()); });
    splitter->setStretchFactor(1, 3);
    resize(1000, 600);
}

bool TfrmLoadInvoice::openWorkbook(const QString& fileName, QString* error)
{
    auto book = TWorkbook::open(fileName, error);
    if (!book)
        return false;
    FBook = std::move(book);
    FSheet = -1;
    FModel->setSheet(nullptr, -1);
    {
        const QSignalBlocker blocker(FSheetTabs);
        while (FSheetTabs->count() > 0)
            FSheetTabs->removeTab(0);
        for (const TSheet& sheet : FBook->sheets)
            FSheetTabs->addTab(sheet.name);
    }
    setWindowTitle(u"%1 %2"_s.arg(PickLangText(u"Загрузка данных из|Внесення даних з"),
                                  QFileInfo(fileName).fileName()));
    TXmlIniFile ini;
    ini.WriteString(u"xlsload"_s, u"Source"_s, QFileInfo(fileName).absolutePath());
    setActiveSheet(FBook->sheetCount() > 0 ? 0 : -1);
    return true;
}

void TfrmLoadInvoice::setActiveSheet(int index)
{
    FSheet = index;
    FModel->setSheet(FBook.get(), index);
    FScheme.clearPlaces();
    const TSheet* sheet = FBook ? FBook->sheet(index) : nullptr;
    if (sheet && !sheet->usedRange.isEmpty()) {
        FScheme.item(TLoadScheme::StartRow).setRow(sheet->usedRange.firstRow);
        FScheme.item(TLoadScheme::EndRow).setRow(sheet->usedRange.lastRow);
    }
    for (const TCellRange& area : sheet ? sheet->merged : std::vector<TCellRange>{})
        FSheetView->setSpan(area.firstRow, area.firstColumn, area.lastRow - area.firstRow + 1,
                            area.lastColumn - area.firstColumn + 1);
    if (FSchemeBox->count() > 0)
        applyScheme(FSchemeBox->itemData(0).toLongLong());
    refreshItems();
}

void TfrmLoadInvoice::loadSchemes()
{
    TXmlIniFile ini;
    const TLoadSchemeStore store(ini);
    FSchemeBox->clear();
    for (const TLoadSchemeStore::Entry& entry : store.entries())
        FSchemeBox->addItem(entry.name, entry.id);
    if (FSchemeBox->count() == 0)
        FSchemeBox->setEditText(TLoadSchemeStore::undefinedName().section(u'|', 1));
    updateSchemeCommands();
}

void TfrmLoadInvoice::applyScheme(qint64 id)
{
    TXmlIniFile ini;
    FScheme.readLines(TLoadSchemeStore(ini).scheme(id).lines());
    const TSheet* sheet = FBook ? FBook->sheet(FSheet) : nullptr;
    if (sheet && !sheet->usedRange.isEmpty())
        FScheme.fitRows(sheet->usedRange.firstRow, sheet->usedRange.lastRow);
    refreshItems();
}

void TfrmLoadInvoice::updateSchemeCommands()
{
    FDeleteScheme->setVisible(FSchemeBox->count() > 1);
    FSaveAsScheme->setEnabled(FSchemeBox->count() > 0);
}

void TfrmLoadInvoice::refreshItems()
{
    const QSignalBlocker blocker(FTree);
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n) {
        QTreeWidgetItem* row = itemRow(n);
        const TLoadXlsItem& it = FScheme.item(n);
        row->setText(1, it.displayValue());
        QFont font = row->font(1);
        font.setBold(it.used);
        row->setFont(1, font);
        if (it.isRow)
            row->setData(0, Qt::CheckStateRole, QVariant());
        else
            row->setCheckState(0, it.used ? Qt::Checked : Qt::Unchecked);
    }
}

QTreeWidgetItem* TfrmLoadInvoice::itemRow(int number) const
{
    return FTree->topLevelItem(number - 1);
}

int TfrmLoadInvoice::focusedItem() const
{
    const QTreeWidgetItem* row = FTree->currentItem();
    return row ? row->data(0, NumberRole).toInt() : 0;
}

void TfrmLoadInvoice::columnHeaderDblClick(int column)
{
    const int n = focusedItem();
    if (n > 0 && !FScheme.item(n).isRow && !FScheme.item(n).isCell) {
        FScheme.item(n).setColumn(column);
        refreshItems();
    }
}

void TfrmLoadInvoice::rowHeaderDblClick(int row)
{
    const int n = focusedItem();
    if (n > 0 && FScheme.item(n).isRow) {
        FScheme.item(n).setRow(row);
        refreshItems();
    }
}

void TfrmLoadInvoice::cellDblClick(int row, int column)
{
    const int n = focusedItem();
    if (n > 0 && FScheme.item(n).isCell) {
        FScheme.item(n).setRow(row);
        FScheme.item(n).setColumn(column);
        refreshItems();
    }
}

void TfrmLoadInvoice::btnLoadClick()
{
    if (!FBook || !FBook->sheet(FSheet))
        return;
    const TGoodsImport result =
        BuildGoodsImport(*FBook, FSheet, FScheme, FDeletePrevious->isChecked());
    switch (result.result) {
    case TGoodsImport::Result::NothingChosen:
        return;
    case TGoodsImport::Result::Refused:
        QMessageBox::warning(this, PickLangText(u"Предупреждение|Попередження"),
                             PickLangText(result.message));
        return;
    case TGoodsImport::Result::NoLines:
        break;
    case TGoodsImport::Result::Loaded:
        if (FOpener)
            SendWindowMessage(FOpener, WM_DIRRESULT, this, DirImportedGoods, 0, result.document);
        btnSaveSchemeClick(false);
        break;
    }
    close();
}

void TfrmLoadInvoice::btnSaveSchemeClick(bool asNew)
{
    const QString name = FSchemeBox->currentText();
    TXmlIniFile ini;
    TLoadSchemeStore store(ini);
    const QString saved = store.save(name, FScheme, asNew);
    if (saved.isEmpty())
        return;
    const QSignalBlocker blocker(FSchemeBox);
    FSchemeBox->clear();
    for (const TLoadSchemeStore::Entry& entry : store.entries())
        FSchemeBox->addItem(entry.name, entry.id);
    FSchemeBox->setCurrentIndex(FSchemeBox->findText(saved));
    updateSchemeCommands();
}

void TfrmLoadInvoice::btnDeleteSchemeClick()
{
    TXmlIniFile ini;
    TLoadSchemeStore store(ini);
    if (!store.remove(FSchemeBox->currentText()))
        return;
    loadSchemes();
    if (FSchemeBox->count() > 0)
        applyScheme(FSchemeBox->itemData(0).toLongLong());
}

QWidget* OpenGoodsImport(QWidget* opener, int zoomPercent, const QRect& placement)
{
    Q_UNUSED(zoomPercent);
    if (OpenWindow) {
        OpenWindow->setWindowState(OpenWindow->windowState() & ~Qt::WindowMinimized);
        OpenWindow->raise();
        OpenWindow->activateWindow();
        return OpenWindow;
    }
    TXmlIniFile ini;
    const QString folder = ini.ReadString(u"xlsload"_s, u"Source"_s);
    const QString name = QFileDialog::getOpenFileName(
        opener, PickLangText(u"Выбор книги Microsoft Excel|Вибір книги Microsoft Excel"), folder,
        u"Книги Microsoft Excel (*.xlsx *.xls *.ods);;%1 (*)"_s.arg(
            PickLangText(u"Все файлы|Всі файли")));
    if (name.isEmpty())
        return nullptr;
    auto* window = new TfrmLoadInvoice(opener, opener ? opener->window() : nullptr);
    QString error;
    if (!window->openWorkbook(name, &error)) {
        QMessageBox::critical(opener, PickLangText(u"Ошибка|Помилка"), PickLangText(error));
        delete window;
        return nullptr;
    }
    if (placement.isValid())
        window->setGeometry(placement);
    OpenWindow = window;
    window->show();
    return window;
}
