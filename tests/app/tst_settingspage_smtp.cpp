// The parameters page's SMTP test against the test SMTP server (scripts/services/smtpsink.sh).
#include "app/settingspage.h"
#include "base/langtext.h"
#include "settings/mailparams.h"
#include "widgets/messageboxdlg.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// How many messages the sink took for an address (its .json files name the recipients).
int messagesTo(const QString& folder, const QString& address)
{
    int count = 0;
    const QDir dir(folder);
    // A file that is not valid JSON gives an empty object and so an empty recipient list, and is
    // not counted. A file that names the address twice still counts once, so the result is a
    // number of messages and not of recipients.
    for (const QString& name : dir.entryList({u"*.json"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(file.readAll())
                                                  .object()
                                                  .value(u"rcpt_tos"_s)
                                                  .toVariant()
                                                  .toStringList()
                                                  .contains(address))
            ++count;
    }
    return count;
}

} // namespace

// Each data row sets the global parameters, builds its own page and fills the fields directly with
// setText(). The result is checked in two places: the message box text and the folder where the
// server leaves its messages.
class TestSettingsPageSmtp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testButtonSendsThePagesValues_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("rightPassword");
        // Only the beginning of the expected text, since a failure adds its reason after the line
        // break.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("delivered");
        QTest::newRow("STARTTLS") << u"24525"_s << true
                                  << u"Зазначені параметри з'єднання можна зберегти."_s << 1;
        QTest::newRow("wrong password")
            << u"24525"_s << false << u"Помилка з'єднання з сервером\r\n"_s << 0;
        // A port that is no number must still end in smtpTestFinished with the error message, like
        // a refused login.
        QTest::newRow("port not a number")
            << u"smtp"_s << true << u"Помилка з'єднання з сервером\r\n"_s << 0;
    }

    void testButtonSendsThePagesValues()
    {
        QFETCH(QString, port);
        QFETCH(bool, rightPassword);
        QFETCH(QString, message);
        QFETCH(int, delivered);
        const QString folder = qEnvironmentVariable("PLEMO_TEST_SMTP_DIR");
        const QString user = qEnvironmentVariable("PLEMO_TEST_SMTP_USER");
        const QString password = qEnvironmentVariable("PLEMO_TEST_SMTP_PASSWORD");
        const QString caDir = qEnvironmentVariable("PLEMO_TEST_CA_DIR");
        QVERIFY2(!folder.isEmpty() && !user.isEmpty() && !password.isEmpty() && !caDir.isEmpty(),
                 "PLEMO_TEST_SMTP_DIR, PLEMO_TEST_SMTP_USER, PLEMO_TEST_SMTP_PASSWORD or "
                 "PLEMO_TEST_CA_DIR is not set: start the test SMTP server (scripts/test)");
        SetCurrentLanguage(LangUkrainian);
        // A failed check returns before the reset at the end of this function, so the reset here
        // is what keeps one row's parameters out of the next.
        MailParams() = TMailParams();
        MailParams().TlsCaFile = caDir + u"/ca.pem"_s;
        TSettingsPage page;
        page.FillSettingsPage();
        page.show();
        // A fresh random address, 64 bits written in hexadecimal, sets this row's message apart
        // from those that other rows or earlier runs left in the folder. The test message is
        // expected to go to the sender's own address, which is why the same text is looked up
        // among the recipients.
        const QString sender =
            u"self-%1@plemo.test"_s.arg(QRandomGenerator::global()->generate64(), 0, 16);
        page.findChild<QLineEdit*>(u"edSmtpServer"_s)->setText(u"127.0.0.1"_s);
        page.findChild<QLineEdit*>(u"edSmtpPort"_s)->setText(port);
        page.findChild<QLineEdit*>(u"edSmtpMail"_s)->setText(sender);
        page.findChild<QLineEdit*>(u"edSmtpUser"_s)->setText(user);
        page.findChild<QLineEdit*>(u"edSmtpPassword"_s)
            ->setText(rightPassword ? password : u"wrong"_s);
        page.findChild<QCheckBox*>(u"cbSSLsmtp"_s)->setChecked(true);

        TMessageBoxDlg::SetNextAnswer(IDOK);
        QSignalSpy finished(&page, &TSettingsPage::smtpTestFinished);
        QTest::mouseClick(page.findChild<QPushButton*>(u"btnSMTPTest"_s), Qt::LeftButton);
        // wait() counts only signals that arrive while it runs, so the page has to report from the
        // event loop and not from inside the click.
        QVERIFY(finished.wait(60000));
        QVERIFY2(TMessageBoxDlg::LastMessage().startsWith(message),
                 qPrintable(TMessageBoxDlg::LastMessage()));
        QVERIFY(!TMessageBoxDlg::LastMessage().contains(password));
        // The comparison is exact: a message sent twice fails the first row, and one sent in spite
        // of the error fails the other two.
        QCOMPARE(messagesTo(folder, sender), delivered);
        MailParams() = TMailParams();
    }
};

QTEST_MAIN(TestSettingsPageSmtp)
#include "tst_settingspage_smtp.moc"
