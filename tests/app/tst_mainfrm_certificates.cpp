/*
 * Drives the started program with mouse and keyboard, then compares what the database, the
 * register and the status line hold. The init slot builds a new home and starts the program in it,
 * and cleanup stops it, so a test begins without certificates and can expect exact row counts.
 * Most tests get a stored certificate through enterCertificate, which goes New, Save, Back and
 * leaves the main window on the register. Answers to dialogs are set ahead of the click that
 * raises them, because the command runs inside that click.
 */
#include "base/programfolder.h"
#include "certpage/certeditpage.h"
#include "certpage/goodsgrid.h"
#include "frametestenv.h"
#include "register/certificatelock.h"
#include "register/registermodel.h"
#include "register/registerview.h"
#include "storage/certdata.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"
#include "storage/dmremote.h"
#include "support/modalhelper.h"
#include "widgets/showerrors.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

// The register and the editor inside the running program: a certificate typed on the editor
// page is stored and found in the register, newest first.
class TestMainFrmCertificates : public QObject
{
    Q_OBJECT

private:
    // Made before the program starts and released after it stops.
    std::unique_ptr<TFrameTestHome> home;
    // Borrowed from MainFrm() and taken anew in init, so it is for use between init and cleanup
    // only.
    TMainFrm* frm = nullptr;

    // Finds the button by object name anywhere in the main window. A missing or disabled button
    // fails with its name in the report. The failed check leaves only this helper, so the calling
    // test runs on to its own checks.
    void click(const QString& name)
    {
        auto* button = frm->findChild<QToolButton*>(name);
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Adds the keys to what the box already holds; nothing is selected or cleared first.
    void type(const QString& editorName, const QString& text)
    {
        QWidget* editor = Ui(frm).CertPage->editor(editorName);
        QVERIFY2(editor, qPrintable(editorName));
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }

    // Types into a goods cell as a user does: the cell's editor, Enter to end it.
    void typeCell(TGoodsGrid* grid, int row, int column, const QString& text)
    {
        grid->setFocus();
        grid->setCurrentCell(row, column);
        QTest::keyClick(grid, Qt::Key_F2);
        // The cell's editor takes the focus when F2 opens it, so the focus widget is the way to
        // reach it. If the grid still has the focus, no editor was opened and the keys would go to
        // the wrong place.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        // In a line edit the old text is selected so that the typed text replaces it. The dates
        // test relies on this kind of retyping when it fills one cell twice.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Gives -1 when there is no database or the query yields no value, so a query that failed
    // cannot pass for an expected count of 0.
    qint64 count(const QString& sql)
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        return db ? db->selectValue(sql, {}).value_or(QVariant(-1)).toLongLong() : -1;
    }

    // Types a certificate from New and saves it; the register shows it on the way back.
    void enterCertificate(const QString& number, const QString& exporter)
    {
        click(u"btnNewCert"_s);
        QCOMPARE(frm->WndState, wsNew);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        type(u"ed_cor_number"_s, number);
        type(u"col1_cor_cli_name"_s, exporter);
        QVERIFY(frm->CertificateChanged());
        TfrmShowErrors::SetNextAnswer(true); // save although boxes are still empty
        click(u"btnSave"_s);
        QApplication::processEvents(); // the register moves to the saved certificate
        QCOMPARE(frm->WndState, wsEdit);
        QVERIFY(!frm->CertificateChanged());
        click(u"btnBack"_s);
        QCOMPARE(frm->WndState, wsList);
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
        QVERIFY(Ui(frm).RegisterView && Ui(frm).CertPage);
    }

    void cleanup()
    {
        // Drops an answer that a test set but did not use up, which would otherwise reach the next
        // test's first save.
        TfrmShowErrors::SetNextAnswer(std::nullopt);
        // The program is stopped while its home still exists; only then is the home released.
        StopProgram();
        home.reset();
    }

    void typedCertificateIsStoredAndListedNewestFirst()
    {
        enterCertificate(u"AA 000001"_s, u"Steel Works"_s);
        enterCertificate(u"AA 000002"_s, u"Grain Trade"_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 2);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_client WHERE cor_cli_name = 'Steel Works'"_s),
                 1);

        QTreeView* grid = Ui(frm).RegisterView->ListGrid;
        QCOMPARE(grid->model()->rowCount(), 2);
        // The column is named after the client's id, yet the text it shows is the exporter's name.
        // Row 0 holds the certificate entered last.
        const QModelIndex first = grid->model()->index(0, TRegisterModel::cor_cli1_id);
        QCOMPARE(first.data().toString(), u"Grain Trade"_s);
        // The current row must be the second certificate too, not merely the top of the list; its
        // id is looked up by number to compare.
        QCOMPARE(Ui(frm).RegisterView->currentCorId(),
                 count(u"SELECT cor_id FROM cert WHERE cor_number = 'AA 000002'"_s));
        QCOMPARE(frm->StatusText(1), u"рядків: 2"_s);
    }

    void findBoxNarrowsTheRegisterAndItsCount()
    {
        enterCertificate(u"AA 000001"_s, u"Steel Works"_s);
        enterCertificate(u"AA 000002"_s, u"Grain Trade"_s);
        TRegisterView* view = Ui(frm).RegisterView;
        QTreeView* grid = view->ListGrid;
        auto* find = view->findChild<QLineEdit*>(u"FindEdit"_s);
        QVERIFY(find);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(find->hasFocus());
        QTest::keyClicks(find, u"STEEL"_s);
        // Typing filters after a while, hence the retrying check. The capitals in STEEL show that
        // case does not matter: they still find Steel Works and hide Grain Trade.
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(view->currentCorId(),
                 count(u"SELECT cor_id FROM cert WHERE cor_number = 'AA 000001'"_s));
        QCOMPARE(frm->StatusText(1), u"рядків: 1"_s);

        QTest::keyClick(find, Qt::Key_Escape);
        // Escape in the find box brings both rows back at once, so this check does not wait.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(frm->StatusText(1), u"рядків: 2"_s);

        // A certificate saved while the search would hide it is shown: the search is cleared.
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(find, u"grain"_s);
        // Enter applies the search without the wait that typing needs, and the next line counts on
        // that. The text "grain" leaves one row of two and would hide the Wood Export certificate
        // saved next.
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(grid->model()->rowCount(), 1);
        enterCertificate(u"AA 000003"_s, u"Wood Export"_s);
        QCOMPARE(grid->model()->rowCount(), 3);
        QVERIFY(find->text().isEmpty());
        QCOMPARE(frm->StatusText(1), u"рядків: 3"_s);
    }

    void editFromTheListLoadsTheCurrentCertificate()
    {
        enterCertificate(u"AA 000010"_s, u"Steel Works"_s);
        click(u"btnEditCert"_s);
        QCOMPARE(frm->WndState, wsEdit);
        auto* number = qobject_cast<QLineEdit*>(Ui(frm).CertPage->editor(u"ed_cor_number"));
        QVERIFY(number);
        QCOMPARE(number->text(), u"AA 000010"_s);

        // New as current keeps the values but makes a new certificate.
        click(u"btnBack"_s);
        click(u"btnNewBy"_s);
        QCOMPARE(frm->WndState, wsNew);
        auto* name = qobject_cast<QPlainTextEdit*>(Ui(frm).CertPage->editor(u"col1_cor_cli_name"));
        QVERIFY(name);
        QCOMPARE(name->toPlainText(), u"Steel Works"_s);
        // An id of 0 marks a certificate that is not stored yet, so a save adds a row and leaves
        // AA 000010 as it is.
        QCOMPARE(Ui(frm).CertPage->corId(), 0);
    }

    void unsavedChangesAreAskedAboutWhenLeaving()
    {
        click(u"btnNewCert"_s);
        type(u"ed_cor_number"_s, u"AA 000020"_s);
        // The answer No leaves the editor and drops the typed number, which is why the table is
        // still empty at the end.
        TMessageBoxDlg::SetNextAnswer(IDNO);
        click(u"btnBack"_s);
        QCOMPARE(TMessageBoxDlg::LastMessage(), u"Є незбережені дані !\r\n  Зберегти зміни ?"_s);
        QCOMPARE(frm->WndState, wsList);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 0);
    }

    void ribbonCommandsRunOncePerClick()
    {
        click(u"btnNewCert"_s);
        type(u"ed_cor_number"_s, u"AA 000040"_s);
        // No to the missing-fields list: asked once, nothing stored, the edits stay.
        const int asked = TfrmShowErrors::TimesAsked();
        // Both the handler and the answer are in place before the click, since a modal dialog
        // would hold the click until it is closed. The count of questions is compared with its
        // value from before, so earlier askings do not matter.
        WhenModalShown<TfrmShowErrors>([](TfrmShowErrors* dlg) { dlg->reject(); });
        TfrmShowErrors::SetNextAnswer(false);
        click(u"btnSave"_s);
        QCOMPARE(TfrmShowErrors::TimesAsked(), asked + 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 0);
        QVERIFY(frm->CertificateChanged());
        // Next field from the ribbon moves as far as the page's own command once.
        QWidget* number = Ui(frm).CertPage->editor(u"ed_cor_number");
        number->setFocus();
        // The page's action and the ribbon's button share one object name and are told apart by
        // type. The action is run once from the number box to learn where one step leads. The
        // ribbon click then starts from the same box, and a command run twice would end one field
        // further on.
        Ui(frm).CertPage->findChild<QAction*>(u"btnNextField"_s)->trigger();
        QWidget* next = QApplication::focusWidget();
        number->setFocus();
        click(u"btnNextField"_s);
        QCOMPARE(QApplication::focusWidget(), next);
        // Yes saves once, and the mode says so.
        TfrmShowErrors::SetNextAnswer(true);
        click(u"btnSave"_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 1);
        QCOMPARE(frm->StatusText(0), u"Сертифікати: редагування"_s);
    }

    void cancelFollowsThePage()
    {
        click(u"btnNewCert"_s);
        auto* cancel = Part<QToolButton>(frm, u"btnCancel"_s);
        QWidget* number = Ui(frm).CertPage->editor(u"ed_cor_number");
        number->setFocus();
        // The button follows the page's changes: off on an untouched new certificate, on after the
        // first typed keys, off again once Cancel has emptied the box. No check waits, so the
        // state has to change together with the text.
        QVERIFY(!cancel->isEnabled());
        QTest::keyClicks(number, u"AA 1"_s);
        QVERIFY(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(qobject_cast<QLineEdit*>(number)->text(), QString());
        QVERIFY(!cancel->isEnabled());
    }

    void printAndExportWaitForACertificate()
    {
        // The program has just started with an empty register, so there is nothing to print or
        // export.
        for (const QString& name : {u"btnPrint"_s, u"btnIMFX"_s})
            QVERIFY2(!Part<QToolButton>(frm, name)->isEnabled(), qPrintable(name));
    }

    void backReleasesTheEditLock()
    {
        enterCertificate(u"AA 000050"_s, u"Steel Works"_s);
        click(u"btnEditCert"_s);
        const qint64 corId = Ui(frm).CertPage->corId();
        QString error;
        // A second connection to the program's own database folder plays the other user.
        auto other = OpenEmbeddedDatabase(DatabaseFolderPath(), &error);
        QVERIFY2(other, qPrintable(error));
        // The check returns a text when the certificate may not be deleted and an empty one when
        // it may. While the editor holds the certificate the text must not be empty.
        QVERIFY(!CheckDeleteCertificate(*other, corId).isEmpty());
        click(u"btnBack"_s);
        // Another user may take the certificate now.
        QVERIFY(CheckDeleteCertificate(*other, corId).isEmpty());
    }

    void typedDatesAreKeptAndUnreadableOnesNamed()
    {
        click(u"btnNewCert"_s);
        type(u"ed_cor_number"_s, u"AA 000060"_s);
        TGoodsGrid* grid = Ui(frm).CertPage->findChild<TGoodsGrid*>();
        auto* toolbar = Part<QToolBar>(Ui(frm).CertPage, u"GoodsToolbar"_s);
        QTest::mouseClick(
            toolbar->widgetForAction(Part<QAction>(Ui(frm).CertPage, u"btnGoodAdd"_s)),
            Qt::LeftButton);
        typeCell(grid, 0, 0, u"Steel pipes"_s);
        // February 2026 ends on the 28th, so this text is no date. The save must stop with a
        // message that counts goods from 1, calling row 0 "товар 1", and must store nothing.
        typeCell(grid, 0, TGoodsGrid::InvoiceDateColumn, u"31.02.2026"_s);
        TfrmShowErrors::SetNextAnswer(true);
        TMessageBoxDlg::SetNextAnswer(IDOK);
        click(u"btnSave"_s);
        QVERIFY(TMessageBoxDlg::LastMessage().contains(u"Графа 10, товар 1: Дата рахунку"_s));
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 0);

        typeCell(grid, 0, TGoodsGrid::InvoiceDateColumn, u"14.12.2026"_s);
        TfrmShowErrors::SetNextAnswer(true);
        click(u"btnSave"_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_goods WHERE cor_g_inv_date IS NOT NULL"_s), 1);
        QApplication::processEvents(); // the register moves to the saved certificate
        click(u"btnBack"_s);
        click(u"btnEditCert"_s);
        // Looked up again after the certificate is reopened, so the checks read the grid the page
        // has now.
        grid = Ui(frm).CertPage->findChild<TGoodsGrid*>();
        // What the cell shows, whatever the machine's locale.
        auto* dates = qobject_cast<QStyledItemDelegate*>(
            grid->itemDelegateForColumn(TGoodsGrid::InvoiceDateColumn));
        QVERIFY(dates);
        // A United States locale is passed on purpose: it puts the month first, while the cell
        // must still show day, month, year. With 14 as the day, the two orders cannot be mixed up.
        QCOMPARE(dates->displayText(grid->cellValue(0, TGoodsGrid::InvoiceDateColumn),
                                    QLocale(QLocale::English, QLocale::UnitedStates)),
                 u"14.12.2026"_s);
        QCOMPARE(grid->cellValue(0, TGoodsGrid::InvoiceDateColumn).toDate(), QDate(2026, 12, 14));
    }

    void deleteFromTheRibbonRemovesTheCertificate()
    {
        enterCertificate(u"AA 000030"_s, u"Steel Works"_s);
        TMessageBoxDlg::SetNextAnswer(IDYES);
        click(u"btnDeleteCert"_s);
        // Table, register and status line must agree right after the click, with no wait for a
        // refresh.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 0);
        QCOMPARE(Ui(frm).RegisterView->ListGrid->model()->rowCount(), 0);
        QCOMPARE(frm->StatusText(1), u"рядків: 0"_s);
    }
};

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(TestMainFrmCertificates)
#include "tst_mainfrm_certificates.moc"
