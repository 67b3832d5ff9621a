// The register grid driven with keys, clicks and its header.

#include "certpage/certificatestore.h"
#include "register/certificatelock.h"
#include "register/deletecertificate.h"
#include "register/registermodel.h"
#include "register/registerview.h"
#include "storage/datamodel.h"
#include "support/testdatabase.h"
#include "widgets/messageboxdlg.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Qt Test calls init before each test slot and cleanup after it, so every test starts from its own
// database with the same three certificates and a view already open on them. The tests rely on
// that starting order in the grid: new, mid, old.
class TestRegisterView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newestFirstAndHeaderToggle();
    void keysAndDoubleClick();
    void deleteAsksAndRemoves();
    void editRefusedWhileAnotherSessionEdits();
    void emptyRegister();
    void readingInPlaceKeepsCurrentAndExpandedRows();
    void findBoxNarrowsAndEscRestores();
    void endKeyReachesTheLastCertificate();

private:
    // Stores a certificate through SaveCertificate, the same call the tests use for another
    // session, and gives back its id, which can then be compared with currentCorId().
    qint64 save(const QString& number, const QDate& fillDate,
                const QString& exporter = u"Exporter"_s)
    {
        TCertificate c;
        c.cert.insert(u"cor_number"_s, number);
        c.cert.insert(u"cor_fill_date"_s, fillDate);
        c.exporter = {{u"cor_cli_name"_s, exporter}};
        c.goods = {{u"goods"_s}};
        const TSaveResult result = SaveCertificate(*test->db(), c);
        return result.corId;
    }
    // The first column of a row holds several lines of text parted by \r\n, and the number is the
    // first of them, with its sign in front: a certificate saved as "new" reads as "№ new".
    QString firstNumber()
    {
        return view->model()->data(view->model()->index(0, 0)).toString().section(u"\r\n"_s, 0, 0);
    }
    // Mouse positions and focus need a window that is really on screen, so this runs before a test
    // sends keys or clicks. Focus goes to the grid because most keys are sent there.
    void showView()
    {
        view->resize(800, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->ListGrid->setFocus();
    }

    // Declared before the view so that it is destroyed after it: the view is built on this
    // database.
    std::unique_ptr<TestDatabase> test;
    std::unique_ptr<TRegisterView> view;
    qint64 oldest = 0;
    qint64 newest = 0;
};

// The certificates are saved in the order old, new, mid, which matches neither sort direction, so
// a grid that merely kept the order of saving would fail the tests.
void TestRegisterView::init()
{
    test = std::make_unique<TestDatabase>(TEngine::SQLite);
    QVERIFY2(test->db(), qPrintable(test->error()));
    QVERIFY(CreateCertDataTables(*test->db()));
    oldest = save(u"old"_s, QDate(2023, 1, 1));
    newest = save(u"new"_s, QDate(2024, 6, 1));
    save(u"mid"_s, QDate(2024, 1, 1));
    view = std::make_unique<TRegisterView>(*test->db());
    // Opened after the saves, so the three certificates are read here. A test that adds rows later
    // has to call refresh() or reload() on the model itself.
    QVERIFY(view->open());
}

// The view goes first, while the database it was built on still exists.
void TestRegisterView::cleanup()
{
    view.reset();
    test.reset();
}

void TestRegisterView::newestFirstAndHeaderToggle()
{
    showView();
    QCOMPARE(firstNumber(), u"№ new"_s);
    QCOMPARE(view->currentCorId(), newest);
    QHeaderView* header = view->ListGrid->header();
    // The point lies 10 pixels inside the first section and halfway down the header, in the
    // coordinates of the header's viewport, which is also the widget that gets the click.
    const QPoint numberHeader(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, numberHeader);
    QCOMPARE(firstNumber(), u"№ old"_s);
    // After the order is turned round the current certificate is the one now on top, not the one
    // that was current before.
    QCOMPARE(view->currentCorId(), oldest);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, numberHeader);
    QCOMPARE(firstNumber(), u"№ new"_s);
}

void TestRegisterView::keysAndDoubleClick()
{
    showView();
    // The view only asks for a certificate to be opened or created by sending a signal, so spies
    // are enough here and no certificate page is needed.
    QSignalSpy opened(view.get(), &TRegisterView::openCertificateRequested);
    QSignalSpy created(view.get(), &TRegisterView::newCertificateRequested);
    QTest::keyClick(view->ListGrid, Qt::Key_Insert);
    QCOMPARE(created.count(), 1);
    QTest::keyClick(view->ListGrid, Qt::Key_Down);
    QTest::keyClick(view->ListGrid, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened[0][0].toLongLong(), view->currentCorId());
    // The second argument is false for a plain opening; OpenCertificate(true), used in another
    // test, is the "New as current" case.
    QCOMPARE(opened[0][1].toBool(), false);

    // Row 2 is the oldest certificate in the order new, mid, old. The click and the double click
    // together may raise the count only from 1 to 2, so a single click must not open anything.
    const QRect row = view->ListGrid->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->ListGrid->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(view->ListGrid->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened[1][0].toLongLong(), oldest);

    QVERIFY(view->LocateCertificate(newest));
    QCOMPARE(view->currentCorId(), newest);
}

void TestRegisterView::deleteAsksAndRemoves()
{
    showView();
    // The answer is set before the key is sent, because the question comes up while the key is
    // being handled and keyClick returns only afterwards.
    TMessageBoxDlg::SetNextAnswer(IDNO);
    QTest::keyClick(view->ListGrid, Qt::Key_Delete);
    QCOMPARE(test->db()->selectValue(u"SELECT count(*) FROM cert"_s, {})->toInt(), 3);

    // The refusal left the newest certificate current, so the same key now removes that one. Three
    // rows become two and mid moves to the top, which is checked in the database and in the model.
    TMessageBoxDlg::SetNextAnswer(IDYES);
    QTest::keyClick(view->ListGrid, Qt::Key_Delete);
    QCOMPARE(
        test->db()->selectValue(u"SELECT count(*) FROM cert WHERE cor_id = ?"_s, {newest})->toInt(),
        0);
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(firstNumber(), u"№ mid"_s);
}

void TestRegisterView::editRefusedWhileAnotherSessionEdits()
{
    showView();
    auto other = test->openAnother();
    QVERIFY(other);
    // An empty string from BeginEditCertificate means the other session now holds the certificate;
    // it keeps it until the end of the test.
    QCOMPARE(BeginEditCertificate(*other, newest), QString());
    QSignalSpy opened(view.get(), &TRegisterView::openCertificateRequested);
    TMessageBoxDlg::SetNextAnswer(IDOK);
    view->OpenCertificate(false);
    QCOMPARE(opened.count(), 0);
    // The wording depends on the interface language, so either the Ukrainian or the Russian word
    // is accepted.
    QVERIFY(TMessageBoxDlg::LastMessage().contains(u"редагування"_s) ||
            TMessageBoxDlg::LastMessage().contains(u"редактирования"_s));
    view->OpenCertificate(true);
    QCOMPARE(opened.count(), 1); // New as current is not blocked by a lock

    // Deleting is refused by the same lock. The prepared answer closes the message, and all three
    // certificates must still be there.
    TMessageBoxDlg::SetNextAnswer(IDOK);
    view->DeleteCertificate();
    QCOMPARE(test->db()->selectValue(u"SELECT count(*) FROM cert"_s, {})->toInt(), 3);
}

void TestRegisterView::emptyRegister()
{
    // The rows are removed behind the view's back, after init has read them, so open() is called
    // again below. The spy is attached before that call to catch the signal it sends.
    QVERIFY(test->db()->exec(u"DELETE FROM cert"_s));
    QSignalSpy commands(view.get(), &TRegisterView::listCommandsChanged);
    QVERIFY(view->open());
    QVERIFY(!commands.isEmpty());
    // With no certificates the first flag stays true and the second turns false. The keys below
    // agree with this: Insert still asks for a new certificate, while Return has nothing to open.
    QCOMPARE(commands.last()[0].toBool(), true);
    QCOMPARE(commands.last()[1].toBool(), false);
    showView();
    QSignalSpy created(view.get(), &TRegisterView::newCertificateRequested);
    QSignalSpy opened(view.get(), &TRegisterView::openCertificateRequested);
    QTest::keyClick(view->ListGrid, Qt::Key_Insert);
    QTest::keyClick(view->ListGrid, Qt::Key_Return);
    QCOMPARE(created.count(), 1);
    QCOMPARE(opened.count(), 0);
}

// Another user's changes read in place: the current certificate and the expanded ones stay
// as they were; when the current one is deleted the row where it stood becomes current.
void TestRegisterView::readingInPlaceKeepsCurrentAndExpandedRows()
{
    showView();
    TRegisterModel* model = view->model();
    const qint64 mid = model->corId(model->index(1, 0));
    // Mid is expanded while the row below it is current, so the two states are on different
    // certificates and can be checked apart.
    view->ListGrid->expand(model->index(1, 0));
    view->ListGrid->setCurrentIndex(model->index(2, 0));
    QCOMPARE(view->currentCorId(), oldest);

    const auto other = test->openAnother();
    QVERIFY(other);
    TCertificate c;
    c.cert.insert(u"cor_number"_s, u"newer"_s);
    c.cert.insert(u"cor_fill_date"_s, QDate(2024, 7, 1));
    QVERIFY(SaveCertificate(*other, c).ok);
    // An empty string means the deletion went through. One certificate came on top and one left
    // from there, so the order becomes newer, mid, old.
    QVERIFY(DeleteCertificate(*other, newest).isEmpty());
    model->reload();
    QCOMPARE(firstNumber(), u"№ newer"_s);
    QCOMPARE(view->currentCorId(), oldest);
    QVERIFY(view->ListGrid->isExpanded(model->locate(mid)));
    QVERIFY(!view->ListGrid->isExpanded(model->locate(oldest)));

    // Mid stands in row 1. Once it is gone the list is newer, old, and row 1 holds the oldest
    // certificate, which must become current.
    view->ListGrid->setCurrentIndex(model->locate(mid));
    QVERIFY(DeleteCertificate(*other, mid).isEmpty());
    model->reload();
    QCOMPARE(view->currentCorId(), oldest);
    QCOMPARE(view->ListGrid->currentIndex().row(), 1);
}

void TestRegisterView::findBoxNarrowsAndEscRestores()
{
    // Dated 2022, so it comes last: new, mid, old, st-1. The view was opened before this save,
    // hence the refresh.
    const qint64 steel = save(u"st-1"_s, QDate(2022, 5, 1), u"Сталь Україна"_s);
    view->model()->refresh();
    showView();
    QSignalSpy changed(view.get(), &TRegisterView::findChanged);
    auto* find = view->findChild<QLineEdit*>(u"FindEdit"_s);
    auto* from = view->findChild<QDateEdit*>(u"FindFrom"_s);
    auto* to = view->findChild<QDateEdit*>(u"FindTo"_s);
    auto* error = view->findChild<QLabel*>(u"FindError"_s);
    // The fields are found by object name, so renaming them in the view breaks the test here,
    // before the pointers are used.
    QVERIFY(find && from && to && error);
    QCOMPARE(view->model()->rowCount(), 4);

    QTest::keyClick(view->ListGrid, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(find->hasFocus());
    QTest::keyClicks(find, u"MID"_s);
    // The search starts by itself some time after typing, without Return, so the result is waited
    // for. Capitals must find "mid", and totalCount() counts the matches, not the whole register.
    QTRY_COMPARE(view->model()->rowCount(), 1);
    QCOMPARE(firstNumber(), u"№ mid"_s);
    QVERIFY(view->model()->isSearching());
    QCOMPARE(view->model()->totalCount(), 1);
    QVERIFY(!changed.isEmpty());

    // The exporter in another case, Cyrillic.
    find->selectAll();
    // Letters outside ASCII are typed as the keyboard sends them: a key with its text.
    for (const QChar letter : u"сТАЛЬ"_s)
        QTest::sendKeyEvent(QTest::Click, find, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    // Waits for the certificate rather than for the row count: the search for MID already left one
    // row, so a wait for 1 would end before the new search ran.
    QTRY_COMPARE(view->currentCorId(), steel);
    QCOMPARE(view->model()->rowCount(), 1);

    // Esc shows the whole register at once and gives the keys back to the list.
    QTest::keyClick(find, Qt::Key_Escape);
    QCOMPARE(view->model()->rowCount(), 4);
    QVERIFY(find->text().isEmpty());
    QVERIFY(!view->model()->isSearching());
    QVERIFY(view->ListGrid->hasFocus());

    // A date range alone: from the first of 2024.
    from->setDate(QDate(2024, 1, 1));
    // The lower bound is included: mid is dated exactly 1 January 2024 and stays beside new. The
    // upper bound of 1 March then drops new, dated 1 June.
    QTRY_COMPARE(view->model()->rowCount(), 2);
    QCOMPARE(firstNumber(), u"№ new"_s);
    to->setDate(QDate(2024, 3, 1));
    QTRY_COMPARE(view->model()->rowCount(), 1);
    QCOMPARE(firstNumber(), u"№ mid"_s);
    QTest::keyClick(to, Qt::Key_Escape);
    QCOMPARE(view->model()->rowCount(), 4);

    // Nothing found: an empty list, no commands on records.
    QTest::keyClick(view->ListGrid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find, u"nowhere"_s);
    // Return runs the search at once, so the next check does not wait. Focus passes to the list
    // even though it is empty, and Esc pressed there clears the search too.
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(view->model()->rowCount(), 0);
    QVERIFY(!view->hasRecords());
    QVERIFY(error->isHidden());
    QVERIFY(view->ListGrid->hasFocus());
    QTest::keyClick(view->ListGrid, Qt::Key_Escape);
    QCOMPARE(view->model()->rowCount(), 4);
    QVERIFY(find->text().isEmpty());
}

void TestRegisterView::endKeyReachesTheLastCertificate()
{
    // More certificates than one window of rows read, the oldest of them last in the list.
    QList<qint64> keys;
    {
        // One transaction for all the inserts, closed by the end of the block before the view
        // reads them.
        TDbTransaction transaction(*test->db());
        // Dates repeat every 700 rows, so N0, N700, N1400 and N2100 all fall on 1 January 2010.
        // N0, the first inserted, is expected at the very end of the list, which also fixes the
        // order among equal dates.
        for (int i = 0; i < 2500; ++i)
            QVERIFY(test->db()->exec(
                u"INSERT INTO cert (cor_number, cor_fill_date) VALUES (?, ?)"_s,
                {u"N%1"_s.arg(i), ToSqlValue(TEngine::SQLite, TFieldType::Date,
                                             QDate(2010, 1, 1).addDays(i % 700))}));
        QVERIFY(transaction.commit());
    }
    const std::optional<QVariant> first =
        test->db()->selectValue(u"SELECT cor_id FROM cert WHERE cor_number = 'N0'"_s, {});
    QVERIFY(first);
    view->model()->refresh();
    showView();
    // There are 2503 certificates, 2500 added here and three from init. The model must not have
    // read them all yet, or the End key would prove nothing.
    QVERIFY(view->model()->rowCount() < 2503);

    // The key has to make the model read all remaining rows before it moves, so the last row is
    // 2502, counted from 0.
    QTest::keyClick(view->ListGrid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->model()->rowCount(), 2503);
    QCOMPARE(view->currentCorId(), first->toLongLong());
    QCOMPARE(view->ListGrid->currentIndex().row(), 2502);

    // Moving the current row alone is not enough: the selection must follow it, hold just that
    // row, and the row must be scrolled into sight.
    QVERIFY(view->ListGrid->selectionModel()->isRowSelected(2502, {}));
    QCOMPARE(view->ListGrid->selectionModel()->selectedRows().size(), 1);
    QVERIFY(view->ListGrid->visualRect(view->ListGrid->currentIndex())
                .intersects(view->ListGrid->viewport()->rect()));

    QTest::keyClick(view->ListGrid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->currentCorId(), newest);
    QVERIFY(view->ListGrid->selectionModel()->isRowSelected(0, {}));
    // Without Ctrl the two keys must reach the same rows as with it, rather than move within a
    // row.
    QTest::keyClick(view->ListGrid, Qt::Key_End);
    QCOMPARE(view->currentCorId(), first->toLongLong());
    QTest::keyClick(view->ListGrid, Qt::Key_Home);
    QCOMPARE(view->currentCorId(), newest);
    QCOMPARE(view->ListGrid->selectionModel()->selectedRows().size(), 1);
}

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// Q_OBJECT parts to be built.
QTEST_MAIN(TestRegisterView)
#include "tst_registerview.moc"
