#include "registerview.h"

#include "certificatelock.h"
#include "deletecertificate.h"
#include "registerfollower.h"
#include "registermodel.h"

#include "base/langtext.h"
#include "base/shortdate.h"
#include "base/windowmessages.h"
#include "storage/dbdatabase.h"
#include "widgets/messageboxdlg.h"

#include <QAction>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QString WarningCaption = u"Предупреждение|Попередження"_s;

// A date box at its minimum shows blank: no bound on that side.
const QDate NoDate(1900, 1, 1);
// Typing is searched once the user pauses.
constexpr int FindDelayMs = 300;

// Gives a null date for a blank box, so 1 January 1900 itself cannot serve as a bound.
QDate boundOf(const QDateEdit* edit)
{
    return edit->date() == NoDate ? QDate() : edit->date();
}

// The object name matters beyond lookup: UpdateListCommands tells the New item from the others by
// it.
QAction* addMenuAction(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(PickLangText(caption));
    action->setObjectName(name);
    return action;
}

} // namespace

TRegisterView::TRegisterView(TDbDatabase& db, QWidget* parent)
    : QWidget(parent), FDb(db), FModel(new TRegisterModel(db, this))
{
    setObjectName(u"ListPage"_s);
    ListGrid = new QTreeView(this);
    ListGrid->setObjectName(u"ListGrid"_s);
    ListGrid->setModel(FModel);
    ListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the certificate, so it must not expand or collapse the row as well.
    ListGrid->setExpandsOnDoubleClick(false);
    ListGrid->setUniformRowHeights(false);
    ListGrid->setWordWrap(true);
    ListGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter take Enter, Insert, Delete and Esc before the grid handles them itself.
    ListGrid->installEventFilter(this);
    // Needs the model on the view already, since the header takes its sections from it.
    setupColumns();
    // Must exist before makeFindBar runs, which connects the find boxes to it.
    FFindTimer = new QTimer(this);
    FFindTimer->setSingleShot(true);
    FFindTimer->setInterval(FindDelayMs);
    connect(FFindTimer, &QTimer::timeout, this, &TRegisterView::applyFind);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeFindBar());
    layout->addWidget(ListGrid);

    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(u"GridPopupMenu"_s);
    connect(addMenuAction(GridPopupMenu, u"miNewCert"_s, u"Новый|Новий"_s), &QAction::triggered,
            this, &TRegisterView::NewCertificate);
    connect(addMenuAction(GridPopupMenu, u"miEditCert"_s, u"Редактировать|Редагувати"_s),
            &QAction::triggered, this, [this] { OpenCertificate(false); });
    GridPopupMenu->addSeparator();
    connect(addMenuAction(GridPopupMenu, u"miDeleteCert"_s, u"Удалить|Вилучити"_s),
            &QAction::triggered, this, &TRegisterView::DeleteCertificate);
    GridPopupMenu->addSeparator();
    connect(ListGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Enabled states are worked out just before the menu shows; the position comes in viewport
        // coordinates, hence the mapping through the viewport.
        UpdateListCommands();
        GridPopupMenu->popup(ListGrid->viewport()->mapToGlobal(pos));
    });
    connect(ListGrid, &QAbstractItemView::doubleClicked, this, &TRegisterView::ListGridDoubleClick);
    connect(ListGrid->header(), &QHeaderView::sectionClicked, this,
            &TRegisterView::ListGridViewSortingChanged);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TRegisterView::UpdateListCommands);
    // A reading in place keeps the current certificate; when it is gone the row where it
    // stood becomes current, and the first row when there was none.
    connect(FModel, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        const QModelIndex current = ListGrid->currentIndex();
        // A goods line counts as its certificate's row: on a line of the third certificate the
        // value is 2. With no current row it is -1.
        FRowBeforeReload = current.parent().isValid() ? current.parent().row() : current.row();
    });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] {
        // A current index that outlived the reload is left alone. Otherwise the remembered row is
        // clamped: 9 with 8 rows left gives 7, and -1 gives 0. The row count test also keeps the
        // upper bound of the clamp from falling below the lower one.
        if (!ListGrid->currentIndex().isValid() && FModel->rowCount() > 0)
            ListGrid->setCurrentIndex(
                FModel->index(std::clamp(FRowBeforeReload, 0, FModel->rowCount() - 1), 0));
        UpdateListCommands();
    });
}

void TRegisterView::RetranslateFind()
{
    FindEdit->setPlaceholderText(
        PickLangText(u"Найти: номер, экспортёр, получатель, страна (Ctrl+F)|"
                     "Знайти: номер, експортер, одержувач, країна (Ctrl+F)"_s));
    FindEdit->setAccessibleName(PickLangText(u"Найти|Знайти"_s));
    // Each label keeps its caption in both languages in a property, so the text can be picked anew
    // at any time. The buddy date box gets the same words as its accessible name, which requires
    // the buddy to be set beforehand.
    for (QLabel* label : std::as_const(FindLabels)) {
        label->setText(PickLangText(label->property("caption").toString()));
        label->buddy()->setAccessibleName(label->text());
    }
}

QWidget* TRegisterView::makeFindBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 0);
    FindEdit = new QLineEdit(bar);
    FindEdit->setObjectName(u"FindEdit"_s);
    FindEdit->setClearButtonEnabled(true);
    FindEdit->installEventFilter(this);
    // Starting a running timer begins its interval anew, so a burst of typing leads to one search,
    // 300 ms after the last change. The empty qOverload picks the start() that keeps the interval
    // already set.
    connect(FindEdit, &QLineEdit::textChanged, FFindTimer, qOverload<>(&QTimer::start));
    row->addWidget(FindEdit, 1);
    const auto dateEdit = [this, bar, row](const QString& name, const QString& caption) {
        auto* label = new QLabel(bar);
        label->setProperty("caption", caption);
        FindLabels << label;
        auto* edit = new QDateEdit(bar);
        edit->setObjectName(name);
        edit->setDisplayFormat(QString::fromUtf16(ShortDateFormat));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(NoDate);
        // A space rather than an empty string, because Qt takes an empty special value text as
        // none and would show the minimum date.
        edit->setSpecialValueText(u" "_s);
        edit->setDate(NoDate);
        edit->installEventFilter(this);
        label->setBuddy(edit);
        // Connected after the blank date is set, so building the bar starts no search.
        connect(edit, &QDateEdit::dateChanged, FFindTimer, qOverload<>(&QTimer::start));
        row->addWidget(label);
        row->addWidget(edit);
        return edit;
    };
    FindFrom = dateEdit(u"FindFrom"_s, u"с|з"_s);
    FindTo = dateEdit(u"FindTo"_s, u"по|по"_s);
    FindError = new QLabel(bar);
    FindError->setObjectName(u"FindError"_s);
    FindError->setStyleSheet(u"color: red"_s);
    FindError->hide();
    row->addWidget(FindError);
    // Comes after both date boxes are made, as it walks FindLabels and their buddies.
    RetranslateFind();

    auto* find = new QAction(this);
    find->setObjectName(u"actFind"_s);
    find->setShortcut(QKeySequence::Find);
    // Ctrl+F works while the focus is on this page or a child of it, which is why the action is
    // added to the page itself.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, &TRegisterView::FocusFind);
    addAction(find);
    return bar;
}

void TRegisterView::FocusFind()
{
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

void TRegisterView::ClearFind()
{
    // With the signals blocked, emptying three boxes does not start the timer; the single
    // applyFind below does one search for all of them.
    const QSignalBlocker text(FindEdit);
    const QSignalBlocker from(FindFrom);
    const QSignalBlocker to(FindTo);
    FindEdit->clear();
    FindFrom->setDate(NoDate);
    FindTo->setDate(NoDate);
    applyFind();
}

void TRegisterView::applyFind()
{
    // Enter and ClearFind call this directly, and a timer still running would repeat the same
    // search.
    FFindTimer->stop();
    // Read before the search, which may change the rows and with them the current index.
    const qint64 current = currentCorId();
    const bool ok = FModel->setSearch({FindEdit->text(), boundOf(FindFrom), boundOf(FindTo)});
    FindError->setText(ok ? QString() : FModel->lastError());
    FindError->setVisible(!ok);
    // The certificate that was current stays so when it is among the matches.
    QModelIndex row = current > 0 ? FModel->locate(current) : QModelIndex();
    // Falls back to the first match when the earlier certificate is not in the list or there was
    // none.
    if (!row.isValid() && FModel->rowCount() > 0)
        row = FModel->index(0, 0);
    if (row.isValid())
        ListGrid->setCurrentIndex(row);
    UpdateListCommands();
    Q_EMIT findChanged();
}

bool TRegisterView::FollowChanges()
{
    // The follower is made on the first call and kept, so later calls only start the same one
    // again.
    if (!FFollower)
        FFollower = new TRegisterFollower(FDb, FModel, this);
    return FFollower->start();
}

void TRegisterView::setupColumns()
{
    QHeaderView* header = ListGrid->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Long captions wrap onto a second line instead of being cut.
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter |
                                Qt::Alignment::fromInt(Qt::TextWordWrap));
    // Room for two lines of caption and 6 pixels more: a line spacing of 16 gives 38.
    header->setMinimumHeight(2 * header->fontMetrics().lineSpacing() + 6);
    // Ascending on the number column shows the latest fill dates first.
    header->setSortIndicator(TRegisterModel::cor_number, Qt::AscendingOrder);
    for (int column :
         {TRegisterModel::cor_fill_date, TRegisterModel::cor_fill_name,
          TRegisterModel::order_issued, TRegisterModel::order_place, TRegisterModel::order_date})
        ListGrid->setColumnHidden(column, true);
    const std::pair<int, int> widths[] = {
        {TRegisterModel::cor_number, 120},    {TRegisterModel::cor_fill_place, 135},
        {TRegisterModel::cor_cli1_id, 267},   {TRegisterModel::cor_cli2_id, 268},
        {TRegisterModel::cor_orig_name, 130}, {TRegisterModel::cor_dest_name, 130}};
    for (const auto& [column, width] : widths)
        ListGrid->setColumnWidth(column, width);
}

bool TRegisterView::open()
{
    const bool ok = FModel->open();
    if (FModel->rowCount() > 0)
        ListGrid->setCurrentIndex(FModel->index(0, 0));
    // Runs after a failed opening too, so that the menu and listeners learn whether the model is
    // open.
    UpdateListCommands();
    return ok;
}

qint64 TRegisterView::currentCorId() const
{
    return FModel->corId(ListGrid->currentIndex());
}

bool TRegisterView::hasRecords() const
{
    return FModel->isOpen() && FModel->totalCount() > 0;
}

void TRegisterView::UpdateListCommands()
{
    const bool records = hasRecords();
    // New needs just an open model, while the other items need records: an open but empty register
    // leaves New enabled and disables editing and deleting.
    for (QAction* action : GridPopupMenu->actions()) {
        if (action->objectName() == u"miNewCert")
            action->setEnabled(FModel->isOpen());
        else if (!action->isSeparator())
            action->setEnabled(records);
    }
    Q_EMIT listCommandsChanged(FModel->isOpen(), records);
}

void TRegisterView::NewCertificate()
{
    if (FModel->isOpen())
        Q_EMIT newCertificateRequested();
}

void TRegisterView::OpenCertificate(bool asNew)
{
    const qint64 corId = currentCorId();
    if (corId <= 0)
        return;
    // Only editing the stored certificate is refused while another user holds it; with asNew the
    // lock is not looked at.
    if (!asNew && FDb.isLockedByOther(u"cert"_s, corId)) {
        ShowMessageDlg(PickLangText(EditLockedText), PickLangText(WarningCaption), 0, false,
                       MB_OK | MB_ICONWARNING);
        return;
    }
    Q_EMIT openCertificateRequested(corId, asNew);
}

void TRegisterView::DeleteCertificate()
{
    const qint64 corId = currentCorId();
    if (corId <= 0)
        return;
    // Asked before the question, so the user is not made to confirm a deletion that would be
    // refused.
    if (const QString locked = CheckDeleteCertificate(FDb, corId); !locked.isEmpty()) {
        ShowMessageDlg(PickLangText(locked), PickLangText(WarningCaption), 0, false,
                       MB_OK | MB_ICONWARNING);
        return;
    }
    if (ShowMessageDlg(PickLangText(DeleteQuestion), PickLangText(WarningCaption), 0, false,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Taken before the deletion and refresh, which may lose the current index. For a goods line it
    // is the row of its certificate.
    const int row = ListGrid->currentIndex().parent().isValid()
                        ? ListGrid->currentIndex().parent().row()
                        : ListGrid->currentIndex().row();
    // The leading :: picks the free function, which this method's name would otherwise hide.
    const QString error = ::DeleteCertificate(FDb, corId);
    // The list is read again even when the deletion failed, before the error is shown.
    FModel->refresh();
    // The row that moved up into the gap becomes current. After deleting the last of 5 rows, row 4
    // is cut to 3.
    if (FModel->rowCount() > 0)
        ListGrid->setCurrentIndex(FModel->index(std::min(row, FModel->rowCount() - 1), 0));
    UpdateListCommands();
    if (!error.isEmpty()) {
        ShowMessageDlg(PickLangText(error), PickLangText(WarningCaption), 0, false,
                       MB_OK | MB_ICONWARNING);
        return;
    }
    Q_EMIT certificateDeleted(corId);
}

bool TRegisterView::LocateCertificate(qint64 corId)
{
    // The list is read again first, since a certificate just stored may not be in the rows held so
    // far.
    FModel->refresh();
    QModelIndex found = FModel->locate(corId);
    // A certificate just saved or imported is shown even when the search would hide it.
    if (!found.isValid() && FModel->isSearching()) {
        // Runs a search without text or bounds at once, so the second locate looks through the
        // widened list.
        ClearFind();
        found = FModel->locate(corId);
    }
    if (found.isValid()) {
        ListGrid->setCurrentIndex(found);
        ListGrid->scrollTo(found);
        // Focus is left where it is while the grid is hidden or disabled.
        if (ListGrid->isVisible() && ListGrid->isEnabled())
            ListGrid->setFocus();
    }
    UpdateListCommands();
    return found.isValid();
}

void TRegisterView::ListGridViewSortingChanged(int section)
{
    QHeaderView* header = ListGrid->header();
    // The header has moved its sort indicator by the time the click arrives. A click on another
    // column therefore puts it back on the number column, in the direction the model still has.
    if (section != TRegisterModel::cor_number) {
        header->setSortIndicator(TRegisterModel::cor_number,
                                 FModel->newestFirst() ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    // For the number column the indicator already shows the new direction, so it is read, not
    // flipped; ascending stands for newest first.
    const bool newestFirst = header->sortIndicatorOrder() == Qt::AscendingOrder;
    FModel->setNewestFirst(newestFirst);
    if (FModel->rowCount() > 0)
        ListGrid->setCurrentIndex(FModel->index(0, 0));
}

void TRegisterView::ListGridDoubleClick(const QModelIndex& index)
{
    // A double click made with the right button down opens nothing.
    if (index.isValid() && (QGuiApplication::mouseButtons() & Qt::RightButton) == 0)
        OpenCertificate(false);
}

bool TRegisterView::event(QEvent* event)
{
    if (event->type() == QEvent::Type(WM_LOCATECERT)) {
        // The message carries the certificate's key in wParam.
        LocateCertificate(static_cast<TWindowMessage*>(event)->wParam);
        return true;
    }
    return QWidget::event(event);
}

// The grid's End and Home (with or without Ctrl) move to its last and first row; for End the
// list is read up to its end first, or it would stop at the last row read so far. The current
// row (and the row under the mouse) is let go while the grid still shows it, and the grid is at the
// far end before the new row becomes current: a grid of rows of their own heights finds a row's
// place by adding up the heights of the rows between it and the shown ones, which for a far row
// means laying out every row between (tens of seconds in a register of a million).
void TRegisterView::moveToEnd(bool last)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ListGrid->selectionModel()->clear();
    // The row under the mouse likewise: the grid would find the old one's place after the move.
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
    QCoreApplication::sendEvent(ListGrid->viewport(), &leave);
    if (last) {
        FModel->fetchToEnd();
        ListGrid->scrollToBottom();
    } else {
        ListGrid->scrollToTop();
    }
    if (FModel->rowCount() > 0)
        ListGrid->setCurrentIndex(FModel->index(last ? FModel->rowCount() - 1 : 0, 0));
#ifdef __GLIBC__
    // Reading a long list to its end frees many blocks (windows read, lists grown, the grid's
    // layout); the C library would keep them in its heap for good.
    if (last)
        malloc_trim(0);
#endif
    QGuiApplication::restoreOverrideCursor();
}

bool TRegisterView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == FindEdit || watched == FindFrom || watched == FindTo) &&
        event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        ClearFind();
        ListGrid->setFocus();
        return true;
    }
    if ((watched == FindFrom || watched == FindTo) && event->type() == QEvent::KeyPress) {
        // An empty date box has no sections for Tab to walk, and would keep the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
            static_cast<QDateEdit*>(watched)->date() == NoDate) {
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    if (watched == FindEdit && event->type() == QEvent::KeyPress &&
        (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        // Enter searches at once and hands the keys to the list.
        applyFind();
        ListGrid->setFocus();
        return true;
    }
    if (watched == ListGrid && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenCertificate(false);
            return true;
        case Qt::Key_Insert:
            NewCertificate();
            return true;
        case Qt::Key_Delete:
            DeleteCertificate();
            return true;
        case Qt::Key_End:
        case Qt::Key_Home:
            moveToEnd(static_cast<QKeyEvent*>(event)->key() == Qt::Key_End);
            return true;
        case Qt::Key_Escape:
            // Esc on a narrowed list shows the whole register again.
            if (!FModel->isSearching())
                break;
            ClearFind();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
