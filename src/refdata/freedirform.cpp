/*
 * Builds a top-level window that shows one reference table in a grid and runs its life from
 * opening to closing. The constructor only lays out widgets; Open must follow once, and it reads
 * the definition, opens and filters the table, creates the model and shows the window. FModel
 * stays null until Open has got that far, and the methods that signals can reach early test it for
 * that reason. Changes of selection, search text and edit state lead to updateCommands, which
 * works out from the model which commands are available. The window closes itself on losing
 * activation unless ChildHandle or NeedKeepOnScreen holds it, and its settings are saved on the
 * first close.
 */
#include "freedirform.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "freedirdelegate.h"
#include "freedirmodel.h"
#include "storage/certdata.h"
#include "storage/dbaccess.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"
#include "widgets/formsettings.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The opener is not the Qt parent, so the picker is an independent window. MasterHandle is a
// guarded pointer and turns null if the opener is destroyed first.
TfrmFreeInfo::TfrmFreeInfo(QWidget* opener) : QWidget(nullptr, Qt::Window), MasterHandle(opener)
{
    // Closing deletes the object, so it must be created with new, and no raw pointer to it may be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"frmFreeInfo"_s);
    resize(630, 470);
    buildWindow();
}

TfrmFreeInfo::~TfrmFreeInfo()
{
    // An unfinished edit or insert is dropped while the model and its table both still exist.
    if (FModel && FModel->editing())
        FModel->cancel();
    // Left to its Qt parent, the model would be deleted in the base class destructor, when the
    // FTable member is already gone.
    delete FModel; // before the table it reads
    FModel = nullptr;
}

void TfrmFreeInfo::buildWindow()
{
    // Actions get no text here. setCaptions and updateCaption supply it in the chosen language.
    auto makeAction = [this](const char* name, QKeySequence key = {}) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };
    actNew = makeAction("actNew", QKeySequence(Qt::Key_Insert));
    actEdit = makeAction("actEdit", QKeySequence(Qt::Key_F2));
    actDelete = makeAction("actDelete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actFind = makeAction("actFind");
    actFindNext = makeAction("actFindNext", QKeySequence(Qt::Key_F3));
    actSelect = makeAction("actSelect");
    actCancel = makeAction("actCancel");
    actSave = makeAction("actSave", QKeySequence(Qt::CTRL | Qt::Key_S));
    actClose = makeAction("actClose");
    actShortView = makeAction("actShortView");
    actMove = makeAction("actMove");

    // The lambdas drop the checked flag that triggered carries, because the command methods take
    // no arguments.
    connect(actNew, &QAction::triggered, this, [this] { actNewExecute(); });
    connect(actEdit, &QAction::triggered, this, [this] { actEditExecute(); });
    connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
    connect(actFind, &QAction::triggered, this, [this] { actFindExecute(); });
    connect(actFindNext, &QAction::triggered, this, [this] { actFindNextExecute(); });
    connect(actSelect, &QAction::triggered, this, [this] { actSelectExecute(); });
    connect(actCancel, &QAction::triggered, this, [this] { actCancelExecute(); });
    connect(actSave, &QAction::triggered, this, [this] { actSaveExecute(); });
    connect(actClose, &QAction::triggered, this, [this] { close(); });
    connect(actShortView, &QAction::triggered, this, [this] { actShortViewExecute(); });
    connect(actMove, &QAction::triggered, this, [this] { actMoveExecute(); });

    FMenuBar = new QMenuBar(this);
    QMenu* file = FMenuBar->addMenu(QString());
    file->setObjectName(u"mnuFile"_s);
    file->addActions({actSelect, actShortView, actMove});
    file->addSeparator();
    file->addAction(actClose);
    QMenu* edit = FMenuBar->addMenu(QString());
    edit->setObjectName(u"mnuEdit"_s);
    edit->addActions({actNew, actEdit, actDelete});
    edit->addSeparator();
    edit->addActions({actSave, actCancel});
    QMenu* find = FMenuBar->addMenu(QString());
    find->setObjectName(u"mnuFind"_s);
    find->addActions({actFind, actFindNext});

    FToolBar = new QToolBar(this);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FToolBar->addActions({actSelect, actNew, actEdit, actDelete, actSave, actCancel});
    FToolBar->addSeparator();
    FToolBar->addActions({actShortView, actMove});
    auto* findBar = new QToolBar(this);
    findBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbFind = new QComboBox(this);
    cbFind->setObjectName(u"FindCombo"_s);
    cbFind->setEditable(true);
    // The drop-down shows the search history, which search rebuilds itself, so the box must not
    // add typed text on its own.
    cbFind->setInsertPolicy(QComboBox::NoInsert);
    cbFind->setMinimumWidth(220);
    cbFind->lineEdit()->installEventFilter(this);
    // Find is available only while the box holds more than blanks, so an edit of the text has to
    // re-evaluate the commands.
    connect(cbFind, &QComboBox::editTextChanged, this, [this] { updateCommands(); });
    findBar->addWidget(cbFind);
    findBar->addActions({actFind, actFindNext});
    findBar->addSeparator();
    findBar->addAction(actClose);

    // A tree view can show both a flat list and records under group titles. As items are not
    // expandable by the user, groups opened by spanGroupRows stay open.
    grid = new QTreeView(this);
    grid->setObjectName(u"grid"_s);
    grid->setRootIsDecorated(false);
    grid->setItemsExpandable(false);
    grid->setUniformRowHeights(true);
    grid->setAlternatingRowColors(true);
    grid->setSortingEnabled(false);
    grid->header()->setSectionsMovable(false);
    grid->header()->setDefaultAlignment(Qt::AlignCenter);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& i) { gridDblClick(i); });
    connect(grid, &QTreeView::clicked, this, [this](const QModelIndex& i) { gridClicked(i); });

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The panels hold the state mark, the state word, and the record count or edited caption; the
    // last one takes the spare width. updateStatus fills them.
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(u"StatusPanel%1"_s.arg(i));
        status->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }
    StatusPanels[0]->setMinimumWidth(24);
    StatusPanels[1]->setMinimumWidth(80);
    StatusPanels[2]->setMinimumWidth(180);

    // A plain QWidget has no areas for bars, so the menu bar, tool bars and status bar are placed
    // by the layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(FMenuBar);
    layout->addWidget(FToolBar);
    layout->addWidget(findBar);
    layout->addWidget(grid, 1);
    layout->addWidget(status);
}

// Returns false before the window is shown when the database, definition, table or filter fails.
// The object is not deleted in that case, so disposing of it stays with the caller. The error
// pointer may be null.
bool TfrmFreeInfo::Open(int dirId, const TDirFilter& filter, bool shortView, int zoomPercent,
                        QString* error)
{
    FormID = dirId;
    FFilter = filter;
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db) {
        if (error)
            *error = DirNotFoundText(dirId);
        return false;
    }
    if (!ReadDirDefinition(*db, dirId, FDef, error))
        return false;
    // When this is true, deleteAllowed skips its count of certificates that use a client.
    FCanDeleteAnyRec = FDef.isActive;
    ShortFieldName = FDef.shortField;
    FDefaultCaption = PickLangText(FDef.name);

    FTable = std::make_unique<TDbTable>(db);
    // Grouped offices come in the order of their group.
    const bool groupable = groupsOffices();
    if (!FTable->open(FDef.fileName, groupable ? FDef.columns.front().fieldName : QString(),
                      false)) {
        if (error)
            *error = PickLangText(
                u"Невозможно открыть файл базы данных: %1 |Неможливо відкрити файл бази даних: %1"_s
                    .arg(FDef.fileName));
        return false;
    }
    // Columns bound to fields the table lacks would show nothing and break the result.
    std::erase_if(FDef.columns,
                  [this](const TDirColumn& c) { return !FTable->hasField(c.fieldName); });
    // A filter the table rejects ends the opening here with the table's own message, before a
    // model is built on it.
    if (filter.kind != TDirFilter::None &&
        !FTable->setFilter(filter.condition(), filter.values())) {
        if (error)
            *error = FTable->lastError();
        return false;
    }
    // From here on an empty ShortFieldName means that the directory has no short list, and the
    // related commands are hidden.
    if (!ShortFieldName.isEmpty() && !FTable->hasField(ShortFieldName))
        ShortFieldName.clear();

    // FModel is still null at this point, so signals raised while the search box is filled return
    // early from updateCommands. The call also sets FShortViewOnInit, which is needed further
    // down.
    loadUserSettings();
    // The model is created after unusable columns were erased, so an index into FDef.columns means
    // the same column in this class and in the model.
    FModel = new TFreeDirModel(*FTable, FDef, FFilter, this);
    // The model is given the address of the live list in FSettings, and i counts definition
    // columns, not grid sections.
    for (size_t i = 0; i < FDef.columns.size() && !ShortFieldName.isEmpty(); ++i) {
        if (FDef.columns[i].fieldName.compare(ShortFieldName, Qt::CaseInsensitive) == 0)
            FModel->setShortList(&FSettings.shortList, int(i));
    }
    if (!ShortFieldName.isEmpty() && FModel->shortColumn() < 0)
        ShortFieldName.clear(); // the short list needs its column for the values
    FDelegate = new TFreeDirDelegate(this);
    grid->setModel(FModel);
    grid->setItemDelegate(FDelegate);
    connect(FModel, &TFreeDirModel::stateChanged, this, [this] { updateCommands(); });
    // setModel gives the view a new selection model, so these two connections have to come after
    // it.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateCommands(); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateStatus(); });

    FNeedResult = true;
    setCaptions();
    buildColumns();
    applyZoom(zoomPercent);

    // True only when the caller asked for the short view and the saved settings did not. With
    // shortView true and a saved false it is true; with a saved true it is false.
    FAutoShortView = shortView && !FShortViewOnInit;
    // An empty short list falls back to the full list. The call with false is needed as well,
    // because setShortView also applies the filter, turns on grouping and loads the rows.
    if ((shortView || FShortViewOnInit) && !FSettings.shortList.isEmpty())
        setShortView(true);
    else
        setShortView(false);
    updateCaption();
    updateCommands();

    grid->setFocus();
    show();
    if (grid->model()->rowCount() > 0 && !grid->currentIndex().isValid())
        focusRecord(0);
    // Showing the window causes activation changes of its own, so the watch that closes an
    // inactive picker starts only now.
    FWatchActivation = true;
    return true;
}

// Customs offices whose first column is their group show one group per office group.
bool TfrmFreeInfo::groupsOffices() const
{
    // The test for an empty list guards front(). setShortView asks again after Open has erased
    // columns, so grouping depends on the columns that are left.
    return FormID == 700 && !FDef.columns.empty() &&
           FDef.columns.front().fieldName.compare(u"rootkey"_s, Qt::CaseInsensitive) == 0;
}

// Sets up the grid sections after the model is attached. Definition column i sits at section first
// + i; if first is 1, definition column 2 is section 3 and section 0 is the short list indicator.
void TfrmFreeInfo::buildColumns()
{
    const bool hasShort = !ShortFieldName.isEmpty();
    actMove->setVisible(hasShort);
    actShortView->setVisible(hasShort);
    grid->setSelectionMode(hasShort ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Browsing must not open cell editors. updateCommands switches the triggers on while a record
    // is being edited.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int first = FModel->firstDataColumn();
    if (hasShort) {
        // The indicator keeps 24 pixels at any zoom, since applyZoom starts at the first data
        // column.
        grid->setColumnWidth(0, 24);
        grid->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    }
    FCaptionColumn = -1;
    bool multiLine = false;
    for (size_t i = 0; i < FDef.columns.size(); ++i) {
        const TDirColumn& column = FDef.columns[i];
        const int section = first + int(i);
        // The first definition column becomes the caption column: its text appears in the status
        // bar during editing, and a new record starts there. With no columns it stays -1.
        if (FCaptionColumn < 0)
            FCaptionColumn = section;
        grid->setColumnHidden(section, !column.visible);
        // A fixed column takes its width from applyZoom and can still be dragged. The others share
        // the remaining space, and the header ignores widths set for them.
        grid->header()->setSectionResizeMode(section, column.fixed ? QHeaderView::Interactive
                                                                   : QHeaderView::Stretch);
        multiLine = multiLine || (column.visible && column.multiLine());
    }
    // Uniform heights let the view measure a single row for the whole grid, which would cut off
    // wrapped text, so one visible multi-line column turns them off.
    grid->setUniformRowHeights(!multiLine);
    grid->setWordWrap(multiLine);
    // A tree view stretches its last section by default, which would override the width of a fixed
    // last column.
    grid->header()->setStretchLastSection(false);
}

// Scales the font and the data columns from their sizes at 100 percent; zero or a negative percent
// counts as 100. At 150 the font is 12 points and a column of 80 becomes 120 wide.
void TfrmFreeInfo::applyZoom(int percent)
{
    FCurrentZoom = percent > 0 ? percent : 100;
    QFont font = grid->font();
    // Near 100 percent the font stays at a whole 8 points instead of a fraction such as 7.76 at
    // 97.
    if (FCurrentZoom >= 96 && FCurrentZoom <= 103)
        font.setPointSize(8);
    else
        font.setPointSizeF(8.0 * FCurrentZoom / 100.0);
    grid->setFont(font);
    const int first = FModel ? FModel->firstDataColumn() : 0;
    // Integer division rounds down: a width of 75 at 110 percent gives 82.
    for (size_t i = 0; i < FDef.columns.size(); ++i)
        grid->setColumnWidth(first + int(i), FDef.columns[i].width * FCurrentZoom / 100);
}

// Each text holds two language variants split by a bar, and PickLangText chooses one. actShortView
// and actMove are left out because their texts depend on the view mode and come from
// updateCaption.
void TfrmFreeInfo::setCaptions()
{
    struct Caption
    {
        QAction* action;
        const char16_t* text;
    };
    const Caption captions[] = {
        {actNew, u"Новая|Нова"},
        {actEdit, u"Правка|Правка"},
        {actDelete, u"Удалить|Вилучити"},
        {actFind, u"Поиск|Пошук"},
        {actFindNext, u"Поиск далее от курсора|Пошук далі від курсору"},
        {actSelect, u"Выбор|Вибір"},
        {actCancel, u"Отменить|Скасувати"},
        {actSave, u"Сохранить|Записати"},
        {actClose, u"Выход|Вихід"},
    };
    for (const Caption& c : captions) {
        c.action->setText(PickLangText(QString::fromUtf16(c.text)));
        c.action->setToolTip(c.action->text());
    }
    // The menus are not kept as members, so the object names given in buildWindow identify them
    // here.
    const QList<QMenu*> menus = FMenuBar->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        if (menu->objectName() == u"mnuFile"_s)
            menu->setTitle(PickLangText(u"Файл|Файл"_s));
        else if (menu->objectName() == u"mnuEdit"_s)
            menu->setTitle(PickLangText(u"Правка|Правка"_s));
        else if (menu->objectName() == u"mnuFind"_s)
            menu->setTitle(PickLangText(u"Поиск|Пошук"_s));
    }
    cbFind->lineEdit()->setPlaceholderText(PickLangText(u"Поиск|Пошук"_s));
    cbFind->setToolTip(PickLangText(u"Контекст поиска|Контекст пошуку"_s));
}

// Has to run after FShortViewMode changes. The two texts name what the command will do next, not
// the mode that is on now.
void TfrmFreeInfo::updateCaption()
{
    actShortView->setText(PickLangText(FShortViewMode ? u"Полный список|Повний перелік"_s
                                                      : u"Краткий список|Скорочений перелік"_s));
    actMove->setText(PickLangText(
        FShortViewMode ? u"Исключить из краткого списка|Виключити із скороченого переліку"_s
                       : u"Внести в краткий список|Внести до скороченого переліку"_s));
    actShortView->setToolTip(actShortView->text());
    actMove->setToolTip(actMove->text());
    // The tool bar keeps the old button widths unless told the texts changed.
    for (QAction* action : {actShortView, actMove}) {
        if (QWidget* button = FToolBar->widgetForAction(action))
            button->updateGeometry();
    }
    FToolBar->layout()->invalidate();
    const QString suffix =
        FShortViewMode ? u" (%1)"_s.arg(PickLangText(u"краткий|скорочений"_s)) : QString();
    setWindowTitle(u"%1 %2"_s.arg(FDefaultCaption, suffix));
    updateStatus();
}

void TfrmFreeInfo::updateStatus()
{
    if (!FModel)
        return;
    // The table state is read directly because it tells an edit from an insert, while the model's
    // editing() is a plain yes or no.
    const TDbTable::State state = FTable->state();
    const bool editing = state == TDbTable::State::Edit || state == TDbTable::State::Insert;
    StatusPanels[0]->setText(editing ? u"\u270E"_s : u"\u25B6"_s);
    StatusPanels[1]->setText(PickLangText(state == TDbTable::State::Edit ? u"правка|правка"_s
                                          : state == TDbTable::State::Insert
                                              ? u"новая|нова"_s
                                              : u"просмотр|перегляд"_s));
    // During editing the panel shows the caption cell of the edited row, otherwise the number of
    // records in the model.
    if (editing) {
        const QModelIndex index = FModel->editRowIndex(FCaptionColumn);
        StatusPanels[2]->setText(index.data().toString());
    } else {
        StatusPanels[2]->setText(
            PickLangText(u"Позиций: %1|Позицій: %1"_s.arg(FModel->recordCount())));
    }
    StatusPanels[3]->clear();
}

// Sets commands and grid behaviour from the current state alone, so it can be called at any time
// and repeated. Before the model exists it does nothing.
void TfrmFreeInfo::updateCommands()
{
    if (!FModel)
        return;
    const bool editing = FModel->editing();
    const bool hasShort = !ShortFieldName.isEmpty();
    const bool searchable = !cbFind->currentText().trimmed().isEmpty();
    const int selected = int(selectedRecords().size());
    // A hidden action is also disabled, so visibility is set before the enabled state.
    auto set = [](QAction* action, bool enabled, bool visible) {
        action->setVisible(visible);
        action->setEnabled(enabled);
    };
    // Browsing hides what cannot be used; editing shows Save, Cancel and Close.
    auto browse = [&](QAction* action, bool enabled) {
        set(action, !editing && enabled, !editing && enabled);
    };
    // Edit goes by the current cell, Delete needs at least one fully selected row, and Select
    // exactly one, even though the grid may allow several.
    browse(actNew, !FShortViewMode);
    browse(actEdit, currentRecord() >= 0);
    browse(actDelete, selected > 0);
    browse(actSelect, FNeedResult && selected == 1);
    set(actFind, !editing && searchable, true);
    set(actFindNext, !editing && searchable && !FSearchState.isEmpty() && FSearchRecord >= 0, true);
    set(actShortView, !editing && hasShort && !FSettings.shortList.isEmpty(), hasShort);
    set(actMove, !editing && hasShort && selected > 0, hasShort);
    set(actSave, editing, editing);
    set(actCancel, editing, editing);
    set(actClose, true, true);
    // A search moves the current row, which would lead away from the record being edited.
    cbFind->setEnabled(!editing);

    // With these triggers a change of the current cell opens its editor, which actNewExecute and
    // actEditExecute rely on.
    grid->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers
                                  : QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(editing ? QAbstractItemView::SelectItems
                                       : QAbstractItemView::SelectRows);
    updateStatus();
}

// Gives -1 when there is no current cell or when it stands on a group title.
int TfrmFreeInfo::currentRecord() const
{
    return FModel ? FModel->recordOf(grid->currentIndex()) : -1;
}

// Returns record positions in ascending order without duplicates or group titles; actDeleteExecute
// depends on that order. Only fully selected rows count, so single cells selected during editing
// give nothing.
QList<int> TfrmFreeInfo::selectedRecords() const
{
    QList<int> records;
    if (!FModel)
        return records;
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    for (const QModelIndex& row : rows) {
        const int record = FModel->recordOf(row);
        if (record >= 0 && !records.contains(record))
            records << record;
    }
    std::sort(records.begin(), records.end());
    return records;
}

void TfrmFreeInfo::loadUserSettings()
{
    // The settings name carries the directory number, so directory 700 uses freedir700 and keeps
    // its own history and short list.
    const QStringList lines = LoadFormSettings(this, u"freedir%1"_s.arg(FormID));
    FSettings = ReadDirUserSettings(FormID, lines);
    FShortViewOnInit = FSettings.shortView;
    cbFind->addItems(FSettings.history);
    // Filling an empty editable box selects its first entry, so the index and text are reset to
    // start with a blank search.
    cbFind->setCurrentIndex(-1);
    cbFind->setEditText({});
}

// The second argument of BuildDirUserSettings is false while the short view is merely what the
// caller asked for, so that case can be told from the user's own choice.
void TfrmFreeInfo::saveUserSettings()
{
    FSettings.shortView = FShortViewMode;
    SaveFormSettings(this, u"freedir%1"_s.arg(FormID),
                     BuildDirUserSettings(FSettings, !FAutoShortView), true);
}

bool TfrmFreeInfo::event(QEvent* event)
{
    // Sent by a nested picker from actSelectExecute: wParam is its directory number and text is
    // the chosen records as XML. The cast relies on this event type being sent as a
    // TWindowMessage.
    if (event->type() == QEvent::Type(WM_DIRRESULT)) {
        auto* message = static_cast<TWindowMessage*>(event);
        DirResult(int(message->wParam), message->text);
        return true;
    }
    // StartInitialSearch sends this to its own window, with the search text as payload.
    if (event->type() == QEvent::Type(WM_FOCUSCONTROL)) {
        auto* message = static_cast<TWindowMessage*>(event);
        search(message->text, true);
        return true;
    }
    return QWidget::event(event);
}

void TfrmFreeInfo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !FWatchActivation)
        return;
    // Being active again means that the nested picker or message box is done, so the hold on
    // closing is released.
    if (isActiveWindow()) {
        ChildHandle.clear();
        return;
    }
    // The decision waits for the next pass of the event loop, when activation may have come back
    // or ChildHandle may have been set. Passing this as context cancels the call if the picker is
    // destroyed first.
    if (!NeedKeepOnScreen && !ChildHandle && !FClosing)
        QTimer::singleShot(0, this, [this] {
            if (!isActiveWindow() && !ChildHandle && !FClosing)
                close();
        });
}

void TfrmFreeInfo::closeEvent(QCloseEvent* event)
{
    // The flag makes repeated close events save once, and stops the loss of activation during
    // closing from calling close again.
    if (!FClosing) {
        FClosing = true;
        FWatchActivation = false;
        // Without a model Open failed, and saving would overwrite the stored settings with ones
        // that may never have been loaded.
        if (FModel)
            saveUserSettings();
    }
    QWidget::closeEvent(event);
}

// Returning true consumes the key. The grid shortcuts apply only while browsing, so that during
// editing Escape and Enter keep their usual meaning.
bool TfrmFreeInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool editing = FModel && FModel->editing();
        if (watched == cbFind->lineEdit() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            actFindExecute();
            return true;
        }
        if (watched == grid && !editing && key->modifiers() == Qt::NoModifier &&
            key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (watched == grid && !editing && key->modifiers() == Qt::ControlModifier &&
            key->key() == Qt::Key_F) {
            cbFind->setFocus();
            cbFind->lineEdit()->selectAll();
            return true;
        }
        if (watched == grid && !editing && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            actSelectExecute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
