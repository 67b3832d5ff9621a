#pragma once

#include <QString>

// The library's own settings: the PKCS#12 file with the key and its certificate, a file
// holding that file's password (kept by the user with owner-only access, never in the
// settings), and the certificates trusted when checking signatures.
struct EUCustomSettings
{
    QString pkcs12File;
    QString passwordFile;
    QString caFile;

    // From the file named by EUCUSTOM_SETTINGS, else the user's "Tarvo/EUCustom.ini".
    static QString fileName();
    static EUCustomSettings load();
    bool save() const;
};
