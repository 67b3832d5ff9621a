#pragma once

#include "loadscheme.h"

#include <QList>
#include <QString>

class TXmlIniFile;

// The named load schemes in the settings file, section "xlsload": "pattern" lists
// identifier and name, current first; "sheme<identifier>" holds a scheme's item lines.
// At most MaxSchemes are kept.
class TLoadSchemeStore
{
public:
    static constexpr int MaxSchemes = 10;
    struct Entry
    {
        qint64 id = 0;
        QString name;
    };

    explicit TLoadSchemeStore(TXmlIniFile& ini);

    const QList<Entry>& entries() const { return FEntries; }
    QStringList names() const;
    TLoadScheme scheme(qint64 id) const;
    // The placeholder shown while no scheme exists (bilingual; never saved as a name).
    static QString undefinedName();

    // Saves under name: over the stored scheme of that name, or as a new scheme when the
    // name is new; with asNew always as a new scheme "name(n)". The saved scheme moves to
    // the top. Returns the name saved under; empty when the name cannot be one.
    QString save(const QString& name, const TLoadScheme& scheme, bool asNew);
    // Gives a stored scheme another name (its items stay); false when from is not stored or
    // to is taken or no name.
    bool rename(const QString& from, const QString& to);
    // Whether a scheme may be called so (not empty, not the placeholder, no "=").
    static bool validName(const QString& name);
    // Moves a scheme to the top of the list (it becomes the current one).
    void makeCurrent(const QString& name);
    bool remove(const QString& name);

private:
    qsizetype indexOf(const QString& name) const;
    qint64 newId();
    void dropTo(int count);
    void writePattern();

    TXmlIniFile& FIni;
    QList<Entry> FEntries;
    qint64 FLastId = 0;
};
