#pragma once

#include <QString>
#include <QStringList>

// The library's own settings: the PKCS#12 file with the key and its certificate, where its
// password is kept (the desktop keyring, or sealed under the user's password key; never in
// the clear), and the CA certificates signatures are checked against. Kept in a file of
// "Name=value" lines that only its owner may read.
struct EUCustomSettings
{
    enum class PasswordStore
    {
        None,
        Keyring,
        Sealed
    };

    QString keyFile;
    PasswordStore passwordStore = PasswordStore::None;
    QString sealedPassword; // PasswordStore::Sealed only
    QStringList caFiles;

    // From the file named by EUCUSTOM_SETTINGS, else the user's "Tarvo/EUCustom.ini".
    static QString fileName();
    static EUCustomSettings load();
    // Written with mode 0600; false with the reason.
    bool save(QString* error) const;
};
