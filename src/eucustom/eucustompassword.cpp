/*
 * Keeps and returns the password of the key file, either in the desktop keyring through libsecret
 * or as sealed text inside the settings. Keeping tries the keyring first, falls back to sealing,
 * and marks the settings with the store that took the password; reading follows that mark and
 * tries no other store. The settings object is changed in memory, so the caller has to save it
 * afterwards.
 */
#include "eucustompassword.h"

#include "eucustomtexts.h"
#include "settings/passwordprotect.h"

#include <QFileInfo>

#include <libsecret/secret.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const SecretSchema* keySchema()
{
    // Built on first use and static, so the returned address stays valid. Stored passwords are
    // found by this name and attribute; changing either leaves earlier entries unfound.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.tarvo.EUCustom.KeyPassword";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"keyfile", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

QByteArray keyAttribute(const QString& keyFile)
{
    // Storing and lookup both use the absolute path, so "key.p12" given in /home/u and
    // "/home/u/key.p12" mean the same entry.
    return QFileInfo(keyFile).absoluteFilePath().toUtf8();
}

bool storeInKeyring(const QString& keyFile, const QString& password)
{
    GError* failure = nullptr;
    const QByteArray label = "EUCustom: " + keyAttribute(keyFile);
    // The attributes are a name, a value and a closing null. The temporaries behind constData()
    // live until the call ends.
    const gboolean stored = secret_password_store_sync(
        keySchema(), SECRET_COLLECTION_DEFAULT, label.constData(), password.toUtf8().constData(),
        nullptr, &failure, "keyfile", keyAttribute(keyFile).constData(), nullptr);
    if (failure)
        g_error_free(failure);
    return stored;
}

} // namespace

bool SessionBusOffered()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + u"/bus"_s);
}

bool KeepKeyPassword(EUCustomSettings& settings, const QString& password, QString* error)
{
    if (SessionBusOffered() && storeInKeyring(settings.keyFile, password)) {
        settings.passwordStore = EUCustomSettings::PasswordStore::Keyring;
        // An older sealed copy must not stay in the settings beside the keyring entry.
        settings.sealedPassword.clear();
        return true;
    }
    // An empty password is not sealed but kept as an empty text, which KeptKeyPassword() reads
    // back as an empty password. An empty result therefore means failure only when there was
    // something to seal.
    const QString sealed = password.isEmpty() ? QString() : ProtectPassword(password);
    if (!password.isEmpty() && sealed.isEmpty()) {
        *error = Tr("Пароль ключа не удалось сохранить: нет связки ключей и не удалось "
                    "запечатать пароль (%1)|Пароль ключа не вдалося зберегти: немає в'язки "
                    "ключів і не вдалося запечатати пароль (%1)")
                     .arg(PasswordKeyFileName());
        return false;
    }
    settings.passwordStore = EUCustomSettings::PasswordStore::Sealed;
    settings.sealedPassword = sealed;
    return true;
}

std::optional<QString> KeptKeyPassword(const EUCustomSettings& settings, QString* error)
{
    switch (settings.passwordStore) {
    case EUCustomSettings::PasswordStore::Keyring: {
        if (!SessionBusOffered()) {
            *error = Tr("Пароль ключа хранится в связке ключей рабочего стола, но сеанс не "
                        "предоставляет шину D-Bus|Пароль ключа зберігається у в'язці ключів "
                        "робочого столу, але сеанс не надає шини D-Bus");
            return std::nullopt;
        }
        GError* failure = nullptr;
        gchar* found =
            secret_password_lookup_sync(keySchema(), nullptr, &failure, "keyfile",
                                        keyAttribute(settings.keyFile).constData(), nullptr);
        if (failure)
            g_error_free(failure);
        // A failed lookup and a missing entry both leave null here and end in the same message.
        if (!found) {
            *error = Tr("Пароля ключа нет в связке ключей: задайте его снова|Пароля ключа "
                        "немає у в'язці ключів: задайте його знову");
            return std::nullopt;
        }
        const QString password = QString::fromUtf8(found);
        // The text was copied into a QString above, so libsecret's buffer can be released before
        // returning.
        secret_password_free(found);
        return password;
    }
    case EUCustomSettings::PasswordStore::Sealed: {
        if (settings.sealedPassword.isEmpty())
            return QString();
        const std::optional<QString> password = UnprotectPassword(settings.sealedPassword);
        if (!password)
            *error = Tr("Сохранённый пароль ключа не раскрывается ключом пользователя (%1): "
                        "задайте пароль снова|Збережений пароль ключа не розкривається ключем "
                        "користувача (%1): задайте пароль знову")
                         .arg(PasswordKeyFileName());
        return password;
    }
    case EUCustomSettings::PasswordStore::None:
        break;
    }
    *error = Tr("Пароль ключа не задан|Пароль ключа не задано");
    return std::nullopt;
}
