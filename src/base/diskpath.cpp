#include "diskpath.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The longest front of text that takes at most maxBytes bytes of UTF-8.
QString utf8Front(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

} // namespace

QString DiskPath(const QString& path)
{
    return path.startsWith(u':') ? u"./"_s + path : path;
}

QString DiskPathIn(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return DiskPath(name);
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString FileNameWithin(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // An extension of up to 16 bytes is kept; a longer "extension" is part of the name.
    const QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    const QString stem = ext.isEmpty() ? name : name.left(dot);
    return utf8Front(stem, maxBytes - ext.toUtf8().size()) + ext;
}
