/*
 * Runs the dialog for electronic messages: a folder tree chooses between the mailbox, two archive
 * lists and loading from a file, and an HTML viewer shows the result. Entering the inbox queues a
 * mail check, while an archive folder lists its database rows at once. Archived records and chosen
 * files go through ProcessReplyFile(), which leaves its page in the shared FhtmProducer;
 * FInLoadProgress guards against overlapping loads. prepare() has to run between construction and
 * exec(), as Execute() does. Notices and mailbox cleaning for the messages in FRemoveMsgList wait
 * until the window is destroyed.
 */
#include "frmimportmanager.h"

#include "base/diskpath.h"

#include "base/langtext.h"
#include "mail/mailarchive.h"
#include "mail/mailarchivelist.h"
#include "mail/replysenders.h"
#include "mail/replysignature.h"
#include "mail/replyviewer.h"
#include "settings/mailparams.h"
#include "widgets/filechoice.h"
#include "widgets/formsettings.h"
#include "widgets/progressrun.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString LayoutSection = u"importmanager"_s;
// Tree items carry their folder number under this role, so handlers do not depend on an item's
// position or caption.
constexpr int FolderRole = Qt::UserRole;
// The page numbers follow the order in which buildWindow() adds the pages to pcPages.
constexpr int ViewPage = 0;
constexpr int FilePage = 1;

// Indexed by folder number, with the root's caption at 0. A new folder needs its name at the
// matching place.
const QStringView FolderNames[] = {
    u"Электронные сообщения|Електронні повідомлення",
    u"Входящие|Вхідні",
    u"Отправленные|Відправлені",
    u"Полученные|Отримані",
    u"Получить из файла|Отримати з файлу",
};

// A name from the archive, used as a file name in the temporary folder.
QString BareFileName(const QString& name)
{
    // By the text alone: QFileInfo would take a name starting with ":" for a resource.
    const QString bare = QString(name).replace(u'\\', u'/').section(u'/', -1);
    // What follows the last slash of either kind is kept: "a\b.xml" gives "b.xml". "x/" and "x/.."
    // give an empty name, which openArchiveRecord() takes as nothing to open.
    return bare == u"."_s || bare == u".."_s ? QString() : bare;
}

// The signature state the record was filed with; red when it is not a valid one.
QTableWidgetItem* signatureItem(const TMailArchiveRow& record)
{
    // No value means the state could not be restored from the record; such a row gets a text of
    // its own.
    const std::optional<TReplySignature> signature =
        TReplySignature::FromArchive(record.signState, record.signInfo);
    auto* item = new QTableWidgetItem(
        signature ? signature->text()
                  : PickLangText(u"Состояние подписи не сохранено|Стан підпису не збережено"));
    if (!signature || !signature->verified())
        item->setForeground(QColor(0xb0, 0, 0));
    return item;
}

} // namespace

QString TBackMessage::Answer() const
{
    // Commas in the body become line breaks, so "a.xml,b.xml," puts each name on its own line and
    // the closing words after them. replace() changes the string it is called on, so it works on a
    // copy of FBody.
    return PickLangText(u"Сообщение с вложением|Повідомлення з вкладенням") + u"<br>"_s +
           QString(FBody).replace(u',', u"<br>"_s) +
           PickLangText(u"получено и обработано|отримано та оброблено") + u"."_s;
}

TfrmImportManager::TfrmImportManager(TDbDatabase* database, QWidget* parent,
                                     TSigningOperations* signing)
    : QDialog(parent), FDatabase(database), FSigning(signing), FMailbox(TakeImportMailbox()),
      CloseMailThread(std::make_shared<std::atomic<bool>>(false))
{
    // The stop flag set up above is held by a shared pointer, so another holder can still read it
    // after the window is gone.
    setObjectName(u"frmImportManager"_s);
    const TMailParams& params = MailParams();
    FReadThruePop3 = params.ReadFromPOP3;
    FMailAddList = ReplySenders(params);
    buildWindow();
    // Sets the sizes of the splitters, so it has to follow buildWindow().
    loadLayout();
}

TfrmImportManager::~TfrmImportManager()
{
    // The worker is stopped before closeTimeHandling() reads and clears the list of handled
    // messages.
    stopWorker();
    closeTimeHandling();
}

void TfrmImportManager::Execute(TDbDatabase* database, QWidget* owner, TSigningOperations* signing)
{
    // The window is a local object, so its destructor, with the closing notices and mailbox
    // cleaning, runs before this method returns. The database and the signing object are borrowed
    // and must live at least that long.
    TfrmImportManager window(database, owner, signing);
    window.prepare();
    window.exec();
}

void TfrmImportManager::buildWindow()
{
    // Creates and connects the widgets, mostly without texts; prepare() adds the captions. Widgets
    // made here without a parent get one when they are put into a layout, stack or splitter that
    // belongs to the window.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 640);
    tlFolders = new QTreeWidget;
    tlFolders->setObjectName(u"tlFolders"_s);
    tlFolders->setHeaderHidden(true);
    tlFolders->setItemsExpandable(false);
    tlFolders->setRootIsDecorated(false);

    lbCaption = new QLabel;
    lbCaption->setObjectName(u"lbCaption"_s);
    tlMessages = new QTreeWidget;
    tlMessages->setObjectName(u"tlMessages"_s);
    tlMessages->setColumnCount(3);
    // Several messages can be chosen and opened at once (Shift or Ctrl with the arrows).
    tlMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    gridArchive = new QTableWidget(0, 3);
    gridArchive->setObjectName(u"gridArchive"_s);
    gridArchive->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridArchive->setSelectionMode(QAbstractItemView::SingleSelection);
    gridArchive->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridArchive->setAlternatingRowColors(true);
    gridArchive->verticalHeader()->hide();
    gridArchive->horizontalHeader()->setStretchLastSection(true);
    gridArchive->setContextMenuPolicy(Qt::CustomContextMenu);
    // The inbox tree and the archive grid share one place. Which of them is current also tells the
    // open and delete actions what kind of message they are to work on.
    FListStack = new QStackedWidget;
    FListStack->addWidget(tlMessages);
    FListStack->addWidget(gridArchive);
    lbMailTo = new QLabel;
    lbMailTo->setObjectName(u"lbMailTo"_s);
    lbAttach = new QLabel;
    lbAttach->setObjectName(u"lbAttach"_s);
    // Addresses and names come from mail headers: shown as text, never as markup.
    for (QLabel* label : {lbCaption, lbMailTo, lbAttach})
        label->setTextFormat(Qt::PlainText);
    auto* viewPage = new QWidget;
    viewPage->setObjectName(u"tsView"_s);
    auto* viewLayout = new QVBoxLayout(viewPage);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->addWidget(lbCaption);
    viewLayout->addWidget(FListStack, 1);
    viewLayout->addWidget(lbMailTo);
    btnAcceptReply = new QPushButton;
    btnAcceptReply->setObjectName(u"btnAcceptReply"_s);
    btnAcceptReply->setVisible(false);
    // Enter opens messages; accepting an unverified reply takes a click of its own.
    btnAcceptReply->setAutoDefault(false);
    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(lbAttach, 1);
    attachRow->addWidget(btnAcceptReply);
    viewLayout->addLayout(attachRow);

    auto* filePage = new QWidget;
    filePage->setObjectName(u"tsFile"_s);
    lbFileCaption = new QLabel;
    lbFileName = new QLabel;
    edFileName = new QLineEdit;
    edFileName->setObjectName(u"edFileName"_s);
    btnBrowse = new QToolButton;
    btnBrowse->setObjectName(u"btnBrowse"_s);
    btnBrowse->setText(u"…"_s);
    btnLoad = new QPushButton;
    btnLoad->setObjectName(u"btnLoad"_s);
    btnLoad->setEnabled(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(btnBrowse);
    fileRow->addWidget(btnLoad);
    auto* fileLayout = new QVBoxLayout(filePage);
    fileLayout->addWidget(lbFileCaption);
    fileLayout->addWidget(lbFileName);
    fileLayout->addLayout(fileRow);
    fileLayout->addStretch(1);

    pcPages = new QStackedWidget;
    pcPages->setObjectName(u"pcPages"_s);
    pcPages->addWidget(viewPage);
    pcPages->addWidget(filePage);

    htmlViewer = new QTextBrowser;
    htmlViewer->setObjectName(u"htmlViewer"_s);
    // A click on a link in a message leaves the shown page in place.
    htmlViewer->setOpenLinks(false);

    FViewSplit = new QSplitter(Qt::Vertical);
    FViewSplit->addWidget(pcPages);
    FViewSplit->addWidget(htmlViewer);
    FMainSplit = new QSplitter(Qt::Horizontal);
    FMainSplit->addWidget(tlFolders);
    FMainSplit->addWidget(FViewSplit);
    // Extra width goes to the right-hand side when the window grows, and the folder tree keeps its
    // width.
    FMainSplit->setStretchFactor(1, 1);
    // Starting sizes; loadLayout() replaces them when saved ones are found.
    FMainSplit->setSizes({220, 680});
    FViewSplit->setSizes({300, 340});

    pbProgress = new QProgressBar;
    pbProgress->setObjectName(u"pbProgress"_s);
    pbProgress->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FMainSplit, 1);
    layout->addWidget(pbProgress);

    OpenMessageAction = new QAction(this);
    OpenMessageAction->setObjectName(u"OpenMessageAction"_s);
    DeleteMessageAction = new QAction(this);
    DeleteMessageAction->setObjectName(u"DeleteMessageAction"_s);
    // Lets eventFilter() see key presses before the grid handles them.
    gridArchive->installEventFilter(this);

    connect(OpenMessageAction, &QAction::triggered, this,
            &TfrmImportManager::OpenMessageActionExecute);
    connect(DeleteMessageAction, &QAction::triggered, this,
            &TfrmImportManager::DeleteMessageActionExecute);
    connect(tlFolders, &QTreeWidget::currentItemChanged, this,
            &TfrmImportManager::tlFoldersFocusedNodeChanged);
    connect(tlMessages, &QTreeWidget::currentItemChanged, this,
            &TfrmImportManager::messageFocusChanged);
    // Activation, double click and the context menu all lead to the same action, so the checks in
    // OpenMessageActionExecute() cover each of these ways.
    connect(tlMessages, &QTreeWidget::itemActivated, OpenMessageAction, &QAction::trigger);
    connect(gridArchive, &QTableWidget::itemSelectionChanged, this,
            &TfrmImportManager::archiveFocusChanged);
    connect(gridArchive, &QTableWidget::cellDoubleClicked, OpenMessageAction, &QAction::trigger);
    connect(tlMessages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu(tlMessages, pos); });
    connect(gridArchive, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu(gridArchive, pos); });
    connect(edFileName, &QLineEdit::textChanged, this, &TfrmImportManager::edFileNameChanged);
    connect(edFileName, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmImportManager::btnBrowseClick);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmImportManager::btnLoadClick);
    connect(btnAcceptReply, &QPushButton::clicked, this, &TfrmImportManager::btnAcceptReplyClick);
}

// Captions and folders; the viewer takes the grid's row colour.
void TfrmImportManager::prepare()
{
    setWindowTitle(
        PickLangText(u"Загрузка электронных сообщений|Отримання електронних повідомлень"));
    tlMessages->setHeaderLabels(
        {PickLangText(u"Отправитель|Відправник"), u"Тема"_s, PickLangText(u"Получено|Отримано")});
    btnLoad->setText(PickLangText(u"Открыть|Відкрити"));
    btnAcceptReply->setText(
        PickLangText(u"Принять без проверенной подписи…|Прийняти без перевіреного підпису…"));
    btnAcceptReply->setToolTip(
        PickLangText(u"Ответ не подписан или его подпись недействительна: он попадёт в архив "
                     u"только с вашего согласия|Відповідь не підписана або її підпис недійсний: "
                     u"вона потрапить до архіву лише з вашої згоди"));
    lbFileName->setText(
        PickLangText(u"Имя файла для загрузки :|Ім'я файлу електронного повідомлення"));
    OpenMessageAction->setText(
        PickLangText(u"Открыть приложения к сообщению|Відкрити додатки до повідомлення"));
    OpenMessageAction->setToolTip(OpenMessageAction->text().toLower());
    DeleteMessageAction->setText(PickLangText(u"Удалить сообщение|Вилучити повідомлення"));
    DeleteMessageAction->setToolTip(DeleteMessageAction->text().toLower());
    const QColor rowColour = gridArchive->palette().color(QPalette::AlternateBase);
    QPalette viewerPalette = htmlViewer->palette();
    viewerPalette.setColor(QPalette::Base, rowColour);
    htmlViewer->setPalette(viewerPalette);
    // The viewer's palette colours the empty area and the producer's colour goes into the pages it
    // builds, so the two match. The producer gets it as upper-case "#RRGGBB" text, before the
    // first folder is entered.
    FhtmProducer.setBgColor(rowColour.name(QColor::HexRgb).toUpper());
    rebuildFolders();
    // Start: focus the start folder.
    QTreeWidgetItem* root = tlFolders->topLevelItem(0);
    QTreeWidgetItem* start = root->child(0);
    // The saved number counts folders from 1, so a 3 picks child(2), the third folder. A number
    // out of range, such as the -1 that saveLayout() writes when no folder is current, leaves the
    // first folder chosen.
    if (InitNodeIndex >= 1 && InitNodeIndex <= root->childCount())
        start = root->child(InitNodeIndex - 1);
    // The change of the current item runs tlFoldersFocusedNodeChanged(), which sets up the page of
    // the start folder.
    tlFolders->setCurrentItem(start);
}

void TfrmImportManager::rebuildFolders()
{
    tlFolders->clear();
    auto* root = new QTreeWidgetItem(tlFolders, {PickLangText(FolderNames[0])});
    root->setData(0, FolderRole, int(RootFolder));
    root->setFlags(Qt::ItemIsEnabled); // only folders without children take the focus
    for (int folder = InboxFolder; folder <= FileFolder; ++folder) {
        auto* item = new QTreeWidgetItem(root, {PickLangText(FolderNames[folder])});
        item->setData(0, FolderRole, folder);
        // The archive folders need the archive table.
        if (!FDatabase && (folder == SentFolder || folder == ReceivedFolder))
            item->setFlags(Qt::NoItemFlags);
    }
    tlFolders->expandAll();
}

int TfrmImportManager::currentFolder() const
{
    const QTreeWidgetItem* item = tlFolders->currentItem();
    // -1 tells callers that no folder is current.
    return item ? item->data(0, FolderRole).toInt() : -1;
}

void TfrmImportManager::clearLabels()
{
    lbMailTo->clear();
    lbAttach->clear();
}

void TfrmImportManager::showHtml(const QString& html)
{
    htmlViewer->setHtml(html);
    // The source is kept beside the document because the viewer's toHtml() returns markup
    // rewritten by Qt. tlFoldersFocusedNodeChanged() reads this property to save the page of the
    // folder being left.
    htmlViewer->setProperty("plemoHtml", html);
}

void TfrmImportManager::tlFoldersFocusedNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    // The viewer still shows the folder being left, so its page is saved under the old number
    // before FLastFolder changes. The range test skips a number that names no folder.
    if (FLastFolder >= 0 && FLastFolder < 5)
        FMessageStrings[FLastFolder] = htmlViewer->property("plemoHtml").toString();
    clearLabels();
    // A null current item is treated as the root folder.
    const int folder = current ? current->data(0, FolderRole).toInt() : RootFolder;
    FLastFolder = folder;
    if (folder >= InboxFolder && folder <= ReceivedFolder) {
        pcPages->setCurrentIndex(ViewPage);
        lbCaption->setText(PickLangText(u"Сообщения в почтовом ящике|Повідомлення в поштовій "
                                        u"скриньці") +
                           u" (%1)"_s.arg(current->text(0)));
        // Mail and archive folders are read anew when entered, so their saved page is dropped. The
        // file folder keeps its own and gets the last loaded message back.
        FMessageStrings[folder].clear();
        if (folder == InboxFolder) {
            FListStack->setCurrentWidget(tlMessages);
            // Queued, so the check starts from the event loop after this handler has finished
            // setting up the page. When prepare() enters the inbox, that means once exec() is
            // running.
            QMetaObject::invokeMethod(this, &TfrmImportManager::checkMail, Qt::QueuedConnection);
        } else {
            showArchive(folder);
        }
    } else {
        pcPages->setCurrentIndex(FilePage);
        lbFileCaption->setText(
            PickLangText(u"Получение сообщения из файла|Отримання повідомлення з файлу"));
    }
    showHtml(FMessageStrings[folder]);
}

void TfrmImportManager::showArchive(int folder)
{
    // The direction stored in the records is the distance from SentFolder, so SentFolder itself
    // gives 0. The order of the folder numbers must keep matching the record directions.
    const int dir = folder - SentFolder;
    const bool received = dir == TMailFileRecord::Received;
    // Received messages have a fourth column for the signature state.
    gridArchive->setColumnCount(received ? 4 : 3);
    QStringList labels = {
        received ? PickLangText(u"Отправитель|Відправник") : PickLangText(u"Получатель|Отримувач"),
        PickLangText(u"Приложение|Додаток"),
        received ? PickLangText(u"Получено|Отримано") : PickLangText(u"Отправлено|Відправлено")};
    if (received)
        labels << PickLangText(u"Подпись|Підпис");
    gridArchive->setHorizontalHeaderLabels(labels);
    // A listing that fails and a missing database both give an empty list.
    FArchiveRows = FDatabase ? ListMailFiles(*FDatabase, dir).value_or(QList<TMailArchiveRow>())
                             : QList<TMailArchiveRow>();
    // Filling the grid and selecting a row would run archiveFocusChanged() through the signal
    // while the list is still being set up. It is blocked until the end of the method and the
    // handler is called once by hand.
    const QSignalBlocker block(gridArchive);
    // Row n of the grid is entry n of FArchiveRows. focusedRecord() relies on this, so the grid
    // must not be sorted or lose rows on its own.
    gridArchive->setRowCount(int(FArchiveRows.size()));
    for (int row = 0; row < FArchiveRows.size(); ++row) {
        const TMailArchiveRow& record = FArchiveRows[row];
        gridArchive->setItem(row, 0, new QTableWidgetItem(record.description));
        gridArchive->setItem(row, 1, new QTableWidgetItem(record.fileName));
        gridArchive->setItem(
            row, 2, new QTableWidgetItem(record.fileTime.toString(u"dd.MM.yyyy hh:mm:ss"_s)));
        if (received)
            gridArchive->setItem(row, 3, signatureItem(record));
    }
    // Has to come before archiveFocusChanged(), because focusedRecord() returns null while the
    // other list is shown.
    FListStack->setCurrentWidget(gridArchive);
    if (!FArchiveRows.isEmpty())
        gridArchive->selectRow(0);
    archiveFocusChanged();
}

const TMailArchiveRow* TfrmImportManager::focusedRecord() const
{
    const int row = gridArchive->currentRow();
    // The row is used only while the grid is the visible list; an inbox folder has no focused
    // record even if the hidden grid still has a current row.
    if (FListStack->currentWidget() != gridArchive || row < 0 || row >= FArchiveRows.size())
        return nullptr;
    // Points into FArchiveRows, so it must not be used after showArchive() has filled that list
    // again.
    return &FArchiveRows[row];
}

void TfrmImportManager::archiveFocusChanged()
{
    const TMailArchiveRow* record = focusedRecord();
    if (!record) {
        clearLabels();
        return;
    }
    lbMailTo->setText(record->description.isEmpty() ? QString()
                                                    : u"Кому : %1"_s.arg(record->description));
    lbAttach->setText(PickLangText(u"Приложение : |Вкладення : ") + record->fileName);
    // The viewer may still hold the page of a record opened earlier, which does not belong to the
    // row now selected.
    showHtml({});
}

void TfrmImportManager::openArchiveRecord()
{
    const TMailArchiveRow* record = focusedRecord();
    const QString name = record ? BareFileName(record->fileName) : QString();
    if (!FDatabase || name.isEmpty())
        return;
    // Direction and file time together identify the record, here as well as when it is deleted or
    // its signature state is set.
    const std::optional<QByteArray> bytes =
        MailFileBytes(*FDatabase, record->dir, record->fileTime);
    if (!bytes)
        return;
    // A private folder, and the name kept a file name even when it starts with ":".
    QTemporaryDir folder;
    const QString file = DiskPathIn(folder.path(), name);
    QFile out(file);
    // A short write counts as a failure, so a cut-off file is not processed.
    if (!folder.isValid() || !out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
        return;
    // Closing flushes the buffered bytes, which must be in the file before ProcessReplyFile()
    // reads it by name.
    out.close();
    int count = 0;
    TReplyFacts facts;
    // The empty first argument is an archive target that names no archive, unlike the one
    // btnLoadClick() passes when it has a database.
    const QString error =
        ProcessReplyFile({}, file, nullptr, FhtmProducer, true, true, &count, &facts, {FSigning});
    showHtml(FhtmProducer.text());
    // A file archived before the state was kept gets the one just found, for the list.
    if (record->dir == TMailFileRecord::Received &&
        record->signState == TMailFileRecord::NotRecorded && error.isEmpty() && count > 0 &&
        SetMailFileSignature(*FDatabase, record->dir, record->fileTime,
                             facts.signature.archiveState(), facts.signature.archiveInfo())) {
        const int row = gridArchive->currentRow();
        // The database has taken the new state, so the entry and its cell are changed in place.
        // Calling showArchive() instead would move the selection to the first row and empty the
        // viewer just filled.
        TMailArchiveRow& changed = FArchiveRows[row];
        changed.signState = facts.signature.archiveState();
        changed.signInfo = facts.signature.archiveInfo();
        gridArchive->setItem(row, 3, signatureItem(changed));
    }
}

void TfrmImportManager::popupMenu(QWidget* list, const QPoint& pos)
{
    // The actions work on the focused message and not on the point clicked, so without one there
    // is nothing to offer.
    const bool hasRow =
        list == tlMessages ? focusedMessage() != nullptr : focusedRecord() != nullptr;
    if (!hasRow)
        return;
    QMenu menu(this);
    menu.addAction(OpenMessageAction);
    menu.addAction(DeleteMessageAction);
    menu.exec(list->mapToGlobal(pos));
}

void TfrmImportManager::OpenMessageActionExecute()
{
    // The flag is shared with btnLoadClick() and the delete action: a request that comes while a
    // load is running is dropped, not queued.
    if (FInLoadProgress)
        return;
    if (pcPages->currentIndex() != ViewPage)
        return;
    if (FListStack->currentWidget() == gridArchive) {
        FInLoadProgress = true;
        openArchiveRecord();
        FInLoadProgress = false;
        return;
    }
    // The focused message and any others selected with it, fetched together.
    const QList<TMessageNode*> nodes = chosenMessages();
    if (nodes.isEmpty())
        return;
    messageFocusChanged();
    QApplication::processEvents();
    FInLoadProgress = true;
    openMessages(nodes);
    FInLoadProgress = false;
}

void TfrmImportManager::DeleteMessageActionExecute()
{
    if (FInLoadProgress || pcPages->currentIndex() != ViewPage)
        return;
    if (FListStack->currentWidget() == gridArchive) {
        const TMailArchiveRow* record = focusedRecord();
        if (!record || !FDatabase)
            return;
        // Noted now because showArchive() below selects the first row again. It also refills
        // FArchiveRows, after which record no longer points at anything valid.
        const int row = gridArchive->currentRow();
        DeleteMailFile(*FDatabase, record->dir, record->fileTime);
        // The list is read again from the database, so it shows what is there whether or not the
        // record could be deleted.
        showArchive(currentFolder());
        // Keeps the selection at the same place. After the last of five rows is deleted, row is 4
        // and four rows are left, so qMin(4, 3) selects the new last one.
        if (gridArchive->rowCount() > 0)
            gridArchive->selectRow(qMin(row, gridArchive->rowCount() - 1));
        return;
    }
    TMessageNode* node = focusedMessage();
    // The mailbox removes messages by their id, so one without an id cannot be deleted there and
    // stays in the list.
    if (!node || node->message.FMessageID.isEmpty())
        return;
    FMailbox.remove({node->message.FMessageID});
    QTreeWidgetItem* item = tlMessages->currentItem();
    // The parent has to be taken before the item is deleted. It is null for a top-level item; a
    // group that has lost its last message is removed too.
    QTreeWidgetItem* group = item->parent();
    delete item;
    if (group && group->childCount() == 0)
        delete group;
}

void TfrmImportManager::edFileNameChanged()
{
    // False for an empty name, a missing file and a folder, so the button is available for an
    // existing file.
    btnLoad->setEnabled(QFileInfo(edFileName->text()).isFile());
}

void TfrmImportManager::btnBrowseClick()
{
    TFileChoice choice;
    choice.caption = PickLangText(u"Электронные сообщения|Електронні повідомлення");
    choice.folder = InitialFileDir;
    choice.filter = u"p7s-файл (*.p7s);;zip-файл (*.zip);;xml-файл (*.xml);;"_s +
                    PickLangText(u"Все файлы (*.*)|Всі файли (*.*)");
    const QString path = ChooseOpenFiles(this, choice, false).value(0);
    if (path.isEmpty())
        return;
    // The next choice starts in this folder, and saveLayout() keeps it for the next window.
    InitialFileDir = QFileInfo(path).absolutePath();
    // The change of text runs edFileNameChanged(), which enables the load button. btnLoadClick()
    // turns the native separators back.
    edFileName->setText(QDir::toNativeSeparators(path));
}

void TfrmImportManager::btnLoadClick()
{
    const QString file = QDir::fromNativeSeparators(edFileName->text());
    // Tested again, because the file can disappear after the button was enabled.
    if (FInLoadProgress || !QFileInfo(file).isFile())
        return;
    FInLoadProgress = true;
    int count = 0;
    // Without a database the file is still processed and shown, with an empty archive target.
    const TArchiveReceived archive = FDatabase ? ArchiveInto(*FDatabase) : TArchiveReceived();
    const QString error = ProcessReplyFile(archive, file, nullptr, FhtmProducer, false, false,
                                           &count, nullptr, {FSigning});
    // The viewer takes HTML while the error is plain text; escaping makes a "<" in it show as a
    // character.
    showHtml(error.isEmpty() ? FhtmProducer.text() : error.toHtmlEscaped());
    FInLoadProgress = false;
}

void TfrmImportManager::loadLayout()
{
    // Zero means not saved. A value that is not a number also becomes 0 through toInt(), and the
    // sizes from buildWindow() then stay.
    int left = 0;
    int bottom = 0;
    for (const QString& line : LoadFormSettings(this, LayoutSection, false)) {
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (name == u"LeftWidth")
            left = value.toInt();
        else if (name == u"BottomHeight")
            bottom = value.toInt();
        else if (name == u"ImportDir")
            InitialFileDir = value;
        else if (name == u"StateIndex")
            InitNodeIndex = value.toInt();
    }
    // With a window 900 wide, a saved 220 gives 220 and 680. qMax() keeps the other part at one
    // pixel or more when the saved size is larger than the window.
    if (left > 0)
        FMainSplit->setSizes({left, qMax(1, width() - left)});
    if (bottom > 0)
        FViewSplit->setSizes({qMax(1, height() - bottom), bottom});
    // A folder that is gone gives way to the nearest one that is there.
    QString folder = InitialFileDir;
    // Climbs one level at a time: if "/home/u/a/b" and "/home/u/a" are gone, "/home/u" is taken.
    // The walk ends with an empty name at a root, whose parent is itself, or at ".", the parent of
    // a bare relative name; the documents folder then takes over.
    while (!folder.isEmpty() && !QDir(folder).exists()) {
        const QString up = QFileInfo(folder).path();
        folder = up == folder || up == u"."_s ? QString() : up;
    }
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Cuts trailing slashes, while the size test keeps a lone "/" whole.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    InitialFileDir = folder;
}

void TfrmImportManager::saveLayout()
{
    // Stays -1 when no folder is current; prepare() then starts at the first folder.
    int index = -1;
    if (const QTreeWidgetItem* item = tlFolders->currentItem())
        index = item->data(0, FolderRole).toInt();
    SaveFormSettings(this, LayoutSection,
                     {u"LeftWidth=%1"_s.arg(tlFolders->width()),
                      u"BottomHeight=%1"_s.arg(htmlViewer->height()),
                      u"ImportDir=%1"_s.arg(InitialFileDir), u"StateIndex=%1"_s.arg(index)},
                     true);
}

// Ctrl+Delete in the archive grid deletes the record at once.
bool TfrmImportManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridArchive && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers have to match exactly, so Ctrl+Shift+Delete goes on to the grid.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteMessageAction->trigger();
            // Ends the event here, so the grid does not handle the same key press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmImportManager::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape asks the mail work to stop and leaves the window open. The return matters:
        // QDialog's own handler would close the window on this key.
        CloseMailThread->store(true);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && edFileName->hasFocus()) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmImportManager::closeEvent(QCloseEvent* event)
{
    // Sets the stop flag early; the destructor calls stopWorker() later.
    CloseMailThread->store(true);
    // Done while the window still has the sizes the user gave it.
    saveLayout();
    QDialog::closeEvent(event);
}

void TfrmImportManager::closeTimeHandling()
{
    const TMailParams& params = MailParams();
    // With mail switched off the list is emptied without notices or removal.
    if (FRemoveMsgList.isEmpty() || !params.UseMail) {
        FRemoveMsgList.clear();
        return;
    }
    // The notices and the removal talk to servers: beside the window, with a Cancel that
    // stops before the next notice.
    QList<QPair<QString, QString>> notices;
    if (params.NotifyOnSuccess)
        for (const TBackMessage& back : std::as_const(FRemoveMsgList))
            notices.append({back.Answer(), back.FMailTo});
    // The keys of the list are the message ids that the mailbox removes by.
    const QStringList removed = params.RemoveOnSuccess ? FRemoveMsgList.keys() : QStringList();
    // Cleared once the notices and ids are in locals, so a second call would find nothing to do.
    FRemoveMsgList.clear();
    const TImportMailbox mailbox = FMailbox;
    // The progress belongs to the parent widget, because this window is already being destroyed.
    RunWithProgress(
        parentWidget(),
        PickLangText(u"Уведомления о получении и очистка почтового ящика…|"
                     u"Повідомлення про отримання та очищення поштової скриньки…"),
        [&](const std::shared_ptr<std::atomic<bool>>& cancel) {
            // The notices, the ids and the mailbox copy are captured by reference, so this work
            // has to end before the method returns.
            for (const auto& [body, recipient] : notices) {
                // Tested before each notice. A cancel before the third of five leaves two sent,
                // and the return skips the removal as well, so no message is taken from the
                // mailbox.
                if (cancel->load())
                    return;
                mailbox.notify(body, recipient);
            }
            // Removal comes after the notices. The flag is tested once more because a cancel can
            // arrive during the last notice, or when there were no notices to send.
            if (!removed.isEmpty() && !cancel->load())
                mailbox.remove(removed);
        },
        mailbox.cancel);
}
