/*
 * Drives the settings page by itself, without the main window. FillSettingsPage carries the stored
 * settings into the boxes, saving carries the boxes back and emits a signal, and cancelling leaves
 * the settings alone. Those settings are shared by the whole process, so init loads known values
 * before it builds a page, and cleanup removes the page and then resets them. The tests mostly
 * type and click with real events, because validation, focus moves and questions depend on them,
 * and then compare the widgets or the stored settings.
 */
#include "app/settingspage.h"
#include "base/langtext.h"
#include "mail/webserviceconfig.h"
#include "settings/commonsettings.h"
#include "settings/mailparams.h"
#include "widgets/messageboxdlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The incoming and outgoing values differ from each other, ports 995 and 465 for example, so a box
// wired to the wrong field shows up in the comparisons. Fields not set here keep the defaults of
// TMailParams.
TMailParams storedParams()
{
    TMailParams p;
    p.ReadFromPOP3 = false;
    p.ForceReadMail = true;
    p.DuaneCode = u"UA100000"_s;
    p.AddDuaneCode = u"UA100010"_s;
    p.POP3Port = u"995"_s;
    p.POP3Server = u"pop.example.ua"_s;
    p.POP3User = u"in@example.ua"_s;
    p.POP3Pswd = u"pop-secret"_s;
    // Incoming mail has TLS on and outgoing mail has it off. The TLS test starts from this: there
    // is one box to untick, and the warning is already showing.
    p.Pop3SSL = true;
    p.UseImap = false;
    p.SmtpPort = u"465"_s;
    p.SmtpServer = u"smtp.example.ua"_s;
    p.SmtpMailAddr = u"out@example.ua"_s;
    p.SmtpUser = u"out"_s;
    p.SmtpPassword = u"smtp-secret"_s;
    p.SmtpAuthenticate = true;
    p.SmtpSSL = false;
    p.NotifyOnSuccess = true;
    p.EDSPath = u"/opt/eds"_s;
    return p;
}

void clickCheckBox(QCheckBox* box)
{
    // On the indicator: the box may be wider than its text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Replaces the whole text as a user would. setText would not do, since it bypasses the validator
// and sends no textEdited signal.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // With everything selected, the first key overwrites the old text. An empty new text has no
    // key to do that, so Delete removes the selection instead.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    // Key by key, with the text each key types (QTest::keyClicks knows ASCII only).
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// The page is built anew for each test, so icons, edits and focus left by one test cannot reach
// the next.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TSettingsPage> page;

    // Looks a control up by type and object name; a name borne by a widget of another type counts
    // as missing. The whole run is aborted then, which is why callers use the result without
    // checking it.
    template <typename T> T* control(const QString& name) const
    {
        T* widget = page->findChild<T*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

private Q_SLOTS:
    void init()
    {
        // Settings and language come before the page: the page is built with the captions of the
        // current language, and FillSettingsPage reads the values set here.
        MailParams() = storedParams();
        SetImfxFilesDir(u"/srv/imfx"_s);
        SetCurrentLanguage(LangUkrainian);
        page = std::make_unique<TSettingsPage>();
        page->FillSettingsPage();
        page->show();
        page->activateWindow();
        // A widget has the keyboard focus only inside the active window, so the tests of focus
        // moves and of leaving a field depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    void cleanup()
    {
        // The page goes first, so that nothing is left showing the shared settings while they are
        // reset.
        page.reset();
        MailParams() = TMailParams();
        SetImfxFilesDir({});
        // The picker set by the folder test refers to local variables of that test. It has to be
        // removed before a later click could call it.
        TSettingsPage::setFolderPicker({});
    }

    // Checks each box against storedParams, one by one. The certificate folder is the exception:
    // it is kept apart from the mail settings and comes from SetImfxFilesDir.
    void fillShowsEverySetting()
    {
        QCOMPARE(page->edIMFXpath->text(), u"/srv/imfx"_s);
        QCOMPARE(page->edSmtpServer->text(), u"smtp.example.ua"_s);
        QCOMPARE(page->edSmtpPort->text(), u"465"_s);
        QCOMPARE(page->edSmtpMail->text(), u"out@example.ua"_s);
        QCOMPARE(page->edSmtpUser->text(), u"out"_s);
        QCOMPARE(page->edSmtpPassword->text(), u"smtp-secret"_s);
        QVERIFY(page->cbAuthenticate->isChecked());
        QVERIFY(!page->cbSSLsmtp->isChecked());
        QCOMPARE(page->edDuaneCode->text(), u"UA100000"_s);
        QCOMPARE(page->edAddDuaneCode->text(), u"UA100010"_s);
        // ReadFromPOP3 is stored as false, and the page shows that as MAPI ticked and POP3
        // unticked.
        QVERIFY(page->cbReadMail->isChecked());
        QVERIFY(!page->cbReadPOP3->isChecked());
        QCOMPARE(page->cmbProtokol->currentText(), u"POP3"_s);
        QCOMPARE(page->edPOP3server->text(), u"pop.example.ua"_s);
        QCOMPARE(page->edPOP3port->text(), u"995"_s);
        QCOMPARE(page->edPOP3user->text(), u"in@example.ua"_s);
        QCOMPARE(page->edPOP3pswd->text(), u"pop-secret"_s);
        QVERIFY(page->cbSSLpop3->isChecked());
        QVERIFY(page->cbForceRead->isChecked());
        QVERIFY(page->cbNotifyOnSuccess->isChecked());
        // storedParams does not set this one, so the box shows the default.
        QVERIFY(!page->cbRemoveOnSuccess->isChecked());
        QCOMPARE(page->edEDSpath->text(), u"/opt/eds"_s);
        QCOMPARE(page->edSmtpPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(page->edPOP3pswd->echoMode(), QLineEdit::Password);
    }

    void savedEditsReachTheSettings()
    {
        // The spy has to be connected before the save, as it records only what is emitted after it
        // was made.
        QSignalSpy saved(page.get(), &TSettingsPage::saveRequested);
        typeInto(control<QLineEdit>(u"edSmtpServer"_s), u"mail.firm.ua"_s);
        typeInto(control<QLineEdit>(u"edSmtpPassword"_s), u"new-pass"_s);
        // The letter is refused while typing and the digits go through: "1", "a", "1", "0" leave
        // "110", which is the port expected in the settings below.
        typeInto(control<QLineEdit>(u"edPOP3port"_s), u"1a10"_s); // digits only
        typeInto(control<QLineEdit>(u"edIMFXpath"_s), u"/home/me/imfx"_s);
        // Empties the box, to show that a cleared value is stored as empty and does not fall back
        // to the old "UA100000".
        typeInto(control<QLineEdit>(u"edDuaneCode"_s), {});
        clickCheckBox(control<QCheckBox>(u"cbSSLsmtp"_s));
        clickCheckBox(control<QCheckBox>(u"cbReadPOP3"_s));
        QComboBox* protocol = control<QComboBox>(u"cmbProtokol"_s);
        protocol->setFocus();
        // End selects the last entry of the closed list. That is IMAP4, so UseImap must be true
        // after saving.
        QTest::keyClick(protocol, Qt::Key_End);

        page->btnSaveParamsClick();

        QCOMPARE(saved.count(), 1);
        const TMailParams& p = MailParams();
        QCOMPARE(p.SmtpServer, u"mail.firm.ua"_s);
        QCOMPARE(p.SmtpPassword, u"new-pass"_s);
        QCOMPARE(p.POP3Port, u"110"_s);
        QCOMPARE(ImfxFilesDir(), u"/home/me/imfx"_s);
        QVERIFY(p.DuaneCode.isEmpty());
        QVERIFY(p.SmtpSSL);
        QVERIFY(p.ReadFromPOP3);
        QVERIFY(p.UseImap);
        // Untouched values come back as they were.
        QCOMPARE(p.POP3User, u"in@example.ua"_s);
        QCOMPARE(p.EDSPath, u"/opt/eds"_s);
        QVERIFY(p.ForceReadMail);
    }

    // Three sources meet here: the user's own settings, a configuration file, and the built-in
    // values when neither is given. A box holds only the user's own value as text; what applies in
    // its absence appears as the placeholder.
    void webServiceSettingsAreShownAndKept()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"ws.xml"_s);
        QFile config(file);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<CustomsWebService><Endpoint>https://customs.test/ImfxOperations.asmx"
                     "</Endpoint><Namespace>urn:customs/</Namespace><RequestElement>UI1Request"
                     "</RequestElement><CryptKeyID>0f8fad5b-d9cb-469f-a165-70867728950e"
                     "</CryptKeyID><IV>000102030405060708090a0b0c0d0e0f</IV><PublicKeyFile>"
                     "pub.xml</PublicKeyFile></CustomsWebService>");
        // Closing writes out what is still buffered, so the page reads the complete file.
        config.close();
        // Nothing set, the built-in placeholders in force: every box says it is not set.
        QVERIFY(control<QLineEdit>(u"edWebEndpoint"_s)->text().isEmpty());
        QCOMPARE(control<QLineEdit>(u"edWebEndpoint"_s)->placeholderText(), u"не задано"_s);
        // A configuration file in force shows through the empty boxes.
        MailParams().WebServiceConfig = file;
        MailParams().WebServiceIV = u"0f0e0d0c0b0a09080706050403020100"_s;
        // Changing the settings does not touch a page already filled. Text and placeholders are
        // worked out again only by this call.
        page->FillSettingsPage();
        QCOMPARE(control<QLineEdit>(u"edWebEndpoint"_s)->placeholderText(),
                 u"https://customs.test/ImfxOperations.asmx"_s);
        // The file names its key file as plain "pub.xml". The page shows it with the
        // configuration's own folder in front, so a relative name is taken from there and not from
        // the working folder.
        QCOMPARE(control<QLineEdit>(u"edWebKeyFile"_s)->placeholderText(),
                 dir.filePath(u"pub.xml"_s));
        QCOMPARE(control<QLineEdit>(u"edWebIV"_s)->text(), u"0f0e0d0c0b0a09080706050403020100"_s);

        typeInto(control<QLineEdit>(u"edWebEndpoint"_s),
                 u"https://other.test/ImfxOperations.asmx"_s);
        typeInto(control<QLineEdit>(u"edWebKeyID"_s), u"00000000-0000-0000-0000-000000000001"_s);
        page->btnSaveParamsClick();
        QCOMPARE(MailParams().WebServiceEndpoint, u"https://other.test/ImfxOperations.asmx"_s);
        QCOMPARE(MailParams().WebServiceKeyID, u"00000000-0000-0000-0000-000000000001"_s);
        QCOMPARE(MailParams().WebServiceIV, u"0f0e0d0c0b0a09080706050403020100"_s);
        QString error;
        // The two sources are merged value by value. The endpoint typed by the user wins over the
        // file's, while the namespace, which the user did not set, still comes from the file.
        const auto inForce = CurrentWebServiceConfig(&error);
        QVERIFY2(inForce, qPrintable(error));
        QCOMPARE(inForce->endpoint, u"https://other.test/ImfxOperations.asmx"_s);
        QCOMPARE(inForce->targetNamespace, u"urn:customs/"_s);
    }

    // Cancelling only emits its signal, and the settings keep their stored values. Filling the
    // page again then puts these back over the abandoned text and tick.
    void cancelDropsTheEdits()
    {
        QSignalSpy cancelled(page.get(), &TSettingsPage::cancelRequested);
        typeInto(page->edSmtpServer, u"abandoned.ua"_s);
        clickCheckBox(page->cbAuthenticate);
        page->btnCancelParamsClick();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(MailParams().SmtpServer, u"smtp.example.ua"_s);
        QVERIFY(MailParams().SmtpAuthenticate);

        page->FillSettingsPage();
        QCOMPARE(page->edSmtpServer->text(), u"smtp.example.ua"_s);
        QVERIFY(page->cbAuthenticate->isChecked());
    }

    // The stored settings have SMTP without TLS: the page says so from the start. Unticking
    // the incoming box asks; "No" keeps TLS, "Yes" turns it off.
    void turningTlsOffAsksAndThePageSaysSo()
    {
        QLabel* warning = page->findChild<QLabel*>(u"lblTlsOff"_s);
        QVERIFY(warning);
        QVERIFY(warning->isVisible());
        // Switching TLS on needs no question. Both boxes are ticked now, so the warning
        // disappears.
        clickCheckBox(page->cbSSLsmtp);
        QVERIFY(page->cbSSLsmtp->isChecked());
        QVERIFY(!warning->isVisible());

        // With "No" the click must have no effect: the box is ticked again although the click had
        // unticked it, and the warning stays hidden.
        TMessageBoxDlg::SetNextAnswer(IDNO);
        clickCheckBox(page->cbSSLpop3);
        QVERIFY(TMessageBoxDlg::LastMessage().contains(u"Вимкнути його?"_s));
        QVERIFY(page->cbSSLpop3->isChecked());
        QVERIFY(!warning->isVisible());

        TMessageBoxDlg::SetNextAnswer(IDYES);
        clickCheckBox(page->cbSSLpop3);
        QVERIFY(!page->cbSSLpop3->isChecked());
        QVERIFY(warning->isVisible());
        // After saving, the two flags are the reverse of what storedParams set: incoming TLS is
        // off and outgoing TLS is on.
        page->btnSaveParamsClick();
        QVERIFY(!MailParams().Pop3SSL);
        QVERIFY(MailParams().SmtpSSL);
    }

    // The clicked box takes its new value and the other one becomes the opposite. Unticking POP3
    // with both on gives POP3 off and MAPI on; ticking MAPI with both off leaves POP3 off.
    void mailSourcesStayOpposite_data()
    {
        QTest::addColumn<bool>("mapiBefore");
        QTest::addColumn<bool>("pop3Before");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("mapiAfter");
        QTest::addColumn<bool>("pop3After");
        QTest::newRow("both off, tick MAPI") << false << false << u"cbReadMail"_s << true << false;
        QTest::newRow("MAPI on, untick it") << true << false << u"cbReadMail"_s << false << true;
        QTest::newRow("POP3 on, tick MAPI") << false << true << u"cbReadMail"_s << true << false;
        QTest::newRow("both off, tick POP3") << false << false << u"cbReadPOP3"_s << false << true;
        QTest::newRow("POP3 on, untick it") << false << true << u"cbReadPOP3"_s << true << false;
        QTest::newRow("both on, untick POP3") << true << true << u"cbReadPOP3"_s << true << false;
    }

    void mailSourcesStayOpposite()
    {
        QFETCH(bool, mapiBefore);
        QFETCH(bool, pop3Before);
        QFETCH(QString, clicked);
        // setChecked emits toggled but not clicked. This allows rows in which both boxes start out
        // equal, a state that clicking does not produce.
        page->cbReadMail->setChecked(mapiBefore);
        page->cbReadPOP3->setChecked(pop3Before);
        clickCheckBox(control<QCheckBox>(clicked));
        QTEST(page->cbReadMail->isChecked(), "mapiAfter");
        QTEST(page->cbReadPOP3->isChecked(), "pop3After");
    }

    // Each row types a text, leaves the field by the given key and says whether the error icon
    // must show. Tab, Return and Down all appear, because the check must not depend on how the
    // field is left.
    void validationIcons_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::Key>("leaveBy");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("port empty") << u"edSmtpPort"_s << QString() << Qt::Key_Tab << true;
        // Two spaces count as no port at all, though the box keeps them as typed.
        QTest::newRow("port blank") << u"edSmtpPort"_s << u"  "_s << Qt::Key_Return << true;
        QTest::newRow("port given") << u"edSmtpPort"_s << u"25"_s << Qt::Key_Tab << false;
        QTest::newRow("sender bad, Enter")
            << u"edSmtpMail"_s << u"out@ua"_s << Qt::Key_Return << true;
        QTest::newRow("sender good, Enter")
            << u"edSmtpMail"_s << u"out@a.ua"_s << Qt::Key_Return << false;
        QTest::newRow("sender Cyrillic")
            << u"edSmtpMail"_s << u"пошта@a.ua"_s << Qt::Key_Tab << true;
        QTest::newRow("POP3 user bad") << u"edPOP3user"_s << u"in"_s << Qt::Key_Down << true;
        QTest::newRow("POP3 user good")
            << u"edPOP3user"_s << u"in@mail.ua"_s << Qt::Key_Tab << false;
    }

    void validationIcons()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(Qt::Key, leaveBy);
        QFETCH(bool, invalid);
        QLineEdit* field = control<QLineEdit>(edit);
        // The icon is an action inside the line edit, named after it: "edSmtpPort" has
        // "edSmtpPortError". Renaming a field means renaming its action.
        QAction* icon = field->findChild<QAction*>(edit + u"Error"_s);
        QVERIFY(icon);
        QVERIFY(!icon->isVisible());

        typeInto(field, text);
        QTest::keyClick(field, leaveBy);

        QCOMPARE(icon->isVisible(), invalid);
        QVERIFY(!field->hasFocus()); // the focus leaves even so
        // A wrong value is only marked. It is neither corrected nor taken away, so the user can
        // come back and mend it.
        QCOMPARE(field->text(), text);
        // Filling the page again clears the marks, so an old icon does not stay beside a freshly
        // loaded value.
        page->FillSettingsPage();
        QVERIFY(!icon->isVisible());
    }

    // Enter, Down and Page Down go forwards, Up and Page Up go backwards. The rows pick the places
    // where this is not plain: between groups, at a check box, at the list, and at fields where a
    // key must leave the focus alone.
    void keyboardMoves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Enter") << u"edSmtpServer"_s << Qt::Key_Return << u"edSmtpPort"_s;
        QTest::newRow("keypad Enter") << u"edSmtpUser"_s << Qt::Key_Enter << u"edSmtpPassword"_s;
        QTest::newRow("Down") << u"edSmtpPort"_s << Qt::Key_Down << u"edSmtpMail"_s;
        QTest::newRow("Page Down") << u"edSmtpMail"_s << Qt::Key_PageDown << u"edSmtpUser"_s;
        QTest::newRow("Up") << u"edSmtpPassword"_s << Qt::Key_Up << u"edSmtpUser"_s;
        QTest::newRow("Page Up") << u"edPOP3port"_s << Qt::Key_PageUp << u"edPOP3server"_s;
        QTest::newRow("check box Enter") << u"cbAuthenticate"_s << Qt::Key_Return << u"cbSSLsmtp"_s;
        // A closed combo box would normally change its entry on Down. Here the key has to move on
        // instead, and the test compares the chosen protocol before and after.
        QTest::newRow("closed list Down") << u"cmbProtokol"_s << Qt::Key_Down << u"edPOP3server"_s;
        QTest::newRow("into next group") << u"edIMFXpath"_s << Qt::Key_Down << u"cbReadMail"_s;
        QTest::newRow("IMFX folder Up stays") << u"edIMFXpath"_s << Qt::Key_Up << u"edIMFXpath"_s;
        // In the library's path box Enter and Down keep the focus, while Up leaves it. The way on
        // to the web service starts from the button in the row after these.
        QTest::newRow("library Enter stays") << u"edEDSpath"_s << Qt::Key_Return << u"edEDSpath"_s;
        QTest::newRow("library Down stays") << u"edEDSpath"_s << Qt::Key_Down << u"edEDSpath"_s;
        QTest::newRow("library Up") << u"edEDSpath"_s << Qt::Key_Up << u"btnPOP3test"_s;
        QTest::newRow("library button to the web service")
            << u"btnRunEDSDialog"_s << Qt::Key_Down << u"edWebEndpoint"_s;
        // The last field leads back to the first, so the keyboard can go round the page without
        // end.
        QTest::newRow("wraps at the end") << u"edWebKeyID"_s << Qt::Key_Down << u"edSmtpServer"_s;
    }

    void keyboardMoves()
    {
        QFETCH(QString, from);
        QFETCH(Qt::Key, key);
        QFETCH(QString, to);
        QWidget* start = control<QWidget>(from);
        start->setFocus();
        // Makes sure that the starting widget can take the focus; a disabled or hidden one would
        // make the rows where the focus stays meaningless.
        QVERIFY(start->hasFocus());
        const int protocol = page->cmbProtokol->currentIndex();
        // Qt marks keys of the numeric keypad with this modifier, so the keypad's Enter is sent
        // the way a real keyboard sends it.
        QTest::keyClick(start, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(to));
        QCOMPARE(page->cmbProtokol->currentIndex(), protocol);
    }

    // "before" is the text in the box, "answer" the folder the dialog returns, "start" the folder
    // it must open in and "after" the text expected in the end.
    void folderButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after");
        const QString imfx = u"Тека для збереження файлів-сертифікатів"_s;
        const QString eds = u"Розташування бібліотеки ЦП"_s;
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QTest::newRow("IMFX chosen") << u"btnIMFXpath"_s << u"edIMFXpath"_s << u"/srv/imfx"_s
                                     << u"/data/out"_s << imfx << u"/srv/imfx"_s << u"/data/out"_s;
        // With no folder in the box the dialog has nothing to start from, so it opens in the
        // user's documents folder.
        QTest::newRow("IMFX empty starts in Documents")
            << u"btnIMFXpath"_s << u"edIMFXpath"_s << QString() << u"/data/out"_s << imfx
            << documents << u"/data/out"_s;
        // An empty answer means that the dialog was cancelled, so "/srv/imfx" has to stay in the
        // box and not be replaced by nothing.
        QTest::newRow("IMFX dialog cancelled")
            << u"btnIMFXpath"_s << u"edIMFXpath"_s << u"/srv/imfx"_s << QString() << imfx
            << u"/srv/imfx"_s << u"/srv/imfx"_s;
        QTest::newRow("library chosen") << u"btnEDSpath"_s << u"edEDSpath"_s << u"/opt/eds"_s
                                        << u"/opt/eu"_s << eds << u"/opt/eds"_s << u"/opt/eu"_s;
    }

    void folderButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(QString, before);
        QFETCH(QString, answer);
        QString askedTitle;
        QString askedStart;
        // Stands in for the folder dialog, which would wait for a user. It notes the title and the
        // folder it was given and returns the row's answer.
        TSettingsPage::setFolderPicker([&](QWidget*, const QString& title, const QString& start) {
            askedTitle = title;
            askedStart = start;
            return answer;
        });
        control<QLineEdit>(edit)->setText(before);
        QTest::mouseClick(control<QToolButton>(button), Qt::LeftButton);
        // QTEST compares with the named column of the current row, so these three columns need no
        // QFETCH.
        QTEST(askedTitle, "title");
        QTEST(askedStart, "start");
        QTEST(control<QLineEdit>(edit)->text(), "after");
    }

    void passwordsTheKeyNoLongerOpensAskToBeTypedAgain()
    {
        // The entry is filed under the name of the settings field, and only the box belonging to
        // it may ask; the incoming password's box stays without a prompt.
        MailParams().UnreadablePasswords.insert(u"SmtpPassword"_s, u"sealed"_s);
        page->FillSettingsPage();
        // The property is read and not what is painted: a line edit shows its placeholder only
        // while it is empty.
        QCOMPARE(page->edSmtpPassword->placeholderText(), u"Пароль потрібно ввести знову"_s);
        QVERIFY(page->edPOP3pswd->placeholderText().isEmpty());
        // With the entry gone, the next filling must remove the prompt as well, not just leave the
        // old one standing.
        MailParams().UnreadablePasswords.clear();
        page->FillSettingsPage();
        QVERIFY(page->edSmtpPassword->placeholderText().isEmpty());
    }

    void captionsFollowTheLanguage()
    {
        QCOMPARE(page->cbReadMail->text(), u"Отримувати повідомлення через MAPI"_s);
        QCOMPARE(page->cbSSLpop3->text(), u"Підключатися через безпечне з'єднання"_s);
        SetCurrentLanguage(LangRussian);
        // Changing the language does not reach a page that is already built; its captions change
        // when this is called.
        page->retranslate();
        QCOMPARE(page->cbReadMail->text(), u"Получать сообщения через MAPI"_s);
        QCOMPARE(page->cbSSLsmtp->text(), u"Подключаться через безопасное соединение"_s);
        QCOMPARE(page->btnRunEDSDialog->text(), u"Параметры"_s);
        // Translating must leave the protocol list in order, since the position stands for the
        // choice: IMAP4 is still the second entry.
        QCOMPARE(page->cmbProtokol->itemText(1), u"IMAP4"_s);
        SetCurrentLanguage(LangUkrainian);
    }
};

// The moc output is included below because the test class is declared in this source file and not
// in a header.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
