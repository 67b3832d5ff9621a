#pragma once

#include <QString>

// A search text as the picker compares it: runs of control characters, blanks and no-break
// spaces become one blank, the ends are trimmed, letters lower-cased.
QString NormalizeSearchText(const QString& text);

// Pass 0 finds cells that begin with the text, pass 1 cells that contain it; both ignore case.
bool SearchMatches(const QString& cell, const QString& normalizedText, int pass);
