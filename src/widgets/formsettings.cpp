/*
 * Keeps a window's placement, search history, ribbon look and private lines in one section of the
 * settings file. Saving and loading mirror each other under the same keys, and the overloads
 * without a settings file open a default one for the call. The search box and the ribbon are found
 * by object name, so a window lacking either simply skips that part. Exceptions derived from
 * std::exception stop here and do not reach the window.
 */
#include "formsettings.h"

#include "base/windowplacement.h"
#include "base/xmlinifile.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Placement = u"Placement"_s;
const QString FindHistory = u"FindHistory"_s;
const QString RibbonStyle = u"RibbonStyle"_s;
const QString RibbonTabs = u"RibbonTabs"_s;
const QString PrivateSettings = u"PrivateSettings"_s;

QComboBox* findCombo(QWidget* window)
{
    return window->findChild<QComboBox*>(u"FindCombo"_s);
}

QObject* ribbon(QWidget* window)
{
    return window->findChild<QObject*>(u"Ribbon"_s);
}

QRect workAreaAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    // A stored point can lie on a monitor that is no longer connected; the primary screen then
    // stands in, and a fixed area when there is no screen at all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

TWindowPlacement placementOf(const QWidget* window)
{
    TWindowPlacement p;
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized) {
        p.showCmd = TWindowPlacement::SW_SHOWMINIMIZED;
        // A window minimized from the maximized state has both flags set; this keeps the second
        // one, which showCmd cannot express.
        if (state & Qt::WindowMaximized)
            p.flags = 2; // WPF_RESTORETOMAXIMIZED
    } else if (state & Qt::WindowMaximized) {
        p.showCmd = TWindowPlacement::SW_SHOWMAXIMIZED;
        p.maxPosition = window->geometry().topLeft();
    }
    const QRect normal = window->normalGeometry();
    // The normal geometry is what a maximized or minimized window returns to, so that is stored
    // rather than its present size.
    p.normalPosition = normal.isValid() ? normal : window->geometry();
    return p;
}

void centre(QWidget* window)
{
    const QRect area = workAreaAt(window->geometry().center());
    window->setGeometry(QRect(CentredOnWorkArea(window->size(), area), window->size()));
}

// The placement is applied without showing the window; returns the show command to use.
quint32 restorePlacement(const TXmlIniFile& ini, QWidget* window, const QString& section)
{
    const auto placement = TWindowPlacement::fromHex(ini.ReadCDataSection(section, Placement));
    // A missing or unreadable placement and one without a positive size are treated alike: the
    // window keeps its size and is centred.
    if (!placement || placement->normalPosition.width() <= 0 ||
        placement->normalPosition.height() <= 0) {
        centre(window);
        return TWindowPlacement::SW_SHOWNORMAL;
    }
    const QRect stored = placement->normalPosition;
    // The stored top left corner picks the screen whose work area the window is fitted to.
    window->setGeometry(KeepOnWorkArea(stored, workAreaAt(stored.topLeft())));
    return placement->showCmd;
}

void restoreExtras(const TXmlIniFile& ini, QWidget* window, const QString& section, bool ribbonTabs)
{
    QComboBox* combo = findCombo(window);
    // With no stored history the combo keeps the items it already has instead of being emptied.
    if (combo && !ini.ReadSection(section, FindHistory).isEmpty()) {
        combo->clear();
        combo->addItems(ini.ReadSectionEx(section, FindHistory));
    }
    if (QObject* rib = ribbon(window)) {
        // An object without this property returns an invalid value and is left alone. Otherwise
        // the present style is the fallback when none is stored.
        const QVariant style = rib->property("Style");
        if (style.isValid())
            rib->setProperty("Style", ini.ReadInteger(section, RibbonStyle, style.toInt()));
        if (rib->property("ShowTabGroups").isValid())
            rib->setProperty("ShowTabGroups",
                             ini.ReadInteger(section, RibbonTabs, ribbonTabs ? 1 : 0) != 0);
    }
}

} // namespace

void SaveFormSettings(TXmlIniFile& ini, QWidget* window, const QString& section,
                      const QStringList& settings, bool skipExtras)
{
    if (!window)
        return;
    try {
        // The writes share one try block, so an exception here also skips the extras and the
        // private settings below.
        ini.WriteCDataSection(section, Placement, placementOf(window).toHex());
        if (!skipExtras) {
            if (QComboBox* combo = findCombo(window)) {
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                ini.WriteStrings(section, FindHistory, items);
            }
            if (QObject* rib = ribbon(window)) {
                const QVariant style = rib->property("Style");
                if (style.isValid())
                    ini.WriteInteger(section, RibbonStyle, style.toInt());
                const QVariant tabs = rib->property("ShowTabGroups");
                if (tabs.isValid())
                    ini.WriteInteger(section, RibbonTabs, tabs.toBool() ? 1 : 0);
            }
        }
        // Written whatever skipExtras says, since these lines belong to the window itself.
        ini.WriteSection(section, PrivateSettings, settings);
    } catch (const std::exception&) {
        // Settings are a convenience: losing them must never stop the window closing.
    }
}

void SaveFormSettings(QWidget* window, const QString& section, const QStringList& settings,
                      bool skipExtras)
{
    TXmlIniFile ini;
    SaveFormSettings(ini, window, section, settings, skipExtras);
}

QStringList LoadFormSettings(const TXmlIniFile& ini, QWidget* window, const QString& section,
                             bool ribbonTabs)
{
    if (!window)
        return {};
    QStringList settings;
    try {
        const quint32 showCmd = restorePlacement(ini, window, section);
        // Other state flags, such as full screen, are carried over unchanged.
        const Qt::WindowStates others =
            window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
        // Only the maximized state is brought back; a window stored as minimized opens in its
        // normal state. This follows the geometry call, so the stored rectangle is the one a
        // maximized window returns to.
        window->setWindowState(
            showCmd == TWindowPlacement::SW_SHOWMAXIMIZED ? others | Qt::WindowMaximized : others);
        restoreExtras(ini, window, section, ribbonTabs);
        settings = ini.ReadSectionValues(section, PrivateSettings);
    } catch (const std::exception&) {
        // If the failure comes before the private lines are read, the caller gets an empty list.
        centre(window);
    }
    return settings;
}

QStringList LoadFormSettings(QWidget* window, const QString& section, bool ribbonTabs)
{
    const TXmlIniFile ini;
    return LoadFormSettings(ini, window, section, ribbonTabs);
}
