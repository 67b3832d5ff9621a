#pragma once

#include <QString>

// The language code ("EN", "UK", "RU" …) of the last certificate language the user chose;
// new certificates start with it and countries picked on the page are named in it.
QString CurrentCertLanguage();
void SetCurrentCertLanguage(const QString& code);
