/*
 * Prepares a search text and compares cells with it; SearchMatches relies on its caller to have
 * normalized the text.
 */
#include "dirsearch.h"

QString NormalizeSearchText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.unicode() <= 32 || c.unicode() == 160) {
            blank = true;
            continue;
        }
        // The blank waits for the next visible character, so a run at the end is never written.
        if (blank && !result.isEmpty())
            result += u' ';
        blank = false;
        result += c;
    }
    return result.toLower();
}

bool SearchMatches(const QString& cell, const QString& normalizedText, int pass)
{
    if (normalizedText.isEmpty())
        return false;
    return pass == 0 ? cell.startsWith(normalizedText, Qt::CaseInsensitive)
                     : cell.contains(normalizedText, Qt::CaseInsensitive);
}
