// Two workstations of an office on one shared PostgreSQL register: this test's program
// window, and another process working through the program's own code. The window follows the
// other's saves without a restart and refuses Edit and Delete of what the other edits.
#include "base/xmlinifile.h"
#include "frametestenv.h"
#include "register/certificatelock.h"
#include "register/registermodel.h"
#include "register/registerview.h"
#include "storage/certdata.h"
#include "storage/dbquery.h"
#include "storage/defaultdatabase.h"
#include "storage/dmremote.h"
#include "storage/registernotify.h"
#include "support/buildpaths.h"
#include "support/modalhelper.h"
#include "support/testdatabase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

// In milliseconds. It bounds each wait for the other process and each wait for the window to catch
// up; the waits end as soon as their condition holds.
constexpr int Deadline = 10000;

} // namespace

// Each test gets its own database, settings and program run, so the expected row counts start from
// zero.
class TestMainFrmOffice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> shared;
    std::unique_ptr<TFrameTestHome> home;
    // Given both to the window through its settings and to the peer as first argument, which is
    // what puts the two on the same register.
    QString connection;
    TMainFrm* frm = nullptr;

    // The other workstation: one command of the peer program, its output when it ends well.
    QByteArray peer(const QStringList& command)
    {
        // Blocks until the peer ends, so its work is finished when the call returns.
        QProcess process;
        process.start(QString::fromUtf8(BuildPaths::officepeer), QStringList{connection} + command);
        if (!process.waitForFinished(Deadline) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning("peer %s failed: %s", qPrintable(command.join(u' ')),
                     process.readAllStandardError().constData());
            // An empty result turns into 0 in peerSaves, and the callers check for a key above 0,
            // so a failed peer stops the test at once.
            return {};
        }
        return process.readAllStandardOutput().trimmed();
    }

    qint64 peerSaves(const QString& number) { return peer({u"save"_s, number}).toLongLong(); }

    TRegisterView* view() const { return Ui(frm).RegisterView; }

    // Searches the rows the model has now and gives -1 when the key is not among them. The row is
    // good only until the register reloads.
    int rowOf(qint64 corId) const
    {
        TRegisterModel* model = view()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->corId(model->index(r, 0)) == corId)
                return r;
        return -1;
    }

    // Clicks a register command; the text of the warning box it shows, closed with its button.
    void refusalOf(const QString& button, QString& shown)
    {
        // Emptied first, because the wait at the end is for a text that is not empty: the message
        // of an earlier call would satisfy it at once.
        shown.clear();
        // Set up before the click, since a modal box holds up the code that opened it and nothing
        // after the click could close it. The text is copied before the button is pressed.
        WhenModalShown<TMessageBoxDlg>([&shown](TMessageBoxDlg* box) {
            shown = box->MessageLabel->text();
            QTest::mouseClick(box->btn1, Qt::LeftButton);
        });
        ClickRibbonButton(frm, button);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), Deadline);
    }

private Q_SLOTS:
    void init()
    {
        // The order is database, settings, program: the window finds a filled register with its
        // notifications in place when it first connects.
        shared = std::make_unique<TestDatabase>(TEngine::PostgreSQL);
        QVERIFY2(shared->db(), qPrintable(shared->error()));
        QString error;
        QVERIFY2(FillDefaultDatabase(*shared->db(), &error), qPrintable(error));
        QVERIFY2(EnsureRegisterNotifications(*shared->db(), &error), qPrintable(error));
        // Asks the server for the name, then appends it to the connection settings from the
        // environment as a further keyword, with a space between.
        const auto name = shared->db()->selectValue(u"SELECT current_database()"_s, {});
        QVERIFY(name);
        connection = qEnvironmentVariable("PLEMO_TEST_PG") + u" dbname="_s + name->toString();

        home = std::make_unique<TFrameTestHome>();
        {
            // The inner block ends the life of the settings object before StartProgram.
            TXmlIniFile ini;
            ini.WriteString(u"DataBaseSettings"_s, u"ServerName"_s, connection);
            ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, 1);
            ini.WriteInteger(u"ViewSettings"_s, u"Locale"_s, 1058);
        }
        QVERIFY(StartProgram());
        frm = MainFrm();
        QVERIFY(view());
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        // Makes sure the window is on the shared server; on any other engine it could not see the
        // peer's saves, and the tests would only run into their deadlines.
        QVERIFY2(db && db->engine() == TEngine::PostgreSQL, "the window is not on the server");
    }

    void cleanup()
    {
        // The answer must be waiting before StopProgram, because the first test leaves typed text
        // in the editor. The database goes last, after the program that uses it.
        TMessageBoxDlg::SetNextAnswer(IDNO); // typed work is not kept
        StopProgram();
        home.reset();
        shared.reset();
    }

    void anotherUsersSaveShowsWithoutARestart()
    {
        const qint64 first = peerSaves(u"UA/OF 000001"_s);
        QVERIFY(first > 0);
        QTRY_COMPARE_WITH_TIMEOUT(view()->model()->totalCount(), 1, Deadline);
        // The first row to arrive in an empty register becomes the current one, which is what
        // enables Edit.
        QCOMPARE(view()->currentCorId(), first);
        QVERIFY(Ui(frm).ribList->findChild<QToolButton*>(u"btnEditCert"_s)->isEnabled());
        QCOMPARE(frm->StatusText(1), u"рядків: 1"_s);

        // Meanwhile this user types a new certificate; the register changes under the editor.
        ClickRibbonButton(frm, u"btnNewCert"_s);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        QWidget* exporter = Ui(frm).CertPage->editor(u"col1_cor_cli_name");
        QVERIFY(exporter);
        exporter->setFocus();
        QTest::keyClicks(exporter, u"Typed here"_s);
        // Proves there is unsaved work before the peer saves; the same check afterwards shows that
        // the refresh did not discard it.
        QVERIFY(frm->CertificateChanged());

        const qint64 second = peerSaves(u"UA/OF 000002"_s);
        QVERIFY(second > 0);
        QTRY_COMPARE_WITH_TIMEOUT(view()->model()->totalCount(), 2, Deadline);
        // The new row must not take over the selection: the list grows from 1 to 2 while the
        // current key stays the first.
        QCOMPARE(view()->currentCorId(), first);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        QCOMPARE(frm->WndState, wsNew);
        QCOMPARE(qobject_cast<QPlainTextEdit*>(exporter)->toPlainText(), u"Typed here"_s);
        QVERIFY(frm->CertificateChanged());
        QVERIFY(rowOf(second) >= 0);
    }

    void certificateEditedElsewhereIsRefused()
    {
        const qint64 key = peerSaves(u"UA/OF 000003"_s);
        QVERIFY(key > 0);
        QTRY_COMPARE_WITH_TIMEOUT(view()->model()->totalCount(), 1, Deadline);
        view()->ListGrid->setCurrentIndex(view()->model()->index(rowOf(key), 0));
        QCOMPARE(view()->currentCorId(), key);

        // Not run through peer(), which waits for the process to end: this one has to stay alive
        // and keep the certificate open during the checks.
        QProcess editor;
        editor.start(QString::fromUtf8(BuildPaths::officepeer),
                     {connection, u"edit"_s, QString::number(key)});
        QVERIFY(editor.waitForStarted(Deadline));
        QByteArray said;
        // The output is added up over the repeated tries, since it may arrive in pieces. Clicking
        // before "editing" appears could come ahead of the peer's lock.
        QTRY_VERIFY_WITH_TIMEOUT((said += editor.readAllStandardOutput()).contains("editing"),
                                 Deadline);

        QString shown;
        refusalOf(u"btnEditCert"_s, shown);
        QCOMPARE(shown, PickLangText(EditLockedText));
        QCOMPARE(frm->WndState, wsList);
        refusalOf(u"btnDeleteCert"_s, shown);
        QCOMPARE(shown, PickLangText(DeleteLockedText));
        // Counted over the test's own connection, so it tells what the database holds and not what
        // the window shows.
        QCOMPARE(shared->db()->selectValue(u"SELECT count(*) FROM cert"_s, {})->toInt(), 1);

        // The other user closes the certificate: this one may edit it now.
        editor.closeWriteChannel();
        // Closing its input is the peer's signal to finish. Waiting for the exit makes sure that
        // it has let go of the certificate before Edit is clicked again.
        QVERIFY(editor.waitForFinished(Deadline));
        QCOMPARE(editor.exitCode(), 0);
        ClickRibbonButton(frm, u"btnEditCert"_s);
        QCOMPARE(frm->WndState, wsEdit);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        QCOMPARE(Ui(frm).CertPage->corId(), key);
    }
};

QTEST_MAIN(TestMainFrmOffice)
#include "tst_mainfrm_office.moc"
