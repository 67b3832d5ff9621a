#pragma once

#include <QList>
#include <QString>

#include <optional>

class TXmlIniFile;

// Every setting of the parameters page, the sending and the mailbox by its own name, as
// "SECTION KEY": the mail, web service and window values the program keeps packed in the
// "PrivateSettings" lines of "main" and "common" are read and written one by one here, so
// that the command line sets what the program reads.
struct TNamedSetting
{
    QString section;
    QString key;
    QString value; // a password that is set shows as "***"
};

// In a fixed order; values as the program reads them (missing ones empty).
QList<TNamedSetting> ListNamedSettings(const TXmlIniFile& ini);

// A setting kept packed in a key section (its key spelt as the program writes it), or none.
std::optional<QString> PackedSettingKey(const QString& section, const QString& key);
bool IsPasswordSetting(const QString& section, const QString& key);

// A packed or plain setting's stored value; none when it is not stored. Passwords are
// never read out: they give "***".
std::optional<QString> ReadNamedSetting(const TXmlIniFile& ini, const QString& section,
                                        const QString& key);

// Stores a setting (a blank value removes it). A password is sealed before it is stored;
// yes/no settings take 1/0 (also true/false, yes/no); numbers and ports must be numbers.
// False with the reason, naming SECTION KEY, when the value is not one the setting takes.
bool WriteNamedSetting(TXmlIniFile& ini, const QString& section, const QString& key,
                       const QString& value, QString* error);
