/*
 * Reads and writes the key and checking settings as one INI file; load() and save() both ask
 * fileName() at each call, so they meet in the same file as long as the environment variable stays
 * unchanged.
 */
#include "eucustomsettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

QString EUCustomSettings::fileName()
{
    const QString named = qEnvironmentVariable("EUCUSTOM_SETTINGS");
    if (!named.isEmpty())
        return named;
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"Tarvo"_s, u"EUCustom"_s)
        .fileName();
}

EUCustomSettings EUCustomSettings::load()
{
    QSettings ini(fileName(), QSettings::IniFormat);
    return {ini.value(u"Key/PKCS12File"_s).toString(), ini.value(u"Key/PasswordFile"_s).toString(),
            ini.value(u"Check/CAFile"_s).toString()};
}

bool EUCustomSettings::save() const
{
    QSettings ini(fileName(), QSettings::IniFormat);
    ini.setValue(u"Key/PKCS12File"_s, pkcs12File);
    ini.setValue(u"Key/PasswordFile"_s, passwordFile);
    ini.setValue(u"Check/CAFile"_s, caFile);
    // Writes now, so that status() below reports a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
