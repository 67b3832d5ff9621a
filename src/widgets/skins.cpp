/*
 * Switches the look of the whole application between colour schemes drawn by the Fusion style and
 * the platform's own style. ApplySkin remembers the requested name, looks it up in the table, then
 * sets the style and a palette that paletteOf derives from the scheme's five colours. The name of
 * the native style is kept from the first call, so the platform look can be restored later.
 */
#include "skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TSkin
{
    QString name;
    QColor window;
    QColor button;
    QColor base;
    QColor text;
    QColor highlight;
};

const QList<TSkin>& skins()
{
    static const QList<TSkin> list = {
        {u"Office2010Silver"_s, QColor(0xE9, 0xED, 0xF1), QColor(0xF4, 0xF6, 0xF8), Qt::white,
         QColor(0x1E, 0x1E, 0x1E), QColor(0x7A, 0x9C, 0xC6)},
        {u"Office2010Blue"_s, QColor(0xCF, 0xDD, 0xEE), QColor(0xE3, 0xEC, 0xF7), Qt::white,
         QColor(0x15, 0x28, 0x3E), QColor(0x3B, 0x77, 0xBC)},
        {u"Office2010Black"_s, QColor(0x45, 0x48, 0x4D), QColor(0x5A, 0x5E, 0x64),
         QColor(0x2E, 0x30, 0x33), QColor(0xF0, 0xF0, 0xF0), QColor(0xE3, 0x9B, 0x2E)},
        {u"Office2013White"_s, QColor(0xF8, 0xF8, 0xF8), Qt::white, Qt::white,
         QColor(0x26, 0x26, 0x26), QColor(0x2B, 0x57, 0x9A)},
        {u"Office2013DarkGray"_s, QColor(0xC6, 0xC6, 0xC6), QColor(0xDE, 0xDE, 0xDE),
         QColor(0xF2, 0xF2, 0xF2), QColor(0x20, 0x20, 0x20), QColor(0x44, 0x72, 0xC4)},
    };
    return list;
}

QString currentSkinName = DefaultSkinName;
QString nativeStyleName;

// Shades not in the table are computed: darker(150) divides the brightness by 1.5, so the window
// grey 198 of Office2013DarkGray gives 132 for Dark.
QPalette paletteOf(const TSkin& skin)
{
    QPalette palette;
    palette.setColor(QPalette::Window, skin.window);
    palette.setColor(QPalette::Button, skin.button);
    palette.setColor(QPalette::Base, skin.base);
    palette.setColor(QPalette::AlternateBase, skin.window);
    palette.setColor(QPalette::WindowText, skin.text);
    palette.setColor(QPalette::ButtonText, skin.text);
    palette.setColor(QPalette::Text, skin.text);
    palette.setColor(QPalette::ToolTipBase, skin.base);
    palette.setColor(QPalette::ToolTipText, skin.text);
    palette.setColor(QPalette::Highlight, skin.highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, skin.button.lighter(115));
    palette.setColor(QPalette::Midlight, skin.button.darker(105));
    palette.setColor(QPalette::Mid, skin.window.darker(125));
    palette.setColor(QPalette::Dark, skin.window.darker(150));
    palette.setColor(QPalette::Disabled, QPalette::Text, skin.window.darker(160));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, skin.window.darker(160));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, skin.window.darker(160));
    return palette;
}

} // namespace

QString CurrentSkinName()
{
    return currentSkinName;
}

QStringList SkinNames()
{
    QStringList names;
    for (const TSkin& skin : skins())
        names.append(skin.name);
    return names;
}

void ApplySkin(const QString& name)
{
    // Kept as given, so CurrentSkinName returns the caller's spelling, even for a name not in the
    // table.
    currentSkinName = name;
    // Must run before the first setStyle(): afterwards style() would report Fusion, and the native
    // name would be lost.
    if (nativeStyleName.isEmpty())
        nativeStyleName = QApplication::style()->name();
    if (name.isEmpty()) {
        QApplication::setStyle(QStyleFactory::create(nativeStyleName));
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    // The first entry is the fallback, so the default skin has to stay at the head of the table.
    const TSkin* chosen = &skins().front();
    for (const TSkin& skin : skins()) {
        if (skin.name.compare(name, Qt::CaseInsensitive) == 0)
            chosen = &skin;
    }
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // Set after the style, because a change of style can reset the application palette.
    QApplication::setPalette(paletteOf(*chosen));
}
