// The frequent commands from the keyboard in the running program: each key drives its
// command once, only on its own tab, and the tool tips name the keys.
#include "certpage/certeditpage.h"
#include "certpage/goodsgrid.h"
#include "frametestenv.h"
#include "register/registerview.h"
#include "storage/dbdatabase.h"
#include "widgets/filechoice.h"
#include "widgets/ribbonbutton.h"
#include "widgets/showerrors.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

// The program is started once for the whole class, so certificates made by one test are still
// there in the next. Counts are therefore compared with a value taken at the start of the test, or
// limited to one number. Tests begin on the register through onList, and cleanup brings the window
// back there.
class TestMainFrmKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFrameTestHome> home;
    TMainFrm* frm = nullptr;

    // A missing database or value gives -1, which no expected count equals.
    static qint64 count(const QString& sql)
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        return db ? db->selectValue(sql, {}).value_or(QVariant(-1)).toLongLong() : -1;
    }

    // A key pressed where the focus is, as the user presses it.
    // Saves with Ctrl+S, going on although boxes are still empty.
    void save()
    {
        // Set for this one save and cleared right after it, so an answer that was not needed
        // cannot settle a later question.
        TfrmShowErrors::SetNextAnswer(true);
        press(Qt::CTRL | Qt::Key_S);
        TfrmShowErrors::SetNextAnswer(std::nullopt);
    }

    void press(QKeyCombination key)
    {
        // Keys go to the widget with the focus, because that widget may take a key before the
        // window's commands see it, as an open cell editor does with Escape. The main window
        // stands in when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frm;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }

    // Puts the keyboard on the register and makes sure a row is current, since the edit, copy,
    // export and delete keys act on the current certificate. An empty register is left without
    // one.
    void onList()
    {
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
        QTreeView* grid = Ui(frm).RegisterView->ListGrid;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        if (!grid->currentIndex().isValid() && grid->model()->rowCount() > 0)
            grid->setCurrentIndex(grid->model()->index(0, 0));
    }

    // Types at the cursor without clearing the box, so typing X after a save is a change to the
    // stored number.
    void typeNumber(const QString& number)
    {
        QWidget* editor = Ui(frm).CertPage->editor(u"ed_cor_number"_s);
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, number);
    }

    // Searches within one tab because both tabs can hold a button of the same name, such as
    // btnIMFX. A missing button yields a text with its name, so a failed comparison tells which
    // one was sought.
    QString toolTip(const QString& name, TRibbonTab* tab)
    {
        auto* button = tab->findChild<QToolButton*>(name);
        return button ? button->toolTip() : u"<no button %1>"_s.arg(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
        QTRY_VERIFY(Ui(frm).RegisterView);
        // Two certificates give the register rows to act on. The enabled edit button below is the
        // sign that the register is ready for them.
        QVERIFY(AddCertificate(frm, 1));
        QVERIFY(AddCertificate(frm, 2));
        QTRY_VERIFY(Part<QToolButton>(Ui(frm).ribList, u"btnEditCert"_s)->isEnabled());
    }

    // A failed case leaves the editor without its changes, so the next starts on the list.
    void cleanup()
    {
        if (frm->WndState == wsList)
            return;
        // Leaves by the mouse and answers No, so the way back does not depend on the keys under
        // test. The answer is cleared again afterwards.
        TMessageBoxDlg::SetNextAnswer(IDNO);
        QTest::mouseClick(Part<QToolButton>(Ui(frm).ribEdit, u"btnBack"_s), Qt::LeftButton);
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
        QCOMPARE(frm->WndState, wsList);
    }

    void cleanupTestCase()
    {
        SetNextFileChoice(std::nullopt);
        StopProgram();
        home.reset();
    }

    void newSaveCancelAndBack()
    {
        onList();
        press(Qt::CTRL | Qt::Key_N);
        QCOMPARE(frm->WndState, wsNew);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        typeNumber(u"KB000001"_s);
        QVERIFY(frm->CertificateChanged());
        save();
        QVERIFY(!frm->CertificateChanged());
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert WHERE cor_number = 'KB000001'"_s), 1);

        // Esc drops the changes typed since the save.
        typeNumber(u"X"_s);
        QVERIFY(frm->CertificateChanged());
        // Cancel stays on the editor page. As nothing is unsaved any more, Alt+Left below needs no
        // answer prepared for the question about changes.
        press(Qt::Key_Escape);
        QVERIFY(!frm->CertificateChanged());

        press(Qt::ALT | Qt::Key_Left);
        QCOMPARE(frm->WndState, wsList);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
    }

    void escapeInAnOpenCellEditorEndsOnlyTheCell()
    {
        onList();
        press(Qt::CTRL | Qt::Key_N);
        QCOMPARE(frm->WndState, wsNew);
        typeNumber(u"KB000002"_s);
        auto* grid = Ui(frm).CertPage->findChild<TGoodsGrid*>();
        QVERIFY(grid);
        auto* toolbar = Part<QToolBar>(Ui(frm).CertPage, u"GoodsToolbar"_s);
        QTest::mouseClick(
            toolbar->widgetForAction(Part<QAction>(Ui(frm).CertPage, u"btnGoodAdd"_s)),
            Qt::LeftButton);
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QTRY_VERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* cell = QApplication::focusWidget();
        // A focus widget other than the grid proves that the cell's editor is open; otherwise the
        // next Escape would be a plain Cancel.
        QVERIFY(cell && cell != grid);
        QTest::keyClicks(cell, u"Steel"_s);
        // The first Esc drops the cell's text only; the added line stays.
        press(Qt::Key_Escape);
        QTRY_VERIFY(grid->hasFocus());
        QCOMPARE(grid->rowCount(), 1);
        // A table cell that was never filled may have no item at all, which counts as empty here.
        QVERIFY(!grid->item(0, 0) || grid->item(0, 0)->text().isEmpty());
        QVERIFY(frm->CertificateChanged());
        // The next one is Cancel: the goods go back to the stored ones.
        press(Qt::Key_Escape);
        // The certificate was not stored, so going back to the stored goods means no lines.
        QCOMPARE(grid->rowCount(), 0);
        TMessageBoxDlg::SetNextAnswer(IDNO);
        press(Qt::ALT | Qt::Key_Left);
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
        QCOMPARE(frm->WndState, wsList);
    }

    void editKeysOnTheRegister_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Enter") << QKeyCombination(Qt::Key_Return);
        // The Enter key of the keypad has its own key code and carries the keypad modifier, so it
        // is tested apart from Return.
        QTest::newRow("keypad Enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter);
        QTest::newRow("F2") << QKeyCombination(Qt::Key_F2);
    }

    // Runs once for each row of the data function. Nothing is typed in the editor, so Alt+Left
    // returns without a question.
    void editKeysOnTheRegister()
    {
        QFETCH(QKeyCombination, key);
        onList();
        press(key);
        QCOMPARE(frm->WndState, wsEdit);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        press(Qt::ALT | Qt::Key_Left);
        QCOMPARE(frm->WndState, wsList);
    }

    void newAsCurrentCopiesTheCertificate()
    {
        onList();
        const qint64 before = count(u"SELECT COUNT(*) FROM cert"_s);
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
        QCOMPARE(frm->WndState, wsNew);
        typeNumber(u"KB000003"_s);
        save();
        // One more than before means that the copy was stored beside its source and did not
        // overwrite it.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), before + 1);
        press(Qt::ALT | Qt::Key_Left);
        QCOMPARE(frm->WndState, wsList);
    }

    void exportAndPrintMenu()
    {
        onList();
        const QString path = home->path() + u"/keys.imfx"_s;
        // All three possible questions are answered in advance: the file, the message and the list
        // of missing fields.
        SetNextFileChoice(QStringList{path});
        TMessageBoxDlg::SetNextAnswer(IDOK);
        TfrmShowErrors::SetNextAnswer(true);
        press(Qt::CTRL | Qt::Key_E);
        TfrmShowErrors::SetNextAnswer(std::nullopt);
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
        // A file that does not exist has size 0, so this checks both that it was written and that
        // it is not empty.
        QVERIFY(QFileInfo(path).size() > 0);

        // Print opens its menu for the arrow keys.
        onList();
        press(Qt::CTRL | Qt::Key_P);
        QTRY_VERIFY(Ui(frm).btnPrintMenu->isVisible());
        // An entry must already be active, so that the arrow keys have a place to start from.
        QVERIFY(Ui(frm).btnPrintMenu->activeAction());
        // An open menu takes the keyboard, so it is closed before the next test presses its keys.
        Ui(frm).btnPrintMenu->close();
        QTRY_VERIFY(!Ui(frm).btnPrintMenu->isVisible());
    }

    void deleteAsksOnceAndDeletesOne()
    {
        onList();
        const qint64 before = count(u"SELECT COUNT(*) FROM cert"_s);
        // With a single certificate a second deletion would find nothing to remove and go
        // unnoticed. With two or more, the count would drop by 2.
        QVERIFY(before >= 2);
        TMessageBoxDlg::SetNextAnswer(IDYES);
        press(Qt::Key_Delete);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), before - 1);
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
    }

    void keysOfAnotherTabDoNothing()
    {
        onList();
        const qint64 before = count(u"SELECT COUNT(*) FROM cert"_s);
        // Save and Back belong to the editor.
        press(Qt::CTRL | Qt::Key_S);
        press(Qt::ALT | Qt::Key_Left);
        QCOMPARE(frm->WndState, wsList);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
        // New belongs to the register.
        press(Qt::CTRL | Qt::Key_N);
        QCOMPARE(frm->WndState, wsNew);
        // The same key pressed again, now on the editor's tab, where it must have no effect.
        press(Qt::CTRL | Qt::Key_N);
        QCOMPARE(frm->WndState, wsNew);
        press(Qt::Key_Escape);
        press(Qt::ALT | Qt::Key_Left);
        QCOMPARE(frm->WndState, wsList);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), before);
    }

    void toolTipsNameTheKeysInEitherLanguage()
    {
        const auto tab = [this](const char* name) {
            return Part<TRibbonTab>(frm, QString::fromLatin1(name));
        };
        QCOMPARE(toolTip(u"btnSave"_s, tab("ribEdit")), u"Зберегти (Ctrl+S)"_s);
        QCOMPARE(toolTip(u"btnEditCert"_s, tab("ribList")), u"Редагування (Enter, F2)"_s);
        QCOMPARE(toolTip(u"btnDeleteCert"_s, tab("ribList")), u"Вилучити (Del)"_s);
        QCOMPARE(toolTip(u"btnIMFX"_s, tab("ribEdit")), toolTip(u"btnIMFX"_s, tab("ribList")));
        // Down in the language box picks the next language, and the tips must follow while the
        // program runs. Up restores the first one, because the program is shared with the other
        // tests.
        QTest::keyClick(Ui(frm).cbLanguage, Qt::Key_Down);
        QCOMPARE(CurrentLanguage(), LangRussian);
        QCOMPARE(toolTip(u"btnSave"_s, tab("ribEdit")), u"Сохранить (Ctrl+S)"_s);
        QCOMPARE(toolTip(u"btnNewBy"_s, tab("ribList")).endsWith(u" (Ctrl+Shift+N)"_s), true);
        QTest::keyClick(Ui(frm).cbLanguage, Qt::Key_Up);
        QCOMPARE(CurrentLanguage(), LangUkrainian);
        QCOMPARE(toolTip(u"btnBack"_s, tab("ribEdit")), u"Назад (Alt+Left)"_s);
    }
};

// Supplies main() for this test program; the moc file of the class has to follow, as the class has
// no header.
QTEST_MAIN(TestMainFrmKeys)
#include "tst_mainfrm_keys.moc"
