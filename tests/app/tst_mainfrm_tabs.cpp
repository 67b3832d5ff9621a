// Switching the ribbon tabs: the pages, the window's mode, the refusals and the questions.
#include "app/settingspage.h"
#include "base/programfolder.h"
#include "base/windowmessages.h"
#include "certpage/certificatestore.h"
#include "frametestenv.h"
#include "settings/mailparams.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"
#include "widgets/filechoice.h"
#include "widgets/showerrors.h"
#include "widgets/unavailablecommands.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QWheelEvent>

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The printer test passes this type through its data table, and QTest::addColumn and QFETCH need a
// type known to QMetaType.
Q_DECLARE_METATYPE(TDefaultPrinterState)

namespace {

// Both questions are compared whole with the last message shown, so the line break and the spaces
// at the start of the second line count too. Rewording the window's question means changing these
// texts with it.
const QString SaveQuestionUk = u"Є незбережені дані !\r\n  Зберегти зміни ?"_s;
const QString SaveQuestionRu = u"Есть несохраненные данные !\r\n  Сохранить изменения ?"_s;

// Finds the button by object name anywhere below the window and sends it a real left click, so the
// test takes the same path as a user. A missing name is reported with the name itself.
void clickButton(TMainFrm* frm, const QString& name)
{
    auto* button = frm->findChild<QToolButton*>(name);
    // A failed check here leaves only this helper. The calling test is marked as failed but runs
    // on to its next line.
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Each test gets its own home and its own started program, so certificates added by one test do
// not show up in the next. The tests steer the window by clicks and messages and then read its
// mode, its current page and the last message box.
class TestMainFrmTabs : public QObject
{
    Q_OBJECT

private:
    // Owned here and created before the program starts; it has to outlive the program, so cleanup
    // stops the program first.
    std::unique_ptr<TFrameTestHome> home;
    // Borrowed from MainFrm() and never deleted here. It is valid between init and cleanup only.
    TMainFrm* frm = nullptr;

    // Types into a box of the editor, as a user changes a certificate.
    void makeChange()
    {
        // Works only while the editor is open on a certificate. The last check makes sure that the
        // typed digit was counted as a change; without it, a test expecting a question could fail
        // for the wrong reason.
        QWidget* editor = Ui(frm).CertPage->editor(u"ed_cor_number");
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, u"7"_s);
        QVERIFY(frm->CertificateChanged());
    }

private Q_SLOTS:
    void init()
    {
        // The home must be in place before StartProgram, because the program opens its data while
        // it starts.
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
    }

    void cleanup()
    {
        // The reverse of init: the program lets go of its files before the home that holds them is
        // removed.
        StopProgram();
        home.reset();
    }

    // Without a printer, or when the printers cannot be listed, the print tab still opens
    // without a warning box: the pages are previewed and saved as PDF, the print commands
    // wait for a printer, and the page says so quietly.
    void printTabWithoutAPrinter_data()
    {
        QTest::addColumn<TDefaultPrinterState>("state");
        QTest::newRow("no default") << TDefaultPrinterState::NotSet;
        QTest::newRow("query failed") << TDefaultPrinterState::QueryFailed;
    }

    // Saves one certificate, makes the printer probe report the row's state and opens the print
    // tab. It then follows the page through saving a PDF, cancelling a second save and getting a
    // printer back.
    void printTabWithoutAPrinter()
    {
        QFETCH(TDefaultPrinterState, state);
        TCertificate certificate = NewCertificateValues(QDateTime::currentDateTime(), u"EN"_s);
        // The slash is there on purpose: it cannot stand in a file name, so the name proposed
        // further down has to become "UA_AA 7.pdf".
        certificate.cert.insert(u"cor_number"_s, u"UA/AA 7"_s);
        const TSaveResult saved =
            SaveCertificate(*dmRemote().GetDatabase(CertDataAlias), certificate);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        // The certificate went straight into the database, so the window has to be told to find
        // it. The register may reach the row only after more events have run, hence the waiting
        // comparison.
        SendWindowMessage(frm, WM_LOCATECERT, nullptr, saved.corId);
        QTRY_COMPARE(Ui(frm).RegisterView->currentCorId(), saved.corId);
        SetDefaultPrinterProbe([state] { return state; });
        // The last message is kept between calls. Clearing it first makes the empty text below
        // prove that opening the tab raised no box.
        TMessageBoxDlg::ClearLastMessage();
        ClickTab(frm, Ui(frm).ribPrint);
        QCOMPARE(TMessageBoxDlg::LastMessage(), QString());
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribPrint);
        QCOMPARE(frm->WndState, wsPrint);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).PrintPage);
        QCOMPARE(Part<QLabel>(frm, u"lbBrowse"_s)->text(), u"Гортати (1/1)"_s);
        auto* note = Part<QLabel>(frm, u"lbPrinterNote"_s);
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(u"PDF"_s), qPrintable(note->text()));
        auto* print = Part<QToolButton>(Ui(frm).rib, u"btnCertPrint"_s);
        QVERIFY(!print->isEnabled());
        QCOMPARE(print->toolTip(), u"Принтер не встановлено"_s);
        QVERIFY(!Part<QToolButton>(Ui(frm).rib, u"btnPrinter"_s)->isEnabled());

        const QString pdf = home->path() + u"/saved.pdf"_s;
        // The choice is set before the click, because the save command asks for its file while the
        // click is being handled.
        SetNextFileChoice(QStringList{pdf});
        ClickRibbonButton(frm, u"btnSavePdf"_s);
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // A PDF file begins with these five bytes, so this tells a real document from an empty or
        // half-made file.
        QVERIFY(written.read(5) == "%PDF-");
        // The number proposes the file's name, without the path separator it holds.
        QCOMPARE(LastFileChoice().fileName, u"UA_AA 7.pdf"_s);
        // The dialog starts in the documents folder, then where the last PDF went.
        QCOMPARE(LastFileChoice().folder,
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // An empty list means that no file was chosen. The command writes nothing this time, and
        // only the folder the dialog would have opened in is of interest.
        SetNextFileChoice(QStringList{});
        ClickRibbonButton(frm, u"btnSavePdf"_s);
        QCOMPARE(LastFileChoice().folder, QFileInfo(pdf).absolutePath());

        // A printer again: the note goes and the commands come back.
        SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
        // Going to the list and back opens the print page afresh, so that it asks the new probe.
        // Clicking the tab that is already active would not be a change of tab.
        ClickTab(frm, Ui(frm).ribList);
        ClickTab(frm, Ui(frm).ribPrint);
        // The probe can claim a printer, but the machine running the test may have none. The note
        // and the command are checked only where Qt itself finds a default printer.
        if (!QPrinterInfo::defaultPrinter().isNull()) {
            QVERIFY(!note->isVisible());
            QVERIFY(print->isEnabled());
        }
    }

    // The register is empty here, so there is nothing to print. The refusal must put the ribbon
    // back on the tab it came from, which is tried from the list and from a new certificate; mode
    // and active tab must agree both times.
    void printTabNeedsACertificate()
    {
        ClickTab(frm, Ui(frm).ribPrint);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribList);
        QCOMPARE(frm->WndState, wsList);
        ClickTab(frm, Ui(frm).ribEdit);
        QCOMPARE(frm->WndState, wsNew);
        ClickTab(frm, Ui(frm).ribPrint);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribEdit);
        QCOMPARE(frm->WndState, wsNew);
    }

    // Walks through a table of tabs and compares mode, page and status text after each click, so
    // that none of them lags behind the others.
    void tabsDriveTheModeAndThePage()
    {
        QVERIFY(AddCertificate(frm, 5));
        struct TStep
        {
            TRibbonTab* tab;
            TWndState state;
            QWidget* page;
            QString mode;
        };
        // Starting from the list, the six steps cover each move between the three tabs once: list
        // to editor, editor to print, print to editor, editor to list, list to print and print to
        // list. Keep that in mind when changing the order.
        const TStep steps[] = {
            {Ui(frm).ribEdit, wsEdit, Ui(frm).EditPage, u"Сертифікати: редагування"_s},
            {Ui(frm).ribPrint, wsPrint, Ui(frm).PrintPage, u"Сертифікати: друк"_s},
            {Ui(frm).ribEdit, wsEdit, Ui(frm).EditPage, u"Сертифікати: редагування"_s},
            {Ui(frm).ribList, wsList, Ui(frm).ListPage, u"Сертифікати: перелік"_s},
            {Ui(frm).ribPrint, wsPrint, Ui(frm).PrintPage, u"Сертифікати: друк"_s},
            {Ui(frm).ribList, wsList, Ui(frm).ListPage, u"Сертифікати: перелік"_s},
        };
        for (const TStep& step : steps) {
            ClickTab(frm, step.tab);
            QCOMPARE(Ui(frm).rib->ActiveTab(), step.tab);
            QCOMPARE(frm->WndState, step.state);
            QCOMPARE(Ui(frm).pages->currentWidget(), step.page);
            QCOMPARE(frm->StatusText(0), step.mode);
            // The editor's zoom shows only with the list and the editor.
            QCOMPARE(Part(frm, u"ZoomContainer"_s)->isVisibleTo(frm),
                     step.page != Ui(frm).PrintPage);
        }
        // The last step ended on the list, so the second status panel counts its rows: one
        // certificate, "рядків: 1". In the editor the same panel has to be empty.
        QCOMPARE(frm->StatusText(1), u"рядків: 1"_s);
        ClickTab(frm, Ui(frm).ribEdit);
        QCOMPARE(Ui(frm).CertPage->corId(), 5);
        QVERIFY(frm->StatusText(1).isEmpty());
    }

    void keyboardPanelFollowsCapsLock()
    {
        auto* panel = Part<QLabel>(frm, u"KeyStatePanel"_s);
        QCOMPARE(panel->text(), u"INS"_s);
        // The key goes to the native window handle and not to a widget, so it passes through Qt's
        // normal key delivery. Each press flips the state: "INS", "CAPS INS", then "INS" again,
        // which also leaves Caps Lock as it was found.
        QTest::keyClick(frm->windowHandle(), Qt::Key_CapsLock);
        QCOMPARE(panel->text(), u"CAPS INS"_s);
        QTest::keyClick(frm->windowHandle(), Qt::Key_CapsLock);
        QCOMPARE(panel->text(), u"INS"_s);
    }

    void emptyRegisterOpensANewCertificate()
    {
        ClickTab(frm, Ui(frm).ribEdit);
        QCOMPARE(frm->WndState, wsNew);
        // A certificate not yet saved has the id 0, which is how the page tells it from the stored
        // ones.
        QCOMPARE(Ui(frm).CertPage->corId(), 0);
        QCOMPARE(frm->StatusText(0), u"Сертифікати: новий"_s);
    }

    void unsavedChangesAreAskedAbout_data()
    {
        QTest::addColumn<quint16>("language");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        // The answers are cast because the column is declared as int, and QTest insists that a
        // streamed value has exactly the type of its column.
        QTest::newRow("uk, no") << LangUkrainian << int(IDNO) << SaveQuestionUk;
        QTest::newRow("uk, yes") << LangUkrainian << int(IDYES) << SaveQuestionUk;
        QTest::newRow("ru, no") << LangRussian << int(IDNO) << SaveQuestionRu;
    }

    void unsavedChangesAreAskedAbout()
    {
        QFETCH(quint16, language);
        QFETCH(int, answer);
        QFETCH(QString, question);
        SetCurrentLanguage(language);
        QVERIFY(AddCertificate(frm, 2));
        // Both passes use the same certificate: the first leaves the editor for the list, the
        // second for printing. The click on the list at the end of the pass gives the next one the
        // same starting point.
        for (TRibbonTab* next : {Ui(frm).ribList, Ui(frm).ribPrint}) {
            ClickTab(frm, Ui(frm).ribEdit);
            QCOMPARE(frm->WndState, wsEdit);
            makeChange();
            // Each way out must ask by itself: no question left over from the one before.
            TMessageBoxDlg::ClearLastMessage();
            // Set before the tab is clicked, since the question is asked during the click and
            // would otherwise wait for a user.
            TMessageBoxDlg::SetNextAnswer(answer);
            // Yes saves the (incomplete) certificate: the missing-fields list is answered too.
            if (answer == IDYES)
                TfrmShowErrors::SetNextAnswer(true);
            ClickTab(frm, next);
            QCOMPARE(TMessageBoxDlg::LastMessage(), question);
            // Answered either way, the editor's work is over once the tab changed.
            QVERIFY(!frm->CertificateChanged());
            QCOMPARE(Ui(frm).rib->ActiveTab(), next);
            ClickTab(frm, Ui(frm).ribList);
        }
    }

    // Whatever way the user came to the editor and whichever way he leaves it, unsaved changes
    // are asked about and the certificate's edit lock is given back.
    void everyWayOutAsksAndReleasesTheLock_data()
    {
        // "before" holds the buttons pressed on the way to the editor, and "out" names the way it
        // is left. Two ways in and three ways out make the six rows.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("out");
        const QStringList direct;
        const QStringList viaParameters{u"btnSettings"_s};
        QTest::newRow("edit, list") << direct << u"list"_s;
        QTest::newRow("edit, print") << direct << u"print"_s;
        QTest::newRow("edit, close") << direct << u"close"_s;
        QTest::newRow("parameters, edit, list") << viaParameters << u"list"_s;
        QTest::newRow("parameters, edit, print") << viaParameters << u"print"_s;
        QTest::newRow("parameters, edit, close") << viaParameters << u"close"_s;
    }

    void everyWayOutAsksAndReleasesTheLock()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, out);
        TCertificate certificate = NewCertificateValues(QDateTime::currentDateTime(), u"EN"_s);
        certificate.cert.insert(u"cor_number"_s, u"LOCK 1"_s);
        const TSaveResult saved =
            SaveCertificate(*dmRemote().GetDatabase(CertDataAlias), certificate);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        SendWindowMessage(frm, WM_LOCATECERT, nullptr, saved.corId);
        QTRY_COMPARE(Ui(frm).RegisterView->currentCorId(), saved.corId);
        // Another user's session sees the lock.
        QString error;
        // The lock is looked at through a second connection to the same database file. Seen from
        // there, the lock taken by the window belongs to somebody else, which is what
        // isLockedByOther reports.
        const auto other =
            TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(DatabaseFolderPath()), &error);
        QVERIFY2(other, qPrintable(error));

        for (const QString& button : before)
            clickButton(frm, button);
        ClickTab(frm, Ui(frm).ribEdit);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        QCOMPARE(frm->WndState, wsEdit);
        QCOMPARE(Ui(frm).CertPage->corId(), saved.corId);
        // The lock has to be seen as held first. Otherwise the check after leaving would also pass
        // if no lock had ever been taken.
        QVERIFY(other->isLockedByOther(u"cert"_s, saved.corId));
        makeChange();

        TMessageBoxDlg::ClearLastMessage();
        TMessageBoxDlg::SetNextAnswer(IDNO);
        if (out == u"list"_s)
            ClickTab(frm, Ui(frm).ribList);
        else if (out == u"print"_s)
            ClickTab(frm, Ui(frm).ribPrint);
        else
            clickButton(frm, u"btnClose"_s);
        // The window object is still read after "btnClose": closing hides it, and it lives on
        // until cleanup stops the program.
        QCOMPARE(TMessageBoxDlg::LastMessage(), SaveQuestionUk);
        QVERIFY(!other->isLockedByOther(u"cert"_s, saved.corId));
        QVERIFY(!frm->CertificateChanged());
        if (out == u"close"_s)
            QVERIFY(!frm->isVisible());
        else
            QCOMPARE(Ui(frm).pages->currentWidget(),
                     out == u"list"_s ? Ui(frm).ListPage : Ui(frm).PrintPage);
    }

    void backFromTheEditorResetsTheChanges()
    {
        QVERIFY(AddCertificate(frm, 3));
        ClickTab(frm, Ui(frm).ribEdit);
        makeChange();
        TMessageBoxDlg::SetNextAnswer(IDNO);
        clickButton(frm, u"btnBack"_s);
        QCOMPARE(TMessageBoxDlg::LastMessage(), SaveQuestionUk);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribList);
        QCOMPARE(frm->WndState, wsList);
        QVERIFY(!frm->CertificateChanged());
        // The window's flag and the page's own counter are separate readings, and both must be
        // back to nothing after "No".
        QCOMPARE(Ui(frm).CertPage->editChangeCount(), 0);
    }

    void closingWithChangesAsksOnce()
    {
        QVERIFY(AddCertificate(frm, 4));
        ClickTab(frm, Ui(frm).ribEdit);
        makeChange();
        TMessageBoxDlg::SetNextAnswer(IDNO);
        clickButton(frm, u"btnClose"_s);
        QCOMPARE(TMessageBoxDlg::LastMessage(), SaveQuestionUk);
        QVERIFY(!frm->isVisible());
        // The way out closes the window again; it must not ask a second time.
        TMessageBoxDlg::SetNextAnswer(IDCANCEL);
        ShutdownApplication();
        QCOMPARE(ShowMessageDlg(u"unused"_s, QString(), 0, false, MB_OK), int(IDCANCEL));
    }

    // The parameters tab stays hidden until its button is clicked. Three ways of leaving are
    // tried, namely cancel, save and another tab, and each must hide it again.
    void parametersTabShowsOnlyWhileActive()
    {
        QVERIFY(!Ui(frm).rib->IsTabVisible(Ui(frm).ribSet));
        clickButton(frm, u"btnSettings"_s);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribSet);
        QVERIFY(Ui(frm).rib->IsTabVisible(Ui(frm).ribSet));
        QCOMPARE(frm->WndState, wsSettings);
        QCOMPARE(Ui(frm).pages->currentWidget(), Part(frm, u"SettingsPage"_s));
        QCOMPARE(frm->StatusText(0), u"Сертифікати: параметри"_s);

        // Leaving without saving drops the edits.
        QTest::keyClicks(Ui(frm).SettingsView->edSmtpServer, u"smtp.example.org"_s);
        clickButton(frm, u"btnCancelParams"_s);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribList);
        QVERIFY(!Ui(frm).rib->IsTabVisible(Ui(frm).ribSet));
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
        QVERIFY(MailParams().SmtpServer.isEmpty());

        clickButton(frm, u"btnSettings"_s);
        // The box must come up empty on the second visit. Typing adds to what is there, so a
        // leftover from the cancelled visit would also spoil the saved name below.
        QVERIFY(Ui(frm).SettingsView->edSmtpServer->text().isEmpty());
        QTest::keyClicks(Ui(frm).SettingsView->edSmtpServer, u"smtp.example.org"_s);
        clickButton(frm, u"btnSaveParams"_s);
        QCOMPARE(MailParams().SmtpServer, u"smtp.example.org"_s);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribList);
        QVERIFY(!Ui(frm).rib->IsTabVisible(Ui(frm).ribSet));

        // Another tab hides it too.
        clickButton(frm, u"btnSettings"_s);
        ClickTab(frm, Ui(frm).ribEdit);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribEdit);
        QVERIFY(!Ui(frm).rib->IsTabVisible(Ui(frm).ribSet));
        // MailParams() gives access to one object shared by the whole process, so the server saved
        // above is taken out again before the next test.
        MailParams() = TMailParams();
    }

    void libraryButtonIsAvailable()
    {
        // The last command that was still to come: the signing library's settings window.
        const QList<QWidget*> commands = frm->findChildren<QWidget*>(u"btnRunEDSDialog"_s);
        // With an empty list the loop below would check nothing and still pass. All widgets of
        // this name are gathered, since a command may be offered in more than one place.
        QVERIFY(!commands.isEmpty());
        for (QWidget* command : commands) {
            QVERIFY(command->isEnabled());
            QVERIFY(!IsNotAvailable(command));
        }
    }

    void customsOfficeButtonOpensTheOfficePicker()
    {
        clickButton(frm, u"btnSettings"_s);
        QTest::mouseClick(Part<QToolButton>(frm, u"btnDuaneCode"_s), Qt::LeftButton);
        QWidget* picker = nullptr;
        // The active window is read anew on each try, because the picker may need some events to
        // come up. Until then the result is null or the main window, and neither of them counts.
        QTRY_VERIFY((picker = QApplication::activeWindow()) && picker != frm);
        // Only the stem of the word is looked for, and without regard to case, so its grammatical
        // ending in the title does not matter.
        QVERIFY(picker->windowTitle().contains(u"митн", Qt::CaseInsensitive));
        picker->close();
    }

    // The same window is announced twice. With a last value of 1 it must disappear as soon as the
    // main window becomes active; with 0 it must stay.
    void documentsWindowClosesWhileAttached()
    {
        QWidget documents;
        documents.setWindowTitle(u"documents"_s);
        // Each activation is waited for, since the window system grants it later. The documents
        // window has to be active first, or activating the main window would be no change.
        const auto showAndActivateMain = [&] {
            documents.show();
            QVERIFY(QTest::qWaitForWindowActive(&documents));
            frm->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frm));
        };
        SendWindowMessage(frm, WM_LISTREADY, &documents, 1, 1);
        showAndActivateMain();
        QVERIFY(!documents.isVisible());

        SendWindowMessage(frm, WM_LISTREADY, &documents, 1, 0);
        showAndActivateMain();
        QVERIFY(documents.isVisible());
    }

    void wheelOverTheRibbonNeverChangesTheTab()
    {
        QTabBar* bar = Ui(frm).rib->TabBar();
        // Builds one wheel event at the middle of the target and sends it directly, so it has been
        // handled when the call returns. A delta of 120 is one notch of a common mouse wheel, and
        // a negative one turns towards the next tab.
        const auto spin = [](QWidget* target, int delta) {
            const QPointF at = target->rect().center();
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        };
        // The same wheel turns a plain tab bar, so the event is one that would act.
        QTabBar plain;
        plain.addTab(u"a"_s);
        plain.addTab(u"b"_s);
        plain.show();
        spin(&plain, -120);
        QCOMPARE(plain.currentIndex(), 1);

        // The ribbon starts on its first tab, where only a negative turn could move it on; the
        // positive one tries the other direction. The ribbon's active tab and the bar's own index
        // are both compared, so neither can move without the other being noticed.
        for (const int delta : {-120, 120, -120, -120}) {
            spin(bar, delta);
            QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribList);
            QCOMPARE(bar->currentIndex(), 0);
        }
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is declared in this source file, so
// its moc output has to be included after it.
QTEST_MAIN(TestMainFrmTabs)
#include "tst_mainfrm_tabs.moc"
