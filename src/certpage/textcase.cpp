/*
 * Changes the letter case of a stretch of text by cutting out the middle, converting it and
 * joining it back between the untouched ends.
 */
#include "textcase.h"

namespace {

template <typename Convert>
QString convertPart(const QString& text, qsizetype start, qsizetype length, Convert convert)
{
    // A start at or past the end counts as no selection, so the whole text is converted.
    if (length <= 0 || start < 0 || start >= text.size())
        return convert(text);
    // mid stops at the end of the text: "abCD" with start 2 and length 9 converts "CD" and adds an
    // empty tail.
    return text.left(start) + convert(text.mid(start, length)) + text.mid(start + length);
}

} // namespace

QString ToLowerCase(const QString& text, qsizetype start, qsizetype length)
{
    return convertPart(text, start, length, [](const QString& part) { return part.toLower(); });
}

QString ToUpperCase(const QString& text, qsizetype start, qsizetype length)
{
    return convertPart(text, start, length, [](const QString& part) { return part.toUpper(); });
}

QString FirstCapital(const QString& text, qsizetype start, qsizetype length)
{
    // Tested here as well, because convertPart would answer an unusable range by converting the
    // whole text.
    if (length <= 0 || start < 0 || start >= text.size())
        return text;
    return convertPart(text, start, length, [](const QString& part) {
        // Lowered first so that only the first character ends up capital: "kYIV" becomes "Kyiv".
        QString converted = part.toLower();
        if (!converted.isEmpty())
            converted[0] = converted[0].toUpper();
        return converted;
    });
}
