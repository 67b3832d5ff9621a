/*
 * Reads and writes the signing library's settings as "Name=value" lines. Loading starts from the
 * defaults and overlays the lines it recognises, so a file that cannot be opened gives empty
 * settings, not an error. Saving builds the whole text first and then replaces the file in one
 * step, so a failed save leaves the earlier file in place.
 */
#include "eucustomsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// These words are part of the file format: load() compares with the same ones and takes an unknown
// word as None.
QString storeName(EUCustomSettings::PasswordStore store)
{
    switch (store) {
    case EUCustomSettings::PasswordStore::Keyring:
        return u"keyring"_s;
    case EUCustomSettings::PasswordStore::Sealed:
        return u"sealed"_s;
    case EUCustomSettings::PasswordStore::None:
        break;
    }
    return u"none"_s;
}

} // namespace

QString EUCustomSettings::fileName()
{
    const QString named = qEnvironmentVariable("EUCUSTOM_SETTINGS");
    if (!named.isEmpty())
        return named;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Tarvo/EUCustom.ini"_s;
}

EUCustomSettings EUCustomSettings::load()
{
    EUCustomSettings settings;
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The first sign splits the line, so "KeyFile=/a=b.p12" gives the path "/a=b.p12". A line
        // without a sign or with nothing before it is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Files of earlier versions named the key "PKCS12File" (and its password in a clear
        // file, which is not read: the password has to be given again).
        if (name == u"KeyFile"_s || (name == u"PKCS12File"_s && settings.keyFile.isEmpty()))
            settings.keyFile = value;
        else if (name == u"PasswordStore"_s)
            settings.passwordStore = value == u"keyring"_s  ? PasswordStore::Keyring
                                     : value == u"sealed"_s ? PasswordStore::Sealed
                                                            : PasswordStore::None;
        else if (name == u"SealedPassword"_s)
            settings.sealedPassword = value;
        else if (name == u"CAFile"_s && !value.isEmpty())
            settings.caFiles << value;
    }
    return settings;
}

bool EUCustomSettings::save(QString* error) const
{
    const QString name = fileName();
    QString text = u"# Settings of the signing library libEUCustom.so\n"_s;
    text += u"KeyFile=%1\nPasswordStore=%2\n"_s.arg(keyFile, storeName(passwordStore));
    if (passwordStore == PasswordStore::Sealed)
        text += u"SealedPassword=%1\n"_s.arg(sealedPassword);
    // One line for each file; load() appends them in the same order.
    for (const QString& ca : caFiles)
        text += u"CAFile=%1\n"_s.arg(ca);
    // QSaveFile writes to a temporary file that takes the real name in commit(). The first step to
    // fail ends the chain below, and the uncommitted file is discarded.
    QSaveFile file(name);
    // The mode is set before anything is written, so the file is never readable by others.
    if (!QDir().mkpath(QFileInfo(name).path()) || !file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(OwnerOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = u"%1: %2"_s.arg(name, file.errorString());
        return false;
    }
    return true;
}
