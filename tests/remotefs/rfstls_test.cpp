/*
 * Makes key and certificate pairs in temporary folders through RfsTls::loadOrMakeIdentity and
 * calls it again on the same folder. The first test expects the second call to return the stored
 * pair, known by its fingerprint. The second test damages one of the two files in between and
 * expects an error text with both files left untouched.
 */
#include "remotefs/rfstls.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that is missing or cannot be opened reads as empty. The comparisons below rely on this:
// for a removed file, empty before and empty after means that no new content was put in its place.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RfsTls, IdentityIsMadeOnceWithAPrivateKeyAndKept)
{
    QTemporaryDir dir;
    // This subfolder does not exist yet, so the call has to create it along with the pair.
    const QString folder = dir.filePath(u"tls"_s);
    RfsTls::Identity first;
    QString error;
    ASSERT_TRUE(RfsTls::loadOrMakeIdentity(folder, u"office"_s, first, error)) << qPrintable(error);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(RfsTls::keyPath(folder)).constData(), &info), 0);
    // The key must be readable and writable by its owner and closed to everyone else. The mask
    // removes the file type bits from st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(first.certificate.subjectInfo(QSslCertificate::CommonName), QStringList{u"office"_s});
    EXPECT_EQ(first.key.algorithm(), QSsl::Ec);
    const QString fingerprint = RfsTls::fingerprint(first.certificate);
    // The fingerprint is text of 64 lower-case characters, as long as 32 bytes written in hex. A
    // fixed letter case lets two fingerprints be compared as plain strings.
    EXPECT_EQ(fingerprint.size(), 64);
    EXPECT_EQ(fingerprint, fingerprint.toLower());

    RfsTls::Identity again;
    ASSERT_TRUE(RfsTls::loadOrMakeIdentity(folder, u"office"_s, again, error)) << qPrintable(error);
    EXPECT_EQ(RfsTls::fingerprint(again.certificate), fingerprint) << "kept, not made anew";
}

// A damaged or exposed pair is told and left as it is: replacing it silently would make a
// new server out of the office's one.
TEST(RfsTls, BrokenPairsAreRefusedAndKept)
{
    QTemporaryDir otherDir;
    RfsTls::Identity other;
    QString error;
    ASSERT_TRUE(RfsTls::loadOrMakeIdentity(otherDir.path(), u"other"_s, other, error));
    // A sound key from another pair. It lives outside the case table because the lambda below
    // captures it by reference.
    const QByteArray otherKey = contentOf(RfsTls::keyPath(otherDir.path()));

    struct Case
    {
        const char* what;
        std::function<void(const QString& folder)> spoil;
        QString told;
    };
    // Each case names the damage, does it, and gives a part of the message expected. Writing the
    // foreign key into the existing file keeps its mode of 0600, so that case reaches the check of
    // the pair and not the one for permissions. The damaged certificate has its PEM lines in place
    // but no certificate between them.
    const Case cases[] = {
        {"key removed", [](const QString& f) { QFile::remove(RfsTls::keyPath(f)); },
         u"half of the server's key pair"_s},
        {"certificate removed", [](const QString& f) { QFile::remove(RfsTls::certificatePath(f)); },
         u"half of the server's key pair"_s},
        {"key readable by others",
         [](const QString& f) { ::chmod(QFile::encodeName(RfsTls::keyPath(f)).constData(), 0644); },
         u"readable by no one else"_s},
        {"key of another certificate",
         [&otherKey](const QString& f) {
             QFile key(RfsTls::keyPath(f));
             key.open(QIODevice::WriteOnly | QIODevice::Truncate);
             key.write(otherKey);
         },
         u"do not belong together"_s},
        {"certificate damaged",
         [](const QString& f) {
             QFile cert(RfsTls::certificatePath(f));
             cert.open(QIODevice::WriteOnly | QIODevice::Truncate);
             cert.write("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
         },
         u"damaged"_s},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so one kind of damage is never mixed with another.
        QTemporaryDir dir;
        RfsTls::Identity made;
        ASSERT_TRUE(RfsTls::loadOrMakeIdentity(dir.path(), u"office"_s, made, error));
        c.spoil(dir.path());
        // Taken after the damage and before the second load, since the damaged state is what has
        // to be kept.
        const QByteArray keyBefore = contentOf(RfsTls::keyPath(dir.path()));
        const QByteArray certBefore = contentOf(RfsTls::certificatePath(dir.path()));
        RfsTls::Identity loaded;
        // Clears any text left from before, so the message checked below must come from this call.
        error.clear();
        EXPECT_FALSE(RfsTls::loadOrMakeIdentity(dir.path(), u"office"_s, loaded, error)) << c.what;
        EXPECT_TRUE(error.contains(c.told)) << c.what << ": " << qPrintable(error);
        EXPECT_EQ(contentOf(RfsTls::keyPath(dir.path())), keyBefore) << c.what;
        EXPECT_EQ(contentOf(RfsTls::certificatePath(dir.path())), certBefore) << c.what;
    }
}
