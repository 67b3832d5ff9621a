// The signing library's own settings window, opened from the parameters page's library
// button: a key file typed, its password, a CA file chosen in the file dialog, the key
// checked, and what the window kept then signing and checking signatures.
#include "base/xmlinifile.h"
#include "programfixture.h"
#include "signing/signingoperations.h"
#include "signing/testca.h"
#include "support/envguard.h"
#include "support/modalhelper.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Drives the signing library's settings window through the running main form and judges it by what
// it leaves on disk. Each test starts with a fresh program from init() and a settings path whose
// file does not exist yet. The window is modal, so its handler is registered before the click that
// opens it, and what the handler saw is checked after the click returns. One test saves a valid
// key and then signs with a separate TSigningOperations; the other enters a wrong password and
// expects no settings file.
class TestMainFrmSigning : public QObject
{
    Q_OBJECT

private:
    // Started in init() and stopped in cleanup(); frm is borrowed from it and must not be used
    // outside that span.
    TStartedProgram program;
    TMainFrm* frm = nullptr;
    TestCa ca;
    QTemporaryDir work;
    std::unique_ptr<EnvGuard> eucustom;
    // No session bus in the test: the password is sealed.
    EnvGuard bus{"DBUS_SESSION_BUS_ADDRESS", ""};
    // Both guards are members, so they are in force before init() first starts the program.
    EnvGuard runtime{"XDG_RUNTIME_DIR", ""};

    QString settingsFile() const { return work.filePath(u"EUCustom.ini"_s); }

    // A file that cannot be opened reads as empty, so a test should look for expected text before
    // it relies on some text being absent.
    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY2(ca.ok(), qPrintable(ca.error()));
        // The work folder is shared by the tests, and a file saved by an earlier one would spoil
        // the check that nothing was written.
        QFile::remove(settingsFile());
        // An empty settings file of the library's own: nothing set up yet.
        eucustom = std::make_unique<EnvGuard>("EUCUSTOM_SETTINGS", settingsFile().toLocal8Bit());
        QVERIFY(program.start());
        frm = program.frm;
        TXmlIniFile ini;
        ini.WriteString(u"EdsSettings"_s, u"LibraryPath"_s, EUCustomFolder());
        QVERIFY(ini.UpdateFile());
    }

    void cleanup()
    {
        // The program stops before the variable is restored, so it never runs with the outer
        // settings path.
        program.stop();
        eucustom.reset();
    }

    void libraryButtonOpensTheLibrarySettingsWindow()
    {
        ClickRibbonButton(frm, u"btnSettings"_s);
        auto* button = Part<QPushButton>(frm, u"btnRunEDSDialog"_s);
        QVERIFY(button->isEnabled());
        bool shown = false;
        QString title;
        QString info;
        WhenModalShown<QDialog>([&](QDialog* dialog) {
            shown = dialog->objectName() == u"EUCustomSettings"_s;
            title = dialog->windowTitle();
            auto* key = dialog->findChild<QLineEdit*>(u"keyFile"_s);
            QTest::keyClicks(key, ca.keyFile());
            auto* password = dialog->findChild<QLineEdit*>(u"keyPassword"_s);
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QTest::keyClicks(password, u"test-secret"_s);
            // The file dialog is modal inside a modal window, so its handler has to be set here,
            // before the click on caAdd.
            WhenModalShown<QFileDialog>([&](QFileDialog* files) {
                QCOMPARE(files->objectName(), u"caFileDialog"_s);
                files->selectFile(ca.caFile());
                // QFileDialog declares accept() protected while QDialog has it public; the cast
                // makes the call compile, and the virtual call still runs the file dialog's own
                // version.
                static_cast<QDialog*>(files)->accept();
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"caAdd"_s), Qt::LeftButton);
            QCOMPARE(dialog->findChild<QListWidget*>(u"caFiles"_s)->count(), 1);
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"checkKey"_s), Qt::LeftButton);
            info = dialog->findChild<QLabel*>(u"keyInfo"_s)->text();
            auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttons"_s);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(shown);
        // In the interface language.
        QCOMPARE(title, u"Параметри бібліотеки електронного підпису"_s);
        QVERIFY2(info.contains(u"CN=Test Exporter"_s) && info.contains(u"Дійсний з"_s),
                 qPrintable(info));

        const QByteArray stored = bytesOf(settingsFile());
        QVERIFY2(stored.contains("KeyFile=" + ca.keyFile().toUtf8()), stored.constData());
        QVERIFY(stored.contains("CAFile=" + ca.caFile().toUtf8()));
        QVERIFY(stored.contains("PasswordStore=sealed"));
        QVERIFY(!stored.contains("test-secret"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Only the group and other bits are compared: mode 0600 leaves nothing and passes, while
        // 0640 leaves ReadGroup and fails.
        QCOMPARE(QFileInfo(settingsFile()).permissions() & others, QFileDevice::Permissions());

        // What the window kept signs, and checks against the chosen CA.
        TSigningOperations signing(EUCustomFolder());
        const QString file = work.filePath(u"a.xml"_s);
        QFile data(file);
        QVERIFY(data.open(QIODevice::WriteOnly) && data.write("<a/>") == 4);
        // Closing flushes the four bytes to disk before the signer opens the file by name.
        data.close();
        QString error;
        QVERIFY2(signing.SignFiles({file}, u".p7s"_s, &error), qPrintable(error));
        // The suffix replaces the extension, so a.xml gives a.p7s. It is verified with OpenSSL
        // first, then by the library's own check.
        QVERIFY2(OpensslVerifies(ca, work.filePath(u"a.p7s"_s), "<a/>", &error), qPrintable(error));
        QVERIFY2(signing.CheckSignedFile(work.filePath(u"a.p7s"_s), work.filePath(u"b.xml"_s), true,
                                         error),
                 qPrintable(error));
    }

    void wrongPasswordStaysInTheWindowWithItsCause()
    {
        ClickRibbonButton(frm, u"btnSettings"_s);
        QString info;
        bool stillOpen = false;
        WhenModalShown<QDialog>([&](QDialog* dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit*>(u"keyFile"_s), ca.keyFile());
            QTest::keyClicks(dialog->findChild<QLineEdit*>(u"keyPassword"_s), u"wrong"_s);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttons"_s);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // Visibility and message are read before Cancel closes the window; without that Cancel
            // the opening click would not return.
            stillOpen = dialog->isVisible();
            info = dialog->findChild<QLabel*>(u"keyInfo"_s)->text();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QTest::mouseClick(Part<QPushButton>(frm, u"btnRunEDSDialog"_s), Qt::LeftButton);
        QVERIFY(stillOpen);
        QVERIFY2(info.startsWith(u"Невірний пароль ключа"_s), qPrintable(info));
        QVERIFY(!QFile::exists(settingsFile()));
    }
};

QTEST_MAIN(TestMainFrmSigning)
#include "tst_mainfrm_signing.moc"
