#pragma once

#include <QString>

// Interface language codes.
constexpr quint16 LangUkrainian = 1058;
constexpr quint16 LangRussian = 1049;

quint16 CurrentLanguage();
void SetCurrentLanguage(quint16 language);

// The half of a "Russian|Ukrainian" text for the interface language; the whole text when
// that half is empty.
QString PickLangText(QStringView text);
// The same for a given language (before the interface language is known).
QString PickLangText(QStringView text, quint16 language);
