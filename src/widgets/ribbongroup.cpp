/*
 * Lays out one ribbon group as a row of items above a centred caption. Large buttons and foreign
 * widgets go straight into the row, while small buttons go into a column widget that is itself an
 * item of the row. FSmallColumn remembers the column still being filled, so the order of the Add
 * calls decides the layout.
 */
#include "ribbongroup.h"

#include "ribbonbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;
constexpr int SmallPerColumn = 3;
} // namespace

TRibbonGroup::TRibbonGroup(const QString& objectName, QWidget* parent) : QFrame(parent)
{
    setObjectName(objectName);
    setProperty("ribbonGroup", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 0);
    column->setSpacing(0);
    FItems = new QHBoxLayout;
    FItems->setSpacing(2);
    // The stretch of 1 gives spare height to the items and keeps the caption at the bottom. The
    // column layout also takes ownership of FItems.
    column->addLayout(FItems, 1);
    FCaption = new QLabel(this);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setProperty("ribbonCaption", true);
    column->addWidget(FCaption);
}

TRibbonButton* TRibbonGroup::AddLargeButton(const QString& objectName, const QIcon& icon)
{
    auto* button = new TRibbonButton(objectName, true, this);
    button->setIcon(icon);
    button->setIconSize(QSize(LargeIcon, LargeIcon));
    button->setMinimumWidth(52);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    FItems->addWidget(button);
    // Closes the open column, so a small button added next starts a new one to the right of this
    // button instead of joining one on its left.
    FSmallColumn = nullptr;
    return button;
}

TRibbonButton* TRibbonGroup::AddSmallButton(const QString& objectName, const QIcon& icon)
{
    // Seven small buttons in a row thus make columns of 3, 3 and 1.
    if (!FSmallColumn || FSmallColumn->layout()->count() >= SmallPerColumn) {
        FSmallColumn = new QWidget(this);
        auto* layout = new QVBoxLayout(FSmallColumn);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignTop);
        FItems->addWidget(FSmallColumn);
    }
    auto* button = new TRibbonButton(objectName, false, FSmallColumn);
    button->setIcon(icon);
    button->setIconSize(QSize(SmallIcon, SmallIcon));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FSmallColumn->layout()->addWidget(button);
    return button;
}

void TRibbonGroup::AddWidget(QWidget* widget)
{
    widget->setParent(this);
    FItems->addWidget(widget);
    FSmallColumn = nullptr;
}

QString TRibbonGroup::Caption() const
{
    return FCaption->text();
}

void TRibbonGroup::SetCaption(const QString& caption)
{
    FCaption->setText(caption);
}

void TRibbonGroup::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // The thin rule that closes the group on its right, as ribbons draw it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // Widget columns run from 0 to width() - 1, so this is the last one still inside the frame.
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
}
