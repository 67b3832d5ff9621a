#pragma once

#include <QString>
#include <QStringList>

// The skin the user chose last; "Office2010Silver" until one is chosen or loaded.
QString CurrentSkinName();

// The skins of the gallery, by name.
QStringList SkinNames();

// Applies a skin (Qt style and palette) to the whole program by name; an empty name gives
// the platform's native look, an unknown one the default skin's look.
void ApplySkin(const QString& name);

inline const QString DefaultSkinName = QStringLiteral("Office2010Silver");
