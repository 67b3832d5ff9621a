#include "settings/passwordprotect.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own config folder, so its own key.
class PasswordProtect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

    QTemporaryDir dir;
    QByteArray saved;
};

QString flipped(const QString& base64, qsizetype index)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    bytes[index] = char(bytes[index] ^ 0x01);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST_F(PasswordProtect, RoundTripsAndHidesThePassword)
{
    for (const QString& password : {u"secret"_s, u"пароль з`єднання"_s, u"p@ss word 1"_s}) {
        const QString sealed = ProtectPassword(password);
        ASSERT_FALSE(sealed.isEmpty());
        EXPECT_FALSE(sealed.contains(password));
        EXPECT_FALSE(QByteArray::fromBase64(sealed.toLatin1()).contains(password.toUtf8()));
        EXPECT_NE(sealed, QString::fromLatin1(password.toUtf8().toBase64()));
        EXPECT_EQ(UnprotectPassword(sealed), password);
        EXPECT_EQ(ReadStoredPassword(sealed), password);
        // A fresh nonce each time: equal passwords do not give equal texts.
        EXPECT_NE(ProtectPassword(password), sealed);
    }
    EXPECT_TRUE(ProtectPassword({}).isEmpty());
    EXPECT_EQ(ReadStoredPassword({}), QString());
}

TEST_F(PasswordProtect, KeyFileIsOwnerOnly)
{
    ASSERT_FALSE(ProtectPassword(u"secret"_s).isEmpty());
    QFile key(PasswordKeyFileName());
    ASSERT_TRUE(key.exists());
    EXPECT_TRUE(PasswordKeyFileName().startsWith(dir.path()));
    EXPECT_EQ(key.size(), 32);
    const auto groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                               QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(key.permissions() & groupOrOthers, QFileDevice::Permissions());
    EXPECT_TRUE(key.permissions() & QFileDevice::ReadOwner);
}

// A key others could read may be known to them: it is replaced by a new one, what it
// sealed no longer reads (to be typed again), and the program is told once.
TEST_F(PasswordProtect, KeyReadableByOthersIsReplaced)
{
    const QString sealed = ProtectPassword(u"secret"_s);
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(TakePasswordKeyReplaced());
    QFile key(PasswordKeyFileName());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray oldKey = key.readAll();
    key.close();
    for (const QFileDevice::Permission loose : {QFileDevice::ReadOther, QFileDevice::ReadGroup}) {
        ASSERT_TRUE(key.setPermissions(key.permissions() | loose));
        EXPECT_FALSE(ReadStoredPassword(sealed)) << "sealed under the exposed key";
        EXPECT_TRUE(TakePasswordKeyReplaced());
        EXPECT_FALSE(TakePasswordKeyReplaced()) << "told once";
        QFile replaced(PasswordKeyFileName());
        ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
        EXPECT_NE(replaced.readAll(), oldKey);
        EXPECT_EQ(replaced.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }
    const QString again = ProtectPassword(u"secret"_s);
    EXPECT_EQ(ReadStoredPassword(again), u"secret"_s);
    EXPECT_FALSE(TakePasswordKeyReplaced());
}

// Without its key (gone, or a key path that cannot be read) a sealed password is reported
// unreadable, never read as an empty one.
TEST_F(PasswordProtect, MissingOrUnreadableKeyLeavesSealedPasswordsUnread)
{
    const QString sealed = ProtectPassword(u"secret"_s);
    ASSERT_TRUE(QFile::remove(PasswordKeyFileName()));
    EXPECT_EQ(ReadStoredPassword(sealed), std::nullopt) << "key gone";
    ASSERT_TRUE(QDir().mkpath(PasswordKeyFileName())) << "a folder where the key should be";
    EXPECT_EQ(ReadStoredPassword(sealed), std::nullopt) << "key unreadable";
    EXPECT_EQ(ReadStoredPassword(QString()), QString()) << "no password stored is no problem";
}

TEST_F(PasswordProtect, AlteredOrForeignTextIsNotAPassword)
{
    const QString sealed = ProtectPassword(u"secret"_s);
    const qsizetype size = QByteArray::fromBase64(sealed.toLatin1()).size();
    // Header, nonce, cipher text and tag each altered in turn.
    for (qsizetype index : {qsizetype(1), qsizetype(6), qsizetype(17), size - 1}) {
        const QString altered = flipped(sealed, index);
        EXPECT_FALSE(UnprotectPassword(altered)) << index;
        EXPECT_NE(ReadStoredPassword(altered), u"secret"_s) << index;
    }
    EXPECT_EQ(ReadStoredPassword(flipped(sealed, size - 1)), std::nullopt);

    // Under another user's key (a new key file) the old text no longer unseals.
    ASSERT_TRUE(QFile::remove(PasswordKeyFileName()));
    ASSERT_FALSE(ProtectPassword(u"other"_s).isEmpty());
    EXPECT_FALSE(UnprotectPassword(sealed));
    EXPECT_EQ(ReadStoredPassword(sealed), std::nullopt);
}

TEST_F(PasswordProtect, ReadsTheOlderBase64Form)
{
    for (const QString& password : {u"secret"_s, u"пароль"_s}) {
        const QString old = QString::fromLatin1(password.toUtf8().toBase64());
        EXPECT_FALSE(UnprotectPassword(old));
        EXPECT_EQ(ReadStoredPassword(old), password);
    }
    EXPECT_FALSE(QFile::exists(PasswordKeyFileName())) << "reading never creates a key";
}
