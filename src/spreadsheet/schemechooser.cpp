/*
 * Keeps the bindings being edited in step with one stored scheme, remembered by name and looked up
 * again in a freshly opened store. Picking a scheme, changing the sheet and deleting the chosen
 * scheme all end in apply(), which rebuilds the bindings and takes the snapshot that
 * bindingsChanged() compares with.
 */
#include "schemechooser.h"

#include "base/xmlinifile.h"
#include "loadschemestore.h"

namespace {

qint64 idOf(const TLoadSchemeStore& store, const QString& name)
{
    for (const TLoadSchemeStore::Entry& entry : store.entries()) {
        if (entry.name == name)
            return entry.id;
    }
    // Callers test the sign, so 0 counts as a stored id.
    return -1;
}

} // namespace

TSchemeChooser::TSchemeChooser()
{
    TXmlIniFile ini;
    const TLoadSchemeStore store(ini);
    if (!store.entries().isEmpty())
        FChosen = store.entries().first().name;
    apply();
}

QStringList TSchemeChooser::names() const
{
    TXmlIniFile ini;
    return TLoadSchemeStore(ini).names();
}

void TSchemeChooser::apply()
{
    // Order matters: the sheet's rows go in first as defaults, stored lines are read over them,
    // and the result is then fitted to the sheet.
    FScheme.clearPlaces();
    if (FFirstRow >= 0) {
        FScheme.item(TLoadScheme::StartRow).setRow(FFirstRow);
        FScheme.item(TLoadScheme::EndRow).setRow(FLastRow);
    }
    if (!FChosen.isEmpty()) {
        TXmlIniFile ini;
        const TLoadSchemeStore store(ini);
        const qint64 id = idOf(store, FChosen);
        if (id >= 0)
            FScheme.readLines(store.scheme(id).lines());
        if (FFirstRow >= 0)
            FScheme.fitRows(FFirstRow, FLastRow);
    }
    // Taken after fitting, so rows adjusted to this sheet do not count as a user's change.
    FUnchanged = FScheme.lines();
}

bool TSchemeChooser::choose(const QString& name)
{
    TXmlIniFile ini;
    TLoadSchemeStore store(ini);
    if (idOf(store, name) < 0)
        return false;
    store.makeCurrent(name);
    FChosen = name;
    apply();
    return true;
}

void TSchemeChooser::setSheet(int firstRow, int lastRow)
{
    FFirstRow = firstRow;
    FLastRow = firstRow >= 0 ? lastRow : -1;
    apply();
}

bool TSchemeChooser::bindingsChanged() const
{
    return FScheme.lines() != FUnchanged;
}

QString TSchemeChooser::save(const QString& name, bool asNew)
{
    TXmlIniFile ini;
    TLoadSchemeStore store(ini);
    const QString saved = store.save(name, FScheme, asNew);
    if (!saved.isEmpty()) {
        FChosen = saved;
        FUnchanged = FScheme.lines();
    }
    return saved;
}

bool TSchemeChooser::rename(const QString& to)
{
    TXmlIniFile ini;
    TLoadSchemeStore store(ini);
    if (FChosen.isEmpty() || !store.rename(FChosen, to))
        return false;
    // No apply() here, so unsaved edits survive a rename.
    FChosen = to.trimmed();
    return true;
}

bool TSchemeChooser::remove(const QString& name)
{
    TXmlIniFile ini;
    TLoadSchemeStore store(ini);
    if (!store.remove(name))
        return false;
    if (name == FChosen) {
        // Only deleting the chosen scheme rebuilds the bindings; otherwise edits stay.
        FChosen = store.entries().isEmpty() ? QString() : store.entries().first().name;
        apply();
    }
    return true;
}
