/*
 * Finds a token by stepping over separators one at a time, without splitting the whole text.
 */
#include "strutils.h"

QString ExtractToken(QStringView text, QChar separator, int index)
{
    qsizetype start = 0;
    qsizetype next = text.indexOf(separator, start);
    int skipped = 0;
    while (start < text.size() && next >= 0 && skipped < index) {
        start = next + 1;
        next = text.indexOf(separator, start);
        ++skipped;
    }
    // The rest of the text is the last token and counts only if it is the one asked for: in "a|b"
    // index 1 gives "b", index 2 nothing.
    if (next < 0) {
        if (skipped == index && start < text.size())
            return text.mid(start).toString();
        return {};
    }
    return text.mid(start, next - start).toString();
}
