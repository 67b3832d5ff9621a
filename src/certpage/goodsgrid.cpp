/*
 * Edits the goods lines of a certificate in a table and applies the unit and date rules as cells
 * change. Lines enter through setLines() or appendLine() without a report per cell. An edit goes
 * from the column's delegate into the cell, and itemChanged brings it to cellChanged(), which
 * applies the rules, records the accepted values and emits gridChanged(). FLock mutes that path
 * for writes made by the code itself. FShadow must keep one entry per table row in the same order,
 * and FNewRow is the row just added or -1.
 */
#include "goodsgrid.h"

#include "certificate.h"
#include "fieldrules.h"

#include "base/langtext.h"
#include "base/shortdate.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is shared with ColumnNames(), the header labels, the widths and the value lists passed
// in and out, so a column can only be moved in all of them together.
enum
{
    NameColumn,
    QuantColumn,
    UnitCodeColumn,
    UnitNameColumn,
    InvNumColumn
};
constexpr int InvDateColumn = TGoodsGrid::InvoiceDateColumn;

// The unit code cell: text with a button that opens the units directory.
class TUnitCodeDelegate : public QStyledItemDelegate
{
public:
    explicit TUnitCodeDelegate(TGoodsGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        QAction* button =
            editor->addAction(editor->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                              QLineEdit::TrailingPosition);
        button->setObjectName(u"btnUnitCode"_s);
        const int row = index.row();
        // The row is fixed when the editor opens; a receiver of unitButtonClicked() can hand it
        // back to setPickedUnit().
        QObject::connect(button, &QAction::triggered, FGrid,
                         [grid = FGrid, row] { Q_EMIT grid->unitButtonClicked(row); });
        return editor;
    }

private:
    TGoodsGrid* FGrid;
};

// The description cell: several lines of marks, packages and goods. Enter ends the cell as
// in the other columns; Shift+Enter or Ctrl+Enter breaks the line.
class TDescriptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* memo = new QPlainTextEdit(parent);
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab leaves the cell instead of putting a tab character into the description.
        memo->setTabChangesFocus(true);
        memo->setFrameShape(QFrame::NoFrame);
        memo->installEventFilter(const_cast<TDescriptionDelegate*>(this));
        return memo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QPlainTextEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QPlainTextEdit*>(editor)->toPlainText(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        // Room for a few lines while typing, even in a one-line row.
        QRect rect = option.rect;
        // At least four text lines plus 8 pixels: with a line spacing of 16 a row 24 high gets an
        // editor of 72, while a row 100 high keeps its 100.
        rect.setHeight(qMax(rect.height(), 4 * option.fontMetrics.lineSpacing() + 8));
        editor->setGeometry(rect);
    }

protected:
    // Catches Enter before the memo sees it; returning true keeps the memo from adding a line
    // break of its own.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* memo = qobject_cast<QPlainTextEdit*>(watched);
        if (memo && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Tested bit by bit rather than for equality, because Enter on the keypad also
                // carries KeypadModifier.
                if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
                    memo->insertPlainText(u"\n"_s);
                    return true;
                }
                // The commit has to come first: it makes the view call setModelData() while the
                // editor still exists, and closeEditor() then drops the editor and moves on to the
                // next cell.
                Q_EMIT const_cast<TDescriptionDelegate*>(this)->commitData(memo);
                Q_EMIT const_cast<TDescriptionDelegate*>(this)->closeEditor(memo, EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }
};

// The invoice date cell: typed and shown as dd.MM.yyyy whatever the locale. A text that
// reads as no date stays in the cell as text, marked, for the save to name.
class TDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // The type of the value tells the two cases apart: a QDate was read successfully, a string
        // is shown just as it was typed.
        if (value.metaType().id() == QMetaType::QDate)
            return ShortDateText(value.toDate());
        return QStyledItemDelegate::displayText(value, locale);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        return new QLineEdit(parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        static_cast<QLineEdit*>(editor)->setText(value.metaType().id() == QMetaType::QDate
                                                     ? ShortDateText(value.toDate())
                                                     : value.toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
        // There are three outcomes: no result keeps the typed text in the cell, an invalid date
        // leaves `value` null and so empties the cell, and a valid one is stored as a QDate.
        // isUnreadableDate() relies on this difference in type.
        const std::optional<QDate> date = ReadShortDate(text);
        QVariant value;
        if (!date)
            value = text;
        else if (date->isValid())
            value = *date;
        model->setData(index, value, Qt::EditRole);
    }
};

bool isUnreadableDate(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString && !value.toString().trimmed().isEmpty();
}

bool isBlank(const QVariant& value)
{
    return IsBlankValue(value);
}

} // namespace

const QStringList& TGoodsGrid::ColumnNames()
{
    static const QStringList names = {u"col_cor_g_name"_s,      u"col_cor_g_quant"_s,
                                      u"col_cor_g_unit_code"_s, u"col_cor_g_unit_name"_s,
                                      u"col_cor_g_inv_num"_s,   u"col_cor_g_inv_date"_s};
    return names;
}

TGoodsGrid::TGoodsGrid(QWidget* parent) : QTableWidget(0, GoodsLineColumns, parent)
{
    setObjectName(u"GoodsGrid"_s);
    setHorizontalHeaderLabels(
        {u"8. Item marks and numbers; number and kind of packages; description of goods"_s,
         u"9. Gross weigh"_s, u"9. Other measure (code)"_s, u"9. Other measure (name)"_s,
         u"10. Invoices No."_s, u"10. Invoices date"_s});
    // One width per column; the loop reads GoodsLineColumns entries, so the array has to grow with
    // that constant.
    const int widths[] = {250, 80, 90, 90, 90, 100};
    for (int c = 0; c < GoodsLineColumns; ++c)
        setColumnWidth(c, widths[c]);
    horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(UnitCodeColumn, QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalHeader()->setSectionsMovable(false);
    setWordWrap(true);
    // Sorting would reorder the table rows but not FShadow or FNewRow, which are matched to them
    // by index.
    setSortingEnabled(false);
    setTabKeyNavigation(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view takes no ownership of column delegates; they are deleted with the grid because it
    // is their parent.
    setItemDelegateForColumn(UnitCodeColumn, new TUnitCodeDelegate(this));
    setItemDelegateForColumn(NameColumn, new TDescriptionDelegate(this));
    setItemDelegateForColumn(InvDateColumn, new TDateDelegate(this));
    // Rows grow with their text, so a long description stays readable.
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // itemChanged is raised for writes by code as well as by the user, which is why the filling
    // methods hold FLock.
    connect(this, &QTableWidget::itemChanged, this, &TGoodsGrid::cellChanged);
}

// A cell without an item and a cell with a blank value both come out as null, so callers have one
// kind of empty to test.
QVariant TGoodsGrid::cellValue(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    if (!cell)
        return {};
    const QVariant value = cell->data(Qt::EditRole);
    return isBlank(value) ? QVariant() : value;
}

QList<QVariantList> TGoodsGrid::lines() const
{
    QList<QVariantList> result;
    for (int r = 0; r < rowCount(); ++r) {
        QVariantList line;
        for (int c = 0; c < GoodsLineColumns; ++c)
            line << cellValue(r, c);
        result << line;
    }
    return result;
}

// Writes the cell and its shadow together, so the value also becomes the one the unit rule falls
// back to. cellChanged() returns at once meanwhile, so the caller has to emit gridChanged() where
// it is due.
void TGoodsGrid::setValueSilently(int row, int column, const QVariant& value)
{
    // The former state is put back at the end rather than false: inside setLines() the lock is
    // already held, and clearing it after the first cell would report the remaining ones.
    const bool wasLocked = std::exchange(FLock, true);
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setData(Qt::EditRole, value);
    if (row < FShadow.size())
        FShadow[row][column] = value;
    FLock = wasLocked;
}

void TGoodsGrid::setLines(const QList<QVariantList>& lines)
{
    const bool wasLocked = std::exchange(FLock, true);
    setRowCount(0);
    FShadow.clear();
    // An index kept from the former lines would make a loaded line look newly added, and
    // deleteLine() would remove it.
    FNewRow = -1;
    setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        // The shadow row has to exist before the cells are filled, since setValueSilently() skips
        // the shadow of a row it does not find. A line with too few values is completed with
        // nulls.
        FShadow << QVariantList(GoodsLineColumns);
        for (int c = 0; c < GoodsLineColumns; ++c)
            setValueSilently(r, c, lines[r].value(c));
    }
    FLock = wasLocked;
}

void TGoodsGrid::setCellValue(int row, int column, const QVariant& value)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        // Only the insertion of the empty item is muted; the setData() below runs unlocked, so the
        // unit and date rules apply as after typing.
        const bool wasLocked = std::exchange(FLock, true);
        setItem(row, column, cell);
        FLock = wasLocked;
    }
    cell->setData(Qt::EditRole, value);
}

int TGoodsGrid::appendLine(const QVariantList& values)
{
    const int row = rowCount();
    const bool wasLocked = std::exchange(FLock, true);
    insertRow(row);
    FShadow << QVariantList(GoodsLineColumns);
    for (int c = 0; c < GoodsLineColumns; ++c)
        setValueSilently(row, c, values.value(c));
    FLock = wasLocked;
    // The lock is back in the caller's state here, so a new line is reported once as a whole, and
    // not at all when the caller holds the lock.
    if (!FLock)
        Q_EMIT gridChanged();
    return row;
}

void TGoodsGrid::addLine()
{
    // One untouched line at a time: FNewRow can remember a single row, and a second call leaves
    // the waiting line as it is.
    if (hasUntouchedNewLine())
        return;
    setFocus();
    // appendLine() emits gridChanged() before FNewRow is set, so hasUntouchedNewLine() is still
    // false during that signal. It also creates an item for each cell, so editItem() below has one
    // to open.
    FNewRow = appendLine({});
    setCurrentCell(FNewRow, NameColumn);
    editItem(item(FNewRow, NameColumn));
}

void TGoodsGrid::duplicateLine()
{
    const int source = currentRow();
    if (source < 0)
        return;
    QVariantList values;
    // Stops before the last column, the invoice date, which appendLine() then leaves null. The
    // copy is not recorded in FNewRow, so it counts as an ordinary line from the start.
    for (int c = 0; c < GoodsLineColumns - 1; ++c)
        values << cellValue(source, c);
    const int row = appendLine(values);
    setCurrentCell(row, NameColumn);
    setFocus();
}

void TGoodsGrid::deleteLine()
{
    if (FNewRow >= 0) {
        // Deleting a line just added only takes the addition back.
        const int row = std::exchange(FNewRow, -1);
        removeRow(row);
        FShadow.removeAt(row);
        return;
    }
    // FNewRow is -1 from here on, so no remembered index has to be shifted when the rows below
    // move up.
    const int row = currentRow();
    if (row < 0)
        return;
    // Both removals belong together; otherwise each later row would fall back to the unit code of
    // its neighbour.
    removeRow(row);
    FShadow.removeAt(row);
    if (!FLock)
        Q_EMIT gridChanged();
}

void TGoodsGrid::cellChanged(QTableWidgetItem* cell)
{
    if (FLock)
        return;
    // The first reported change in the added line ends its untouched state, so deleting it
    // afterwards is reported like any other deletion.
    if (cell->row() == FNewRow)
        FNewRow = -1;
    // Runs before the shadow is updated, because a refused code is replaced by the one still held
    // there.
    if (cell->column() == UnitCodeColumn)
        validateUnitCode(cell);
    if (cell->column() == InvDateColumn)
        markDate(cell);
    // Read again from the cell, since the unit rule may have put back the former code in the
    // meantime.
    if (cell->row() < FShadow.size())
        FShadow[cell->row()][cell->column()] = cellValue(cell->row(), cell->column());
    Q_EMIT gridChanged();
}

void TGoodsGrid::markDate(QTableWidgetItem* cell)
{
    const bool unreadable = isUnreadableDate(cell->data(Qt::EditRole));
    // Background and tool tip are item data too, so changing them raises itemChanged; without the
    // lock cellChanged() would call this method again and again.
    const bool wasLocked = std::exchange(FLock, true);
    cell->setBackground(unreadable ? QBrush(QColor(255, 205, 205)) : QBrush());
    cell->setToolTip(unreadable ? PickLangText(u"Не дата: ожидается ДД.ММ.ГГГГ|"
                                               u"Не дата: очікується ДД.ММ.РРРР")
                                : QString());
    FLock = wasLocked;
}

// Judges the values and not the colour of the cells, so texts filled in silently are found as
// well. Rows count from 0.
QList<int> TGoodsGrid::unreadableDateRows() const
{
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r) {
        if (const QTableWidgetItem* cell = item(r, InvDateColumn);
            cell && isUnreadableDate(cell->data(Qt::EditRole)))
            rows << r;
    }
    return rows;
}

// A known code fills in the unit name and an emptied code leaves the name alone. When an unknown
// code is typed over 166, the shadow still holds 166, so the cell returns to it and the name
// beside it stays.
void TGoodsGrid::validateUnitCode(QTableWidgetItem* cell)
{
    const QString code = cell->data(Qt::EditRole).toString().trimmed();
    if (code.isEmpty())
        return;
    if (const std::optional<QString> name = UnitName(code)) {
        // Written silently, so one edit of the code leads to one gridChanged() from cellChanged()
        // and not to a second for the name.
        setValueSilently(cell->row(), UnitNameColumn, *name);
        return;
    }
    // An unknown code is taken back without a message.
    setValueSilently(cell->row(), UnitCodeColumn, FShadow.value(cell->row()).value(UnitCodeColumn));
}

void TGoodsGrid::setPickedUnit(int row, const QString& code, const QString& name)
{
    // The row may have been noted when an editor opened, and lines can have been removed since.
    if (row < 0 || row >= rowCount())
        return;
    setValueSilently(row, UnitCodeColumn, code);
    setValueSilently(row, UnitNameColumn, name);
    // The silent writes bypass cellChanged(), so ending the untouched state and reporting the
    // change are done here.
    if (row == FNewRow)
        FNewRow = -1;
    if (!FLock)
        Q_EMIT gridChanged();
}
