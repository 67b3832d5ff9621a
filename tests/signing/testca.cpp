/*
 * Builds a short-lived certificate authority by running the openssl tool four times inside a
 * temporary folder, then writes a settings file that names the results. The constructor does this
 * in a fixed order, because later steps read the files that earlier ones left there, and the chain
 * stops at the first openssl step that fails. The separate verifying function runs openssl by
 * itself and takes just the CA path from the authority.
 */
#include "testca.h"
#include "settings/passwordprotect.h"
#include "support/buildpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

bool TestCa::run(const QStringList& args)
{
    // The commands name their files without a folder, so the working directory is what puts ca.key
    // and the rest into the temporary folder.
    QProcess process;
    process.setWorkingDirectory(FDir.path());
    process.start(u"openssl"_s, args);
    // A program that cannot start also makes the wait return false, so a missing openssl, a
    // timeout after 60 seconds, a crash and a non-zero exit code all end here.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        FError = u"openssl %1: %2 %3"_s.arg(args.join(u' '), process.errorString(),
                                            QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

TestCa::TestCa(const QString& caName)
{
    QFile password(FDir.filePath(u"password.txt"_s));
    if (!password.open(QIODevice::WriteOnly) || password.write("test-secret\n") <= 0) {
        FError = u"password file"_s;
        return;
    }
    // Closing flushes the password to disk before the pkcs12 step, a separate process, reads it
    // through file:password.txt.
    password.close();
    FOk =
        run({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
             u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
             u"/CN="_s + caName}) &&
        run({u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, u"signer.key"_s,
             u"-out"_s, u"signer.csr"_s, u"-subj"_s, u"/CN=Test Exporter"_s}) &&
        run({u"x509"_s, u"-req"_s, u"-in"_s, u"signer.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s,
             u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"signer.pem"_s, u"-days"_s, u"2"_s}) &&
        run({u"pkcs12"_s, u"-export"_s, u"-inkey"_s, u"signer.key"_s, u"-in"_s, u"signer.pem"_s,
             u"-out"_s, u"signer.p12"_s, u"-passout"_s, u"file:password.txt"_s});
    if (!FOk)
        return;
    // The library refuses a key file others may read.
    const QString key = FDir.filePath(u"signer.p12"_s);
    FOk = QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
          writeSettings(key, u"test-secret"_s, {caFile()});
}

bool TestCa::writeSettings(const QString& keyFile, const QString& password,
                           const QStringList& caFiles) const
{
    // Both values go in with one arg() call, so a "%2" inside the key path is not taken for a
    // placeholder.
    QString text = u"KeyFile=%1\nPasswordStore=sealed\nSealedPassword=%2\n"_s.arg(
        keyFile, ProtectPassword(password));
    for (const QString& ca : caFiles)
        text += u"CAFile=%1\n"_s.arg(ca);
    QFile settings(settingsFile());
    // WriteOnly replaces earlier settings, and the size is compared in UTF-8 bytes, so a short
    // write counts as failure.
    return settings.open(QIODevice::WriteOnly) &&
           settings.write(text.toUtf8()) == text.toUtf8().size();
}

bool OpensslVerifies(const TestCa& ca, const QString& signature, const QByteArray& expected,
                     QString* error)
{
    QProcess process;
    // The output is compared byte for byte, so -binary asks openssl not to translate line ends. No
    // working directory is set here: a relative signature path starts from the test's own.
    process.start(u"openssl"_s, {u"cms"_s, u"-verify"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                                 signature, u"-CAfile"_s, ca.caFile(), u"-binary"_s});
    process.waitForFinished(60000);
    const QByteArray content = process.readAllStandardOutput();
    if (process.exitCode() != 0 || content != expected) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

QString EUCustomFolder()
{
    return QFileInfo(QString::fromUtf8(BuildPaths::eucustom)).absolutePath();
}
