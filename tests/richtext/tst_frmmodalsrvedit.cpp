/*
 * Drives the editor window TfrmModalSRVEdit through its own widgets, found by object name, and
 * checks the document behind them. The tests run between init() and cleanup(), which give them a
 * fresh home directory and a known language and then clear what was set up. Answers for message
 * boxes and the save-as file name are set through static functions before the action that asks for
 * them. Modal dialogs are handled by a callback given to WhenModalShown before the click that
 * opens them. The helpers press() and choose() take the path of a user through the ribbon, so a
 * command that is hidden or disabled makes a test fail.
 */
#include "base/langtext.h"
#include "richtext/frmmodalsrvedit.h"
#include "richtext/pagedview.h"
#include "richtext/ruler.h"
#include "richtext/tablesizepicker.h"
#include "support/envguard.h"
#include "support/modalhelper.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QtMath>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A small template with the cases the loader has to handle: plain text, a line break attribute,
// two bracketed "auto" fields and a table nested in a cell of another.
const QByteArray coverLetter =
    "<rvxml><utext>Cover letter</utext><utext br=\"1\">No </utext>"
    "<utext tag=\"auto\">[cor_number]</utext><table><tr><td><table><tr><td>"
    "<utext tag=\"auto\">[cor_md_num]</utext><utext>cell</utext></td></tr></table></td>"
    "</tr></table><utext>end</utext></rvxml>";

// Presses a ribbon button as a user does: its tab first, then the button.
void press(QWidget* window, const QString& name)
{
    // A failed check returns from this helper only. The calling test is marked as failed but goes
    // on with its next line.
    auto* button = window->findChild<QToolButton*>(name);
    QVERIFY2(button, qPrintable(name));
    // Climbs from the button to the tab that holds it and brings that tab to the front. A button
    // outside the tabs is clicked as it stands.
    for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
        if (auto* tab = qobject_cast<TRibbonTab*>(up)) {
            window->findChild<TRibbon*>()->SetActiveTab(tab);
            break;
        }
    }
    // A disabled button would swallow the click without a sign, so it is reported here by name.
    QVERIFY2(button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Chooses a command of the menu that is open, once one is.
void pickFromMenu(const QString& command, std::shared_ptr<bool> chosen, int triesLeft)
{
    // Looks again every 10 ms instead of waiting in a loop. The timer also fires while an open
    // menu runs its own event loop, when the code that pressed the button has not returned yet.
    QTimer::singleShot(10, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* action = nullptr;
        // With no menu open the list is empty, the action stays null and the next try is
        // scheduled.
        for (QAction* item : menu ? menu->actions() : QList<QAction*>{})
            if (item->objectName() == command)
                action = item;
        if (action) {
            // The action is found first, then the menu is closed, so the command runs with this
            // menu out of the way.
            menu->close();
            action->trigger();
            *chosen = true;
        } else if (triesLeft > 0)
            pickFromMenu(command, chosen, triesLeft - 1);
    });
}

// Opens a ribbon menu button and chooses one of its commands, as a user does.
void choose(QWidget* window, const QString& button, const QString& command)
{
    // Shared with the timer callbacks, which may still run after this function has given up and
    // returned.
    auto chosen = std::make_shared<bool>(false);
    // Must start before the press, which may not return until the menu is closed. 300 further
    // tries at 10 ms give the menu about three seconds to appear.
    pickFromMenu(command, chosen, 300);
    press(window, button);
    QTRY_VERIFY2(*chosen, qPrintable(command));
}

// Puts the caret into a table cell.
void caretTo(QTextEdit* edit, QTextTable* table, int row, int column)
{
    // The new cursor has no selection, so an earlier selection of cells is dropped as well.
    edit->setTextCursor(table->cellAt(row, column).firstCursorPosition());
}

QTextEdit* editorOf(QWidget* window)
{
    auto* view = window->findChild<TPagedView*>(u"PagedView"_s);
    // Gives null when the window has no paged view. The tests use the result without a check, so
    // the object name "PagedView" must stay as it is.
    return view ? view->Editor() : nullptr;
}

} // namespace

class TestModalSRVEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A new directory for each test, so files written by one are not found by the next. It has
        // to exist before the guard below reads its path.
        FHome = std::make_unique<QTemporaryDir>();
        FGuard = std::make_unique<EnvGuard>("PLEMO_HOME", FHome->path().toUtf8());
        // The expected captions, such as "Стор 1 з 1", are in this language. Setting it here also
        // undoes the switch a test may have made.
        SetCurrentLanguage(1058);
    }
    void cleanup()
    {
        // The preset answers are static and outlive the window. One left unused, like the file
        // name in answeringNoClosesWithoutWriting, would otherwise be handed to the next test.
        TMessageBoxDlg::SetNextAnswer(std::nullopt);
        TfrmModalSRVEdit::SetNextSaveFileName(std::nullopt);
        // Reverse order of init(): the environment variable is put back before the directory it
        // names is deleted.
        FGuard.reset();
        FHome.reset();
    }

    void loadsATemplateWithItsFormulaFieldsEmpty()
    {
        TfrmModalSRVEdit window;
        QBuffer stream;
        // QBuffer takes new data only while it is closed, so this comes before open().
        stream.setData(coverLetter);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(window.LoadFromStream(&stream, u"Cover letter"_s, &error), qPrintable(error));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), u"Документ - Cover letter"_s);
        QCOMPARE(stream.size(), 0); // emptied after the load
        const QString text = editorOf(&window)->toPlainText();
        // The bracketed field names must be gone, while the plain text "cell" next to one of them,
        // in the inner table, stays.
        QVERIFY2(!text.contains(u'['), qPrintable(text));
        QVERIFY(text.contains(u"cell"_s));
        // Loading fills the document but must leave it unmodified, or closing an untouched letter
        // would ask about saving.
        QVERIFY(!editorOf(&window)->document()->isModified());
        // The load itself is no step to undo.
        QVERIFY(!editorOf(&window)->document()->isUndoAvailable());
        QCOMPARE(window.findChild<QLabel*>(u"StatusPages"_s)->text(), u"  Стор 1 з 1"_s);

        // The language changes while the window is open. The page text made after the next command
        // has to follow it, in words as well as in the count.
        SetCurrentLanguage(1049);
        press(&window, u"btnPageBreak"_s);
        // Waited for, since the new page count need not be there as soon as the click returns.
        QTRY_VERIFY(window.PageText().endsWith(u" из 2"_s));
        QVERIFY(window.PageText().startsWith(u"Стр "_s));

        // A missing or empty stream loads nothing.
        QBuffer empty;
        // True here means that there was nothing to do, not that a document was loaded.
        QVERIFY(window.LoadFromStream(&empty, u"x"_s));
        QVERIFY(window.LoadFromStream(nullptr, u"x"_s));
        QBuffer broken;
        // Well-formed XML, but its root is not the "rvxml" of a template. The load reports failure
        // and keeps the document loaded before, as the check for "cell" shows.
        broken.setData("<mask/>");
        QVERIFY(!window.LoadFromStream(&broken, u"x"_s, &error));
        QVERIFY(editorOf(&window)->toPlainText().contains(u"cell"_s));
    }

    void zoomIsKeptFromOneOpeningToTheNext()
    {
        {
            // The inner scope destroys this window before the second one is made, so the zoom
            // can't pass between two living windows.
            TfrmModalSRVEdit window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.Zoom(), 100);
            press(&window, u"btnZoomFullPage"_s);
            // Kept to compare with the page width below: showing the full page needs a smaller
            // zoom than fitting its width.
            const int fullPage = window.Zoom();
            QVERIFY(fullPage < 100);
            press(&window, u"btnZoomPageWidth"_s);
            QVERIFY(window.Zoom() > fullPage);
            press(&window, u"btnZoom100"_s);
            QCOMPARE(window.Zoom(), 100);
            // Differs from the 100 a first opening shows, so the check on the second window can
            // tell a kept zoom from the default.
            window.SetZoom(150);
            window.close();
        }
        TfrmModalSRVEdit again;
        // The second window is never shown; the kept zoom has to be there once it is constructed.
        QCOMPARE(again.Zoom(), 150);
    }

    void closingAsksAboutUnsavedChanges()
    {
        const QString rtf = FHome->filePath(u"letter.rtf"_s);
        // Made with new because WA_DeleteOnClose deletes the window itself. The QPointer turns
        // null then, which is how the test sees that the window really closed.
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

        // Cancel on the question must stop the close that Escape asked for.
        TMessageBoxDlg::SetNextAnswer(IDCANCEL);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(window && window->isVisible());

        // Yes saves through save-as; a cancelled file choice keeps the window open.
        TMessageBoxDlg::SetNextAnswer(IDYES);
        // An empty name plays the user who cancels the file choice; std::nullopt, as in cleanup(),
        // takes the preset away instead.
        TfrmModalSRVEdit::SetNextSaveFileName(QString());
        window->close();
        // The text is still unsaved at this point, so closing now would lose it.
        QVERIFY(window && window->isVisible());
        QVERIFY(!QFile::exists(rtf));

        TMessageBoxDlg::SetNextAnswer(IDYES);
        TfrmModalSRVEdit::SetNextSaveFileName(rtf);
        window->close();
        // Deletion on close is deferred to the event loop, so the pointer is polled and not read
        // at once.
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
        // A name is offered although none should be asked for: if the window saved after all, the
        // file would appear and the last check would catch it.
        TfrmModalSRVEdit::SetNextSaveFileName(FHome->filePath(u"never.rtf"_s));
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!QFile::exists(FHome->filePath(u"never.rtf"_s)));
    }

    // Before saving, the window names what RTF cannot hold; cancelling writes nothing.
    void savingNamesWhatRtfCannotHold()
    {
        const QString rtf = FHome->filePath(u"overline.rtf"_s);
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        QTest::keyClicks(edit, u"stamp"_s);
        // The overline has to cover the typed text, as it is read below from the first fragment of
        // the first paragraph.
        press(&window, u"btnSelectAll"_s);
        choose(&window, u"btnFontCase"_s, u"actOverline"_s);
        QVERIFY(edit->document()->begin().begin().fragment().charFormat().fontOverline());

        // Set before the press, because the question comes up during the click.
        TMessageBoxDlg::SetNextAnswer(IDCANCEL);
        TfrmModalSRVEdit::SetNextSaveFileName(rtf);
        press(&window, u"btnSaveAs"_s);
        // The message has to name the format that would be lost, here the Ukrainian word for
        // overline, and not just warn in general.
        QVERIFY(TMessageBoxDlg::LastMessage().contains(u"надкреслення"_s));
        QVERIFY(!QFile::exists(rtf));

        TMessageBoxDlg::SetNextAnswer(IDOK);
        // The file name is not set again: the one given before the cancelled try has to serve this
        // save.
        press(&window, u"btnSaveAs"_s);
        QFile file(rtf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("stamp"));
        // A successful save clears the modified state, so closing afterwards has nothing to ask.
        QVERIFY(!edit->document()->isModified());
    }

    // At 1 280 x 800 every tab's captions are whole, in both languages; icon-only buttons
    // name their command in the tooltip; every command has an icon.
    void fitsA1280By800ScreenWithCaptionsWhole()
    {
        for (const quint16 language : {LangUkrainian, LangRussian}) {
            // Set before the window is built, so that its captions and their widths are made in
            // this language.
            SetCurrentLanguage(language);
            TfrmModalSRVEdit window;
            window.resize(1280, 770);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.minimumSizeHint().width() <= 1280);
            QVERIFY(window.minimumSizeHint().height() <= 800);
            // A minimum size above 1280 would have widened the window on show, and the checks
            // below would then measure the wrong layout.
            QCOMPARE(window.width(), 1280);
            auto* ribbon = window.findChild<TRibbon*>();
            for (TRibbonTab* tab : window.findChildren<TRibbonTab*>()) {
                ribbon->SetActiveTab(tab);
                // The newly shown tab gets its layout through events; without this the widths
                // below could be stale.
                QApplication::processEvents();
                for (auto* label : tab->findChildren<QLabel*>()) {
                    // A hidden label has no settled width, so only visible ones are measured. One
                    // narrower than its size hint would cut its caption.
                    if (label->isVisible())
                        QVERIFY2(label->width() >= label->sizeHint().width(),
                                 qPrintable(label->text()));
                }
                for (auto* button : tab->findChildren<TRibbonButton*>()) {
                    if (!button->isVisible())
                        continue;
                    const QString name = button->objectName();
                    QVERIFY2(!button->icon().isNull(), qPrintable(name));
                    QVERIFY2(button->x() + button->width() <= tab->width(), qPrintable(name));
                    // A button that shows only its icon has no caption to measure, so its tooltip
                    // must name the command. The others need at least the width of their size
                    // hint.
                    if (button->toolButtonStyle() == Qt::ToolButtonIconOnly)
                        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(name));
                    else
                        QVERIFY2(button->width() >= button->sizeHint().width(),
                                 qPrintable(name + u": "_s + button->text()));
                }
            }
        }
    }

    // The quick access toolbar runs its commands; the status bar holds the page text, the
    // view layouts (the paged one chosen) and the keyboard state.
    void quickAccessAndStatusBar()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        edit->setFocus();
        QTest::keyClicks(edit, u"abc"_s);
        auto* undo = window.findChild<QToolButton*>(u"qatUndo"_s);
        // The four buttons are checked together up front, because the clicks below use them
        // without a null check.
        QVERIFY(undo && window.findChild<QToolButton*>(u"qatRedo"_s) &&
                window.findChild<QToolButton*>(u"qatPrint"_s) &&
                window.findChild<QToolButton*>(u"qatSaveAs"_s));
        QTest::mouseClick(undo, Qt::LeftButton);
        // The three typed letters go with one undo, since Qt joins continuous typing into one
        // step.
        QCOMPARE(edit->toPlainText(), QString());
        QTest::mouseClick(window.findChild<QToolButton*>(u"qatRedo"_s), Qt::LeftButton);
        QCOMPARE(edit->toPlainText(), u"abc"_s);

        QVERIFY(window.findChild<QToolButton*>(u"btnViewPrint"_s)->isChecked());
        auto* keys = window.findChild<QLabel*>(u"StatusKeyboard"_s);
        QVERIFY(keys && keys->isVisible());
        QVERIFY(keys->text().endsWith(u"INS"_s));
        // Insert switches to overwriting: the panel says so and typing replaces.
        edit->moveCursor(QTextCursor::Start);
        // Sent to the window handle and not to the editor, so the key takes Qt's usual way through
        // the window to whatever handles it.
        QTest::keyClick(window.windowHandle(), Qt::Key_Insert);
        QVERIFY(keys->text().endsWith(u"OVR"_s));
        QTest::keyClicks(edit, u"xy"_s);
        // "xy" has replaced "ab" and the "c" is untouched; inserting would have given "xyabc".
        QCOMPARE(edit->toPlainText(), u"xyc"_s);
        QTest::keyClick(window.windowHandle(), Qt::Key_Insert);
        QVERIFY(keys->text().endsWith(u"INS"_s));
    }

    // The status bar's view buttons: the web layout flows the text to the window's width,
    // the draft wraps it as on the page, both without pages; back on pages all is as it
    // was, and the document, its undo steps and the caret never change.
    void viewLayoutsKeepDocumentAndCaret()
    {
        TfrmModalSRVEdit window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* edit = qobject_cast<TPagedTextEdit*>(editorOf(&window));
        QTextDocument* document = edit->document();
        QString words;
        // Sixty words in one paragraph wrap over several lines, so the line count can show how
        // wide the text is laid out.
        for (int i = 0; i < 60; ++i)
            words += u"word%1 "_s.arg(i);
        QTest::keyClicks(edit, words);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"end"_s);
        QTextCursor caret = edit->textCursor();
        // "word0 " and "word1 " are six characters each, so 12 is the start of "word2". The X
        // typed at the end must land there.
        caret.setPosition(12);
        edit->setTextCursor(caret);
        const QString text = edit->toPlainText();
        // Taken after the typing. Changing the view must not add a step, or undo would first take
        // back a layout and not text.
        const int undoSteps = document->availableUndoSteps();
        // Counts the lines of the first paragraph only; "end" is a paragraph of its own.
        auto lines = [document] { return document->begin().layout()->lineCount(); };
        const int pageLines = lines();
        // Hides the helper of the same name inside this test. It puts "btn" before the name,
        // clicks without looking for a ribbon tab, and checks that the button stays down as the
        // chosen view.
        auto press = [&window](const QString& name) {
            auto* button = window.findChild<QToolButton*>(u"btn"_s + name);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(button->isChecked());
        };
        auto unchanged = [&] {
            // Compares the document pointer as well: a view that showed a copy could have the same
            // text and still lose the undo steps.
            QCOMPARE(edit->document(), document);
            QCOMPARE(edit->toPlainText(), text);
            QCOMPARE(document->availableUndoSteps(), undoSteps);
            QCOMPARE(edit->textCursor().position(), 12);
        };
        auto* sideRuler = window.findChild<TRuler*>(u"RulerVertical"_s);
        auto* topRuler = window.findChild<TRuler*>(u"RulerHorizontal"_s);

        auto* pages = window.findChild<QLabel*>(u"StatusPages"_s);
        const QString pageText = pages->text();
        QVERIFY(pageText.contains(u'1'));
        press(u"ViewWeb"_s);
        unchanged();
        // QTextDocument splits into pages only with a positive page height, so zero or less means
        // one continuous text.
        QVERIFY(document->pageSize().height() <= 0);
        // Without pages the status bar counts none.
        QCOMPARE(pages->text().trimmed(), QString());
        QVERIFY(!sideRuler->isVisible() && topRuler->isVisible());
        const int narrowLines = lines();
        // Wider window, longer lines, fewer of them; the narrow window below must give more again.
        // Both are waited for, as the layout follows the resize.
        window.resize(1250, 700);
        QTRY_VERIFY(lines() < narrowLines);
        const int wideLines = lines();
        window.resize(700, 700);
        QTRY_VERIFY(lines() > wideLines);

        press(u"ViewDraft"_s);
        unchanged();
        QVERIFY(document->pageSize().height() <= 0);
        // The window is still 700 wide from the web layout. The draft takes its width from the
        // page, rounded up to whole pixels, and not from the window.
        QCOMPARE(edit->width(), qCeil(edit->PagePixels().width()));
        // The same count as on the page, so lines break where they will break in print, though no
        // pages are shown.
        QCOMPARE(lines(), pageLines);
        QVERIFY(!sideRuler->isVisible());

        press(u"ViewPrint"_s);
        unchanged();
        QCOMPARE(document->pageSize(), edit->PagePixels());
        QCOMPARE(pages->text(), pageText);
        QVERIFY(sideRuler->isVisible());
        QCOMPARE(lines(), pageLines);
        // The caret is where it was: typing goes there.
        QTest::keyClicks(edit, u"X"_s);
        QCOMPARE(edit->toPlainText(), text.left(12) + u"X"_s + text.mid(12));
    }

    // Shown without pages, the document still prints on its pages.
    void previewFromTheWebLayoutKeepsThePages()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* edit = qobject_cast<TPagedTextEdit*>(editorOf(&window));
        QTest::keyClicks(edit, u"one"_s);
        press(&window, u"btnPageBreak"_s);
        QTest::keyClicks(edit, u"two"_s);
        press(&window, u"btnPageBreak"_s);
        QTest::keyClicks(edit, u"three"_s);
        QCOMPARE(edit->PageCount(), 3);
        QTest::mouseClick(window.findChild<QToolButton*>(u"btnViewWeb"_s), Qt::LeftButton);
        // In the web layout the document itself counts one page although two breaks were inserted.
        // The preview therefore can't take its pages from the document as shown.
        QCOMPARE(edit->document()->pageCount(), 1);
        int pages = 0;
        // Registered before the press, since the click may not return until the preview is closed.
        WhenModalShown<QPrintPreviewDialog>([&pages](QPrintPreviewDialog* dialog) {
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            // The preview makes its pages after it is shown, so the count is polled until it is
            // above 0.
            QTRY_VERIFY(preview && preview->pageCount() > 0);
            pages = preview->pageCount();
            // Closes the preview so that the press which opened it can return.
            dialog->reject();
        });
        press(&window, u"btnPreview"_s);
        QTRY_COMPARE(pages, 3);
        // Printing on pages must not switch the window's own view back.
        QVERIFY(edit->Layout() == TViewLayout::Web);
    }

    // The top ruler's markers, dragged with the mouse, set the caret paragraph's indents, in
    // quarter centimetres; each drag is one step to undo.
    void rulerMarkersDragTheIndents()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        QTest::keyClicks(edit, u"indented"_s);
        auto* ruler = window.findChild<TRuler*>(u"RulerHorizontal"_s);
        QVERIFY(ruler && ruler->isVisible());
        // Pixels per centimetre on this screen, from dots per inch: about 37.8 at 96 dpi.
        const qreal cm = edit->logicalDpiX() / 2.54;
        auto drag = [ruler](qreal from, qreal to, bool top) {
            // The height picks the marker where two lie on top of each other: 3 pixels from the
            // top takes the first line, 3 from the bottom the left or right indent.
            const int y = top ? 3 : ruler->height() - 3;
            QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(qRound(from), y));
            // A stop halfway, so the ruler sees a movement with the button down and not just a
            // press and a release.
            QTest::mouseMove(ruler, QPoint(qRound((from + to) / 2), y));
            QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(qRound(to), y));
        };
        auto format = [edit] { return edit->document()->begin().blockFormat(); };
        // Asked for anew at each call, because the positions change with each drag. Index 0 is the
        // first line, 1 the left indent and 2 the right indent.
        auto marker = [ruler](int i) { return ruler->IndentMarkers().at(i); };

        // First line and left indent start together: the top half takes the first line.
        drag(marker(0), ruler->Zero() + 1.1 * cm, true);
        QCOMPARE(format().textIndent(), cm);
        QCOMPARE(format().leftMargin(), 0.0);
        // The left indent moves, the first line stays at 1 cm.
        drag(marker(1), ruler->Zero() + 2 * cm, false);
        QCOMPARE(format().leftMargin(), 2 * cm);
        // The first line stood at 1 cm and the left indent is now at 2 cm, so the text indent
        // becomes 1 - 2 = -1 cm.
        QCOMPARE(format().textIndent(), -cm);
        drag(marker(2), marker(2) - 3 * cm, false);
        // Compared in whole pixels, since this drag is measured from the right marker and the
        // mouse moves by whole pixels.
        QCOMPARE(qRound(format().rightMargin()), qRound(3 * cm));
        QCOMPARE(qRound(marker(1) - ruler->Zero()), qRound(2 * cm));
        // Pressed elsewhere on the ruler, nothing moves.
        drag(ruler->Zero() + 8 * cm, ruler->Zero() + 9 * cm, false);
        QCOMPARE(format().leftMargin(), 2 * cm);

        auto* undo = window.findChild<QToolButton*>(u"qatUndo"_s);
        QTest::mouseClick(undo, Qt::LeftButton);
        // The first undo takes back only the right indent; the left one, dragged earlier, is still
        // at 2 cm.
        QCOMPARE(format().rightMargin(), 0.0);
        QCOMPARE(format().leftMargin(), 2 * cm);
        QTest::mouseClick(undo, Qt::LeftButton);
        // The second undo brings back left and text indent together, as the one drag of the left
        // marker had changed both.
        QCOMPARE(format().leftMargin(), 0.0);
        QCOMPARE(format().textIndent(), cm);
        QCOMPARE(edit->toPlainText(), u"indented"_s);
    }

    // The paragraph group's launcher opens the paragraph dialog, which shows the caret's
    // paragraph and sets what is chosen.
    void paragraphDialogFromTheLauncher()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        QTest::keyClicks(edit, u"indented"_s);
        // Sets an alignment other than the default, so the check in the dialog shows that it read
        // the caret's paragraph.
        press(&window, u"btnAlignCenter"_s);
        WhenModalShown<QDialog>([](QDialog* dialog) {
            QCOMPARE(dialog->objectName(), u"dlgParagraph"_s);
            auto* alignment = dialog->findChild<QComboBox*>(u"cbAlignment"_s);
            QCOMPARE(alignment->currentData().toInt(), int(Qt::AlignHCenter));
            // Chosen by the data behind the entry and not by its caption, which depends on the
            // language.
            alignment->setCurrentIndex(alignment->findData(int(Qt::AlignRight)));
            dialog->findChild<QDoubleSpinBox*>(u"seLeftIndent"_s)->setValue(2.54);
            dialog->findChild<QDoubleSpinBox*>(u"seSpaceAfter"_s)->setValue(12);
            auto* spacing = dialog->findChild<QComboBox*>(u"cbLineSpacing"_s);
            spacing->setCurrentIndex(spacing->findData(150));
            // Ends the dialog; the values reach the paragraph only after this.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        press(&window, u"btnLaunchParagraphDialog"_s);
        // The mask leaves out vertical flags that may be set along with the horizontal one. The
        // check waits, and the formats below are read once it has passed.
        QTRY_COMPARE(edit->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                     Qt::AlignRight);
        const QTextBlockFormat format = edit->document()->begin().blockFormat();
        // The dialog's units become pixels at 96 dpi: 2.54 cm is one inch, 96 pixels, and 12
        // points are 12 / 72 * 96 = 16 pixels.
        QCOMPARE(qRound(format.leftMargin()), 96);
        QCOMPARE(qRound(format.bottomMargin()), 16);
        QCOMPARE(format.lineHeight(), 150.0);
        QCOMPARE(edit->toPlainText(), u"indented"_s);

        // The top ruler shows the indent one inch from the margin, at the zoom shown.
        auto* ruler = window.findChild<TRuler*>(u"RulerHorizontal"_s);
        QVERIFY(ruler && ruler->isVisible());
        QVERIFY(window.findChild<TRuler*>(u"RulerVertical"_s)->isVisible());
        for (const int zoom : {100, 150}) {
            window.SetZoom(zoom);
            const QList<qreal> markers = ruler->IndentMarkers();
            // The indent stays 96 in the document and only its place on the ruler is scaled: 96 at
            // 100 percent, 144 at 150.
            QCOMPARE(qRound(markers[1] - ruler->Zero()), qRound(96 * zoom / 100.0));
            // No first-line indent was set, so the first-line marker lies on the left one.
            QCOMPARE(markers[0], markers[1]);
        }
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
        // Decimal sizes are written with the system's own separator, which the box is expected to
        // read. 12.25 is 24.5 half points and goes to the even 24, so 12 is applied.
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
            // Typing adds to what the box already shows, so the old size has to go first.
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
        // The table commands are disabled as long as the caret is outside a table.
        QVERIFY(!window.findChild<QAction*>(u"actInsertRowBelow"_s)->isEnabled());
        press(&window, u"btnInsertTable"_s);
        auto* picker = window.findChild<TTableSizePicker*>();
        QTRY_VERIFY(picker->isVisible());
        // Clicks the cell for two rows and three columns; the picker gives the point itself, so
        // the test needs no pixel sizes.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->CellCentre(2, 3));
        // The caret is put into the new table, and the same table object is used for the checks
        // after each change.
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
        // A command that is not available has to be disabled and give its reason in the tooltip.
        QVERIFY(!rotate->isEnabled());
        QVERIFY(!rotate->toolTip().isEmpty());
    }

    void multiLevelListsFollowTheIndentCommands()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        edit->setFocus();
        QTest::keyClicks(edit, u"first"_s);
        press(&window, u"btnMultiLevel"_s);
        // Kept to compare by pointer later: each level is a QTextList of its own, told apart by
        // its indent and number style.
        QTextList* top = edit->textCursor().currentList();
        QVERIFY(top);
        QCOMPARE(top->format().indent(), 1);
        QCOMPARE(top->format().style(), QTextListFormat::ListDecimal);
        // Return makes the next paragraph an item of the same list; the indent command then moves
        // it to the inner one.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"second"_s);
        press(&window, u"btnIndentInc"_s);
        QTextList* inner = edit->textCursor().currentList();
        QVERIFY(inner && inner != top);
        QCOMPARE(inner->format().indent(), 2);
        QCOMPARE(inner->format().style(), QTextListFormat::ListLowerAlpha);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"third"_s);
        // A new paragraph stays on the level of the one before it, so "third" starts as an inner
        // item.
        QCOMPARE(edit->textCursor().currentList(), inner);
        // Back to the first level: numbering goes on in the first list.
        press(&window, u"btnIndentDec"_s);
        QCOMPARE(edit->textCursor().currentList(), top);
        // itemNumber() counts from 0, so 1 is the second item and shows as "2.". A new list
        // instead of the old one would start at "1." again.
        QCOMPARE(top->itemNumber(edit->textCursor().block()), 1);
        QCOMPARE(top->itemText(edit->textCursor().block()), u"2."_s);
        QCOMPARE(inner->count(), 1);
        // Pressed again, the paragraph leaves the list.
        press(&window, u"btnMultiLevel"_s);
        QVERIFY(!edit->textCursor().currentList());
        // Leaving the list must not leave the paragraph indented.
        QCOMPARE(edit->textCursor().blockFormat().indent(), 0);
    }

    void paragraphBorderFramesTheParagraph()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        edit->setFocus();
        QTest::keyClicks(edit, u"boxed"_s);
        press(&window, u"btnParaBorder"_s);
        QTextFrame* frame = edit->textCursor().currentFrame();
        QVERIFY(frame && frame != edit->document()->rootFrame());
        QCOMPARE(frame->frameFormat().border(), 1.0);
        QCOMPARE(frame->frameFormat().borderStyle(), QTextFrameFormat::BorderStyle_Solid);
        // The paragraph itself has moved into the frame; a frame inserted beside it would begin
        // with empty text.
        QCOMPARE(QTextCursor(frame->firstCursorPosition()).block().text(), u"boxed"_s);
        press(&window, u"btnParaBorder"_s);
        // The second press clears the border but keeps the frame, which is why the old pointer can
        // still be read.
        QCOMPARE(frame->frameFormat().border(), 0.0);
        // A frame in a document brings empty paragraphs around it, so the line breaks are trimmed
        // before comparing.
        QCOMPARE(edit->toPlainText().trimmed(), u"boxed"_s);
    }

    void pageNumbersShowOnScreenAndInPrint()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* edit = static_cast<TPagedTextEdit*>(editorOf(&window));
        QCOMPARE(edit->ShowPageNumbers(), false);
        // The lowest 30 pixels of the first page, in its bottom margin. Only this strip is
        // compared, so changes elsewhere, such as a blinking caret, don't count.
        const QRect foot(0, int(edit->PagePixels().height()) - 30, edit->width(), 30);
        const QImage before = edit->viewport()->grab(foot).toImage();
        press(&window, u"btnPageNumbers"_s);
        QVERIFY(window.findChild<QAction*>(u"actPageNumbers"_s)->isChecked());
        QVERIFY(edit->ShowPageNumbers());
        QVERIFY(edit->viewport()->grab(foot).toImage() != before);

        // The printed page carries its number in the bottom margin too.
        auto printed = [edit](bool numbers) {
            QImage page(edit->PagePixels().toSize(), QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            PaintDocumentPage(painter, *edit->document(), 0, 40, numbers);
            return page.copy(0, page.height() - 40, page.width(), 40);
        };
        QVERIFY(printed(true) != printed(false));
        press(&window, u"btnPageNumbers"_s);
        QVERIFY(!edit->ShowPageNumbers());
    }

    void insertsASymbol()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        edit->setFocus();
        QTest::keyClicks(edit, u"100 "_s);
        WhenModalShown<QDialog>([](QDialog* dialog) {
            auto* grid = dialog->findChild<QTableWidget*>(u"SymbolGrid"_s);
            QVERIFY(grid);
            const QList<QTableWidgetItem*> euro = grid->findItems(u"€"_s, Qt::MatchExactly);
            QCOMPARE(euro.size(), 1);
            const QRect cell = grid->visualItemRect(euro.front());
            // A click on a cell scrolled out of sight would miss it, so the cell has to lie in the
            // visible part of the grid.
            QVERIFY(grid->viewport()->rect().contains(cell.center()));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            // Confirms that the click chose the euro sign before Ok takes over the current item.
            QCOMPARE(grid->currentItem(), euro.front());
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        press(&window, u"btnInsertSymbol"_s);
        QTRY_COMPARE(edit->toPlainText(), u"100 €"_s);
    }

    void tableLayoutCommands()
    {
        TfrmModalSRVEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* edit = editorOf(&window);
        press(&window, u"btnInsertTable"_s);
        auto* picker = window.findChild<TTableSizePicker*>();
        QTRY_VERIFY(picker->isVisible());
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->CellCentre(4, 3));
        QTextTable* table = edit->textCursor().currentTable();
        QVERIFY(table);
        // Writes its row and column into each cell, so that later checks can tell where a cell
        // went after resizing and splitting.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                table->cellAt(row, column)
                    .firstCursorPosition()
                    .insertText(u"r%1c%2"_s.arg(row).arg(column));

        // Rows and columns of the caret's cell.
        caretTo(edit, table, 1, 1);
        choose(&window, u"btnTableSelect"_s, u"actSelectRows"_s);
        int firstRow, rows, firstColumn, columns;
        edit->textCursor().selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
        // First row 1, one row, first column 0, three columns: the caret's row over the full
        // width. The columns below give 0, 4, 2, 1 in the same order.
        QCOMPARE(QList<int>({firstRow, rows, firstColumn, columns}), QList<int>({1, 1, 0, 3}));
        caretTo(edit, table, 2, 2);
        choose(&window, u"btnTableSelect"_s, u"actSelectColumns"_s);
        edit->textCursor().selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
        QCOMPARE(QList<int>({firstRow, rows, firstColumn, columns}), QList<int>({0, 4, 2, 1}));

        // Borders of the selected cells, side by side.
        choose(&window, u"btnCellBorders"_s, u"actCellBorderLeft"_s);
        for (int row = 0; row < 4; ++row) {
            const QTextTableCellFormat cell = table->cellAt(row, 2).format().toTableCellFormat();
            QCOMPARE(cell.leftBorder(), 1.0);
            QCOMPARE(cell.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
            // The other side stays without a line, and the neighbouring cell to the left gets none
            // of its own.
            QCOMPARE(cell.rightBorderStyle(), QTextFrameFormat::BorderStyle_None);
        }
        QCOMPARE(table->cellAt(0, 1).format().toTableCellFormat().leftBorder(), 0.0);
        caretTo(edit, table, 0, 0);
        choose(&window, u"btnCellBorders"_s, u"actCellBorderAll"_s);
        // A copy of the format, so the values are those from before the next command clears the
        // borders.
        const QTextTableCellFormat all = table->cellAt(0, 0).format().toTableCellFormat();
        QCOMPARE(QList<qreal>(
                     {all.leftBorder(), all.topBorder(), all.rightBorder(), all.bottomBorder()}),
                 QList<qreal>({1, 1, 1, 1}));
        choose(&window, u"btnCellBorders"_s, u"actCellBorderNone"_s);
        QCOMPARE(table->cellAt(0, 0).format().toTableCellFormat().topBorderStyle(),
                 QTextFrameFormat::BorderStyle_None);

        // The properties dialog sizes the table and sets its lines.
        caretTo(edit, table, 0, 0);
        WhenModalShown<QDialog>([](QDialog* dialog) {
            // The dialog opens with the size of the caret's table, four rows by three columns, and
            // is then set to five by two.
            QCOMPARE(dialog->findChild<QSpinBox*>(u"seRows"_s)->value(), 4);
            QCOMPARE(dialog->findChild<QSpinBox*>(u"seColumns"_s)->value(), 3);
            dialog->findChild<QSpinBox*>(u"seRows"_s)->setValue(5);
            dialog->findChild<QSpinBox*>(u"seColumns"_s)->setValue(2);
            dialog->findChild<QSpinBox*>(u"seWidth"_s)->setValue(80);
            dialog->findChild<QDoubleSpinBox*>(u"seBorder"_s)->setValue(2);
            dialog->findChild<QDoubleSpinBox*>(u"sePadding"_s)->setValue(5);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        press(&window, u"btnTableProperties"_s);
        QTRY_COMPARE(table->rows(), 5);
        QCOMPARE(table->columns(), 2);
        // rawValue() is the bare number as entered in the dialog, whatever kind of length it is
        // stored as.
        QCOMPARE(table->format().width().rawValue(), 80.0);
        QCOMPARE(table->format().border(), 2.0);
        QCOMPARE(table->format().cellPadding(), 5.0);
        // Resizing adds a row at the end and drops the last column, so the cells that remain keep
        // their text.
        QCOMPARE(table->cellAt(3, 1).firstCursorPosition().block().text(), u"r3c1"_s);

        // The editor's menu in a table offers the table's properties and the cell menus.
        caretTo(edit, table, 0, 1);
        const QPoint at = edit->cursorRect().center();
        // Sent straight to the viewport at the caret's place, with the global position given too,
        // as a right click there would do.
        QContextMenuEvent ask(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit->viewport(), &ask);
        auto* editorMenu = window.findChild<QMenu*>(u"EditorMenu"_s);
        QVERIFY(editorMenu);
        QTRY_VERIFY(editorMenu->isVisible());
        QVERIFY(
            editorMenu->actions().contains(window.findChild<QAction*>(u"actTableProperties"_s)));
        // Looked up inside the editor's menu, so that the borders menu is found there and not in
        // the ribbon.
        auto* borderMenu = editorMenu->findChild<QMenu*>(u"btnCellBordersMenu"_s);
        QVERIFY(borderMenu);
        QAction* top = nullptr;
        for (QAction* action : borderMenu->actions())
            if (action->objectName() == u"actCellBorderTop"_s)
                top = action;
        QVERIFY(top);
        editorMenu->close();
        // Triggered after the menu has closed; it still acts on cell (0, 1), where the caret was
        // put before.
        top->trigger();
        QCOMPARE(table->cellAt(0, 1).format().toTableCellFormat().topBorder(), 1.0);

        // Grid lines show where a table without borders has its cells, until switched off.
        QTextTableFormat borderless = table->format();
        borderless.setBorder(0);
        borderless.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        table->setFormat(borderless);
        QVERIFY(window.findChild<QAction*>(u"actTableGrid"_s)->isChecked());
        // Two pixels more on each side, so that lines drawn on the table's edge are in the
        // picture.
        const QRect area =
            edit->document()->documentLayout()->frameBoundingRect(table).toAlignedRect().adjusted(
                -2, -2, 2, 2);
        const QImage withGrid = edit->viewport()->grab(area).toImage();
        press(&window, u"btnTableGrid"_s);
        QVERIFY(!static_cast<TPagedTextEdit*>(edit)->ShowTableGrid());
        QVERIFY(edit->viewport()->grab(area).toImage() != withGrid);
        press(&window, u"btnTableGrid"_s);
        // Switched on again, the picture must match the first one exactly, so the grid changes
        // nothing but what is drawn.
        QCOMPARE(edit->viewport()->grab(area).toImage(), withGrid);

        // Splitting at the third row leaves two rows above, three in a new table below.
        caretTo(edit, table, 2, 0);
        press(&window, u"btnSplitTable"_s);
        // The old table object keeps the rows above the caret, 0 and 1 of five; rows 2 to 4 go to
        // the new table.
        QCOMPARE(table->rows(), 2);
        QList<QTextTable*> tables;
        for (QTextFrame* frame : edit->document()->rootFrame()->childFrames())
            if (auto* found = qobject_cast<QTextTable*>(frame))
                tables << found;
        QCOMPARE(tables.size(), 2);
        QCOMPARE(tables[1]->rows(), 3);
        QCOMPARE(tables[1]->columns(), 2);
        // Rows count from 0 again in the new table: old row 2 is now its row 0 and old row 3 its
        // row 1.
        QCOMPARE(tables[1]->cellAt(0, 0).firstCursorPosition().block().text(), u"r2c0"_s);
        QCOMPARE(tables[1]->cellAt(1, 1).firstCursorPosition().block().text(), u"r3c1"_s);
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
        // A shortcut such as Ctrl+N only works in the active window, so the test waits until this
        // one is.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Zoom and typed text are changed first, so the checks below can see both being reset. The
        // typing also makes the window ask about saving, which is answered with No.
        window.SetZoom(60);
        QTest::keyClicks(editorOf(&window), u"x"_s);
        TMessageBoxDlg::SetNextAnswer(IDNO);
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(editorOf(&window)->toPlainText(), QString());
        QCOMPARE(window.windowTitle(), u"Документ - Untitled.xml"_s);
        QCOMPARE(window.Zoom(), 100);
        QVERIFY(!editorOf(&window)->document()->isModified());
        // A new document must be laid out on pages too, and a positive page height is what gives
        // it pages.
        QCOMPARE(editorOf(&window)->document()->pageSize().height() > 0, true);
    }

private:
    // Declared before the guard, and members are destroyed in reverse order. If cleanup() did not
    // run, the variable would still be restored before the directory goes.
    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<EnvGuard> FGuard;
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestModalSRVEdit)
#include "tst_frmmodalsrvedit.moc"
