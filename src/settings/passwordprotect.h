#pragma once

#include <QString>

#include <optional>

// Stored passwords are sealed with AES-256-GCM under a random key of this user, kept in the
// user's config folder (readable by the owner only) and created on first use; a key file
// found readable by others is replaced.

// The key file: $XDG_CONFIG_HOME/plemo/password.key (or the platform's config folder).
QString PasswordKeyFileName();

// The password sealed and written as Base64 text; empty for an empty password or when the
// key cannot be had (the password is then not stored rather than stored in the clear).
QString ProtectPassword(const QString& password);

// The password from sealed text; none when it does not unseal under this user's key.
std::optional<QString> UnprotectPassword(const QString& stored);

// What a settings value holds: sealed text, or else (files from earlier versions) Base64 of
// the password's UTF-8 bytes. None for sealed text that does not unseal (the key file is
// gone, unreadable or was replaced): that password has to be typed again.
std::optional<QString> ReadStoredPassword(const QString& stored);

// True once after a key file that others could read was replaced by a new key: every
// password sealed under the old key has to be typed again.
bool TakePasswordKeyReplaced();
