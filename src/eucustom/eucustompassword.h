#pragma once

#include "eucustomsettings.h"

#include <QString>

#include <optional>

// The key file's password: in the desktop's keyring (Secret Service, through libsecret) when
// a session bus offers one, otherwise sealed like the program's mail passwords.

// Keeps the password for settings.keyFile and records in settings where it went; false with
// the reason when neither store takes it.
bool KeepKeyPassword(EUCustomSettings& settings, const QString& password, QString* error);

// The kept password; none with the reason when it cannot be had.
std::optional<QString> KeptKeyPassword(const EUCustomSettings& settings, QString* error);

// True when a session bus is there to ask (the keyring itself may still be missing).
bool SessionBusOffered();
