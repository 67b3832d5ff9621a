#pragma once

#include "loadscheme.h"

#include <QStringList>

// The scheme the import window works with, without the window: which stored scheme is
// chosen, the bindings being edited, and what Save, Save as, Rename and Delete do to the
// stored schemes. A stored scheme changes only by its own Save or Rename; the chosen one
// stays chosen until the user picks, saves or deletes another.
class TSchemeChooser
{
public:
    // Reads the stored schemes; the first one is chosen.
    TSchemeChooser();

    QStringList names() const;
    // The stored scheme in use; empty when none is stored.
    QString chosenName() const { return FChosen; }
    TLoadScheme& scheme() { return FScheme; }
    const TLoadScheme& scheme() const { return FScheme; }

    // The user picked a stored scheme: its bindings, fitted to the sheet. False when name
    // is not stored (then nothing changes).
    bool choose(const QString& name);
    // Another sheet or file: the places are cleared, the rows span the sheet's used rows
    // (-1 for an empty sheet) and the chosen scheme's bindings are applied to it.
    void setSheet(int firstRow, int lastRow);
    // Whether the bindings differ from what the chosen scheme stores (or, with none chosen,
    // from the sheet's defaults).
    bool bindingsChanged() const;

    // Saves the bindings under name (see TLoadSchemeStore::save) and chooses what was saved.
    // Empty when name cannot name a scheme.
    QString save(const QString& name, bool asNew);
    bool rename(const QString& to);
    // Deletes a stored scheme (never the last one); the first remaining one is chosen.
    bool remove(const QString& name);

private:
    void apply();

    QString FChosen;
    TLoadScheme FScheme;
    QStringList FUnchanged; // the lines the bindings had when last applied or saved
    int FFirstRow = -1;
    int FLastRow = -1;
};
