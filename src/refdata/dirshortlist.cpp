/*
 * Keeps a short list in sorted order and converts user settings between "name=value" lines and a
 * structure. The binary searches compare case-sensitively and depend on add inserting at the right
 * place. ReadDirUserSettings and BuildDirUserSettings must agree on the line names, and
 * RememberSearch updates the history that they carry.
 */
#include "dirshortlist.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool TDirShortList::contains(const QString& value) const
{
    return std::binary_search(FValues.cbegin(), FValues.cend(), value);
}

bool TDirShortList::add(const QString& value)
{
    const auto it = std::lower_bound(FValues.begin(), FValues.end(), value);
    if (it != FValues.end() && *it == value)
        return false;
    FValues.insert(it, value);
    return true;
}

bool TDirShortList::remove(const QString& value)
{
    const auto it = std::lower_bound(FValues.begin(), FValues.end(), value);
    if (it == FValues.end() || *it != value)
        return false;
    FValues.erase(it);
    return true;
}

TDirUserSettings ReadDirUserSettings(int dirId, const QStringList& lines)
{
    TDirUserSettings settings;
    for (const QString& line : lines) {
        // The first "=" splits the line, so "switem0=A=B" keeps the value "A=B". Lines without a
        // name are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1);
        if (name == u"contents"_s) {
            for (const QString& entry : value.split(u';', Qt::SkipEmptyParts)) {
                // On overflow the earlier entries stay, which are the newest searches.
                if (settings.history.size() < MaxSearchHistory && !settings.history.contains(entry))
                    settings.history << entry;
            }
        } else if (name.startsWith(u"switem"_s)) {
            if (!value.isEmpty())
                settings.shortList.add(value);
            // Blank and repeated items count too, so this can exceed the size of the short list.
            ++settings.loadedShortItems;
        } else if (name == u"shortview"_s) {
            settings.shortView = value.trimmed().toInt() == 1;
        }
    }
    // Countries always offer the groupings the certificates use most.
    if (dirId == 100 && settings.loadedShortItems < 3) {
        // With three or more stored items the list is left as it is; add ignores codes already
        // present.
        for (const QString& code : {u"EF"_s, u"EU"_s, u"ME"_s})
            settings.shortList.add(code);
    }
    return settings;
}

QStringList BuildDirUserSettings(const TDirUserSettings& settings, bool writeShortView)
{
    QStringList lines;
    lines << u"contents=%1"_s.arg(settings.history.join(u';'));
    // Items are numbered anew from 0 in sorted order; reading looks only at the "switem" prefix.
    for (int i = 0; i < settings.shortList.size(); ++i)
        lines << u"switem%1=%2"_s.arg(i).arg(settings.shortList.values()[i]);
    if (writeShortView)
        lines << u"shortview=%1"_s.arg(settings.shortView ? 1 : 0);
    return lines;
}

void RememberSearch(QStringList& history, const QString& text)
{
    // Removing first makes a repeated search move up instead of appearing twice.
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > MaxSearchHistory)
        history.removeLast();
}
