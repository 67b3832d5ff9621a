// "Sign and send" in the running program: the ribbon button, the sending dialog's OK, and the
// signed package in the customs mailbox of the test SMTP server and in the mail archive.
#include "base/xmlinifile.h"
#include "mail/edsmailparam.h"
#include "mail/mailsink.h"
#include "programfixture.h"
#include "settings/commonsettings.h"
#include "settings/mailparams.h"
#include "signing/testca.h"
#include "support/envguard.h"
#include "support/modalhelper.h"
#include "support/stallpeer.h"

#include <QDir>
#include <QProgressDialog>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestMainFrmSend : public QObject
{
    Q_OBJECT

private:
    TStartedProgram program;
    TMainFrm* frm = nullptr;
    TestCa ca;
    std::unique_ptr<EnvGuard> eucustom;
    QString mailbox;

private Q_SLOTS:
    void init()
    {
        QVERIFY2(ca.ok(), qPrintable(ca.error()));
        // Set before the start and released in cleanup() only after the stop, so the program has
        // the test CA's settings for its whole run.
        eucustom = std::make_unique<EnvGuard>("EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit());
        QVERIFY(program.start());
        frm = program.frm;
        // An address of its own lets a test expect exactly one message, or none, whatever else the
        // server holds.
        mailbox = UniqueAddress(u"eur1"_s);
        TXmlIniFile ini;
        ini.WriteString(u"EdsSettings"_s, u"LibraryPath"_s, EUCustomFolder());
        ini.WriteString(u"CustomsMailboxes"_s, u"Reception"_s, mailbox);
        QVERIFY(ini.UpdateFile());
        MailParams() = SinkMailParams(u"broker@plemo.test"_s);
    }

    void cleanup()
    {
        program.stop();
        eucustom.reset();
    }

    void sendsTheCertificateToTheCustomsMailbox()
    {
        // Nothing to send in an empty register.
        QVERIFY(!Part<QToolButton>(Ui(frm).rib, u"btnSendMail"_s)->isEnabled());
        QVERIFY(AddCertificate(frm, 15));
        QVERIFY(Part<QToolButton>(Ui(frm).rib, u"btnSendMail"_s)->isEnabled());
        bool asked = false;
        WhenModalShown<TEDSMailParam>([&](TEDSMailParam* dialog) {
            asked = true;
            auto* additional = dialog->findChild<QLineEdit*>(u"edDuaneSlave"_s);
            // Selecting first makes the typed code replace the box's text; otherwise the
            // comparison with AddDuaneCode at the end would see both joined.
            additional->selectAll();
            QTest::keyClicks(additional, u"UA100020"_s);
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"btnOk"_s), Qt::LeftButton);
        });
        TfrmShowErrors::SetNextAnswer(true); // the gaps of a bare certificate are accepted
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnSendMail"_s);
        QVERIFY(asked);
        QVERIFY2(TMessageBoxDlg::LastMessage().endsWith(u"відправлено отримувачу : "_s + mailbox),
                 qPrintable(TMessageBoxDlg::LastMessage()));
        const QList<SinkMessage> sent = SinkMessagesTo(mailbox);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(program.count(u"SELECT COUNT(*) FROM mail_files WHERE dir = 0 AND cor_id = 15 "
                               u"AND sentby = 1 AND description = ?"_s,
                               {mailbox}),
                 1);
        // The dialog's codes are kept for the next sending.
        QCOMPARE(MailParams().AddDuaneCode, u"UA100020"_s);
    }

    // A server that takes the connection and never answers: the window stays live behind the
    // progress dialog, and Esc stops the sending long before any time-out would.
    void escapeStopsASendingThatHangs()
    {
        StallPeer peer(StallPeer::Mode::Silent);
        QVERIFY(peer.port() > 0);
        QTemporaryDir imfx;
        SetImfxFilesDir(imfx.path());
        TMailParams& params = MailParams();
        params.SmtpServer = u"127.0.0.1"_s;
        params.SmtpPort = QString::number(peer.port());
        params.SmtpSSL = false;
        params.SmtpAuthenticate = false;
        params.ConnectTimeout = 120;
        params.StallTimeout = 120;
        QVERIFY(AddCertificate(frm, 17));
        WhenModalShown<TEDSMailParam>([](TEDSMailParam* dialog) {
            auto* additional = dialog->findChild<QLineEdit*>(u"edDuaneSlave"_s);
            additional->selectAll();
            QTest::keyClicks(additional, u"UA100020"_s);
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"btnOk"_s), Qt::LeftButton);
        });
        bool live = false;
        bool progressShown = false;
        WhenModalShown<QProgressDialog>([&](QProgressDialog* progress) {
            progressShown = true;
            QVERIFY(progress->labelText().contains(u"127.0.0.1"_s));
            // The event loop runs while the server says nothing.
            QTimer::singleShot(50, frm, [&live] { live = true; });
            QTRY_VERIFY(live);
            QTRY_VERIFY(peer.accepted() >= 1);
            QTest::keyClick(progress, Qt::Key_Escape);
        });
        TfrmShowErrors::SetNextAnswer(true);
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnSendMail"_s);
        QVERIFY(progressShown);
        QVERIFY2(TMessageBoxDlg::LastMessage().contains(u"перервано користувачем"_s),
                 qPrintable(TMessageBoxDlg::LastMessage()));
        QCOMPARE(program.count(u"SELECT COUNT(*) FROM mail_files"_s), 0);
        // The signed package waits in the IMFX folder to be sent again.
        QCOMPARE(QDir(imfx.path()).entryList({u"*_17.imfx"_s}, QDir::Files).size(), 1);
        SetImfxFilesDir({});
    }

    void cancelSendsNothing()
    {
        QVERIFY(AddCertificate(frm, 16));
        WhenModalShown<TEDSMailParam>(
            [](TEDSMailParam* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        TfrmShowErrors::SetNextAnswer(true);
        ClickRibbonButton(frm, u"btnSendMail"_s);
        QVERIFY(SinkMessagesTo(mailbox).isEmpty());
        // Counts without a filter, so an archive row for any mailbox or direction fails the test.
        QCOMPARE(program.count(u"SELECT COUNT(*) FROM mail_files"_s), 0);
    }
};

QTEST_MAIN(TestMainFrmSend)
#include "tst_mainfrm_send.moc"
