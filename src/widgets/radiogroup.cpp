/*
 * Keeps a button group and a value list in step: a button's id is its position in both, so an
 * index from one looks up the other. SetItems builds that pairing and the remaining methods rely
 * on it, so it comes first and needs a value for each caption.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    FButtons = new QButtonGroup(this);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(4, 2, 4, 2);
    FLayout->setSpacing(2);
    // idClicked comes from clicks, not from setChecked, so SetItemIndex and SetValue do not emit
    // changed.
    connect(FButtons, &QButtonGroup::idClicked, this, [this] { Q_EMIT changed(); });
}

void TRadioGroup::SetItems(const QStringList& captions, const QList<int>& values)
{
    // Deleting a button also takes it out of the group and the layout; the loop runs over a
    // returned copy of the list.
    for (QAbstractButton* button : FButtons->buttons())
        delete button;
    FValues = values;
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], this);
        button->setObjectName(objectName() + QString::number(i));
        FButtons->addButton(button, i);
        FLayout->addWidget(button);
    }
}

void TRadioGroup::SetCaptions(const QStringList& captions)
{
    const auto buttons = FButtons->buttons();
    for (int i = 0; i < captions.size() && i < buttons.size(); ++i)
        FButtons->button(i)->setText(captions[i]);
    // The ribbon group sized itself for the old texts; let it grow with the new ones.
    adjustSize();
    updateGeometry();
    if (QWidget* group = parentWidget())
        group->adjustSize();
}

QStringList TRadioGroup::Captions() const
{
    QStringList result;
    for (int i = 0; i < FValues.size(); ++i)
        result.append(FButtons->button(i)->text());
    return result;
}

int TRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = FButtons->button(index))
        button->setChecked(true);
}

int TRadioGroup::Value() const
{
    // With nothing chosen the index is -1, which is outside the list and yields the default 0.
    return FValues.value(ItemIndex(), 0);
}

bool TRadioGroup::SetValue(int value)
{
    // When several items share a value, the first one is chosen.
    const int index = FValues.indexOf(value);
    if (index < 0)
        return false;
    SetItemIndex(index);
    return true;
}
