#include "base/langtext.h"
#include "richtext/frmmodalsrvedit.h"
#include "richtext/pagedview.h"
#include "richtext/tablesizepicker.h"
#include "support/envguard.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray coverLetter =
    "<rvxml><utext>Cover letter</utext><utext br=\"1\">No </utext>"
    "<utext tag=\"auto\">[cor_number]</utext><table><tr><td><table><tr><td>"
    "<utext tag=\"auto\">[cor_md_num]</utext><utext>cell</utext></td></tr></table></td>"
    "</tr></table><utext>end</utext></rvxml>";

// Presses a ribbon button as a user does: its tab first, then the button.
void press(QWidget* window, const QString& name)
{
    auto* button = window->findChild<QToolButton*>(name);
    QVERIFY2(button, qPrintable(name));
    for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
        if (auto* tab = qobject_cast<TRibbonTab*>(up)) {
            window->findChild<TRibbon*>()->SetActiveTab(tab);
            break;
        }
    }
    QVERIFY2(button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

QTextEdit* editorOf(QWidget* window)
{
    auto* view = window->findChild<TPagedView*>(u"PagedView"_s);
    return view ? view->Editor() : nullptr;
}

} // namespace

class TestModalSRVEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        FHome = std::make_unique<QTemporaryDir>();
        FGuard = std::make_unique<EnvGuard>("PLEMO_HOME", FHome->path().toUtf8());
        SetCurrentLanguage(1058);
    }
    void cleanup()
    {
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
        TfrmModalSRVEdit::SetNextSaveFileName(std::nullopt);
        FGuard.reset();
        FHome.reset();
    }

    void loadsATemplateWithItsFormulaFieldsEmpty()
    {
        TfrmModalSRVEdit window;
        QBuffer stream;
        stream.setData(coverLetter);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(window.LoadFromStream(&stream, u"Cover letter"_s, &error), qPrintable(error));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), u"Документ - Cover letter"_s);
        QCOMPARE(stream.size(), 0); // emptied after the load
        const QString text = editorOf(&window)->toPlainText();
        QVERIFY2(!text.contains(u'['), qPrintable(text));
        QVERIFY(text.contains(u"cell"_s));
        QVERIFY(!editorOf(&window)->document()->isModified());
        QCOMPARE(window.findChild<QLabel*>(u"StatusPages"_s)->text(), u"  Стор 1 з 1"_s);

        SetCurrentLanguage(1049);
        press(&window, u"btnPageBreak"_s);
        QTRY_VERIFY(window.PageText().endsWith(u" из 2"_s));
        QVERIFY(window.PageText().startsWith(u"Стр "_s));

        // A missing or empty stream loads nothing.
        QBuffer empty;
        QVERIFY(window.LoadFromStream(&empty, u"x"_s));
        QVERIFY(window.LoadFromStream(nullptr, u"x"_s));
        QBuffer broken;
        broken.setData("<mask/>");
        QVERIFY(!window.LoadFromStream(&broken, u"x"_s, &error));
        QVERIFY(editorOf(&window)->toPlainText().contains(u"cell"_s));
    }

    void zoomIsKeptFromOneOpeningToTheNext()
    {
        {
            TfrmModalSRVEdit window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.Zoom(), 100);
            press(&window, u"btnZoomFullPage"_s);
            const int fullPage = window.Zoom();
            QVERIFY(fullPage < 100);
            press(&window, u"btnZoomPageWidth"_s);
            QVERIFY(window.Zoom() > fullPage);
            press(&window, u"btnZoom100"_s);
            QCOMPARE(window.Zoom(), 100);
            window.SetZoom(150);
            window.close();
        }
        TfrmModalSRVEdit again;
        QCOMPARE(again.Zoom(), 150);
    }

    void closingAsksAboutUnsavedChanges()
    {
        const QString rtf = FHome->filePath(u"letter.rtf"_s);
        QPointer<TfrmModalSRVEdit> window = new TfrmModalSRVEdit;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTextEdit* edit = editorOf(window);
        edit->setFocus();
        QTest::keyClicks(edit, u"Letter to customs "_s);
        // Cyrillic as an input method gives it (QTest types Latin-1 only).
        edit->insertPlainText(u"Лист"_s);
        QVERIFY(edit->document()->isModified());

        TMessageBoxDlg::SetNextAnswer(IDCANCEL);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(window && window->isVisible());

        // Yes saves through save-as; a cancelled file choice keeps the window open.
        TMessageBoxDlg::SetNextAnswer(IDYES);
        TfrmModalSRVEdit::SetNextSaveFileName(QString());
        window->close();
        QVERIFY(window && window->isVisible());
        QVERIFY(!QFile::exists(rtf));

        TMessageBoxDlg::SetNextAnswer(IDYES);
        TfrmModalSRVEdit::SetNextSaveFileName(rtf);
        window->close();
        QTRY_VERIFY(window.isNull());
        QFile file(rtf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray rtfText = file.readAll();
        QVERIFY(rtfText.contains("Letter to customs \\u1051?\\u1080?\\u1089?\\u1090?")); // "Лист"
    }

    void answeringNoClosesWithoutWriting()
    {
        QPointer<TfrmModalSRVEdit> window = new TfrmModalSRVEdit;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QTest::keyClicks(editorOf(window), u"draft"_s);
        TMessageBoxDlg::SetNextAnswer(IDNO);
        TfrmModalSRVEdit::SetNextSaveFileName(FHome->filePath(u"never.rtf"_s));
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!QFile::exists(FHome->filePath(u"never.rtf"_s)));
    }

    void formatsFromTheRibbon()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        QTest::keyClicks(edit, u"word"_s);
        press(&window, u"btnSelectAll"_s);
        press(&window, u"btnBold"_s);
        QVERIFY(edit->document()->begin().begin().fragment().charFormat().fontWeight() >=
                QFont::Bold);

        // The size box: ten and a half applies 21 half points, no number applies 10 pt.
        auto* size = window.findChild<QComboBox*>(u"cbFontSize"_s);
        const struct
        {
            QString typed;
            qreal points;
        } sizes[] = {{QLocale::system().toString(10.5), 10.5},
                     {u"abc"_s, 10},
                     {QLocale::system().toString(12.25), 12},
                     {u"14"_s, 14}};
        for (const auto& c : sizes) {
            press(&window, u"btnSelectAll"_s);
            size->lineEdit()->clear();
            QTest::keyClicks(size->lineEdit(), c.typed);
            QTest::keyClick(size->lineEdit(), Qt::Key_Return);
            QCOMPARE(edit->document()->begin().begin().fragment().charFormat().fontPointSize(),
                     c.points);
        }
    }

    void insertsAndEditsATable()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        QVERIFY(!window.findChild<QAction*>(u"actInsertRowBelow"_s)->isEnabled());
        press(&window, u"btnInsertTable"_s);
        auto* picker = window.findChild<TTableSizePicker*>();
        QTRY_VERIFY(picker->isVisible());
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->CellCentre(2, 3));
        QTextTable* table = edit->textCursor().currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 3);
        press(&window, u"btnInsertRowBelow"_s);
        QCOMPARE(table->rows(), 3);
        press(&window, u"btnInsertColumnRight"_s);
        QCOMPARE(table->columns(), 4);
        // Commands not built yet say so instead of doing nothing.
        auto* rotate = window.findChild<QAction*>(u"actCellRotate90"_s);
        QVERIFY(!rotate->isEnabled());
        QVERIFY(!rotate->toolTip().isEmpty());
    }

    void ctrlNStartsANewDocument()
    {
        TfrmModalSRVEdit window;
        QBuffer stream;
        stream.setData(coverLetter);
        QVERIFY(window.LoadFromStream(&stream, u"Cover letter"_s));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.SetZoom(60);
        QTest::keyClicks(editorOf(&window), u"x"_s);
        TMessageBoxDlg::SetNextAnswer(IDNO);
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(editorOf(&window)->toPlainText(), QString());
        QCOMPARE(window.windowTitle(), u"Документ - Untitled.xml"_s);
        QCOMPARE(window.Zoom(), 100);
        QVERIFY(!editorOf(&window)->document()->isModified());
        QCOMPARE(editorOf(&window)->document()->pageSize().height() > 0, true);
    }

private:
    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<EnvGuard> FGuard;
};

QTEST_MAIN(TestModalSRVEdit)
#include "tst_frmmodalsrvedit.moc"
