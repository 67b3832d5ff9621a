// The editor page driven like a user: typing, keys, the ribbon commands, picker results.

#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "certpage/certeditpage.h"
#include "certpage/certificatestore.h"
#include "certpage/goodsgrid.h"
#include "refdata/datacache.h"
#include "spreadsheet/frmloadinvoice.h"
#include "spreadsheet/loadschemestore.h"
#include "spreadsheet/testworkbooks.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/datamodel.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"
#include "support/envguard.h"
#include "support/testdatabase.h"
#include "widgets/filechoice.h"
#include "widgets/messageboxdlg.h"
#include "widgets/showerrors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Each private slot is one test, and QtTest calls init() before it and cleanup() after it, so a
// test gets its own page on its own SQLite database. Editors are looked up by object name and the
// ribbon commands by action name; renaming one of them in the page breaks the lookups here.
class TestCertEditPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void typeSaveAndReload();
    void cancelRevertsOnlyTheLastEditor();
    void enterInAMemo();
    void zoomEnds();
    void pickedClientFillsTheConsigneeBox();
    void shrinkingTheGoodsGridOnSave();
    void goodsLineCommands();
    void goodsFromPickerAndImport();
    void goodsToTheDirectoryOnce();
    void importWindowBelongsToItsCertificate();
    void caseCommandsOnTheFocusedEditor();
    void focusedBoxIsDarkened();
    void countryNamedByTheLanguageKey();
    void cancelInTheGridReloadsTheLines();
    void documentMessagesAndBadDates();
    void fieldNavigation();
    void wheelScrollsThePage();
    void draggingThePage();
    void askSaveChangesAndExportCheck();

private:
    void showPage();
    // Gives null when the name belongs to no line edit; a field with several lines has to be asked
    // for through memo().
    QLineEdit* line(const char16_t* name)
    {
        return page->findChild<QLineEdit*>(QString::fromUtf16(name));
    }
    QPlainTextEdit* memo(const char16_t* name)
    {
        return page->findChild<QPlainTextEdit*>(QString::fromUtf16(name));
    }
    // Runs the command without a mouse click, so the keyboard focus stays in the editor the
    // command should work on. A failed check leaves only this helper, not the test that called it.
    // A disabled action does nothing when triggered.
    void trigger(const QString& action)
    {
        QAction* found = page->findChild<QAction*>(action);
        QVERIFY2(found, qPrintable(action));
        found->trigger();
    }
    // Waits until the editor really has the focus, because the page reacts to focus changes and
    // these may arrive with later events. The text goes in at the cursor; nothing is cleared
    // first.
    void typeInto(QWidget* editor, const QString& text)
    {
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, text);
    }
    // A failed query gives -1, which no test expects, so it cannot pass for an empty table.
    int count(const QString& sql) { return test->db()->selectValue(sql, {}).value_or(-1).toInt(); }

    // Declared before the page, so that on destruction the page goes first and its database after
    // it.
    std::unique_ptr<TestDatabase> test;
    std::unique_ptr<TCertEditPage> page;
};

void TestCertEditPage::init()
{
    // The order matters: the page is built on the open database, so the tables and the two
    // languages must exist before its constructor runs.
    test = std::make_unique<TestDatabase>(TEngine::SQLite);
    QVERIFY2(test->db(), qPrintable(test->error()));
    QVERIFY(CreateCertDataTables(*test->db()));
    QVERIFY(test->db()->exec(u"INSERT INTO language (lng, lngname_orig) VALUES (?, ?), (?, ?)"_s,
                             {u"EN"_s, u"English"_s, u"UK"_s, u"Українська"_s}));
    page = std::make_unique<TCertEditPage>(*test->db());
    page->resize(900, 700);
}

void TestCertEditPage::cleanup()
{
    // The page works on the database held by test, so it has to be gone before the database is
    // closed.
    page.reset();
    test.reset();
}

// Focus and key handling need an active window, so tests that type or move between fields call
// this first.
void TestCertEditPage::showPage()
{
    page->show();
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
}

void TestCertEditPage::typeSaveAndReload()
{
    showPage();
    // Showing a new certificate with its default values must not count as a change.
    QVERIFY(!page->dataChanged());
    typeInto(memo(u"col1_cor_cli_name"), u"Steel Works"_s);
    typeInto(line(u"ed_cor_number"), u"AB 1"_s);
    typeInto(line(u"ed_cor_dest_code"), u"de"_s);
    QCOMPARE(line(u"ed_cor_dest_code")->text(), u"DE"_s);
    QVERIFY(page->dataChanged());
    QVERIFY(page->btnSave->isEnabled());

    // Adding a line opens the cell editor at once. That editor is a temporary widget without a
    // known name, so the keys go to whatever has the focus.
    trigger(u"btnGoodAdd"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"pipes"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(page->GoodsGrid->rowCount(), 1);
    // The description takes several lines: Shift+Enter breaks, Enter ends the cell.
    const int oneLine = page->GoodsGrid->rowHeight(0);
    page->GoodsGrid->setCurrentCell(0, 0);
    page->GoodsGrid->editItem(page->GoodsGrid->currentItem());
    QApplication::processEvents();
    auto* description = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    QVERIFY(description);
    // Moves behind the existing text and drops a selection, so that the typed characters are added
    // and do not replace "pipes".
    description->moveCursor(QTextCursor::End);
    QTest::keyClick(description, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(description, u"10 bundles"_s);
    QTest::keyClick(description, Qt::Key_Return);
    QCOMPARE(page->GoodsGrid->cellValue(0, 0).toString(), u"pipes\n10 bundles"_s);
    QVERIFY(page->GoodsGrid->rowHeight(0) > oneLine);

    // The answer has to be set before the command: the dialog opens inside the save, and no user
    // is there to close it.
    TfrmShowErrors::SetNextAnswer(true); // many required fields are still empty
    trigger(u"btnSave"_s);
    QVERIFY(!page->dataChanged());
    // A new certificate gets its id from the first save, and the page then goes on in the Edit
    // state.
    QVERIFY(page->corId() > 0);
    QCOMPARE(page->editState(), TCertEditPage::TEditState::Edit);
    QCOMPARE(
        count(u"SELECT count(*) FROM cert WHERE cor_number = 'AB 1' AND cor_dest_code = 'DE'"_s),
        1);
    // char(10) is the line feed in SQLite, so the break made with Shift+Enter is stored as a
    // single character.
    QCOMPARE(
        count(
            u"SELECT count(*) FROM cert_goods WHERE cor_g_name = 'pipes' || char(10) || '10 bundles'"_s),
        1);

    // A second page on the same database can only show what was really stored, not what the first
    // page still holds in memory.
    TCertEditPage reloaded(*test->db());
    QVERIFY(reloaded.LoadCertificate(page->corId()));
    QCOMPARE(reloaded.findChild<QPlainTextEdit*>(u"col1_cor_cli_name"_s)->toPlainText(),
             u"Steel Works"_s);
    // Nobody typed this value in the test; UA comes from the defaults of a new certificate.
    QCOMPARE(reloaded.findChild<QLineEdit*>(u"ed_cor_orig_code"_s)->text(), u"UA"_s);
    QCOMPARE(reloaded.GoodsGrid->cellValue(0, 0).toString(), u"pipes\n10 bundles"_s);
    QVERIFY(!reloaded.dataChanged());

    TfrmShowErrors::SetNextAnswer(false);
    typeInto(line(u"ed_cor_number"), u"2"_s);
    trigger(u"btnSave"_s);
    QVERIFY2(page->dataChanged(), "No in the missing-fields dialog keeps the changes");
    // The row still has the old number, so the refused save wrote nothing.
    QCOMPARE(count(u"SELECT count(*) FROM cert WHERE cor_number = 'AB 1'"_s), 1);
}

void TestCertEditPage::cancelRevertsOnlyTheLastEditor()
{
    showPage();
    typeInto(line(u"ed_cor_number"), u"12"_s);
    // More typing in the same editor belongs to the same change: the count stays 1 after "12" and
    // "34", and becomes 2 only when another editor is edited.
    QTest::keyClicks(line(u"ed_cor_number"), u"34"_s);
    QCOMPARE(page->editChangeCount(), 1);
    typeInto(line(u"ed_cor_fill_place"), u"Kyiv"_s);
    QCOMPARE(page->editChangeCount(), 2);
    QVERIFY(page->btnCancel->isEnabled());

    trigger(u"btnCancel"_s);
    // Cancel gives back the value the last editor had before it was edited. The number keeps
    // "1234", so the page still counts as changed, but there is no second step back and the button
    // goes off.
    QCOMPARE(line(u"ed_cor_fill_place")->text(), QString());
    QCOMPARE(line(u"ed_cor_number")->text(), u"1234"_s);
    QCOMPARE(page->editChangeCount(), 1);
    QVERIFY(page->dataChanged());
    QVERIFY(!page->btnCancel->isEnabled());
}

void TestCertEditPage::enterInAMemo()
{
    showPage();
    QPlainTextEdit* name = memo(u"col1_cor_cli_name");
    typeInto(name, u"Steel"_s);
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY2(name->hasFocus(), "Enter on a non-empty line inserts a line break");
    QTest::keyClicks(name, u"Works"_s);
    QCOMPARE(name->toPlainText(), u"Steel\nWorks"_s);
    // The first Enter ends the line "Works" and leaves the cursor on an empty third line. The
    // second finds that line empty and moves the focus without adding a break, which is why the
    // text ends with exactly one line break.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY2(memo(u"col1_cor_cli_adr")->hasFocus(), "Enter on an empty line moves on");
    QCOMPARE(name->toPlainText(), u"Steel\nWorks\n"_s);

    // In the empty address memo, Up has no line to go to and returns to the field before it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTRY_VERIFY(name->hasFocus());
    // An editor with a single line has no break to insert, so the first Enter already moves on.
    typeInto(line(u"ed_cor_number"), u"7"_s);
    QTest::keyClick(line(u"ed_cor_number"), Qt::Key_Return);
    QTRY_VERIFY(line(u"ed_cor_btw2_code")->hasFocus());
}

void TestCertEditPage::zoomEnds()
{
    showPage();
    QSlider* zoom = page->ZoomTrackBar;
    QCOMPARE(page->Page->width(), 822);
    zoom->setValue(zoom->maximum());
    QCOMPARE(DocsZoom(), 200);
    // At 200 percent every size is twice the size at 100: 822 by 1334 becomes 1644 by 2668, and
    // the box at 40, 1080 moves to 80, 2160.
    QCOMPARE(page->Page->width(), 1644);
    QCOMPARE(page->Page->height(), 2668);
    QCOMPARE(page->ZoomLabel->text(), u"200%"_s);
    QCOMPARE(page->panel(u"Col10"_s)->geometry(), QRect(80, 2160, 1482, 424));
    // Going back must give exactly the first numbers, so a page that scaled its current sizes and
    // gathered rounding errors would fail here.
    zoom->setValue(zoom->minimum());
    QCOMPARE(DocsZoom(), 100);
    QCOMPARE(page->Page->geometry().size(), QSize(822, 1334));
    QCOMPARE(page->panel(u"Col10"_s)->geometry(), QRect(40, 1080, 741, 212));
}

void TestCertEditPage::pickedClientFillsTheConsigneeBox()
{
    showPage();
    int askedDir = 0;
    // Stands in for the directory window: it notes which directory was asked for and opens
    // nothing. The answer is then sent by hand as the message a picker would send.
    page->setDirOpener([&](int, int dirId, QWidget*, const QString&, bool) {
        askedDir = dirId;
        return nullptr;
    });
    // The click also tells the page which box is asking. The answer carries just the directory id
    // 200 and the record, so without this step it could not be matched to box 3.
    QTest::mouseClick(page->findChild<QWidget*>(u"col3_client"_s), Qt::LeftButton);
    QCOMPARE(askedDir, 200);
    SendWindowMessage(page.get(), WM_DIRRESULT, nullptr, 200, 0,
                      u"<dir count=\"1\"><record><COR_CLI_NAME>Stahl GmbH</COR_CLI_NAME>"
                      u"<COR_CLI_ADR>Berlin</COR_CLI_ADR><COR_CLI_CNT>DE</COR_CLI_CNT>"
                      u"<COR_CLI_CNT_NAME>GERMANY</COR_CLI_CNT_NAME></record></dir>"_s);
    QCOMPARE(memo(u"col3_cor_cli_name")->toPlainText(), u"Stahl GmbH"_s);
    QCOMPARE(memo(u"col3_cor_cli_adr")->toPlainText(), u"Berlin"_s);
    QCOMPARE(line(u"col3_cor_cli_cnt")->text(), u"DE"_s);
    QCOMPARE(line(u"col3_cor_cli_cnt_name")->text(), u"GERMANY"_s);
    // The exporter box has fields of the same kind and must stay empty.
    QVERIFY(memo(u"col1_cor_cli_name")->toPlainText().isEmpty());
    QVERIFY(page->dataChanged());
}

void TestCertEditPage::shrinkingTheGoodsGridOnSave()
{
    TCertificate stored;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"})
        stored.goods << QVariantList{QString::fromUtf16(name)};
    // Saved without the page, so the lines reach the grid by loading and the later save has to
    // update an existing certificate.
    const TSaveResult saved = SaveCertificate(*test->db(), stored);
    QVERIFY(saved.ok);
    showPage();
    QVERIFY(page->OpenCertificate(saved.corId, false));
    QCOMPARE(page->GoodsGrid->rowCount(), 5);

    page->GoodsGrid->setFocus();
    // The second index applies to the grid after the first deletion: removing row 1 takes b and
    // leaves a, c, d, e; removing row 2 then takes d. What remains is a, c, e.
    for (int row : {1, 2}) {
        page->GoodsGrid->setCurrentCell(row, 0);
        TMessageBoxDlg::SetNextAnswer(IDYES); // the line has a description
        trigger(u"btnGoodDel"_s);
    }
    QCOMPARE(page->GoodsGrid->rowCount(), 3);
    QVERIFY(page->dataChanged());
    TfrmShowErrors::SetNextAnswer(true);
    QVERIFY(page->SaveCertificate(false));
    QCOMPARE(count(u"SELECT count(*) FROM cert_goods"_s), 3);
    // The stored lines are numbered anew without gaps, so c, once third, is now number 2.
    QCOMPARE(count(u"SELECT count(*) FROM cert_goods WHERE cor_g_num = 2 AND cor_g_name = 'c'"_s),
             1);
    // The save changed the certificate in place and did not add another one.
    QCOMPARE(count(u"SELECT count(*) FROM cert"_s), 1);
}

void TestCertEditPage::goodsLineCommands()
{
    showPage();
    trigger(u"btnGoodAdd"_s);
    trigger(u"btnGoodAdd"_s);
    QCOMPARE(page->GoodsGrid->rowCount(), 1); // an untouched new line is not added twice
    page->GoodsGrid->setCellValue(0, 0, u"pipes"_s);
    page->GoodsGrid->setCellValue(0, 5, QDate(2024, 2, 3));
    page->GoodsGrid->setCurrentCell(0, 0);
    // Copies the current line, which is why the current cell is set just before.
    trigger(u"btnGoodDbl"_s);
    QCOMPARE(page->GoodsGrid->rowCount(), 2);
    QCOMPARE(page->GoodsGrid->cellValue(1, 0).toString(), u"pipes"_s);
    QVERIFY2(page->GoodsGrid->cellValue(1, 5).isNull(), "the copy has no invoice date");

    page->GoodsGrid->setCellValue(1, 0, QString());
    page->GoodsGrid->setCurrentCell(1, 0);
    // The row can only disappear if this answer is never used: a question would get No and keep
    // the line.
    TMessageBoxDlg::SetNextAnswer(IDNO); // would refuse if asked
    trigger(u"btnGoodDel"_s);
    QCOMPARE(page->GoodsGrid->rowCount(), 1); // no question for an empty description
    // Takes back the unused answer, so that it cannot reach a later question.
    TMessageBoxDlg::SetNextAnswer(std::nullopt);

    page->GoodsGrid->setCurrentCell(0, 0);
    // With a description the question does come, and No keeps the line.
    TMessageBoxDlg::SetNextAnswer(IDNO);
    trigger(u"btnGoodDel"_s);
    QCOMPARE(page->GoodsGrid->rowCount(), 1);
}

void TestCertEditPage::goodsFromPickerAndImport()
{
    showPage();
    int askedDir = 0;
    page->setDirOpener([&](int, int dirId, QWidget*, const QString&, bool) {
        askedDir = dirId;
        return nullptr;
    });
    trigger(u"btnGoodFrom"_s);
    QCOMPARE(askedDir, 400);
    SendWindowMessage(page.get(), WM_DIRRESULT, nullptr, 400, 0,
                      u"<dir><record><G_NAME>Steel pipes</G_NAME><G_UNIT_CODE>166</G_UNIT_CODE>"
                      u"<G_UNIT_NAME>kg</G_UNIT_NAME></record></dir>"_s);
    // Shows where the fields go: the name to column 0, the unit code to 2 and the unit name to 3.
    // Columns the record does not mention stay null and do not become empty text.
    QCOMPARE(page->GoodsGrid->lines(), (QList<QVariantList>{{u"Steel pipes"_s, QVariant(), u"166"_s,
                                                             u"kg"_s, QVariant(), QVariant()}}));
    QVERIFY(page->dataChanged());

    // Imported goods come only from the page's own import window (importWindow... below).
    SendWindowMessage(
        page.get(), WM_DIRRESULT, nullptr, 500, 0,
        u"<dir><record><column><index>0</index><value>stray</value></column></record></dir>"_s);
    // The message looks like an import result but carries ticket 0 and no import window was
    // opened, so the page drops it.
    QCOMPARE(page->GoodsGrid->rowCount(), 1);
    page->GoodsGrid->setLines({{u"one"_s}, {u"two"_s}});

    // The unit cell's button asks for the units directory; its answer fills that line.
    page->GoodsGrid->setCurrentCell(1, 2);
    // Emits the grid's signal directly, in place of a click on the button inside the cell.
    Q_EMIT page->GoodsGrid->unitButtonClicked(1);
    QCOMPARE(askedDir, 300);
    SendWindowMessage(page.get(), WM_DIRRESULT, nullptr, 300, 0,
                      u"<dir><record><CODE>166</CODE><LATCODE>KGM</LATCODE></record></dir>"_s);
    QCOMPARE(page->GoodsGrid->cellValue(1, 2).toString(), u"166"_s);
    // From the units directory the column for the unit name takes the LATCODE field.
    QCOMPARE(page->GoodsGrid->cellValue(1, 3).toString(), u"KGM"_s);
    // The first line also has no unit, but only the line that asked is filled.
    QVERIFY(page->GoodsGrid->cellValue(0, 2).isNull());
}

void TestCertEditPage::goodsToTheDirectoryOnce()
{
    showPage();
    page->GoodsGrid->setLines(
        {{u"Steel pipes"_s, 1.0, u"166"_s, u"kg"_s}, {u"STEEL  pipes "_s, 2.0, u"166"_s, u"KG"_s}});
    for (int row : {0, 1}) {
        page->GoodsGrid->setCurrentCell(row, 0);
        trigger(u"btnGoodTo"_s);
    }
    QCOMPARE(count(u"SELECT count(*) FROM goods"_s), 1);
    // The directory keeps the first spelling; the second command neither adds a row nor changes
    // the stored one.
    QCOMPARE(
        count(u"SELECT count(*) FROM goods WHERE g_name = 'Steel pipes' AND g_unit_name = 'kg'"_s),
        1);
}

void TestCertEditPage::caseCommandsOnTheFocusedEditor()
{
    showPage();
    QLineEdit* place = line(u"ed_cor_fill_place");
    typeInto(place, u"kyiv city"_s);
    // Selects "kyiv" only, so the second word must keep its small letter.
    place->setSelection(0, 4);
    trigger(u"btnFirstUpper"_s);
    QCOMPARE(place->text(), u"Kyiv city"_s);
    // Without a selection the upper case command takes the whole text.
    place->deselect();
    trigger(u"btnEditToUpper"_s);
    QCOMPARE(place->text(), u"KYIV CITY"_s);
    trigger(u"btnEditSelectAll"_s);
    QCOMPARE(place->selectedText(), u"KYIV CITY"_s);
}

void TestCertEditPage::focusedBoxIsDarkened()
{
    showPage();
    QFrame* box = page->panel(u"col9"_s);
    const QColor normal = box->palette().color(QPalette::Window);
    QCOMPARE(normal, QColor(255, 255, 204));
    line(u"ed_cor_fill_name")->setFocus();
    // The dark colour is 95 percent of the normal one, rounded down: 255 gives 242 and 204 gives
    // 193. The check repeats for a while because the colour follows the focus change.
    QTRY_COMPARE(box->palette().color(QPalette::Window), QColor(242, 242, 193));
    line(u"ed_cor_number")->setFocus();
    // When the focus goes to another box, the first one must get its normal colour back.
    QTRY_COMPARE(box->palette().color(QPalette::Window), normal);
}

void TestCertEditPage::countryNamedByTheLanguageKey()
{
    // The default database's reference data through the program's session and cache.
    QTemporaryDir home;
    // Points the program's home at an empty temporary folder before anything connects, so the
    // default database is made there and not in a real installation.
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    QDir().mkpath(home.filePath(u"database"_s));
    QCOMPARE(ConnectDatabase({{u"CertData"_s, u"database"_s}}, u"database"_s, false),
             ConnectedAsConfigured);
    // The country names come through this cache, so it has to exist before the page looks up a
    // code.
    CreateDataCache(CertDataAlias);
    {
        // The page lives in its own block, so that it is destroyed before the cache and the
        // connection it uses are shut down below.
        TCertEditPage countries(*dmRemote().GetDatabase(CertDataAlias));
        countries.show();
        QApplication::setActiveWindow(&countries);
        QVERIFY(QTest::qWaitForWindowActive(&countries));
        auto* language = countries.findChild<QComboBox*>(u"ed_cor_lang"_s);
        // The language is chosen first, because it decides in which language the country's name is
        // filled in.
        language->setCurrentIndex(language->findText(u"УКРАЇНСЬКА"_s));
        auto* code = countries.findChild<QLineEdit*>(u"ed_cor_dest_code"_s);
        code->setFocus();
        QTest::keyClicks(code, u"pl"_s);
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(countries.findChild<QLineEdit*>(u"ed_cor_dest_name"_s)->text(), u"ПОЛЬЩА"_s);
        QVERIFY(!code->property("invalid").toBool());

        int asked = 0;
        bool shortList = false;
        countries.setDirOpener(
            [&](int, int dirId, QWidget*, const QString&, bool shortView) -> QWidget* {
                asked = dirId;
                shortList = shortView;
                return nullptr;
            });
        // The button inside the editor is an action that belongs to the line edit, so it is
        // searched there and not on the page.
        countries.findChild<QLineEdit*>(u"ed_cor_btw2_code"_s)
            ->findChild<QAction*>(u"ed_cor_btw2_code_button"_s)
            ->trigger();
        QCOMPARE(asked, 100);
        QVERIFY2(shortList, "box 2 asks for the short list");
        // The record brings the name in both languages, and the page has to pick the one for the
        // chosen language.
        SendWindowMessage(&countries, WM_DIRRESULT, nullptr, 100, 0,
                          u"<dir><record><A2CODE>UA</A2CODE><NAME_EN>UKRAINE</NAME_EN>"
                          u"<NAME_UK>УКРАЇНА</NAME_UK></record></dir>"_s);
        QCOMPARE(countries.findChild<QLineEdit*>(u"ed_cor_btw2_code"_s)->text(), u"UA"_s);
        QCOMPARE(countries.findChild<QLineEdit*>(u"ed_cor_btw2_name"_s)->text(), u"УКРАЇНА"_s);

        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, u"QQ"_s);
        QTest::keyClick(code, Qt::Key_Return);
        // The code stays as typed and only the property "invalid" is set, so the user can go on
        // and correct it later.
        QVERIFY2(code->property("invalid").toBool(), "an unknown code is marked, not refused");
        QCOMPARE(code->text(), u"QQ"_s);
    }
    // Taken down in the reverse order of the setup: cache, session, server, and last the variable.
    // The temporary folder is deleted after that, when the function ends.
    FreeDataCache();
    dmRemote().SetActive(false);
    FreeEmbeddedServer();
    qunsetenv("PLEMO_HOME");
}

void TestCertEditPage::cancelInTheGridReloadsTheLines()
{
    TCertificate stored;
    stored.goods = {{u"a"_s}, {u"b"_s}};
    const TSaveResult saved = SaveCertificate(*test->db(), stored);
    QVERIFY(saved.ok);
    showPage();
    QVERIFY(page->OpenCertificate(saved.corId, false));
    page->GoodsGrid->setFocus();
    QTRY_VERIFY(page->GoodsGrid->hasFocus());
    // Two kinds of change, an edited cell and an added line, are made so that one Cancel has to
    // undo both.
    page->GoodsGrid->setCellValue(0, 0, u"changed"_s);
    trigger(u"btnGoodAdd"_s);
    QVERIFY(page->dataChanged());
    // Adding a line moved the focus into a cell editor. Cancel depends on where the focus is, and
    // with the grid focused it loads the stored lines again and does not step back a single
    // editor.
    page->GoodsGrid->setFocus();
    trigger(u"btnCancel"_s);
    QCOMPARE(page->GoodsGrid->rowCount(), 2);
    QCOMPARE(page->GoodsGrid->cellValue(0, 0).toString(), u"a"_s);
    // With the lines as stored and no other editor touched, nothing is left to save.
    QVERIFY(!page->dataChanged());
}

void TestCertEditPage::documentMessagesAndBadDates()
{
    showPage();
    SendWindowMessage(page.get(), WM_SETDOCSTEXT, nullptr, 0, 0, u"invoice 17\ncontract 4"_s);
    QCOMPARE(memo(u"ed_order_docs")->toPlainText(), u"invoice 17\ncontract 4"_s);
    // Says that the attached documents changed. That counts as a change of the certificate too,
    // until the flags are reset.
    SendWindowMessage(page.get(), WM_DOCSCHANGED, nullptr, 1);
    QVERIFY(page->dataChanged());
    page->ResetChangeFlags();
    QVERIFY(!page->dataChanged());

    QLineEdit* date = line(u"ed_cor_iss_date");
    // February 2024 has 29 days, so this is a well-formed text but no date; the editor is marked
    // and not emptied.
    typeInto(date, u"31.02.2024"_s);
    QTest::keyClick(date, Qt::Key_Return);
    QVERIFY(date->property("invalid").toBool());
    // Enter has moved the focus on, so the test goes back and selects the old text for the new
    // typing to replace it.
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, u"28.02.2024"_s);
    QTest::keyClick(date, Qt::Key_Return);
    QVERIFY(!date->property("invalid").toBool());
    // The page hands the field out as a real date, not as the typed text.
    QCOMPARE(page->values().cert.value(u"cor_iss_date"_s).toDate(), QDate(2024, 2, 28));
}

void TestCertEditPage::fieldNavigation()
{
    showPage();
    trigger(u"btnFirstField"_s);
    QLineEdit* first = line(u"col1_cor_cli_code");
    QTRY_VERIFY(first->hasFocus());
    // There is no wrap to the last field: at the first one Up does nothing.
    QTest::keyClick(first, Qt::Key_Up);
    QVERIFY2(first->hasFocus(), "Up on the first field stays");
    QTest::keyClick(first, Qt::Key_Down);
    QTRY_VERIFY(memo(u"col1_cor_cli_name")->hasFocus());
    trigger(u"btnPriorField"_s);
    QTRY_VERIFY(first->hasFocus());

    // Box 7 is followed by the goods grid, then box 11.
    memo(u"ed_cor_remarks")->setFocus();
    // The grid is one stop in this order: the next command leaves it whole and does not walk
    // through its cells.
    trigger(u"btnNextField"_s);
    QTRY_VERIFY(page->GoodsGrid->hasFocus());
    trigger(u"btnNextField"_s);
    QTRY_VERIFY(memo(u"ed_cor_iss_cust_name")->hasFocus());

    QLineEdit* last = line(u"ed_order_issued");
    last->setFocus();
    QTRY_VERIFY(last->hasFocus());
    // Down and Enter are both tried, because both normally move on and neither may wrap to the
    // first field.
    QTest::keyClick(last, Qt::Key_Down);
    QTest::keyClick(last, Qt::Key_Return);
    QVERIFY2(last->hasFocus(), "the last field keeps the focus");
}

void TestCertEditPage::wheelScrollsThePage()
{
    showPage();
    QScrollBar* bar = page->PageScroll->verticalScrollBar();
    // The bar needs more room than the 180 pixels expected below; otherwise its end would stop the
    // scrolling and falsify the numbers.
    QVERIFY(bar->maximum() > 200);
    QWidget* viewport = page->PageScroll->viewport();
    const QPoint at(viewport->width() - 5, 5);
    // One wheel notch is 120 units, so -240 means two notches down: 2 times 90 is 180. One notch
    // up then leaves 180 - 90 = 90.
    QWheelEvent down(at, viewport->mapToGlobal(at), {}, {0, -240}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    QCOMPARE(bar->value(), 180); // 90 pixels per notch
    QWheelEvent up(at, viewport->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    QCOMPARE(bar->value(), 90);
}

void TestCertEditPage::draggingThePage()
{
    showPage();
    QScrollBar* bar = page->PageScroll->verticalScrollBar();
    QFrame* box = page->panel(u"Col5"_s);
    const QPoint local(box->width() - 3, box->height() - 3); // no editor there
    const QPoint global = box->mapToGlobal(local);
    // Sends the event straight to the box, with the offset added to both the local and the global
    // position, so the real mouse pointer plays no part.
    auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local + offset, global + offset, Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    send(QEvent::MouseMove, {0, -150}, Qt::LeftButton);
    // The page follows the hand: pulling it up by 150 pixels scrolls down by 150.
    QCOMPARE(bar->value(), 150);
    send(QEvent::MouseButtonRelease, {0, -150}, Qt::NoButton);
    send(QEvent::MouseMove, {0, -300}, Qt::NoButton);
    QCOMPARE(bar->value(), 150); // moving without the button scrolls nothing
}

void TestCertEditPage::askSaveChangesAndExportCheck()
{
    showPage();
    typeInto(line(u"ed_cor_number"), u"N1"_s);
    TMessageBoxDlg::SetNextAnswer(IDNO);
    // True means the caller may go on. With No that is so although nothing was saved, which the
    // row count confirms.
    QVERIFY(page->AskSaveChanges(false));
    QCOMPARE(count(u"SELECT count(*) FROM cert"_s), 0);
    // The refused save left the change in place, so the second call asks again, and this time the
    // missing fields also have to be accepted.
    TMessageBoxDlg::SetNextAnswer(IDYES);
    TfrmShowErrors::SetNextAnswer(true);
    QVERIFY(page->AskSaveChanges(true));
    QCOMPARE(count(u"SELECT count(*) FROM cert WHERE cor_number = 'N1'"_s), 1);
    QVERIFY(!page->dataChanged());

    TfrmShowErrors::SetNextAnswer(false); // the stored certificate misses many fields
    // There are no changes to save now, yet the stored certificate is still checked, and No in the
    // list of missing fields stops the export.
    QVERIFY(!page->SaveBeforeExport());
    TfrmShowErrors::SetNextAnswer(true);
    QVERIFY(page->SaveBeforeExport());
}

namespace {

// The import window of the page, once it is shown.
TfrmLoadInvoice* shownImportWindow()
{
    // The import window is a window of its own and no child to search for on the page. Hidden ones
    // are skipped, since a closed window can exist a little longer until it is deleted.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<TfrmLoadInvoice*>(top); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Clicks the real tool button and does not trigger the action, so the button must also be present
// on a bar. Bars without the action give null and are passed over; if none has it, the test fails.
void clickToolButton(QWidget* window, const QString& action)
{
    auto* found = window->findChild<QAction*>(action);
    QVERIFY2(found, qPrintable(action));
    for (auto* bar : window->findChildren<QToolBar*>()) {
        if (QWidget* button = bar->widgetForAction(found)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(u"no button for "_s + action));
}

} // namespace

void TestCertEditPage::importWindowBelongsToItsCertificate()
{
    QString error;
    QVERIFY2(!TestWorkbookFolder(&error).isEmpty(), qPrintable(error));
    QTemporaryDir home;
    // Declared after the folder, so the variable is put back before the folder is deleted.
    EnvGuard guard("PLEMO_HOME", home.path().toUtf8());
    {
        // A stored scheme: descriptions from column C of rows 6 to 8.
        TLoadScheme scheme;
        // Rows and columns are counted from 0 here: 5 to 7 are the sheet's rows 6 to 8, and 2 is
        // column C.
        scheme.item(TLoadScheme::StartRow).setRow(5);
        scheme.item(TLoadScheme::EndRow).setRow(7);
        scheme.item(TLoadScheme::Description).setColumn(2);
        TXmlIniFile ini;
        TLoadSchemeStore(ini).save(u"Grain"_s, scheme, false);
    }
    showPage();
    typeInto(line(u"ed_cor_number"), u"UA-77"_s);

    // Answers the file question in advance, as it comes up while the import window is being
    // opened.
    SetNextFileChoice(QStringList{TestWorkbook(u"invoice_a.xlsx"_s)});
    page->openGoodsImport(100, {});
    // The pointer turns null by itself when the window is deleted, and that is how the test sees
    // below that it has closed.
    QPointer<TfrmLoadInvoice> window = shownImportWindow();
    QVERIFY(window);
    // The number was only typed and never saved, so the title must come from the editor.
    QVERIFY2(window->windowTitle().contains(u"UA-77"_s), qPrintable(window->windowTitle()));
    clickToolButton(window, u"btnLoad"_s);
    QTRY_VERIFY(window.isNull());
    // Rows 6 to 8 of the sheet give three lines.
    QCOMPARE(page->GoodsGrid->rowCount(), 3);
    QCOMPARE(page->GoodsGrid->cellValue(0, 0).toString(), u"Пшениця озима"_s);

    // Opened again, its bindings changed, then the page takes another certificate: the
    // window asks, keeps the scheme on Yes, and closes.
    SetNextFileChoice(QStringList{TestWorkbook(u"invoice_a.xlsx"_s)});
    page->openGoodsImport(100, {});
    window = shownImportWindow();
    QVERIFY(window);
    auto* tree = window->findChild<QTreeWidget*>(u"SchemeTree"_s);
    QVERIFY(tree);
    // The caption is looked up in the current language, because that is what the tree shows.
    const QList<QTreeWidgetItem*> weight = tree->findItems(
        PickLangText(TLoadScheme::caption(TLoadScheme::GrossWeight)), Qt::MatchExactly);
    QCOMPARE(weight.size(), 1);
    // Gross weight from column F, by a double click on its header.
    tree->setCurrentItem(weight.front());
    auto* header = window->findChild<QTableView*>(u"SheetView"_s)->horizontalHeader();
    // The click has to hit the middle of the header section with index 5, which is column F; the
    // position is taken from the header so that it holds for any column width.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(header->sectionViewportPosition(5) + header->sectionSize(5) / 2,
                              header->height() / 2));
    QCOMPARE(weight.front()->text(1), u"F"_s);
    // Noted while the window still exists; the late message at the end needs it.
    const qint64 oldTicket = window->target().ticket;

    // Yes to the question about the changed scheme, which comes while the page switches to the new
    // certificate.
    TMessageBoxDlg::SetNextAnswer(IDYES);
    page->PrepareNewCertificate();
    QTRY_VERIFY(window.isNull());
    // Read through a new object, so the check sees what was stored. Still one scheme named Grain:
    // the change went into the old entry and made no second one.
    TXmlIniFile ini;
    const TLoadSchemeStore store(ini);
    QCOMPARE(store.names(), QStringList{u"Grain"_s});
    QCOMPARE(store.scheme(store.entries().first().id).item(TLoadScheme::GrossWeight).column, 5);

    // A result for the certificate the page no longer holds is never loaded.
    SendWindowMessage(
        page.get(), WM_DIRRESULT, nullptr, 500, oldTicket,
        u"<dir><record><column><index>0</index><value>late</value></column></record></dir>"_s);
    // The ticket was valid once, but it belongs to the certificate the page has left, so the new
    // one stays without goods.
    QCOMPARE(page->GoodsGrid->rowCount(), 0);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestCertEditPage)
#include "tst_certeditpage.moc"
