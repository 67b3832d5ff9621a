#pragma once

#include <QtGlobal>

// Switches Qt's own texts (dialog buttons, context menus) to the interface language.
// Returns false when the translation could not be loaded; Qt's English texts stay then.
bool ApplyGuiTranslations(quint16 language);
