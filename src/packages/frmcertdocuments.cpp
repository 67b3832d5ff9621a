/*
 * Shows the documents attached to an application as a two-level tree, documents on top and their
 * images below, and lets the user edit it. The tree is filled once from DocsRowsOf, and from then
 * on edits live only in its cells and data roles. On the first close rows() reads the tree back,
 * ApplyDocsRows merges the result into the list, and the opener is told. The code picker answers
 * later through event(), so its target row is remembered by a serial number. Column widths, the
 * last folder and the entry mode are kept between visits in the form settings.
 */
#include "frmcertdocuments.h"

#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/shortdate.h"
#include "base/windowmessages.h"
#include "imfximagedocuments.h"
#include "refdata/dirresult.h"
#include "refdata/freedir.h"
#include "widgets/filechoice.h"
#include "widgets/formsettings.h"
#include "widgets/messageboxdlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order must match the header labels set in the constructor. Saved column widths are also
// stored by position, so moving a column gives old settings to the wrong one.
enum Column
{
    colCode,
    colNumber,
    colDate,
    colImage,
    colSize,
};
// These roles sit on the code cell of a document row. KeyRole and TempRole carry docKey and tempId
// unchanged from fill() to rows(), which is how an edited row finds its document again at closing.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int TempRole = Qt::UserRole + 2;
// Identifies a document row while a picker is open for it; rows may be deleted meanwhile.
constexpr int SerialRole = Qt::UserRole + 3;
// The directory of document kinds.
constexpr int DocKindsDir = 900;
// A saved width counts only from 1 to this limit; anything else, including text that is not a
// number, leaves the column as it is.
constexpr int MaxColumnWidth = 4000;

// The window deletes itself on closing, which turns this pointer null, so the next
// OpenCertDocuments creates a new window.
QPointer<TfrmCertDocuments> openWindow;

QString imageFilter()
{
    const QString pictures =
        u"*.pdf *.gif *.jpg *.jpeg *.png *.bmp *.ico *.emf *.wmf *.tif *.tiff"_s;
    return PickLangText(u"Все графические|Всі графічні") + u" ("_s + pictures + u");;"_s +
           u"Microsoft Word (*.docx *.doc);;Microsoft Excel (*.xlsx *.xls);;"_s +
           PickLangText(u"Все файлы|Всі файли") + u" (*.*)"_s;
}

// Documents are the top level of the tree and images their children, so a missing parent tells
// them apart. Null counts as no document row.
bool isDocumentRow(const QTreeWidgetItem* item)
{
    return item && !item->parent();
}

// Drops everything that is not a digit and keeps the order: "12-03a" gives "1203", and text
// without digits gives an empty string.
QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

// The code cell: digits only, with a button that opens the directory of document kinds.
class TDocCodeDelegate : public QStyledItemDelegate
{
public:
    using TOpenPicker = std::function<void(int rowSerial, QLineEdit* editor)>;

    TDocCodeDelegate(QObject* parent, TOpenPicker openPicker)
        : QStyledItemDelegate(parent), FOpenPicker(std::move(openPicker))
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(u"edDocCode"_s);
        // Up to five digits, and an empty cell is accepted too.
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,5}"_s), editor));
        QAction* button =
            editor->addAction(editor->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                              QLineEdit::TrailingPosition);
        button->setObjectName(u"btnDocCode"_s);
        // The key of a button cell, for those who keep their hands on the keyboard.
        button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        // The same key is used by the button of the path cell, so it is limited to the editor that
        // has the focus.
        button->setShortcutContext(Qt::WidgetShortcut);
        button->setToolTip(PickLangText(u"Коды документов|Коди документів"));
        // The serial is captured instead of the index, because the picker answers after this call
        // and rows may have moved or gone by then.
        const int serial = index.data(SerialRole).toInt();
        QObject::connect(button, &QAction::triggered, editor,
                         [open = FOpenPicker, serial, editor] { open(serial, editor); });
        return editor;
    }

private:
    TOpenPicker FOpenPicker;
};

// The path cell of an image row: a button that chooses another file for the row, and, in
// manual entry, the path typed by hand.
class TImagePathDelegate : public QStyledItemDelegate
{
public:
    // The window's side of the cell. manual is asked anew for each editor and each commit, so a
    // change of entry mode needs no new delegate.
    struct THandlers
    {
        std::function<bool()> manual;
        std::function<void(const QModelIndex&, QLineEdit*)> chooseFile;
        std::function<void(const QModelIndex&, const QString&)> typed;
        std::function<void(const QModelIndex&)> escapedEmpty;
    };

    TImagePathDelegate(QObject* parent, THandlers handlers)
        : QStyledItemDelegate(parent), FHandlers(std::move(handlers))
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        if (!index.parent().isValid())
            return nullptr; // a document row has no path
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(u"edImagePath"_s);
        // Outside manual entry the path can be changed only through the button; the editor still
        // opens so that the button can be reached.
        editor->setReadOnly(!FHandlers.manual());
        QAction* button = editor->addAction(editor->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                            QLineEdit::TrailingPosition);
        button->setObjectName(u"btnImagePath"_s);
        button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        button->setShortcutContext(Qt::WidgetShortcut);
        button->setToolTip(PickLangText(u"Прилагаемые изображения|Приєднані зображення"));
        // A persistent index follows the row when others are added or removed, and becomes invalid
        // when the row itself is deleted.
        const QPersistentModelIndex row(index);
        QObject::connect(button, &QAction::triggered, editor,
                         [choose = FHandlers.chooseFile, row, editor] { choose(row, editor); });
        // eventFilter sees only the editor, so the row travels with it as a property.
        editor->setProperty("row", QVariant::fromValue(row));
        return editor;
    }

    // Escape in an empty path drops the row (before the view's own handling reverts it).
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* line = qobject_cast<QLineEdit*>(object);
        if (line && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            line->text().trimmed().isEmpty()) {
            // The handler only schedules the removal, so the editor is still alive when the base
            // class handles the same Escape and closes it.
            const auto row = line->property("row").value<QPersistentModelIndex>();
            if (row.isValid())
                FHandlers.escapedEmpty(row);
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // Nothing is written to the model here: the window checks the typed path and fills both the
    // path and the size cells. Outside manual entry there is nothing to post, as replaceImageFile
    // has already updated the row.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && FHandlers.manual())
            FHandlers.typed(index, line->text().trimmed());
    }

private:
    THandlers FHandlers;
};

QString imageCaption()
{
    return PickLangText(u"Присоединенные изображения|Приєднані зображення");
}

QString sizeCaption()
{
    return PickLangText(u"Размер, Мб|Розмір, Мб");
}

} // namespace

// The order of the steps matters: actions and the grid must exist before the settings are applied
// to them, the size must be set before the window is placed at its anchor, and the captions follow
// the restored state of their button.
TfrmCertDocuments::TfrmCertDocuments(TImfxImageDocuments& list, QObject* opener, QWidget* parent,
                                     std::optional<QPoint> anchor)
    : QWidget(parent, Qt::Window), FList(list), FOpener(opener), FAnchor(anchor)
{
    setObjectName(u"frmcertdocuments"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(
        PickLangText(u"Документы, прилагаемые к заявлению|Документи, що додаються до заяви"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(u"DocsToolbar"_s);
    // The caption holds both languages, divided by a bar, and PickLangText chooses one. The object
    // name is separate and stays the same in either language.
    auto action = [this, bar](const QString& name, QStringView caption, auto slot) {
        auto* result = bar->addAction(PickLangText(caption));
        result->setObjectName(name);
        result->setToolTip(result->text());
        connect(result, &QAction::triggered, this, slot);
        return result;
    };
    btnNew = action(u"btnNew"_s, u"Новый|Новий", [this] { newDocument(false); });
    btnDelete = action(u"btnDelete"_s, u"Удалить|Вилучити", &TfrmCertDocuments::deleteDocument);
    btnNewCopy = action(u"btnNewCopy"_s, u"Новый-копия текущего|Новий-копія поточного",
                        [this] { newDocument(true); });
    btnAddImage = action(u"btnAddImage"_s, u"Добавить изображение|Додати зображення",
                         &TfrmCertDocuments::addImages);
    btnDeleteImage = action(u"btnDeleteImage"_s, u"Удалить изображение|Вилучити зображення",
                            &TfrmCertDocuments::deleteImages);
    btnDescription = action(u"btnDescription"_s,
                            PickLangText(u"Описание для графы|Опис до графи") +
                                u"\n «Документи, що додаються до заяви»"_s,
                            &TfrmCertDocuments::sendDescription);
    btnView = action(u"btnView"_s, u"Просмотр изображения|Перегляд зображення",
                     &TfrmCertDocuments::viewImage);
    btnImageCaptions = action(u"btnImageCaptions"_s, u"Заголовки вложений|Заголовки вкладень",
                              &TfrmCertDocuments::captionImageColumns);
    btnImageCaptions->setCheckable(true);
    btnImageCaptions->setChecked(true);
    layout->addWidget(bar);

    Grid = new QTreeWidget(this);
    Grid->setObjectName(u"Grid"_s);
    Grid->setColumnCount(5);
    Grid->setHeaderLabels({u"Код"_s, PickLangText(u"Номер документа|Номер документу"), u"Дата"_s,
                           imageCaption(), sizeCaption()});
    // Typing on a cell starts editing, as do a double click and the edit key. Merely moving to
    // another cell does not.
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->setItemDelegateForColumn(
        colCode, new TDocCodeDelegate(Grid, [this](int serial, QLineEdit* editor) {
            openCodePicker(serial, editor);
        }));
    TImagePathDelegate::THandlers paths;
    paths.manual = [this] { return FManualEntry; };
    paths.chooseFile = [this](const QModelIndex& index, QLineEdit* editor) {
        QTreeWidgetItem* image = Grid->itemFromIndex(index);
        if (!image)
            return;
        replaceImageFile(image);
        // The open editor must get the new path as well: in manual entry its text is posted when
        // it closes and would otherwise bring the old path back.
        if (editor)
            editor->setText(image->text(colImage));
    };
    paths.typed = [this](const QModelIndex& index, const QString& path) {
        if (QTreeWidgetItem* image = Grid->itemFromIndex(index))
            takeTypedPath(image, path);
    };
    paths.escapedEmpty = [this](const QModelIndex& index) {
        if (QTreeWidgetItem* image = Grid->itemFromIndex(index))
            removeImageRowLater(image);
    };
    Grid->setItemDelegateForColumn(colImage, new TImagePathDelegate(Grid, std::move(paths)));
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = Grid->itemAt(pos);
        // The actions work on the current row, so the row under the mouse is made current before
        // the menu opens.
        if (item)
            Grid->setCurrentItem(item);
        contextMenuFor(item)->popup(Grid->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(Grid);
    // Scaled with the editor page it was opened from.
    const int zoom = DocsZoom();
    QFont scaled = font();
    // Near normal zoom the font is fixed at 8 points; otherwise the inherited size is scaled, so 9
    // points at zoom 150 become 13.5. The window is scaled in both cases: 760 by 420 becomes 1140
    // by 630.
    if (zoom >= 96 && zoom <= 103)
        scaled.setPointSize(8);
    else
        scaled.setPointSizeF(scaled.pointSizeF() * zoom / 100.0);
    setFont(scaled);
    resize(760 * zoom / 100, 420 * zoom / 100);
    loadUserSettings();
    // Called by hand because the button's triggered signal does not fire when the settings set its
    // state with setChecked.
    captionImageColumns();
    fill();
}

// One menu is made on first use and refilled each time. Clearing it does not delete the actions,
// since they belong to the toolbar. An empty area offers only a new document, while image rows
// also offer viewing.
QMenu* TfrmCertDocuments::contextMenuFor(QTreeWidgetItem* item)
{
    if (!FContextMenu) {
        FContextMenu = new QMenu(this);
        FContextMenu->setObjectName(u"DocsPopupMenu"_s);
    }
    FContextMenu->clear();
    if (!item)
        FContextMenu->addAction(btnNew);
    else if (isDocumentRow(item))
        FContextMenu->addActions(
            {btnNew, btnDelete, btnNewCopy, btnDescription, btnAddImage, btnDeleteImage});
    else
        FContextMenu->addActions({btnAddImage, btnDeleteImage, btnView});
    return FContextMenu;
}

void TfrmCertDocuments::captionImageColumns()
{
    const bool shown = btnImageCaptions->isChecked();
    QTreeWidgetItem* header = Grid->headerItem();
    header->setText(colImage, shown ? imageCaption() : QString());
    header->setText(colSize, shown ? sizeCaption() : QString());
}

// Takes a path for an image row. An empty one removes the row. For a missing file both cells are
// cleared and the path cell turns red, with the path kept in the tooltip; as its text is empty,
// rows() then skips that row. A valid file clears the mark and sets the folder for the next file
// dialog.
void TfrmCertDocuments::takeTypedPath(QTreeWidgetItem* image, const QString& path)
{
    if (path.isEmpty()) {
        removeImageRowLater(image);
        return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        image->setText(colImage, QString());
        image->setText(colSize, QString());
        image->setBackground(colImage, QColor(255, 205, 205));
        image->setToolTip(colImage,
                          PickLangText(u"Файл не найден: %1|Файл не знайдено: %1").arg(path));
        return;
    }
    image->setText(colImage, info.absoluteFilePath());
    image->setText(colSize, ImageSizeText(info.size()));
    image->setBackground(colImage, QBrush());
    image->setToolTip(colImage, QString());
    FLastFolder = info.absolutePath();
}

// The first file chosen replaces the row's file.
void TfrmCertDocuments::replaceImageFile(QTreeWidgetItem* image)
{
    TFileChoice choice;
    choice.caption = PickLangText(u"Прилагаемые изображения|Приєднані зображення");
    choice.folder = FLastFolder;
    choice.filter = imageFilter();
    const QStringList files = ChooseOpenFiles(this, choice, true);
    // Tested here so that a cancelled dialog leaves the row as it was; takeTypedPath would clear
    // it for a path that is not a file.
    if (!files.isEmpty() && QFileInfo(files.first()).isFile())
        takeTypedPath(image, files.first());
}

// Deleted once the cell editor that asked for it has closed.
void TfrmCertDocuments::removeImageRowLater(QTreeWidgetItem* image)
{
    // The row may be deleted by other means before the timer fires, or be scheduled twice. The
    // persistent index is then invalid, and the second attempt does nothing.
    const QPersistentModelIndex row(Grid->indexFromItem(image, colImage));
    QTimer::singleShot(0, this, [this, row] {
        if (row.isValid())
            delete Grid->itemFromIndex(row);
    });
}

// Windows opened at an anchor and those opened without one keep separate settings:
// "frmcertdocuments1" and "frmcertdocuments0".
QString TfrmCertDocuments::SettingsSection(bool anchored)
{
    return u"frmcertdocuments"_s + (anchored ? u"1"_s : u"0"_s);
}

// Reads lines of the form name=value. Names not known here are collected in FKeptSettings, and
// saveUserSettings writes them back, so they are not lost.
void TfrmCertDocuments::loadUserSettings()
{
    FLastFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList lines = LoadFormSettings(this, SettingsSection(FAnchor.has_value()), false);
    // Opened at another anchor (or zoom) than last time: placed beside the anchor again.
    if (FAnchor && !lines.contains(u"pos="_s + anchorKey()))
        placeAtAnchor();
    for (const QString& line : lines) {
        // Without an equals sign the position is -1, and both name and value become the whole
        // line.
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (name == u"images") {
            FLastFolder = value;
        } else if (name == u"hidecaption") {
            // The setting says hidden while the button says shown, so the value is reversed here
            // and again when saving.
            btnImageCaptions->setChecked(value != u"1"_s);
        } else if (name == u"pos") {
            // Read above; written anew at closing.
        } else if (name == u"dialogerror") {
            FManualEntry = value == u"1"_s;
        } else if (name == u"widths") {
            const QStringList widths = value.split(u',');
            for (int column = 0; column < widths.size() && column < Grid->columnCount(); ++column) {
                const int width = widths[column].toInt();
                if (width > 0 && width <= MaxColumnWidth)
                    Grid->setColumnWidth(column, width);
            }
        } else {
            FKeptSettings << line;
        }
    }
}

// The kept lines go first, followed by the current values. The anchor line is written only for an
// anchored window, and it is what the next opening compares with its own anchor.
void TfrmCertDocuments::saveUserSettings()
{
    QStringList widths;
    for (int column = 0; column < Grid->columnCount(); ++column)
        widths << QString::number(Grid->columnWidth(column));
    QStringList lines = FKeptSettings;
    lines << u"images="_s + FLastFolder << u"widths="_s + widths.join(u',')
          << u"hidecaption="_s + (btnImageCaptions->isChecked() ? u"0"_s : u"1"_s)
          << u"dialogerror="_s + (FManualEntry ? u"1"_s : u"0"_s);
    if (FAnchor)
        lines << u"pos="_s + anchorKey();
    SaveFormSettings(this, SettingsSection(FAnchor.has_value()), lines, true);
}

// The anchor's x and y and the zoom, written in hexadecimal one after another: 100, 200 and zoom
// 100 give "64c864". The key is only compared as a whole and never taken apart.
QString TfrmCertDocuments::anchorKey() const
{
    return FAnchor ? u"%1%2%3"_s.arg(FAnchor->x(), 0, 16)
                         .arg(FAnchor->y(), 0, 16)
                         .arg(DocsZoom(), 0, 16)
                   : QString();
}

// Below and to the right of the anchor, kept on the anchor's screen.
void TfrmCertDocuments::placeAtAnchor()
{
    QRect wanted(*FAnchor, size());
    if (const QScreen* screen = QGuiApplication::screenAt(*FAnchor)) {
        const QRect area = screen->availableGeometry();
        // Right and bottom are limited first and left and top last, so a window larger than the
        // screen keeps its top left corner visible. With a screen from 0 to 1919, an anchor at
        // 1500 and a width of 760, the left edge moves to 1160.
        wanted.moveRight(qMin(wanted.right(), area.right()));
        wanted.moveBottom(qMin(wanted.bottom(), area.bottom()));
        wanted.moveLeft(qMax(wanted.left(), area.left()));
        wanted.moveTop(qMax(wanted.top(), area.top()));
    }
    move(wanted.topLeft());
}

// Rebuilds the tree from the list, which would discard edits not yet applied. Documents and images
// marked for deletion are left out by DocsRowsOf.
void TfrmCertDocuments::fill()
{
    Grid->clear();
    for (const TDocsRow& row : DocsRowsOf(FList))
        addDocumentRow(row);
    Grid->expandAll();
    if (Grid->topLevelItemCount() > 0)
        Grid->setCurrentItem(Grid->topLevelItem(0));
}

QTreeWidgetItem* TfrmCertDocuments::addDocumentRow(const TDocsRow& row)
{
    auto* item = new QTreeWidgetItem(Grid);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(colCode, row.code);
    item->setText(colNumber, row.number);
    item->setText(colDate, row.date.isValid() ? ShortDateText(row.date) : QString());
    item->setData(colCode, KeyRole, row.docKey);
    item->setData(colCode, TempRole, row.tempId);
    // Each added row gets the next number, and numbers are not reused after a deletion, so a late
    // picker result cannot land on a different row.
    item->setData(colCode, SerialRole, ++FNextSerial);
    for (const QString& path : row.images)
        addImageRow(item, path);
    return item;
}

void TfrmCertDocuments::addImageRow(QTreeWidgetItem* document, const QString& path)
{
    auto* item = new QTreeWidgetItem(document);
    item->setFlags(item->flags() | Qt::ItemIsEditable); // the path cell only, by its delegate
    item->setText(colImage, path);
    // A row waiting for its path shows no size instead of a size of zero.
    if (!path.isEmpty())
        item->setText(colSize, ImageSizeText(QFileInfo(path).size()));
    document->setExpanded(true);
}

// Reads the tree back in its displayed order, without touching the list. Text in the date cell
// that cannot be read as a date becomes an invalid date, which the rest of the code treats as no
// date.
QList<TDocsRow> TfrmCertDocuments::rows() const
{
    QList<TDocsRow> result;
    for (int i = 0; i < Grid->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Grid->topLevelItem(i);
        TDocsRow row;
        row.docKey = item->data(colCode, KeyRole).toLongLong();
        row.tempId = item->data(colCode, TempRole).toInt();
        // Only digits make a document code.
        row.code = digitsOf(item->text(colCode));
        row.number = item->text(colNumber).trimmed();
        row.date = ReadShortDate(item->text(colDate).trimmed()).value_or(QDate());
        for (int j = 0; j < item->childCount(); ++j)
            if (const QString path = item->child(j)->text(colImage); !path.isEmpty())
                row.images << path; // a row still waiting for its typed path is none
        result << row;
    }
    return result;
}

// The document the current row belongs to: the parent for an image, the row itself for a document,
// and null when nothing is current.
QTreeWidgetItem* TfrmCertDocuments::focusedDocument() const
{
    QTreeWidgetItem* item = Grid->currentItem();
    return item && item->parent() ? item->parent() : item;
}

void TfrmCertDocuments::newDocument(bool copyFocused)
{
    // A fresh row has docKey -1, so ApplyDocsRows adds it as a new document. A copy takes over the
    // code, number and date, but not the key or the images.
    TDocsRow row;
    if (copyFocused) {
        if (QTreeWidgetItem* focused = focusedDocument()) {
            row.code = focused->text(colCode);
            row.number = focused->text(colNumber);
            row.date = ReadShortDate(focused->text(colDate)).value_or(QDate());
        }
    }
    QTreeWidgetItem* item = addDocumentRow(row);
    // addImages relies on this: it calls newDocument and then asks focusedDocument for the row
    // just made.
    Grid->setCurrentItem(item, colCode);
}

// On an image row this only moves to its document, so a second press is needed to delete it.
// Deleting the document row takes its images with it; the list itself changes at closing.
void TfrmCertDocuments::deleteDocument()
{
    QTreeWidgetItem* item = Grid->currentItem();
    if (!item)
        return;
    if (!isDocumentRow(item)) {
        Grid->setCurrentItem(item->parent());
        return;
    }
    delete item;
}

void TfrmCertDocuments::addImages()
{
    QTreeWidgetItem* document = focusedDocument();
    if (!document) {
        newDocument(false);
        document = focusedDocument();
    }
    // Shift while adding turns to typing paths by hand, Ctrl back to the file dialog.
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    // The mode outlasts this call: it is saved with the settings under "dialogerror" and also
    // governs the path cell's editor.
    if (keys & Qt::ShiftModifier)
        FManualEntry = true;
    else if (keys & Qt::ControlModifier)
        FManualEntry = false;
    if (FManualEntry) {
        // The row is added empty and opened for typing at once. Confirming it empty, or pressing
        // Escape while it is empty, removes it again.
        addImageRow(document, QString());
        QTreeWidgetItem* image = document->child(document->childCount() - 1);
        Grid->setCurrentItem(image, colImage);
        Grid->editItem(image, colImage);
        return;
    }
    TFileChoice choice;
    choice.caption = PickLangText(u"Прилагаемые изображения|Приєднані зображення");
    choice.folder = FLastFolder;
    choice.filter = imageFilter();
    const QStringList files = ChooseOpenFiles(this, choice, true);
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile())
            continue;
        addImageRow(document, info.absoluteFilePath());
        FLastFolder = info.absolutePath();
    }
}

// On an image row only that image is deleted, without a question. On a document row all its images
// go, and the user is asked only when there is more than one.
void TfrmCertDocuments::deleteImages()
{
    QTreeWidgetItem* item = Grid->currentItem();
    if (!item)
        return;
    if (!isDocumentRow(item)) {
        delete item;
        return;
    }
    if (item->childCount() == 0)
        return;
    if (item->childCount() > 1) {
        const QString number =
            item->text(colNumber).isEmpty() ? u"документу"_s : item->text(colNumber);
        const QString question =
            PickLangText(u"Удалить все прилагаемые изображения к |Вилучити всі прикладені "
                         u"зображення до ") +
            number + u" ?"_s;
        if (ShowMessageDlg(question, PickLangText(u"Предупреждение|Попередження"), 0, false,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // takeChildren detaches the rows from the tree and hands over their ownership, so they have to
    // be deleted here.
    qDeleteAll(item->takeChildren());
}

void TfrmCertDocuments::sendDescription()
{
    // The text is built from the rows as they stand in the window, so it includes changes the list
    // does not have yet.
    if (FOpener)
        SendWindowMessage(FOpener, WM_SETDOCSTEXT, nullptr, 0, 0, DocsDescriptionText(rows()));
}

void TfrmCertDocuments::viewImage()
{
    QTreeWidgetItem* item = Grid->currentItem();
    if (!item || isDocumentRow(item))
        return;
    const QString path = item->text(colImage);
    if (!QFileInfo::exists(path))
        return;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    // Reached only when the system could not open the file. The message names the file type by its
    // last extension, so "scan.tar.gz" would be shown as "*.gz".
    const QString extension = u"."_s + QFileInfo(path).suffix();
    ShowMessageDlg(PickLangText(u"В системе не установлена ассоциация приложения для открытия "
                                u"файлов в формате «*%1». Обратитесь к вашему системному "
                                u"администратору|У системі не встановлено асоціацію програми для "
                                u"відкриття файлів у форматі «*%1». Зверніться до вашого "
                                u"системного адміністратора")
                       .arg(extension),
                   PickLangText(u"Внимание|Увага"), 0, false, MB_OK | MB_ICONSTOP);
}

void TfrmCertDocuments::openCodePicker(int rowSerial, QLineEdit* editor)
{
    const QTreeWidgetItem* row = documentRowBySerial(rowSerial);
    if (!row)
        return;
    FPickerRow = rowSerial;
    FPickerEditor = editor;
    // Text in an open editor has not reached the cell yet, so the editor is asked first and the
    // cell only without one.
    const QString search = (editor ? editor->text() : row->text(colCode)).trimmed();
    OpenFreeDir(DocsZoom(), DocKindsDir, this, search, TDirFilter::validOn(QDate::currentDate()));
}

void TfrmCertDocuments::takeCodePicked(const QString& resultXml)
{
    const std::vector<TDirResultRecord> records = ReadDirResult(resultXml);
    QTreeWidgetItem* row = documentRowBySerial(FPickerRow);
    // Cleared before the checks, so that whatever this result holds, a further one without a newly
    // opened picker finds no row.
    FPickerRow = 0;
    if (records.empty() || !row)
        return;
    // Only the first record is used, and a code without digits leaves the row unchanged.
    const QString code = digitsOf(records.front().value(u"CODE"));
    if (code.isEmpty())
        return;
    row->setText(colCode, code);
    row->setToolTip(colCode, records.front().value(u"NAME"));
    // An editor still open on the cell would write its old text back when it closes.
    if (FPickerEditor)
        FPickerEditor->setText(code);
    Grid->setCurrentItem(row, colCode);
}

QTreeWidgetItem* TfrmCertDocuments::documentRowBySerial(int serial) const
{
    // Serial 0 stands for no row, and the test in the loop condition makes it match nothing.
    for (int i = 0; serial > 0 && i < Grid->topLevelItemCount(); ++i)
        if (Grid->topLevelItem(i)->data(colCode, SerialRole).toInt() == serial)
            return Grid->topLevelItem(i);
    return nullptr;
}

bool TfrmCertDocuments::event(QEvent* event)
{
    if (event->type() == QEvent::Type(WM_DIRRESULT)) {
        const auto* message = static_cast<TWindowMessage*>(event);
        // A result from another directory is ignored but still counts as handled.
        if (message->wParam == DocKindsDir)
            takeCodePicked(message->text);
        return true;
    }
    return QWidget::event(event);
}

void TfrmCertDocuments::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The same message is sent at closing with 0 as its last argument, which lets the opener tell
    // the two apart.
    if (FOpener)
        SendWindowMessage(FOpener, WM_LISTREADY, this, 1, 1);
}

void TfrmCertDocuments::closeEvent(QCloseEvent* event)
{
    // Close can be requested again before the window is deleted; the flag makes sure the rows are
    // applied and the opener told only once.
    if (!FApplied) {
        FApplied = true;
        // Leaving the cell posts an edit still open, as a click elsewhere would.
        Grid->setCurrentItem(nullptr);
        // Read only after the open edit has been posted, or the last typed value would be missing.
        // ApplyDocsRows also writes temporary ids into these rows, so it needs a copy it can
        // change.
        QList<TDocsRow> current = rows();
        const bool changed = ApplyDocsRows(FList, current);
        if (FOpener) {
            SendWindowMessage(FOpener, WM_LISTREADY, this, 1, 0);
            if (changed)
                PostWindowMessage(FOpener, WM_DOCSCHANGED, nullptr, 1, 0);
        }
        saveUserSettings();
    }
    event->accept();
}

// There is one window at a time. While it is open, a further call only brings it to the front, and
// the list, opener and anchor passed are ignored. An opener that is not a widget still receives
// messages, but the window then has no parent.
TfrmCertDocuments* OpenCertDocuments(TImfxImageDocuments& list, QObject* opener,
                                     std::optional<QPoint> anchor)
{
    if (!openWindow) {
        openWindow = new TfrmCertDocuments(list, opener, qobject_cast<QWidget*>(opener), anchor);
        openWindow->show();
    }
    openWindow->raise();
    openWindow->activateWindow();
    return openWindow;
}
