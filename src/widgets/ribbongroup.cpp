/*
 * Builds a ribbon group as a strip of items, filled from left to right, above a row with the
 * caption. An item is a single widget, a column of small buttons or a block of rows. FSmallColumn,
 * FRows and FRow point at the column or block still open for additions; starting an item of
 * another kind clears them, so the order of the Add calls is the order on screen. The launcher
 * goes to the caption row and leaves the open item alone.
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
    // The stretch gives spare height to the items and keeps the caption row at the bottom.
    column->addLayout(FItems, 1);
    FCaption = new QLabel(this);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setProperty("ribbonCaption", true);
    FCaptionRow = new QHBoxLayout;
    FCaptionRow->setContentsMargins(0, 0, 0, 0);
    FCaptionRow->setSpacing(0);
    // Takes the spare width, which pushes a launcher added later to the right edge.
    FCaptionRow->addWidget(FCaption, 1);
    column->addLayout(FCaptionRow);
}

TRibbonButton* TRibbonGroup::AddRowButton(const QString& objectName, const QIcon& icon)
{
    // The first row opens on demand, also after a large or small button has ended the previous
    // block.
    if (!FRow)
        NextRow();
    auto* button = new TRibbonButton(objectName, false, FRows);
    button->setIcon(icon);
    button->setIconSize(QSize(SmallIcon, SmallIcon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FRow->addWidget(button);
    return button;
}

void TRibbonGroup::AddRowWidget(QWidget* widget)
{
    if (!FRow)
        NextRow();
    widget->setParent(FRows);
    FRow->addWidget(widget);
}

void TRibbonGroup::NextRow()
{
    if (!FRows) {
        FRows = new QWidget(this);
        auto* layout = new QVBoxLayout(FRows);
        layout->setContentsMargins(0, 2, 0, 0);
        layout->setSpacing(2);
        layout->setAlignment(Qt::AlignTop);
        FItems->addWidget(FRows);
        // Ends the open column, so a small button added after the rows starts a new one to their
        // right.
        FSmallColumn = nullptr;
    }
    FRow = new QHBoxLayout;
    FRow->setSpacing(1);
    FRow->setAlignment(Qt::AlignLeft);
    static_cast<QVBoxLayout*>(FRows->layout())->addLayout(FRow);
}

TRibbonButton* TRibbonGroup::AddLauncher(const QString& objectName, const QIcon& icon)
{
    auto* button = new TRibbonButton(objectName, false, this);
    button->setIcon(icon);
    button->setIconSize(QSize(10, 10));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FCaptionRow->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
    return button;
}

TRibbonButton* TRibbonGroup::AddLargeButton(const QString& objectName, const QIcon& icon)
{
    auto* button = new TRibbonButton(objectName, true, this);
    button->setIcon(icon);
    button->setIconSize(QSize(LargeIcon, LargeIcon));
    button->setMinimumWidth(52);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    FItems->addWidget(button);
    // No column or block stays open, so what is added next lands to the right of this button.
    FSmallColumn = nullptr;
    FRows = nullptr;
    FRow = nullptr;
    return button;
}

TRibbonButton* TRibbonGroup::AddSmallButton(const QString& objectName, const QIcon& icon)
{
    // With three to a column, the fourth button finds a count of 3 and starts the second column,
    // the seventh the third.
    if (!FSmallColumn || FSmallColumn->layout()->count() >= SmallPerColumn) {
        FSmallColumn = new QWidget(this);
        auto* layout = new QVBoxLayout(FSmallColumn);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignTop);
        FItems->addWidget(FSmallColumn);
        FRows = nullptr;
        FRow = nullptr;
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
    FRows = nullptr;
    FRow = nullptr;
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
    // At a width of 80 the last pixel column is x = 79, so the rule is drawn there.
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
}
