#pragma once

#include <QString>

// The library speaks the calling program's interface language, told through EUSetLanguage
// (1049 Russian, 1058 Ukrainian, the default). Texts are "Russian|Ukrainian".
void SetEUCustomLanguage(int language);
QString Tr(const char* bilingualUtf8);
