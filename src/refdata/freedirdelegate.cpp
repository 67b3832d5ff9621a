/*
 * Supplies the cell editors of the picker grid and marks the search text while painting.
 * createEditor chooses a widget by column kind; setEditorData and setModelData later recognise it
 * by its "number" property or its class, so a new sort of editor needs a branch in both. Empty
 * cells are shown blank and stored as null. The column definitions and the search state are read
 * from the form on each call, and the form owns the delegate as its parent.
 */
#include "freedirdelegate.h"

#include "dirdefinition.h"
#include "freedirform.h"
#include "freedirmodel.h"

#include <QDateEdit>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands for an empty date, since a QDateEdit always holds some date. setEditorData puts it in for
// null and setModelData turns it back into null.
const QDate NoDate(1900, 1, 1);

// A text cell with a button that opens a nested picker.
class TLookupEditor : public QWidget
{
public:
    explicit TLookupEditor(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        edit = new QLineEdit(this);
        button = new QToolButton(this);
        button->setText(u"…"_s);
        button->setObjectName(u"btnLookup"_s);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the editor as a whole goes on to the line edit, so typing works at once.
        setFocusProxy(edit);
    }
    QLineEdit* edit;
    QToolButton* button;
};

} // namespace

TFreeDirDelegate::TFreeDirDelegate(TfrmFreeInfo* form) : QStyledItemDelegate(form), FForm(form) {}

// Finds the definition behind a grid column. The result is null while the form has no model or
// when the column maps to none of the definition's columns, so callers must check it.
const TDirColumn* TFreeDirDelegate::columnOf(const QModelIndex& index) const
{
    const TFreeDirModel* model = FForm->model();
    const int column = model ? model->dirColumn(index.column()) : -1;
    if (column < 0 || column >= int(model->definition().columns.size()))
        return nullptr;
    return &model->definition().columns[size_t(column)];
}

QWidget* TFreeDirDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const TDirColumn* column = columnOf(index);
    if (!column || column->kind == TDirColumn::Check)
        return nullptr;
    switch (column->kind) {
    case TDirColumn::Number: {
        // A line edit, so an empty cell stays null instead of becoming 0.
        auto* number = new QLineEdit(parent);
        auto* validator = new QDoubleValidator(-1e12, 1e12, 4, number);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        number->setValidator(validator);
        // Marks the editor as numeric; without it the value would be stored as text, like that of
        // an ordinary line edit.
        number->setProperty("number", true);
        return number;
    }
    case TDirColumn::Date: {
        auto* date = new QDateEdit(parent);
        date->setCalendarPopup(false);
        date->setButtonSymbols(QAbstractSpinBox::NoButtons);
        date->setDisplayFormat(u"dd.MM.yyyy"_s);
        date->setMinimumDate(NoDate);
        // Qt shows this text while the date equals the minimum, so NoDate looks like an empty
        // cell. It has to be a blank, because an empty string switches the feature off.
        date->setSpecialValueText(u" "_s);
        return date;
    }
    case TDirColumn::Lookup: {
        auto* lookup = new TLookupEditor(parent);
        // Rows may move while the editor is open; a persistent index follows its cell and turns
        // invalid if the cell goes.
        const QPersistentModelIndex persistent(index);
        connect(lookup->button, &QToolButton::clicked, FForm, [this, lookup, persistent] {
            // Stores the text typed so far before the nested picker opens. The cast is needed
            // because createEditor is const and the signal is not.
            Q_EMIT const_cast<TFreeDirDelegate*>(this)->commitData(lookup);
            FForm->OpenNestedPicker(persistent);
        });
        return lookup;
    }
    default:
        break;
    }
    if (column->multiLine()) {
        auto* memo = new QPlainTextEdit(parent);
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab leaves the cell instead of entering a tab character.
        memo->setTabChangesFocus(true);
        memo->installEventFilter(const_cast<TFreeDirDelegate*>(this));
        return memo;
    }
    auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        edit = new QLineEdit(parent);
    // A size of 0 sets no limit, so the editor keeps its default one.
    if (column->size > 0)
        edit->setMaxLength(column->size);
    return edit;
}

void TFreeDirDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    // Tested first, because a number editor is also a QLineEdit and would match the last branch.
    // Four decimals are always written, so the pattern strips zeros of the fraction only: 12.5000
    // becomes 12.5, and 100.0000 becomes 100, not 1.
    if (editor->property("number").toBool())
        static_cast<QLineEdit*>(editor)->setText(
            value.isNull() ? QString()
                           : QString::number(value.toDouble(), 'f', 4)
                                 .remove(QRegularExpression(u"\\.?0+$"_s)));
    else if (auto* date = qobject_cast<QDateEdit*>(editor))
        date->setDate(value.isNull() ? NoDate : value.toDate());
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        memo->setPlainText(value.toString());
    else if (auto* lookup = dynamic_cast<TLookupEditor*>(editor))
        lookup->edit->setText(value.toString());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(value.toString());
}

void TFreeDirDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    // The branches follow the order of setEditorData. TLookupEditor has no Q_OBJECT macro, so
    // dynamic_cast finds it rather than qobject_cast. An editor of another class leaves the model
    // untouched.
    QVariant value;
    if (editor->property("number").toBool()) {
        const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
        // Converting empty text would give 0, so it is turned into null before that.
        value = text.isEmpty() ? QVariant() : QVariant(text.toDouble());
    } else if (auto* date = qobject_cast<QDateEdit*>(editor))
        value = date->date() == NoDate ? QVariant() : QVariant(date->date());
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        value = memo->toPlainText();
    else if (auto* lookup = dynamic_cast<TLookupEditor*>(editor))
        value = lookup->edit->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        value = edit->text();
    else
        return;
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        value = QVariant(); // a blanked cell stores null
    model->setData(index, value, Qt::EditRole);
}

// Enter in a long text ends the cell instead of breaking the line.
bool TFreeDirDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* editor = static_cast<QWidget*>(watched);
            // The commit must come before the close, which releases the editor with its text.
            // Returning true keeps the key from the memo, so no line break is added.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    // The base class handles the other editor keys and the loss of focus.
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TFreeDirDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // The cell is drawn completely first, and the mark is then painted over it.
    QStyledItemDelegate::paint(painter, option, index);
    // The searched column marks the first occurrence of the search text.
    if (FForm->FindText.isEmpty() || FForm->searchState().isEmpty() ||
        index.column() != FForm->FSearchColumn)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const qsizetype at = text.indexOf(FForm->FindText, 0, Qt::CaseInsensitive);
    if (at < 0)
        return;
    // The copy takes on the font and alignment of this cell, from which the place of the text is
    // worked out again below.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QFontMetrics metrics(opt.font);
    const int margin = 4;
    const int width = metrics.horizontalAdvance(text);
    // For a cell from 0 to 99 and a text 60 wide, x is 4 when aligned left, 49 - 30 = 19 when
    // centred and 99 - 4 - 60 = 35 when aligned right.
    int x = opt.rect.left() + margin;
    if (opt.displayAlignment & Qt::AlignHCenter)
        x = opt.rect.center().x() - width / 2;
    else if (opt.displayAlignment & Qt::AlignRight)
        x = opt.rect.right() - margin - width;
    const int start = x + metrics.horizontalAdvance(text.left(at));
    // Taken from the cell, not from FindText, so the mark shows the letters in the case they have
    // there.
    const QString match = text.mid(at, FForm->FindText.size());
    const QRect mark(start, opt.rect.top() + 1, metrics.horizontalAdvance(match),
                     opt.rect.height() - 2);
    // The view uses one painter for many cells, so the pen and font must be restored.
    painter->save();
    painter->fillRect(mark, QColor(255, 225, 120));
    painter->setPen(Qt::black);
    painter->setFont(opt.font);
    painter->drawText(mark, Qt::AlignCenter, match);
    painter->restore();
}

QSize TFreeDirDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}
