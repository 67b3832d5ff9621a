/*
 * Shows one sheet of a spreadsheet workbook beside a tree of load scheme items, lets the user bind
 * rows, columns and cells to those items, and sends the resulting goods document to the opener as
 * WM_DIRRESULT. The scheme held by FChooser is the source of the bindings: typing, double clicks
 * and the context menu write to it, and refreshItems redraws the tree from it. FSheet is an index
 * shared by the workbook's sheets, the tab bar and FSheetZooms, so openWorkbook rebuilds all three
 * before it calls setActiveSheet. OpenGoodsImport is the way in: it reuses the open window when
 * the ticket matches, and otherwise closes it and starts a new one.
 */
#include "frmloadinvoice.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "loadschemestore.h"
#include "schemevaluedelegate.h"
#include "sheetmodel.h"
#include "widgets/filechoice.h"
#include "widgets/formsettings.h"
#include "widgets/messageboxdlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <climits>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int DirImportedGoods = 500;
// Tree rows carry their item number, from 1 to ItemCount, under this role. A row without it reads
// back as 0, which is how the empty bands are told from items.
constexpr int NumberRole = SchemeItemNumberRole;

// Both limits bound the zoom box and the clamping in SetZoom and SetSheetZoom, so a step from 395
// to 405 ends at 400.
constexpr int MinZoom = 10;
constexpr int MaxZoom = 400;

// The window deletes itself on closing, and QPointer then turns null, so OpenGoodsImport can test
// it without being told.
QPointer<TfrmLoadInvoice> OpenWindow;

} // namespace

TfrmLoadInvoice::TfrmLoadInvoice(QWidget* opener, QWidget* parent)
    : QWidget(parent, Qt::Window), FOpener(opener)
{
    setObjectName(u"frmLoadInvoice"_s);
    // From here on close() also destroys the window, by a deferred delete: the method that called
    // close() can still return normally, but nobody may keep a plain pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // The widget pointers have no value until buildWindow has run, and loadSchemes fills the
    // scheme box made there, so the order is fixed.
    buildWindow();
    loadSchemes();
}

TfrmLoadInvoice::~TfrmLoadInvoice() = default;

void TfrmLoadInvoice::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(u"MainMenu"_s);
    layout->setMenuBar(menuBar);
    QMenu* fileMenu = menuBar->addMenu(u"Файл"_s);
    fileMenu->setObjectName(u"mnuFile"_s);
    auto* toolbar = new QToolBar(this);
    layout->addWidget(toolbar);
    // Captions hold two languages parted by '|', and PickLangText turns the pair into the text
    // shown.
    auto newCommand = [this](const char16_t* name, const char16_t* caption) {
        auto* action = new QAction(PickLangText(QString::fromUtf16(caption)), this);
        action->setObjectName(QString::fromUtf16(name));
        action->setToolTip(action->text());
        return action;
    };
    // Puts the command on the toolbar as well. Commands made with newCommand alone, such as
    // opening a file and exit, appear just where they are added by hand.
    auto addCommand = [newCommand, toolbar](const char16_t* name, const char16_t* caption) {
        QAction* action = newCommand(name, caption);
        toolbar->addAction(action);
        return action;
    };
    QAction* load = addCommand(u"btnLoad", u"Внести данные в сертификат|Внести дані у сертифікат");
    fileMenu->addAction(load);
    connect(load, &QAction::triggered, this, &TfrmLoadInvoice::btnLoadClick);
    FDeletePrevious = addCommand(u"btnDeletePrevious",
                                 u"Удалять ранее внесенные товары|Вилучати раніше внесені товари");
    FDeletePrevious->setCheckable(true);
    FSchemeBox = new QComboBox(this);
    FSchemeBox->setObjectName(u"cbScheme"_s);
    FSchemeBox->setEditable(true);
    // A typed name is a name for Save, never an item of the list: pressing Enter on it
    // must not make an item without a stored scheme behind it.
    FSchemeBox->setInsertPolicy(QComboBox::NoInsert);
    FSchemeBox->setMinimumContentsLength(20);
    FSchemeBox->setToolTip(PickLangText(u"Схема загрузки данных|Схема внесення даних"));
    toolbar->addWidget(FSchemeBox);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so the
    // loadSchemes call below does not lead back here. Picking the scheme that is already chosen
    // does nothing, which keeps bindings changed since it was chosen.
    connect(FSchemeBox, &QComboBox::activated, this, [this](int index) {
        if (FSchemeBox->itemText(index) != FChooser.chosenName() &&
            FChooser.choose(FSchemeBox->itemText(index))) {
            loadSchemes();
            refreshItems();
        }
    });
    connect(addCommand(u"btnSaveScheme", u"Сохранить схему|Зберегти схему"), &QAction::triggered,
            this, [this] { btnSaveSchemeClick(false); });
    FSaveAsScheme =
        addCommand(u"btnSaveSchemeAs", u"Сохранить схему как новую|Зберегти схему як нову");
    connect(FSaveAsScheme, &QAction::triggered, this, [this] { btnSaveSchemeClick(true); });
    connect(addCommand(u"btnRenameScheme", u"Переименовать схему|Перейменувати схему"),
            &QAction::triggered, this, &TfrmLoadInvoice::btnRenameSchemeClick);
    FDeleteScheme = addCommand(u"btnDeleteScheme", u"Удалить схему|Вилучити схему");
    connect(FDeleteScheme, &QAction::triggered, this, &TfrmLoadInvoice::btnDeleteSchemeClick);
    QAction* openFile = newCommand(u"btnOpenFile", u"Открыть файл...|Відкрити файл...");
    fileMenu->addAction(openFile);
    connect(openFile, &QAction::triggered, this, [this] {
        const QStringList chosen = ChooseOpenFiles(
            this,
            {PickLangText(u"Выбор книги Microsoft Excel|Вибір книги Microsoft Excel"),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
             {},
             u"Книги Microsoft Excel (*.xlsx *.xls *.ods);;%1 (*)"_s.arg(
                 PickLangText(u"Все файлы|Всі файли")),
             {}},
            false);
        // Cancelling gives an empty list, for which value(0) is an empty string, so the command
        // ends without an error message.
        const QString name = chosen.value(0);
        QString error;
        if (!name.isEmpty() && !openWorkbook(name, &error))
            QMessageBox::critical(this, PickLangText(u"Ошибка|Помилка"), PickLangText(error));
    });
    QAction* exit = newCommand(u"btnExit", u"Выход|Вихід");
    fileMenu->addAction(exit);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    auto* splitter = FSplitter = new QSplitter(this);
    layout->addWidget(splitter, 1);
    FTree = new QTreeWidget(splitter);
    FTree->setObjectName(u"SchemeTree"_s);
    FTree->setAccessibleName(PickLangText(u"Графы сертификата|Графи сертифіката"));
    FTree->setColumnCount(2);
    FTree->setHeaderLabels({PickLangText(u"Графы сертификата|Графи сертифіката"), QString()});
    FTree->setRootIsDecorated(false);
    FTree->headerItem()->setToolTip(
        1, PickLangText(u"Колонка книги MS Excel,\r\nсоответствующая графе сертификата|"
                        u"Колонка книги MS Excel,\r\nщо відповідає графі сертифіката"));
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n) {
        // An empty band parts rows, columns and cells.
        if (n == TLoadScheme::Description || n == TLoadScheme::InvoiceNumber)
            (new QTreeWidgetItem(FTree))->setFlags(Qt::NoItemFlags);
        auto* row = new QTreeWidgetItem(FTree, {PickLangText(TLoadScheme::caption(n))});
        // The empty bands shift tree positions against item numbers, so the number is stored in
        // the row and itemRow searches for it instead of indexing the tree.
        row->setData(0, NumberRole, n);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    // The captions take what the values leave.
    const int valueWidth = FTree->fontMetrics().horizontalAdvance(u"WW9999"_s) + 12;
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FTree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    FTree->header()->resizeSection(1, valueWidth);
    // The window supplies both ends of an edit: createValueEditor makes the editor, and typeValue
    // takes the text into the scheme. The tree's own text is then rewritten from the scheme by
    // refreshItems.
    auto* delegate = new TSchemeValueDelegate(FTree);
    delegate->create = [this](int n, QWidget* parent) { return createValueEditor(n, parent); };
    delegate->commit = [this](int n, const QString& text) { typeValue(n, text); };
    FTree->setItemDelegate(delegate);
    FTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // Typing goes to the value, whichever column was clicked.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Moving to column 1 raises currentChanged once more, but the column test ends it
                // there. NoUpdate moves the current cell and leaves the selection as it is.
                if (current.isValid() && current.column() == 0)
                    FTree->selectionModel()->setCurrentIndex(current.siblingAtColumn(1),
                                                             QItemSelectionModel::NoUpdate);
            });
    // Handles changes in the check box column of numbered rows; the bands, whose number is 0, are
    // passed over. refreshItems blocks the tree's signals while it writes, so its own updates do
    // not arrive here as if the user had made them.
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        const int n = row->data(0, NumberRole).toInt();
        if (column != 0 || n < 1 || row->checkState(0) == Qt::PartiallyChecked)
            return;
        TLoadXlsItem& it = FChooser.scheme().item(n);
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
    FSheetView->setAccessibleName(PickLangText(u"Лист книги MS Excel|Аркуш книги MS Excel"));
    FSheetView->setModel(FModel);
    FSheetView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Cells cut their text as spreadsheets do instead of growing rows.
    FSheetView->setWordWrap(false);
    FSheetView->verticalHeader()->setDefaultSectionSize(FSheetView->fontMetrics().height() + 6);
    FSheetView->horizontalHeader()->setDefaultSectionSize(
        FSheetView->fontMetrics().horizontalAdvance(u'0') * 14);
    sheetLayout->addWidget(FSheetView, 1);
    auto* bottom = new QHBoxLayout;
    sheetLayout->addLayout(bottom);
    FSheetTabs = new QTabBar(sheetSide);
    FSheetTabs->setObjectName(u"SheetTabs"_s);
    FSheetTabs->setAccessibleName(PickLangText(u"Листы книги MS Excel|Аркуші книги MS Excel"));
    FSheetTabs->setShape(QTabBar::RoundedSouth);
    bottom->addWidget(FSheetTabs, 1);
    FZoomBox = new QSpinBox(sheetSide);
    FZoomBox->setObjectName(u"SheetZoom"_s);
    FZoomBox->setRange(MinZoom, MaxZoom);
    FZoomBox->setSingleStep(10);
    FZoomBox->setSuffix(u" %"_s);
    FZoomBox->setValue(100);
    FZoomBox->setToolTip(PickLangText(u"Масштаб листа|Масштаб аркуша"));
    bottom->addWidget(FZoomBox);
    connect(FZoomBox, &QSpinBox::valueChanged, this, &TfrmLoadInvoice::SetSheetZoom);
    // These are the sizes at 100 percent. applySheetZoom scales from them each time and not from
    // the current sizes, so rounding does not add up over repeated zooming. They must be read
    // after the default section sizes are set above and before the first zoom.
    FSheetFont = FSheetView->font();
    FColumnWidth = FSheetView->horizontalHeader()->defaultSectionSize();
    FRowHeight = FSheetView->verticalHeader()->defaultSectionSize();
    // Matches the floor of 4 pixels that applySheetZoom puts under scaled rows and columns.
    for (QHeaderView* header : {FSheetView->horizontalHeader(), FSheetView->verticalHeader()})
        header->setMinimumSectionSize(4);
    auto* zoomIn = new QAction(FSheetView);
    zoomIn->setObjectName(u"actZoomIn"_s);
    // Plus shares a key with the equals sign on many keyboards, so Ctrl with that key zooms in
    // without Shift too.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // Limits the shortcut to times when the sheet or a child of it has the focus, so it does not
    // act while the user types in the tree or the scheme box.
    zoomIn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(zoomIn, &QAction::triggered, this, [this] { SetSheetZoom(SheetZoom() + 10); });
    auto* zoomOut = new QAction(FSheetView);
    zoomOut->setObjectName(u"actZoomOut"_s);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    zoomOut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(zoomOut, &QAction::triggered, this, [this] { SetSheetZoom(SheetZoom() - 10); });
    FSheetView->addActions({zoomIn, zoomOut});
    // A scroll area gets its wheel events through the viewport, so the filter has to sit there and
    // not on the table itself.
    FSheetView->viewport()->installEventFilter(this);
    connect(FSheetTabs, &QTabBar::currentChanged, this, &TfrmLoadInvoice::setActiveSheet);
    connect(FSheetView->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TfrmLoadInvoice::columnHeaderDblClick);
    connect(FSheetView->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TfrmLoadInvoice::rowHeaderDblClick);
    connect(FSheetView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { cellDblClick(index.row(), index.column()); });
    splitter->setStretchFactor(1, 3);
    buildSheetMenu();
    resize(1000, 600);
    // A quarter of the window, or what the captions need.
    int captionWidth = 0;
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n)
        captionWidth =
            qMax(captionWidth, FTree->fontMetrics().horizontalAdvance(itemRow(n)->text(0)));
    // Room for the check box and the item's margins beside the caption.
    const int treeWidth =
        qMax(width() / 4, captionWidth + valueWidth + FTree->frameWidth() * 2 + 48);
    splitter->setSizes({treeWidth, width() - treeWidth});
}

void TfrmLoadInvoice::buildSheetMenu()
{
    FSheetMenu = new QMenu(this);
    FSheetMenu->setObjectName(u"SheetMenu"_s);
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n) {
        QAction* action = FSheetMenu->addAction(PickLangText(TLoadScheme::caption(n)));
        action->setObjectName(u"actItem%1"_s.arg(n));
        action->setToolTip(action->text());
        connect(action, &QAction::triggered, this, [this, n] { takeFocusedCell(n); });
        // Item numbers start at 1 and the array at 0, so item n sits at n - 1; popupSheetMenu uses
        // the same shift.
        FItemCommands[n - 1] = action;
    }
    FSelectRange = FSheetMenu->addAction(PickLangText(u"Выбрать диапазон|Вибрати діапазон"));
    FSelectRange->setObjectName(u"actSelectRange"_s);
    FSelectRange->setToolTip(FSelectRange->text());
    connect(FSelectRange, &QAction::triggered, this, &TfrmLoadInvoice::selectRange);

    // The area is fixed for each source when it is connected, which is how popupSheetMenu learns
    // whether a cell or a header was clicked. Both values are captured by copy because the
    // connection outlives this call.
    auto request = [this](QWidget* source, TSheetArea area) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(source, &QWidget::customContextMenuRequested, this,
                [this, source, area](const QPoint& pos) {
                    // Scroll areas report the place in their viewport.
                    auto* scroll = qobject_cast<QAbstractScrollArea*>(source);
                    popupSheetMenu(area, (scroll ? scroll->viewport() : source)->mapToGlobal(pos));
                });
    };
    request(FSheetView, TSheetArea::Cell);
    request(FSheetView->horizontalHeader(), TSheetArea::ColumnHeader);
    request(FSheetView->verticalHeader(), TSheetArea::RowHeader);
}

// Shows one of two menus: the range command alone when enough rows are selected, or else the items
// that the clicked area can supply. Visibility is worked out anew at each opening, because the
// selection may have changed in between.
void TfrmLoadInvoice::popupSheetMenu(TSheetArea area, const QPoint& globalPos)
{
    if (!FBook || !FBook->sheet(FSheet))
        return;
    // With nothing selected these starting values stay, and bottom - top is -1 - INT_MAX, which is
    // INT_MIN: the lowest int, reached without overflow and well below the limit of 2.
    int top = INT_MAX;
    int bottom = -1;
    for (const QItemSelectionRange& range : FSheetView->selectionModel()->selection()) {
        top = qMin(top, range.top());
        bottom = qMax(bottom, range.bottom());
    }
    // A range needs at least three rows: rows 4 to 6 give 2 and count, rows 4 to 5 give 1 and do
    // not. Separate selections are taken as one span, so rows 2 and 9 picked alone also make a
    // range.
    const bool range = area != TSheetArea::ColumnHeader && bottom - top >= 2;
    FSelectRange->setVisible(range);
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n) {
        const TLoadXlsItem& it = FChooser.scheme().item(n);
        bool shown = false;
        // A cell has both a row and a column, so it can serve every kind of item. A row header
        // serves row items and a column header column items, while an item bound to a single cell
        // is offered on cells alone.
        if (!range) {
            if (it.isCell)
                shown = area == TSheetArea::Cell;
            else if (it.isRow)
                shown = area != TSheetArea::ColumnHeader;
            else
                shown = area != TSheetArea::RowHeader;
        }
        FItemCommands[n - 1]->setVisible(shown);
    }
    // popup() returns at once; the choice arrives later through the action's triggered signal, in
    // takeFocusedCell or selectRange.
    FSheetMenu->popup(globalPos);
}

// Binds the item to the view's current cell, taking just the coordinates its kind uses: a row item
// the row, a cell item both, any other item the column. Without a current cell the scheme stays
// unchanged.
void TfrmLoadInvoice::takeFocusedCell(int number)
{
    const QModelIndex focused = FSheetView->currentIndex();
    if (!focused.isValid())
        return;
    TLoadXlsItem& it = FChooser.scheme().item(number);
    if (it.isRow || it.isCell)
        it.setRow(focused.row());
    if (!it.isRow)
        it.setColumn(focused.column());
    refreshItems();
}

// Works out the span again from the live selection, with the same rule of three rows as
// popupSheetMenu. Selecting rows 5 to 9, counted from 0, sets StartRow to 5 and EndRow to 9; keep
// the two limits alike, or the command could be shown and then do nothing.
void TfrmLoadInvoice::selectRange()
{
    int top = INT_MAX;
    int bottom = -1;
    for (const QItemSelectionRange& range : FSheetView->selectionModel()->selection()) {
        top = qMin(top, range.top());
        bottom = qMax(bottom, range.bottom());
    }
    if (bottom - top < 2)
        return;
    FChooser.scheme().item(TLoadScheme::StartRow).setRow(top);
    FChooser.scheme().item(TLoadScheme::EndRow).setRow(bottom);
    refreshItems();
}

// The kind of item decides the editor: a spin box for rows, a checked text line for cells, a list
// of columns for the rest. A number outside the scheme, such as the 0 of an empty band, gets no
// editor.
QWidget* TfrmLoadInvoice::createValueEditor(int number, QWidget* parent) const
{
    if (number < 1 || number > TLoadScheme::ItemCount)
        return nullptr;
    const TLoadXlsItem& it = FChooser.scheme().item(number);
    const TSheet* sheet = FBook ? FBook->sheet(FSheet) : nullptr;
    const bool filled = sheet && !sheet->usedRange.isEmpty();
    if (it.isRow) {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(u"RowEditor"_s);
        // Rows are counted from 0 in the sheet and from 1 on the screen, so a used range of rows 0
        // to 24 lets the user type 1 to 25.
        if (filled)
            spin->setRange(sheet->usedRange.firstRow + 1, sheet->usedRange.lastRow + 1);
        else
            spin->setRange(0, 0);
        return spin;
    }
    if (it.isCell) {
        auto* line = new QLineEdit(parent);
        line->setObjectName(u"CellEditor"_s);
        line->setValidator(new TTypedValueValidator(line));
        return line;
    }
    auto* box = new QComboBox(parent);
    box->setObjectName(u"ColumnEditor"_s);
    if (filled) {
        // The list starts at the first column of the sheet even if the used range begins further
        // right, so an entry's position equals its column index.
        for (int column = 0; column <= sheet->usedRange.lastColumn; ++column)
            box->addItem(ColumnLetters(column));
    }
    return box;
}

// Takes the text finished in an editor. The scheme interprets it, given the last used row or 0
// without a filled sheet, and refreshItems then shows the scheme's own form of the value in place
// of what was typed.
void TfrmLoadInvoice::typeValue(int number, const QString& text)
{
    if (number < 1 || number > TLoadScheme::ItemCount)
        return;
    const TSheet* sheet = FBook ? FBook->sheet(FSheet) : nullptr;
    const int lastRow = sheet && !sheet->usedRange.isEmpty() ? sheet->usedRange.lastRow : 0;
    FChooser.scheme().item(number).setTypedValue(text, lastRow);
    refreshItems();
}

void TfrmLoadInvoice::RestoreState(const QRect& placement)
{
    const QStringList lines = LoadFormSettings(this, u"xlsload"_s, false);
    if (lines.isEmpty()) {
        if (placement.isValid())
            setGeometry(placement);
        return;
    }
    // The tree's share of the width when no usable value is stored. A stored share counts only
    // strictly between 0 and 1, so neither side can be restored as the whole window.
    double ratio = 0.25;
    for (const QString& line : lines) {
        const QString name = line.section(u'=', 0, 0).trimmed();
        // Without an end, section() runs to the end of the line, so a value may itself contain an
        // equals sign.
        const QString value = line.section(u'=', 1).trimmed();
        bool ok = false;
        if (name.compare(u"treewidth"_s, Qt::CaseInsensitive) == 0) {
            const double stored = value.toDouble(&ok);
            if (ok && stored > 0 && stored < 1)
                ratio = stored;
        } else if (name.compare(u"delprev"_s, Qt::CaseInsensitive) == 0)
            FDeletePrevious->setChecked(value.toInt() != 0);
    }
    // The share is applied to the present width, so the stored settings have to be loaded first. A
    // window 1200 wide with 0.3 gives the tree 360 and the sheet 840.
    const int tree = qRound(width() * ratio);
    FSplitter->setSizes({tree, qMax(0, width() - tree)});
}

void TfrmLoadInvoice::closeEvent(QCloseEvent* event)
{
    // Closing while minimized stores nothing, so the settings from the last ordinary closing
    // remain.
    if (!isMinimized()) {
        const QString ratio = QString::number(
            width() > 0 ? double(FSplitter->sizes().value(0)) / width() : 0.25, 'f', 4);
        SaveFormSettings(
            this, u"xlsload"_s,
            {u"treewidth="_s + ratio, u"delprev=%1"_s.arg(int(FDeletePrevious->isChecked()))},
            true);
    }
    QWidget::closeEvent(event);
}

// A new percent overwrites the zoom of every sheet, including those the user set one by one.
// Repeating the present percent returns early and leaves them alone.
void TfrmLoadInvoice::SetZoom(int percent)
{
    percent = qBound(MinZoom, percent, MaxZoom);
    if (percent == FZoom)
        return;
    FZoom = percent;
    QFont font = FTree->font();
    // Close to 100 the tree font is exactly 8 points; outside that band it scales, so 104 gives
    // 8.32 and 50 gives 4. At 10 percent the result of 0.8 is raised to 1, since QFont does not
    // take sizes of 0 or less and very small ones are of no use.
    if (percent >= 96 && percent <= 103)
        font.setPointSize(8);
    else
        font.setPointSizeF(qMax(1.0, 8.0 * percent / 100));
    FTree->setFont(font);
    std::fill(FSheetZooms.begin(), FSheetZooms.end(), percent);
    applySheetZoom();
}

// Falls back to the window's zoom while no sheet is active, so applySheetZoom has a value to work
// with even for a workbook without sheets.
int TfrmLoadInvoice::SheetZoom() const
{
    return FSheet >= 0 && std::size_t(FSheet) < FSheetZooms.size() ? FSheetZooms[FSheet] : FZoom;
}

void TfrmLoadInvoice::SetSheetZoom(int percent)
{
    if (FSheet < 0 || std::size_t(FSheet) >= FSheetZooms.size())
        return;
    FSheetZooms[FSheet] = qBound(MinZoom, percent, MaxZoom);
    applySheetZoom();
}

void TfrmLoadInvoice::applySheetZoom()
{
    const int percent = SheetZoom();
    {
        // Without the blocker, setValue would emit valueChanged and come back here through
        // SetSheetZoom.
        const QSignalBlocker blocker(FZoomBox);
        FZoomBox->setValue(percent);
    }
    const qreal scale = percent / 100.0;
    QFont font = FSheetFont;
    font.setPointSizeF(qMax(1.0, FSheetFont.pointSizeF() * scale));
    FSheetView->setFont(font);
    FSheetView->horizontalHeader()->setFont(font);
    FSheetView->verticalHeader()->setFont(font);
    // With a base row height of 20, a zoom of 50 gives 10, while a zoom of 10 gives 2 and is
    // raised to 4.
    FSheetView->horizontalHeader()->setDefaultSectionSize(qMax(4, qRound(FColumnWidth * scale)));
    FSheetView->verticalHeader()->setDefaultSectionSize(qMax(4, qRound(FRowHeight * scale)));
}

bool TfrmLoadInvoice::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl with the wheel zooms the sheet, as spreadsheets do.
    if (watched == FSheetView->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // An ordinary wheel notch is 120 units, so a delta of 240 makes two steps, or 20
            // percent. The event is consumed even when the steps come to 0, so the sheet does not
            // scroll while Ctrl is held.
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0)
                SetSheetZoom(SheetZoom() + steps * 10);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmLoadInvoice::openWorkbook(const QString& fileName, QString* error)
{
    // The file is read into a local first; FBook and the views are touched only once that has
    // succeeded.
    auto book = TWorkbook::open(fileName, error);
    if (!book)
        return false;
    FBook = std::move(book);
    FSheet = -1;
    // Has to be sized before setActiveSheet, because applySheetZoom looks up the new sheet's zoom
    // in it. Zooms set for the previous workbook's sheets end here.
    FSheetZooms.assign(std::size_t(FBook->sheetCount()), FZoom);
    // The model was given a plain pointer to the previous workbook, which FBook has just released,
    // so it is detached before the view can ask for cells again.
    FModel->setSheet(nullptr, -1);
    {
        // Removing and adding tabs changes the current one and would run setActiveSheet in the
        // middle of the rebuild. It is called once below instead, when tabs and sheets agree
        // again.
        const QSignalBlocker blocker(FSheetTabs);
        while (FSheetTabs->count() > 0)
            FSheetTabs->removeTab(0);
        for (const TSheet& sheet : FBook->sheets)
            FSheetTabs->addTab(sheet.name);
    }
    // A hidden tab bar keeps its old size in the layout until told.
    FSheetTabs->updateGeometry();
    FFileName = QFileInfo(fileName).fileName();
    updateTitle();
    TXmlIniFile ini;
    // OpenGoodsImport starts its file dialog in this folder next time; the window's own open
    // command starts in the documents folder.
    ini.WriteString(u"xlsload"_s, u"Source"_s, QFileInfo(fileName).absolutePath());
    setActiveSheet(FBook->sheetCount() > 0 ? 0 : -1);
    return true;
}

// FSheet is set first because applySheetZoom reads the zoom through it. An index of -1 stands for
// no sheet and leaves the grid without spans and the scheme without rows.
void TfrmLoadInvoice::setActiveSheet(int index)
{
    FSheet = index;
    FModel->setSheet(FBook.get(), index);
    // Spans belong to the view and not to the model, so those of the previous sheet must go before
    // this sheet's are set.
    FSheetView->clearSpans();
    applySheetZoom();
    const TSheet* sheet = FBook ? FBook->sheet(index) : nullptr;
    const bool filled = sheet && !sheet->usedRange.isEmpty();
    // The chosen scheme stays chosen: its bindings, on the new sheet's rows.
    FChooser.setSheet(filled ? sheet->usedRange.firstRow : -1,
                      filled ? sheet->usedRange.lastRow : -1);
    // Merged areas include their last row and column, hence the + 1: rows 2 to 4 span three.
    // Without a sheet the loop runs over an empty temporary list.
    for (const TCellRange& area : sheet ? sheet->merged : std::vector<TCellRange>{})
        FSheetView->setSpan(area.firstRow, area.firstColumn, area.lastRow - area.firstRow + 1,
                            area.lastColumn - area.firstColumn + 1);
    refreshItems();
}

void TfrmLoadInvoice::loadSchemes()
{
    // Rebuilds the list from the chooser's names without signals. If the chosen name is not among
    // them, findText gives -1 and qMax selects the first entry.
    const QSignalBlocker blocker(FSchemeBox);
    FSchemeBox->clear();
    FSchemeBox->addItems(FChooser.names());
    if (FSchemeBox->count() == 0)
        FSchemeBox->setEditText(TLoadSchemeStore::undefinedName().section(u'|', 1));
    else
        FSchemeBox->setCurrentIndex(qMax(0, FSchemeBox->findText(FChooser.chosenName())));
    updateSchemeCommands();
}

void TfrmLoadInvoice::setTarget(const TImportTarget& target)
{
    FTarget = target;
    updateTitle();
}

// Called whenever the file name or the target changes, so either may be set first; without a
// target caption the title ends after the file name.
void TfrmLoadInvoice::updateTitle()
{
    // Giving both values to one arg() call replaces them in a single pass, so a file name that
    // contains %1 is not itself filled in.
    QString title = u"%1 %2"_s.arg(PickLangText(u"Загрузка данных из|Внесення даних з"), FFileName);
    if (!FTarget.caption.isEmpty())
        title += u" \u2014 "_s + PickLangText(FTarget.caption);
    setWindowTitle(title);
}

// The question comes up only for changed bindings, and the window closes whatever the answer;
// declining drops the changes.
void TfrmLoadInvoice::certificateLeft()
{
    if (FChooser.bindingsChanged()) {
        const QString question = u"Схема загрузки изменена. Сохранить ее перед закрытием окна?|"
                                 u"Схему внесення змінено. Зберегти її перед закриттям вікна?"_s;
        if (ShowMessageDlg(PickLangText(question), PickLangText(u"Предупреждение|Попередження"), 0,
                           false, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // Without a name of its own the scheme is kept as a new one.
            if (TLoadSchemeStore::validName(FSchemeBox->currentText()))
                btnSaveSchemeClick(false);
            else
                FChooser.save(PickLangText(u"Схема|Схема"), true);
        }
    }
    close();
}

// Depends on the number of entries in the scheme box, so loadSchemes calls it after each rebuild.
// Deleting is offered only while another scheme would remain.
void TfrmLoadInvoice::updateSchemeCommands()
{
    FDeleteScheme->setVisible(FSchemeBox->count() > 1);
    FSaveAsScheme->setEnabled(FSchemeBox->count() > 0);
}

// Copies the scheme into the tree, and has to follow every change of a binding. The blocker
// silences itemChanged, not the model under the tree, so the rows are still repainted.
void TfrmLoadInvoice::refreshItems()
{
    const QSignalBlocker blocker(FTree);
    for (int n = 1; n <= TLoadScheme::ItemCount; ++n) {
        QTreeWidgetItem* row = itemRow(n);
        const TLoadXlsItem& it = FChooser.scheme().item(n);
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
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = FTree->topLevelItem(i);
        if (row->data(0, NumberRole).toInt() == number)
            return row;
    }
    return nullptr;
}

// Gives 0 both when no row is current and when the current one has no number, so callers need the
// single test n > 0.
int TfrmLoadInvoice::focusedItem() const
{
    const QTreeWidgetItem* row = FTree->currentItem();
    return row ? row->data(0, NumberRole).toInt() : 0;
}

// The three double click handlers each serve one kind of item and ignore the others: a column
// header fills column items, a row header row items, a cell the items that need both coordinates.
void TfrmLoadInvoice::columnHeaderDblClick(int column)
{
    const int n = focusedItem();
    if (n > 0 && !FChooser.scheme().item(n).isRow && !FChooser.scheme().item(n).isCell) {
        FChooser.scheme().item(n).setColumn(column);
        refreshItems();
    }
}

void TfrmLoadInvoice::rowHeaderDblClick(int row)
{
    const int n = focusedItem();
    if (n > 0 && FChooser.scheme().item(n).isRow) {
        FChooser.scheme().item(n).setRow(row);
        refreshItems();
    }
}

void TfrmLoadInvoice::cellDblClick(int row, int column)
{
    const int n = focusedItem();
    if (n > 0 && FChooser.scheme().item(n).isCell) {
        FChooser.scheme().item(n).setRow(row);
        FChooser.scheme().item(n).setColumn(column);
        refreshItems();
    }
}

// Builds the goods document from the active sheet and the scheme as it stands, saved or not. When
// nothing is chosen or the import is refused, the window stays open for corrections; when there
// are no lines it closes without sending anything.
void TfrmLoadInvoice::btnLoadClick()
{
    if (!FBook || !FBook->sheet(FSheet))
        return;
    const TGoodsImport result =
        BuildGoodsImport(*FBook, FSheet, FChooser.scheme(), FDeletePrevious->isChecked());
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
        // FOpener turns null if the opener is destroyed first; then no message is sent, but the
        // scheme is still saved and the window closes.
        if (FOpener)
            SendWindowMessage(FOpener, WM_DIRRESULT, this, DirImportedGoods, FTarget.ticket,
                              QString::fromUtf8(result.document));
        btnSaveSchemeClick(false);
        if (!result.notice.isEmpty())
            ShowMessageDlg(PickLangText(result.notice),
                           PickLangText(u"Предупреждение|Попередження"), 0, false,
                           MB_OK | MB_ICONINFORMATION);
        break;
    }
    close();
}

// An empty result from save() leaves the list and the typed name as they are; otherwise the list
// is rebuilt so that the stored name appears in it.
void TfrmLoadInvoice::btnSaveSchemeClick(bool asNew)
{
    if (!FChooser.save(FSchemeBox->currentText(), asNew).isEmpty())
        loadSchemes();
}

void TfrmLoadInvoice::btnRenameSchemeClick()
{
    if (FChooser.rename(FSchemeBox->currentText()))
        loadSchemes();
}

void TfrmLoadInvoice::btnDeleteSchemeClick()
{
    if (!FChooser.remove(FSchemeBox->currentText()))
        return;
    loadSchemes();
    // Removing a scheme can change which bindings are current, so the tree is redrawn too; saving
    // and renaming rebuild only the list.
    refreshItems();
}

TfrmLoadInvoice* OpenGoodsImport(QWidget* opener, int zoomPercent, const QRect& placement,
                                 const TImportTarget& target)
{
    // The ticket decides whether the open window already serves this certificate. If it does, that
    // window comes to the front and no file is asked for.
    if (OpenWindow && OpenWindow->target().ticket == target.ticket) {
        // Clears only the minimized state, so a window that was maximized before comes back
        // maximized.
        OpenWindow->setWindowState(OpenWindow->windowState() & ~Qt::WindowMinimized);
        OpenWindow->raise();
        OpenWindow->activateWindow();
        return OpenWindow;
    }
    if (OpenWindow)
        OpenWindow->certificateLeft();
    TXmlIniFile ini;
    const QString folder = ini.ReadString(u"xlsload"_s, u"Source"_s);
    const QStringList chosen =
        ChooseOpenFiles(opener,
                        {PickLangText(u"Выбор книги Microsoft Excel|Вибір книги Microsoft Excel"),
                         folder,
                         {},
                         u"Книги Microsoft Excel (*.xlsx *.xls *.ods);;%1 (*)"_s.arg(
                             PickLangText(u"Все файлы|Всі файли")),
                         {}},
                        false);
    if (chosen.isEmpty())
        return nullptr;
    auto* window = new TfrmLoadInvoice(opener, opener ? opener->window() : nullptr);
    window->setTarget(target);
    QString error;
    if (!window->openWorkbook(chosen.front(), &error)) {
        QMessageBox::critical(opener, PickLangText(u"Ошибка|Помилка"), PickLangText(error));
        // The window has not been shown yet. It is deleted directly because close() would run
        // closeEvent and store its untouched layout over the saved one.
        delete window;
        return nullptr;
    }
    window->RestoreState(placement);
    // Comes after openWorkbook, so the zoom reaches the sheets of the workbook just read.
    window->SetZoom(zoomPercent);
    // Set only once the workbook has been read, so a failed attempt does not count as the open
    // window.
    OpenWindow = window;
    window->show();
    return window;
}
