/*
 * Edits the value column through two callbacks: create builds the widget for an item number,
 * commit receives the result as text. The model itself is not written here, so both callbacks must
 * be set before editing starts.
 */
#include "schemevaluedelegate.h"

#include "loadscheme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

int itemNumber(const QModelIndex& index)
{
    return index.siblingAtColumn(0).data(SchemeItemNumberRole).toInt();
}

} // namespace

QValidator::State TTypedValueValidator::validate(QString& input, int& pos) const
{
    // Unwanted characters are removed rather than refused, hence the constant Acceptable; the
    // cursor is pulled back when the text gets shorter.
    const QString kept = FilterTypedValue(input).toUpper();
    pos = qMin(pos, int(kept.size()));
    input = kept;
    return Acceptable;
}

QWidget* TSchemeValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const
{
    // A null editor keeps the other columns from being edited.
    return index.column() == 1 ? create(itemNumber(index), parent) : nullptr;
}

void TSchemeValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data().toString();
    // Text that is no number becomes 0, which the spinner limits to its range; text missing from a
    // list selects its first entry.
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(text.toInt());
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(qMax(0, box->findText(text)));
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

void TSchemeValueDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                        const QModelIndex& index) const
{
    QString text;
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        text = spin->cleanText();
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        text = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    commit(itemNumber(index), text);
}
