/*
 * Keeps named load schemes in the settings file, with an ordered list of their identifiers and
 * names in memory. The constructor reads the list, a scheme's items are read when asked for, and
 * changes are written back at once. Order matters: the front entry is the current scheme, and
 * entries at the back are dropped first when a new one needs room.
 */
#include "loadschemestore.h"

#include "base/xmlinifile.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Section = u"xlsload"_s;
const QString Pattern = u"pattern"_s;

// The spelling is part of the stored format: the constructor looks for this prefix and cuts its
// five characters to get the identifier.
QString schemeKey(qint64 id)
{
    return u"sheme"_s + QString::number(id);
}

} // namespace

// The settings object is held by reference and must outlive the store.
TLoadSchemeStore::TLoadSchemeStore(TXmlIniFile& ini) : FIni(ini)
{
    for (const QString& line : FIni.ReadSectionValues(Section, Pattern)) {
        const qsizetype eq = line.indexOf(u'=');
        bool ok = false;
        const qint64 id = line.left(eq).mid(5).toLongLong(&ok);
        const QString name = line.mid(eq + 1).trimmed();
        // For a repeated name the first line wins, which keeps names unique for indexOf().
        if (ok && line.startsWith(u"sheme") && !name.isEmpty() && indexOf(name) < 0)
            FEntries.append({id, name});
    }
}

QString TLoadSchemeStore::undefinedName()
{
    return u"не определена|не визначена"_s;
}

QStringList TLoadSchemeStore::names() const
{
    QStringList result;
    for (const Entry& entry : FEntries)
        result << entry.name;
    return result;
}

TLoadScheme TLoadSchemeStore::scheme(qint64 id) const
{
    TLoadScheme result;
    result.readLines(FIni.ReadSectionEx(Section, schemeKey(id)));
    return result;
}

qsizetype TLoadSchemeStore::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        if (FEntries[i].name == name)
            return i;
    }
    return -1;
}

qint64 TLoadSchemeStore::newId()
{
    // Later than every identifier in use or just dropped, so no stale section is reused.
    qint64 id = std::max(QDateTime::currentMSecsSinceEpoch() % 1000000000, FLastId + 1);
    // The clock part starts again from 0 after about 11.6 days, so it can fall below a stored
    // identifier: with 900 in the list and 500 from the clock the result is 901.
    for (const Entry& entry : FEntries)
        id = std::max(id, entry.id + 1);
    FLastId = id;
    return id;
}

// The stored list is not rewritten here; save() does that after adding its entry.
void TLoadSchemeStore::dropTo(int count)
{
    while (FEntries.size() > count) {
        FIni.DeleteKey(Section, schemeKey(FEntries.last().id));
        FEntries.removeLast();
    }
}

void TLoadSchemeStore::writePattern()
{
    QStringList lines;
    for (const Entry& entry : FEntries)
        lines << schemeKey(entry.id) + u'=' + entry.name;
    FIni.WriteSection(Section, Pattern, lines);
}

QString TLoadSchemeStore::save(const QString& name, const TLoadScheme& scheme, bool asNew)
{
    const QString trimmed = name.trimmed();
    if (!validName(trimmed))
        return {};
    QString saved = trimmed;
    const qsizetype existing = indexOf(trimmed);
    // Leaves nine entries so that the new one makes ten. Saving over a stored scheme drops
    // nothing, so its index stays valid below.
    if (asNew || existing < 0)
        dropTo(MaxSchemes - 1);
    if (asNew) {
        // The text from the first "(" is cut, so with "A(1)" stored, saving it as new gives
        // "A(2)", not "A(1)(1)". The loop condition assigns the name and stops at the first free
        // number.
        const QString base =
            trimmed.left(trimmed.indexOf(u'(') < 0 ? trimmed.size() : trimmed.indexOf(u'('));
        for (int n = 1; indexOf(saved = base + u"(%1)"_s.arg(n)) >= 0; ++n) {
        }
        FEntries.prepend({newId(), saved});
    } else if (existing >= 0) {
        FEntries.move(existing, 0);
    } else {
        // A name not in the list is a new scheme; no stored one is ever renamed by a save.
        FEntries.prepend({newId(), trimmed});
    }
    // Each branch has put the scheme in front, so first() is the one whose items are written.
    writePattern();
    FIni.WriteStrings(Section, schemeKey(FEntries.first().id), scheme.lines());
    return saved;
}

void TLoadSchemeStore::makeCurrent(const QString& name)
{
    const qsizetype at = indexOf(name);
    // Index 0 is already current and -1 is unknown; neither needs a write.
    if (at > 0) {
        FEntries.move(at, 0);
        writePattern();
    }
}

bool TLoadSchemeStore::rename(const QString& from, const QString& to)
{
    const QString trimmed = to.trimmed();
    const qsizetype at = indexOf(from);
    if (at < 0 || !validName(trimmed) || indexOf(trimmed) >= 0)
        return false;
    FEntries[at].name = trimmed;
    writePattern();
    return true;
}

bool TLoadSchemeStore::validName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The stored list splits identifier from name at "=", so a name cannot hold one. The
    // placeholder is refused whole and in either language.
    return !trimmed.isEmpty() && !undefinedName().split(u'|').contains(trimmed) &&
           undefinedName() != trimmed && !trimmed.contains(u'=');
}

bool TLoadSchemeStore::remove(const QString& name)
{
    const qsizetype at = indexOf(name);
    // The last scheme left cannot be removed.
    if (FEntries.size() < 2 || at < 0)
        return false;
    FIni.DeleteKey(Section, schemeKey(FEntries[at].id));
    FEntries.removeAt(at);
    writePattern();
    return true;
}
