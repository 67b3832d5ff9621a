/*
 * Drives the incoming-mail part of a settings page with simulated keys and clicks, presses its
 * test button and checks the message that follows. Before a data row runs, init() reads the
 * server's parameters, puts fresh mail parameters into the global MailParams() and shows a new
 * page; cleanup() drops the page and resets what the rows share. The page announces the end of a
 * test by incomingTestFinished. Message boxes take an answer set beforehand, so it must be in
 * place before the click that may open one.
 */
#include "app/settingspage.h"
#include "base/langtext.h"
#include "mail/mailservers.h"
#include "settings/mailparams.h"
#include "widgets/messageboxdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The incoming server test button of the parameters page, against the test Dovecot.
class TestSettingsPageMailTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TSettingsPage> page;
    TestDovecot server;

    // A missing control ends the whole test program through qFatal, so callers use the pointer
    // without a null check.
    template <typename T> T* control(const QString& name) const
    {
        T* widget = page->findChild<T*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

    // Selects and deletes the old text first, so the keys replace what the page was filled with
    // and do not add to it.
    void type(const QString& name, const QString& text)
    {
        auto* edit = control<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init()
    {
        QString missing;
        server = TestDovecot::fromEnvironment(&missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        TMailParams params;
        params.TlsCaFile = server.caFile;
        MailParams() = params;
        SetCurrentLanguage(LangRussian);
        page = std::make_unique<TSettingsPage>();
        page->FillSettingsPage();
        page->show();
        page->activateWindow();
        // setFocus() takes effect only in an active window, so typing has to wait for the
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    void cleanup()
    {
        page.reset();
        MailParams() = TMailParams();
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
    }

    void pressingTheButtonShowsTheResult_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("POP3") << 0 << u"24110"_s << false << true;
        QTest::newRow("POP3 TLS") << 0 << u"24995"_s << true << true;
        QTest::newRow("IMAP") << 1 << u"24143"_s << false << true;
        QTest::newRow("IMAP TLS") << 1 << u"24993"_s << true << true;
        QTest::newRow("IMAP TLS, wrong password") << 1 << u"24993"_s << true << false;
        QTest::newRow("POP3, wrong password") << 0 << u"24110"_s << false << false;
        QTest::newRow("IMAP TLS, untrusted certificate") << 1 << u"24994"_s << true << true;
    }

    void pressingTheButtonShowsTheResult()
    {
        QFETCH(int, protocol);
        QFETCH(QString, port);
        QFETCH(bool, ssl);
        QFETCH(bool, rightPassword);
        const QString password = rightPassword ? server.password : u"not-the-password-42"_s;
        auto* protocolBox = control<QComboBox>(u"cmbProtokol"_s);
        protocolBox->setFocus();
        // Home picks the first entry and End the last, so POP3 must stay first in the list and
        // IMAP last.
        QTest::keyClick(protocolBox, protocol == 1 ? Qt::Key_End : Qt::Key_Home);
        type(u"edPOP3server"_s, u"localhost"_s);
        type(u"edPOP3port"_s, port);
        type(u"edPOP3user"_s, server.user);
        type(u"edPOP3pswd"_s, password);
        auto* secure = control<QCheckBox>(u"cbSSLpop3"_s);
        // Turning TLS off is confirmed (to this machine a password may go in clear).
        if (!ssl)
            TMessageBoxDlg::SetNextAnswer(IDYES);
        // The click lands near the left edge, on the indicator; the middle of a wide check box can
        // lie beyond its label, where a click does not toggle it.
        if (secure->isChecked() != ssl)
            QTest::mouseClick(secure, Qt::LeftButton, {}, QPoint(6, secure->height() / 2));
        QCOMPARE(secure->isChecked(), ssl);

        auto* button = control<QPushButton>(u"btnPOP3test"_s);
        QVERIFY(button->isEnabled());
        QSignalSpy finished(page.get(), &TSettingsPage::incomingTestFinished);
        TMessageBoxDlg::SetNextAnswer(IDOK);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(finished.wait(60000));
        // Port 24994 fails even with the right password: 24993 with it gives true, 24994 with it
        // gives false.
        const bool expectOk = rightPassword && port != u"24994"_s;
        QCOMPARE(finished.first().first().toBool(), expectOk);
        const QString shown = TMessageBoxDlg::LastMessage();
        if (expectOk) {
            QCOMPARE(shown, u"Указанные параметры соединения можно сохранить."_s);
        } else {
            QVERIFY2(shown.startsWith(u"Ошибка соединения с сервером\r\n"_s), qPrintable(shown));
            // The heading is 28 characters plus the line break, 30 in all, so more than 32 means
            // at least three characters of reason.
            QVERIFY2(shown.size() > 32, qPrintable(shown)); // the reason follows
            QVERIFY2(!shown.contains(password), qPrintable(shown));
        }
        QVERIFY(button->isEnabled());
    }
};

QTEST_MAIN(TestSettingsPageMailTest)
#include "tst_settingspage_mailtest.moc"
