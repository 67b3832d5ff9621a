#pragma once

#include <QStringView>

#include <algorithm>

// Keys and field names are nearly always plain ASCII; lower-casing those by hand keeps a
// repeated lookup free of allocations.
inline bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

inline QChar AsciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}
