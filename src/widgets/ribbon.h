#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;
class QTabBar;
class TRibbonGroup;

// One tab of the ribbon: the tool bar of groups shown while the tab is active.
class TRibbonTab : public QWidget
{
    Q_OBJECT
public:
    TRibbonTab(const QString& objectName, QWidget* parent);

    TRibbonGroup* AddGroup(const QString& objectName);
    void AddStretch();

    QString Caption() const { return FCaption; }
    // Also renames the tab in the ribbon's tab bar.
    void SetCaption(const QString& caption);

Q_SIGNALS:
    void captionChanged();

private:
    QString FCaption;
};

// Our ribbon: a tab bar over the tool bars of large buttons in captioned groups. A change
// of tab is asked first; the handler may refuse it.
class TRibbon : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbon(QWidget* parent = nullptr);

    TRibbonTab* AddTab(const QString& objectName);
    QTabBar* TabBar() const { return FTabBar; }

    TRibbonTab* ActiveTab() const;
    int IndexOf(TRibbonTab* tab) const { return indexOf(tab); }
    // Asks the handler; false when it refused. An invisible tab is shown first.
    bool SetActiveTab(TRibbonTab* tab);
    void SetTabVisible(TRibbonTab* tab, bool visible);
    bool IsTabVisible(TRibbonTab* tab) const;

    // Asked before the active tab changes; none lets every change through.
    using TTabChanging = std::function<bool(TRibbonTab* newTab)>;
    void SetTabChangingHandler(TTabChanging handler) { FTabChanging = std::move(handler); }

Q_SIGNALS:
    void tabChanged(TRibbonTab* tab);

private:
    void tabBarChanged(int index);
    int indexOf(TRibbonTab* tab) const;

    QTabBar* FTabBar;
    QStackedWidget* FBars;
    QList<TRibbonTab*> FTabs;
    TTabChanging FTabChanging;
    int FCurrent = -1;
    bool FReverting = false;
};
