#pragma once

#include <QString>

// The case commands of the editor page on a text with a selection (start, length; length 0
// means none). Lower and upper case convert the selection, or the whole text when nothing is
// selected; first capital works on a selection only.
QString ToLowerCase(const QString& text, qsizetype start, qsizetype length);
QString ToUpperCase(const QString& text, qsizetype start, qsizetype length);
QString FirstCapital(const QString& text, qsizetype start, qsizetype length);
