/*
 * Joins a tab bar to a stack of tool bars and lets a handler veto each switch. AddTab appends to
 * FTabs, FBars and FTabBar together, so one index is valid in all three. A switch, by click or
 * through SetActiveTab, arrives in tabBarChanged, which asks the handler and then either updates
 * FCurrent and the stack or puts the tab bar back. FCurrent holds the last accepted tab, and
 * FReverting mutes the ribbon's own changes to the bar.
 */
#include "ribbon.h"

#include "ribbongroup.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int BarHeight = 96;
} // namespace

TRibbonTab::TRibbonTab(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
}

TRibbonGroup* TRibbonTab::AddGroup(const QString& objectName)
{
    auto* group = new TRibbonGroup(objectName, this);
    layout()->addWidget(group);
    return group;
}

void TRibbonTab::AddStretch()
{
    // QLayout itself has no addStretch; the cast holds because the constructor installs a
    // QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->addStretch(1);
}

void TRibbonTab::SetCaption(const QString& caption)
{
    FCaption = caption;
    Q_EMIT captionChanged();
}

TRibbon::TRibbon(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"rib"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTabBar = new QTabBar(this);
    FTabBar->setObjectName(u"ribTabs"_s);
    FTabBar->setDrawBase(false);
    FTabBar->setExpanding(false);
    FTabBar->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FTabBar);
    FBars = new QStackedWidget(this);
    FBars->setObjectName(u"ribBars"_s);
    FBars->setFixedHeight(BarHeight);
    layout->addWidget(FBars);
    connect(FTabBar, &QTabBar::currentChanged, this, &TRibbon::tabBarChanged);
}

TRibbonTab* TRibbon::AddTab(const QString& objectName)
{
    auto* tab = new TRibbonTab(objectName, FBars);
    FBars->addWidget(tab);
    FTabs.append(tab);
    // Adding the first tab makes it current; nobody is asked about that.
    FReverting = true;
    FTabBar->addTab(QString());
    FReverting = false;
    // The signal was muted above, so the first tab has to be recorded here; the stack shows its
    // first page by itself.
    if (FCurrent < 0)
        FCurrent = 0;
    connect(tab, &TRibbonTab::captionChanged, this,
            [this, tab] { FTabBar->setTabText(indexOf(tab), tab->Caption()); });
    return tab;
}

TRibbonTab* TRibbon::ActiveTab() const
{
    return FTabs.value(FCurrent);
}

// Setting the bar's index runs tabBarChanged before it returns, so FCurrent afterwards tells
// whether the change was accepted. A tab that was hidden and got refused is hidden again.
bool TRibbon::SetActiveTab(TRibbonTab* tab)
{
    const int index = indexOf(tab);
    if (index < 0)
        return false;
    if (index == FCurrent)
        return true;
    const bool wasVisible = FTabBar->isTabVisible(index);
    FTabBar->setTabVisible(index, true);
    FTabBar->setCurrentIndex(index);
    if (FCurrent != index && !wasVisible)
        FTabBar->setTabVisible(index, false);
    return FCurrent == index;
}

void TRibbon::SetTabVisible(TRibbonTab* tab, bool visible)
{
    const int index = indexOf(tab);
    if (index < 0 || (index == FCurrent && !visible))
        return; // the active tab stays on view
    FTabBar->setTabVisible(index, visible);
}

bool TRibbon::IsTabVisible(TRibbonTab* tab) const
{
    const int index = indexOf(tab);
    return index >= 0 && FTabBar->isTabVisible(index);
}

void TRibbon::tabBarChanged(int index)
{
    if (FReverting || index == FCurrent || index < 0)
        return;
    // The bar has already moved when its signal arrives, so a refusal must move it back; without
    // FReverting that step would come through here as another change.
    if (FTabChanging && !FTabChanging(FTabs.value(index))) {
        FReverting = true;
        FTabBar->setCurrentIndex(FCurrent);
        FReverting = false;
        return;
    }
    FCurrent = index;
    FBars->setCurrentIndex(index);
    Q_EMIT tabChanged(FTabs.value(index));
}

int TRibbon::indexOf(TRibbonTab* tab) const
{
    return FTabs.indexOf(tab);
}
