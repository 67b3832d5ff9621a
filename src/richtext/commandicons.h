#pragma once

#include <QIcon>
#include <QString>

// The icon of a command of the rich-text window: the desktop icon theme's (by its
// freedesktop name), else the one bundled with the program, drawn in code.
QIcon CommandIcon(const QString& command);

// The freedesktop icon name a command asks the theme for; empty when it has none.
QString CommandThemeIconName(const QString& command);
