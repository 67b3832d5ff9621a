/*
 * Opens real pickers, works them with clicks, keys and actions, then looks at the widgets, the
 * database rows and the XML that reaches the opener. The opener window and the database are
 * created once and shared, so init resets the opener's record and the settings file, cleanup
 * destroys pickers still open, and tests that insert rows delete them at their end. A picker that
 * closes is destroyed a little later, so tests that expect this hold it in a QPointer and wait
 * with QTRY_VERIFY. Message boxes get their answer queued before the action that shows them.
 */
#include "diropener.h"
#include "refdata/dirresult.h"
#include "refdata/freedirform.h"
#include "refdata/freedirmodel.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dbaccess.h"
#include "storage/dbdatabase.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"
#include "widgets/messageboxdlg.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

// Drives the picker as a user does, from a window that opens it, on the embedded default
// database of a fresh program folder.
class TestFreeDir : public QObject
{
    Q_OBJECT

private:
    // Removed when the test object is destroyed, which comes after cleanupTestCase has shut the
    // database down.
    QTemporaryDir home;
    TDirOpener* opener = nullptr;

    // Dereferences the result unchecked, so it is usable only between the connection made in
    // initTestCase and cleanupTestCase.
    TDbDatabase& db() { return *dmRemote().GetDatabase(CertDataAlias); }

    // Returns null when nothing opened or the window is not a TfrmFreeInfo. The last two arguments
    // are in the opposite order to those of the opener's own open(). Pending events are run first,
    // so that the window has handled its showing before a test touches the grid.
    TfrmFreeInfo* open(int dirId, bool shortView = false, const TDirFilter& filter = {})
    {
        auto* picker = qobject_cast<TfrmFreeInfo*>(opener->open(dirId, {}, filter, shortView));
        if (picker)
            QApplication::processEvents();
        return picker;
    }

    // The record whose column holds the text.
    static int recordWith(TfrmFreeInfo* picker, const QString& field, const QString& text)
    {
        // Field names are compared without case, the text exactly. The result is a position in the
        // model's current records, so look it up again after a deletion or a change of view; -1
        // means no such record.
        const auto& columns = picker->model()->definition().columns;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].fieldName.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            for (int r = 0; r < picker->model()->recordCount(); ++r) {
                if (picker->model()->text(r, int(c)) == text)
                    return r;
            }
        }
        return -1;
    }

    static void selectRecords(TfrmFreeInfo* picker, const QList<int>& records)
    {
        // Each step adds a whole row to the selection and makes it current, so the old selection
        // must be cleared first and the last record in the list ends up as the current one.
        QItemSelectionModel* selection = picker->grid->selectionModel();
        selection->clearSelection();
        const int column = picker->model()->firstDataColumn();
        for (const int record : records)
            selection->setCurrentIndex(picker->model()->indexOfRecord(record, column),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
    }

    // An unknown field gives the same empty text as a blank cell, so a misspelt name looks like an
    // empty value.
    QString column(TfrmFreeInfo* picker, int record, const QString& field)
    {
        const auto& columns = picker->model()->definition().columns;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return picker->model()->text(record, int(c));
        }
        return {};
    }

    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        // -1 marks a query that returned no value, which keeps it apart from a true count of 0.
        // The same helper also reads single numbers such as a client's key.
        return db().selectValue(sql, values).value_or(QVariant(-1)).toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The home folder and its database subfolder must be in place before connecting, because
        // ConnectDatabase is given only the relative name.
        qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
        QDir().mkpath(home.filePath(u"database"_s));
        QCOMPARE(ConnectDatabase({{u"CertData"_s, u"database"_s}}, u"database"_s, false),
                 ConnectedAsConfigured);
        // Has no parent, so cleanupTestCase deletes it. It is shown because the deactivation test
        // has to move the focus from a picker to this window.
        opener = new TDirOpener;
        opener->resize(300, 200);
        opener->show();
    }

    void cleanupTestCase()
    {
        // The order matters: the window goes first, then the data module is made inactive, and the
        // embedded server is freed once nothing is active on it.
        delete opener;
        dmRemote().SetActive(false);
        FreeEmbeddedServer();
    }

    void init()
    {
        opener->results = 0;
        opener->lastXml.clear();
        // Drops an answer an earlier test queued but did not use; it would otherwise reply to this
        // test's first message box.
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
        // Settings must not leak between tests. For example, shortListIsKeptPerUser leaves the
        // countries in the short view without UA, and the nested picker test later needs UA there.
        QFile::remove(home.filePath(u"database/plemo.ini"_s));
    }

    void cleanup()
    {
        // Deleting one picker can take a nested one with it. The guarded pointers turn null in
        // that case, so the nested one is not deleted twice.
        QList<QPointer<QWidget>> pickers;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmFreeInfo*>(window))
                pickers << window;
        }
        qDeleteAll(pickers);
    }

    void countriesOpenInTheShortViewWithTheGroupings()
    {
        TfrmFreeInfo* picker = open(100, true);
        QVERIFY(picker);
        QVERIFY(picker->shortViewMode());
        QStringList codes;
        for (int r = 0; r < picker->model()->recordCount(); ++r)
            codes << picker->model()->shortValue(r);
        // Sorted because the test is about which codes appear, not their order. With no settings
        // stored, the list is just the three defaults.
        codes.sort();
        QCOMPARE(codes, (QStringList{u"EF"_s, u"EU"_s, u"ME"_s}));
        QVERIFY(picker->windowTitle().endsWith(u"(скорочений)"_s));
        QVERIFY(!picker->actNew->isEnabled());

        // Full view: every country, the short-list members marked.
        picker->actShortView->trigger();
        QVERIFY(!picker->shortViewMode());
        QVERIFY(picker->model()->recordCount() > 200);
        // EU is a default member of the short list and UA is not, so the pair covers a marked and
        // an unmarked indicator cell.
        const int eu = recordWith(picker, u"a2code"_s, u"EU"_s);
        QCOMPARE(picker->model()->indexOfRecord(eu, 0).data().toString(), u"\u2714"_s);
        QVERIFY(picker->model()
                    ->indexOfRecord(recordWith(picker, u"a2code"_s, u"UA"_s), 0)
                    .data()
                    .toString()
                    .isEmpty());
    }

    void searchFindsPrefixFirstThenAnywhere()
    {
        TfrmFreeInfo* picker = open(100);
        QVERIFY(picker && !picker->shortViewMode());
        picker->cbFind->setEditText(u"  Ukr "_s);
        QTest::keyClick(picker->cbFind->lineEdit(), Qt::Key_Return);
        // The search state holds the pass that matched: 0 for a match at the start, 1 for one
        // anywhere. The typed blanks and capital must not matter, and Return has to start the
        // search just as the action does below.
        QCOMPARE(picker->searchState(), QSet<int>{0});
        QCOMPARE(column(picker, picker->currentRecord(), u"NAME_EN"_s), u"UKRAINE"_s);

        picker->cbFind->setEditText(u"rain"_s);
        picker->actFind->trigger();
        // No cell starts with rain, so the prefix pass comes up empty and the second pass finds it
        // inside a name.
        QCOMPARE(picker->searchState(), QSet<int>{1});
        QVERIFY(column(picker, picker->currentRecord(), u"NAME_EN"_s).contains(u"RAIN"_s));
        QVERIFY(picker->actFindNext->isEnabled());
        // Find next walks on to the next country containing the text.
        const int first = picker->currentRecord();
        picker->actFindNext->trigger();
        QVERIFY(picker->currentRecord() > first);
        QVERIFY(column(picker, picker->currentRecord(), u"NAME_EN"_s).contains(u"RAIN"_s));

        picker->cbFind->setEditText(u"no such country"_s);
        const int before = picker->currentRecord();
        picker->actFind->trigger();
        // A failed search clears the state but leaves the current record where it was; the text
        // still enters the history.
        QVERIFY(picker->searchState().isEmpty());
        QCOMPARE(picker->currentRecord(), before);
        QCOMPARE(picker->cbFind->itemText(0), u"no such country"_s); // newest search first
    }

    void selectSendsTheRecordAndCloses()
    {
        QPointer<TfrmFreeInfo> picker = open(100);
        QVERIFY(picker);
        const int ua = recordWith(picker, u"a2code"_s, u"UA"_s);
        selectRecords(picker, {ua});
        // The row must be scrolled into the viewport first, or visualRect gives a point outside
        // the area that receives the clicks.
        picker->grid->scrollTo(picker->model()->indexOfRecord(ua, 2));
        QVERIFY(picker->actSelect->isEnabled());
        const QPoint cell =
            picker->grid->visualRect(picker->model()->indexOfRecord(ua, 2)).center();
        QTest::mouseClick(picker->grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(picker->grid->viewport(), Qt::LeftButton, {}, cell);
        // The result is there as soon as the double click returns, and just once although a plain
        // click came before it. The picker's own destruction has to be waited for.
        QCOMPARE(opener->results, 1);
        QCOMPARE(opener->lastDirId, 100);
        const auto records = ReadDirResult(opener->lastXml);
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(records[0].value(u"A2CODE"), u"UA"_s);
        QCOMPARE(records[0].value(u"NAME_EN"), u"UKRAINE"_s);
        QVERIFY(opener->lastXml.startsWith(u"<dir count=\"1\">"_s));
        QTRY_VERIFY(picker.isNull());
    }

    void twoSelectedRecordsCannotBeSelected()
    {
        TfrmFreeInfo* picker = open(100);
        QVERIFY(picker);
        const int ua = recordWith(picker, u"a2code"_s, u"UA"_s);
        const int pl = recordWith(picker, u"a2code"_s, u"PL"_s);
        selectRecords(picker, {ua, pl});
        QCOMPARE(picker->selectedRecords().size(), 2);
        QVERIFY(!picker->actSelect->isEnabled());
        QTest::mouseDClick(
            picker->grid->viewport(), Qt::LeftButton, {},
            picker->grid->visualRect(picker->model()->indexOfRecord(ua, 2)).center());
        QCOMPARE(opener->results, 0);
        QVERIFY(picker->isVisible());
    }

    void blankRecordSendsNothingButCloses()
    {
        // NULL and a single space both count as blank, so this record has no value to send;
        // choosing it still closes the picker.
        QVERIFY(db().exec(u"INSERT INTO measure (code, NAME, LATCODE) VALUES (NULL, ' ', NULL)"_s));
        QPointer<TfrmFreeInfo> picker = open(300);
        QVERIFY(picker);
        int blank = -1;
        for (int r = 0; r < picker->model()->recordCount() && blank < 0; ++r) {
            if (column(picker, r, u"code"_s).isEmpty())
                blank = r;
        }
        QVERIFY(blank >= 0);
        selectRecords(picker, {blank});
        picker->actSelect->trigger();
        QCOMPARE(opener->results, 0);
        QTRY_VERIFY(picker.isNull());
        QVERIFY(db().exec(u"DELETE FROM measure WHERE code IS NULL"_s));
    }

    void clientNamedByACertificateIsNotDeleted()
    {
        QVERIFY(db().exec(
            u"INSERT INTO cert_client (cor_cli_code, cor_cli_name) VALUES ('11111111', 'Used Ltd'), ('22222222', 'Unused Ltd')"_s));
        const qint64 used =
            count(u"SELECT cor_cli_id FROM cert_client WHERE cor_cli_name = 'Used Ltd'"_s);
        // The client is named only by the second key, so a check of the first key alone would let
        // the deletion through.
        QVERIFY(db().exec(u"INSERT INTO cert (cor_id, cor_cli2_id) VALUES (1, ?)"_s, {used}));

        TfrmFreeInfo* picker = open(200);
        QVERIFY(picker);
        selectRecords(picker, {recordWith(picker, u"cor_cli_name"_s, u"Used Ltd"_s)});
        TMessageBoxDlg::SetNextAnswer(IDOK);
        picker->actDelete->trigger();
        QVERIFY(TMessageBoxDlg::LastMessage().contains(u"Вилучення даних клієнта неможливе"_s));
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_client WHERE cor_cli_name = 'Used Ltd'"_s), 1);

        // The refused deletion ends with the row still stored. The second client has no
        // certificate, so it gets the ordinary question, and after a yes it must be gone from both
        // the table and the open grid.
        selectRecords(picker, {recordWith(picker, u"cor_cli_name"_s, u"Unused Ltd"_s)});
        TMessageBoxDlg::SetNextAnswer(IDYES);
        picker->actDelete->trigger();
        QCOMPARE(TMessageBoxDlg::LastMessage(), u"Вилучити виділену позицію ?"_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_client WHERE cor_cli_name = 'Unused Ltd'"_s), 0);
        QCOMPARE(recordWith(picker, u"cor_cli_name"_s, u"Unused Ltd"_s), -1);
        QVERIFY(db().exec(u"DELETE FROM cert"_s) && db().exec(u"DELETE FROM cert_client"_s));
    }

    void deletingSeveralRecordsAsksWithTheirNumber()
    {
        QVERIFY(db().exec(
            u"INSERT INTO measure (code, NAME) VALUES ('X1', 'x1'), ('X2', 'x2'), ('X3', 'x3')"_s));
        TfrmFreeInfo* picker = open(300);
        QVERIFY(picker);
        selectRecords(picker, {recordWith(picker, u"code"_s, u"X1"_s),
                               recordWith(picker, u"code"_s, u"X2"_s)});
        TMessageBoxDlg::SetNextAnswer(IDNO);
        picker->actDelete->trigger();
        QCOMPARE(TMessageBoxDlg::LastMessage(), u"Вилучити виділені позиції (2) ?"_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM measure WHERE code LIKE 'X%'"_s), 3);
        // Answering no keeps all three rows but clears the selection, so the records have to be
        // selected again before the next attempt.
        QVERIFY(picker->selectedRecords().isEmpty());

        selectRecords(picker, {recordWith(picker, u"code"_s, u"X1"_s),
                               recordWith(picker, u"code"_s, u"X3"_s)});
        TMessageBoxDlg::SetNextAnswer(IDYES);
        picker->actDelete->trigger();
        // X2 lies between the two selected records and must survive: the deletion covers the
        // chosen rows, not the range they span.
        QCOMPARE(
            db().selectValue(u"SELECT code FROM measure WHERE code LIKE 'X%'"_s, {})->toString(),
            u"X2"_s);
        QVERIFY(db().exec(u"DELETE FROM measure WHERE code LIKE 'X%'"_s));
    }

    void newCustomsOfficeTakesItsGroupFromTheCode()
    {
        // UA125 has the three digits a group needs and gets 125; UA12 is one short, so its group
        // stays NULL and the record is saved all the same.
        for (const auto& [code, rootkey] :
             {std::pair{u"UA125"_s, QVariant(125)}, std::pair{u"UA12"_s, QVariant()}}) {
            TfrmFreeInfo* picker = open(700);
            QVERIFY(picker);
            picker->actNew->trigger();
            QVERIFY(picker->model()->inserting());
            QVERIFY(picker->actSave->isEnabled() && !picker->actSelect->isEnabled());
            QCOMPARE(picker->StatusPanels[1]->text(), u"нова"_s);
            // Type the code into its cell.
            const int codeColumn = picker->model()->firstDataColumn() + 1;
            const QModelIndex cell = picker->model()->editRowIndex(codeColumn);
            picker->grid->setCurrentIndex(cell); // opens the cell's editor
            QApplication::processEvents();
            // The cell's editor takes the focus when it opens, which is how it is found here. Its
            // content is selected so that the typed code replaces it.
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, code);
            // Saving starts while the editor is still open, so the typed text has to reach the
            // model before the record is posted.
            picker->actSave->trigger();
            QVERIFY(!picker->model()->editing());
            const auto stored =
                db().selectValue(u"SELECT rootkey FROM duane WHERE code = ?"_s, {code});
            QVERIFY(stored.has_value());
            // Nullness is compared first because toInt turns a NULL into 0 and would hide the
            // difference.
            QCOMPARE(stored->isNull(), rootkey.isNull());
            if (!rootkey.isNull())
                QCOMPARE(stored->toInt(), rootkey.toInt());
            delete picker;
        }
        QVERIFY(db().exec(u"DELETE FROM duane WHERE code IN ('UA125', 'UA12')"_s));
    }

    void shortListIsKeptPerUser()
    {
        TfrmFreeInfo* picker = open(100);
        QVERIFY(picker);
        const int ua = recordWith(picker, u"a2code"_s, u"UA"_s);
        picker->grid->scrollTo(picker->model()->indexOfRecord(ua, 0));
        // A click on the indicator cell adds the record; Move adds the selection.
        QTest::mouseClick(picker->grid->viewport(), Qt::LeftButton, {},
                          picker->grid->visualRect(picker->model()->indexOfRecord(ua, 0)).center());
        QVERIFY(picker->shortList().contains(u"UA"_s));
        selectRecords(picker, {recordWith(picker, u"a2code"_s, u"PL"_s)});
        picker->actMove->trigger();
        QVERIFY(picker->shortList().contains(u"PL"_s));
        picker->actShortView->trigger();
        // The three defaults plus UA from the click and PL from Move make five.
        QCOMPARE(picker->model()->recordCount(), 5);
        picker->close();

        picker = open(100);
        QVERIFY(picker);
        QVERIFY(picker->shortViewMode()); // the view the user left is restored
        QCOMPARE(picker->model()->recordCount(), 5);
        selectRecords(picker, {recordWith(picker, u"a2code"_s, u"UA"_s)});
        // In the short view Move works the other way and takes the selected record out, so five
        // become four.
        picker->actMove->trigger();
        QCOMPARE(picker->model()->recordCount(), 4);
        QVERIFY(!picker->shortList().contains(u"UA"_s));
        picker->close();
    }

    void filterFromOpenerLimitsTheRecords()
    {
        QVERIFY(db().exec(
            u"INSERT INTO duane (code, NAME, rootkey, date_s) VALUES ('UA901010', 'A', 901, ?), ('UA902010', 'B', 902, ?)"_s,
            {QDate(2020, 1, 1), QDate(2020, 1, 1)}));
        // Two offices are stored but only the one in group 901 passes the filter, so the grid
        // starts with a single record.
        TfrmFreeInfo* picker = open(800, false, TDirFilter::group(901));
        QVERIFY(picker);
        QCOMPARE(picker->model()->recordCount(), 1);
        QCOMPARE(column(picker, 0, u"code"_s), u"UA901010"_s);
        picker->actNew->trigger();
        // Here the code is the first data column, while in directory 700 it is the second. The
        // value goes straight into the model, with no cell editor involved.
        picker->model()->setData(picker->model()->editRowIndex(picker->model()->firstDataColumn()),
                                 u"UA901020"_s);
        picker->actSave->trigger();
        QCOMPARE(
            db().selectValue(u"SELECT rootkey FROM duane WHERE code = 'UA901020'"_s, {})->toInt(),
            901);
        // The new record was given the filter's group, so it passes the filter and shows up beside
        // the first one.
        QCOMPARE(picker->model()->recordCount(), 2);
        QVERIFY(db().exec(u"DELETE FROM duane WHERE code LIKE 'UA90%'"_s));
    }

    void countryButtonOfAClientOpensANestedPicker()
    {
        QPointer<TfrmFreeInfo> clients = open(200);
        QVERIFY(clients);
        clients->actNew->trigger();
        const int country = clients->model()->firstDataColumn() + 3; // cor_cli_cnt
        clients->grid->setCurrentIndex(clients->model()->editRowIndex(country));
        QApplication::processEvents();
        // The lookup button belongs to the editor of the country cell, so that cell must be
        // current before the button can be found.
        auto* button = clients->grid->findChild<QToolButton*>(u"btnLookup"_s);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<TfrmFreeInfo> countries;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* picker = qobject_cast<TfrmFreeInfo*>(window);
            if (picker && picker != clients && picker->FormID == 100)
                countries = picker;
        }
        QVERIFY(countries);
        // Activating the countries window deactivates the client picker, which would normally
        // close it; an open nested picker has to hold that off.
        countries->activateWindow();
        QApplication::processEvents();
        QVERIFY(clients); // a picker with a child open stays
        const int ua = recordWith(countries, u"a2code"_s, u"UA"_s);
        selectRecords(countries, {ua});
        countries->actSelect->trigger();
        QTRY_VERIFY(countries.isNull());
        QVERIFY(clients);
        // One choice fills two cells of the row being edited: the country code and, in the next
        // column, its name.
        QCOMPARE(clients->model()->editRowIndex(country).data().toString(), u"UA"_s);
        QCOMPARE(clients->model()->editRowIndex(country + 1).data().toString(), u"UKRAINE"_s);
        QCOMPARE(opener->results, 0); // the nested result went to the client picker only
        // Cancelling drops the unfinished client, so this test leaves no row to delete.
        clients->actCancel->trigger();
    }

    void unknownDirectoryShowsWhyAndOpensNothing()
    {
        // The answer is queued first because the message box appears inside open(), which then
        // returns null.
        TMessageBoxDlg::SetNextAnswer(IDOK);
        QVERIFY(!opener->open(555));
        QCOMPARE(TMessageBoxDlg::LastMessage(), u"Неможливо відкрити класифікатор:\r\n555"_s);
    }

    void escapeAndDeactivationClose()
    {
        QPointer<TfrmFreeInfo> picker = open(300);
        QVERIFY(picker);
        QTest::keyClick(picker->grid, Qt::Key_Escape);
        QTRY_VERIFY(picker.isNull());

        picker = open(300);
        QVERIFY(picker);
        picker->activateWindow();
        // The picker must really be active before the opener is activated, or there would be no
        // deactivation to close it.
        QTRY_VERIFY(picker->isActiveWindow());
        opener->activateWindow();
        QTRY_VERIFY(picker.isNull());
    }
};

// Supplies main with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestFreeDir)
#include "tst_freedir.moc"
