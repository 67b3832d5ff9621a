#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "certpage/importedgoods.h"
#include "spreadsheet/frmloadinvoice.h"
#include "spreadsheet/loadschemestore.h"
#include "support/envguard.h"
#include "testworkbooks.h"
#include "widgets/filechoice.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands for the editor page: takes directory-500 results into goods lines as it does.
class TGoodsReceiver : public QWidget
{
public:
    // Imported lines are added after those already here, so a test can put a line in first and see
    // that it stays in front.
    QList<QVariantList> lines;
    // Counts only the messages whose text was accepted, so a test that expects 1 also notices a
    // result sent twice.
    int results = 0;

protected:
    // Other events go on to QWidget. A WM_DIRRESULT event counts as handled even when its wParam
    // is not 500 or its text is refused; then neither lines nor results tell of it.
    bool event(QEvent* event) override
    {
        if (int(event->type()) != WM_DIRRESULT)
            return QWidget::event(event);
        // The cast relies on the type check above, since a QEvent says nothing else about its real
        // class.
        auto* message = static_cast<TWindowMessage*>(event);
        if (message->wParam == 500 && AppendImportedGoods(message->text, lines))
            ++results;
        return true;
    }
};

// The tree's row of a scheme item, found by the caption the user reads.
QTreeWidgetItem* itemOf(QTreeWidget* tree, int item)
{
    // Without Qt::MatchRecursive the search covers the top-level rows only, and by default the
    // texts of column 0, where the captions are.
    const QList<QTreeWidgetItem*> found =
        tree->findItems(PickLangText(TLoadScheme::caption(item)), Qt::MatchExactly);
    // No match and several matches both give null, so a caption used twice cannot silently select
    // the wrong row.
    return found.size() == 1 ? found.front() : nullptr;
}

// The middle of a header section in the coordinates of the header's viewport, which is where the
// events are sent. The section's position runs along x for column headers and along y for row
// headers.
QPoint headerPoint(QHeaderView* header, int section)
{
    // The viewport position already allows for scrolling. A section that starts at 100 and is 60
    // wide gives 130.
    const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    return header->orientation() == Qt::Horizontal ? QPoint(at, header->height() / 2)
                                                   : QPoint(header->width() / 2, at);
}

// The import window on a workbook of the test folder, shown and active.
struct TWindowOnBook
{
    // The order of these members matters: guard reads the path of home, and window is created once
    // the variable is set. On destruction the window goes first, in the destructor body, then
    // guard, then the folder.
    QTemporaryDir home;
    EnvGuard guard{"PLEMO_HOME", home.path().toUtf8()};
    // A QPointer, because the window deletes itself after loading and some tests replace it. It
    // turns null when the window goes, and the delete in the destructor then does nothing.
    QPointer<TfrmLoadInvoice> window = new TfrmLoadInvoice(nullptr);
    // Null until open() has found the widgets. Whoever puts another window in place must call
    // open() again, or tree and view still point into the deleted one.
    QTreeWidget* tree = nullptr;
    QTableView* view = nullptr;

    ~TWindowOnBook() { delete window; }
    // False when the workbook does not open, a widget is missing or the window does not become
    // active. Activation is needed because type() finds the editor through the application's focus
    // widget, which exists only in an active window.
    bool open(const QString& book)
    {
        QString error;
        if (!window->openWorkbook(TestWorkbook(book), &error)) {
            qWarning() << error;
            return false;
        }
        window->show();
        window->activateWindow();
        tree = window->findChild<QTreeWidget*>(u"SchemeTree"_s);
        view = window->findChild<QTableView*>(u"SheetView"_s);
        return tree && view && QTest::qWaitForWindowActive(window);
    }
    // Column 0 holds the caption and column 1 the bound value, as in "7", "C" or "B2".
    QString value(int item) const { return itemOf(tree, item)->text(1); }
    // The point is in viewport coordinates, and the cell has to be scrolled into view for a click
    // there to reach it.
    QPoint cellPoint(int row, int column) const
    {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    // The sheet's context menu as a right click at that place of widget opens it.
    QMenu* contextMenu(QWidget* widget, const QPoint& at) const
    {
        // sendEvent returns only after the event is handled, so the menu must open without
        // blocking, as popup() does; with exec() the call would not come back to the test.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        auto* menu = window->findChild<QMenu*>(u"SheetMenu"_s);
        // A hidden menu from an earlier call can still be found by name, so only a visible one
        // counts as opened.
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // Starts editing the item's value by typing its first key, types the rest into the
    // editor that opened and confirms with Return.
    void type(int item, const QString& keys)
    {
        // keys must not be empty, and its first character must be Latin-1. With "10" the tree gets
        // "1", which opens the editor, and the editor gets "0".
        tree->setFocus();
        // The caption column is made current, not the value column, so typing on the caption must
        // open the editor of the value.
        tree->setCurrentItem(itemOf(tree, item), 0);
        QTest::keyClick(tree, keys.at(0).toLatin1());
        QPointer<QWidget> editor = QApplication::focusWidget();
        // Item views place their editors in the viewport. Without this check the remaining keys
        // could go to the tree itself. A failure leaves only this helper: the test is marked
        // failed, but its next lines still run.
        QVERIFY(editor && editor->parent() == tree->viewport());
        // For a single key such as "d" nothing is left to type, and Return confirms what the first
        // key chose.
        QTest::keyClicks(editor, keys.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // The tree takes the value once the editor has closed.
        QTRY_VERIFY(editor.isNull());
    }
};

// Names come in menu order, so comparing the lists checks the order too. A visible action without
// an object name would appear as an empty string and break the comparison.
QStringList visibleNames(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            names << action->objectName();
    return names;
}

// Clicks the real button instead of triggering the action, so the action must also sit on one of
// the window's toolbars. As in type(), a failed check ends only the helper.
void clickToolButton(QWidget* window, const QString& action)
{
    auto* found = window->findChild<QAction*>(action);
    QVERIFY2(found, qPrintable(action));
    for (auto* bar : window->findChildren<QToolBar*>()) {
        // widgetForAction gives null for a toolbar that does not hold the action. The first bar
        // that has it gets the click, and the return keeps the failure below from being reached.
        if (QWidget* button = bar->widgetForAction(found)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(u"no button for "_s + action));
}

// A scheme binding the description to a column (rows as given, 0-based).
TLoadScheme descriptionScheme(int column, int start, int end)
{
    // Only three items are bound. Column 1 with rows 4 and 23 means column B and the sheet rows 5
    // to 24, both included.
    TLoadScheme scheme;
    scheme.item(TLoadScheme::StartRow).setRow(start);
    scheme.item(TLoadScheme::EndRow).setRow(end);
    scheme.item(TLoadScheme::Description).setColumn(column);
    return scheme;
}

// The stored schemes, name → item lines, as the settings file holds them now.
QMap<QString, QStringList> storedSchemes()
{
    TXmlIniFile ini;
    const TLoadSchemeStore store(ini);
    // The map sorts by name, and the rename test relies on that order when it compares the keys.
    QMap<QString, QStringList> result;
    for (const TLoadSchemeStore::Entry& entry : store.entries())
        result.insert(entry.name, store.scheme(entry.id).lines());
    return result;
}

// Types into the scheme box as a user does: select what is there, type, press Enter.
void typeSchemeName(QComboBox* box, const QString& name)
{
    box->lineEdit()->setFocus();
    // Typing replaces a selection; without one, the new name would be inserted into the name
    // already shown.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), name);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as a test of its own, after initTestCase(). The tests share only
// the workbook folder; each builds its own window and settings folder.
class TestLoadInvoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Writes the workbooks before the first test. If this fails, Qt Test runs none of the others,
    // and the message carries the error output of the writer script.
    void initTestCase()
    {
        QString error;
        TestWorkbookFolder(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The selected tree row decides what a double click on the sheet means: the start row takes a
    // row from the row header, description and weight take a column, and the invoice number takes
    // a whole cell. The import then has to add its lines after the one already in the editor.
    void bindsByDoubleClickAndLoadsIntoTheEditor()
    {
        QTemporaryDir home;
        EnvGuard guard("PLEMO_HOME", home.path().toUtf8());
        TGoodsReceiver editor;
        editor.lines = {{u"kept"_s}};
        auto* window = new TfrmLoadInvoice(&editor);
        QString error;
        QVERIFY2(window->openWorkbook(TestWorkbook(u"invoice_a.xlsx"_s), &error),
                 qPrintable(error));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto* tree = window->findChild<QTreeWidget*>(u"SchemeTree"_s);
        auto* view = window->findChild<QTableView*>(u"SheetView"_s);
        QVERIFY(tree && view);
        auto dblClickHeader = [](QHeaderView* header, int section) {
            const int at =
                header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
            const QPoint point = header->orientation() == Qt::Horizontal
                                     ? QPoint(at, header->height() / 2)
                                     : QPoint(header->width() / 2, at);
            // The event goes to the viewport, since scroll-area widgets such as headers get their
            // mouse events there.
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, point);
        };
        // Start row 7 by its row header, description C and weight F by column headers,
        // invoice number by the cell B2.
        tree->setCurrentItem(itemOf(tree, TLoadScheme::StartRow));
        // Sections count from 0, so section 6 is the row numbered 7, and the column sections 2 and
        // 5 below are C and F.
        dblClickHeader(view->verticalHeader(), 6);
        tree->setCurrentItem(itemOf(tree, TLoadScheme::Description));
        dblClickHeader(view->horizontalHeader(), 2);
        tree->setCurrentItem(itemOf(tree, TLoadScheme::GrossWeight));
        dblClickHeader(view->horizontalHeader(), 5);
        tree->setCurrentItem(itemOf(tree, TLoadScheme::InvoiceNumber));
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        // The single click makes B2 the current cell first, as the first click of a user would.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(itemOf(tree, TLoadScheme::StartRow)->text(1), u"7"_s);
        QCOMPARE(itemOf(tree, TLoadScheme::Description)->text(1), u"C"_s);
        QCOMPARE(itemOf(tree, TLoadScheme::InvoiceNumber)->text(1), u"B2"_s);

        QPointer<TfrmLoadInvoice> alive(window);
        window->findChild<QAction*>(u"btnLoad"_s)->trigger();
        QCOMPARE(editor.results, 1);
        // Only the places 0, 1 and 4 of a line are compared: description, weight and invoice
        // number. The test binds no end row, yet exactly two goods lines must come, so loading has
        // to find where the goods end.
        const QList<QVariantList> expected = {
            {u"kept"_s},
            {u"Barley"_s, u"800"_s, QVariant(), QVariant(), u"A-100"_s, QVariant()},
            {u"Кукурудза"_s, u"42.25"_s, QVariant(), QVariant(), u"A-100"_s, QVariant()},
        };
        QCOMPARE(editor.lines.size(), expected.size());
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QCOMPARE(editor.lines[i][0].toString(), expected[i][0].toString());
            QCOMPARE(editor.lines[i][1].toString(), expected[i][1].toString());
            QCOMPARE(editor.lines[i][4].toString(), expected[i][4].toString());
        }
        QTRY_VERIFY(alive.isNull()); // the window closes after loading
    }

    // Zoom belongs to the sheet, not to the window: the first sheet goes to 120 and the second to
    // 80, and each value must return with its tab. SetZoom then replaces both.
    void eachSheetKeepsItsZoom()
    {
        TWindowOnBook w;
        QVERIFY(w.open(u"long_invoice.xlsx"_s));
        auto* tabs = w.window->findChild<QTabBar*>(u"SheetTabs"_s);
        auto* zoom = w.window->findChild<QSpinBox*>(u"SheetZoom"_s);
        QVERIFY(tabs && zoom);
        // Font and row height at 100 percent, to show that zooming changes the view and not just
        // the number in the box.
        const qreal normalFont = w.view->font().pointSizeF();
        const int normalRow = w.view->rowHeight(0);

        w.view->setFocus();
        // Ctrl with the equals key has to work too, because on many keyboards plus is that key
        // with Shift. Two steps of 10 give 120.
        QTest::keyClick(w.view, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.view, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(zoom->value(), 120);
        QVERIFY(w.view->font().pointSizeF() > normalFont);
        QVERIFY(w.view->rowHeight(0) > normalRow);

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(zoom->value(), 100);
        QCOMPARE(w.view->font().pointSizeF(), normalFont);
        // Ctrl with the wheel turned towards the user zooms out.
        const QPoint at = w.cellPoint(0, 0);
        // One wheel notch is 120 units, so -240 is two notches down: 100 - 2 × 10 = 80.
        QWheelEvent wheel(at, w.view->viewport()->mapToGlobal(at), {}, {0, -240}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.view->viewport(), &wheel);
        QCOMPARE(zoom->value(), 80);

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(zoom->value(), 120);
        QCOMPARE(w.window->SheetZoom(), 120);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w.window->SheetZoom(), 80);

        // The editor's zoom, when it differs, becomes every sheet's zoom.
        w.window->SetZoom(150);
        QCOMPARE(zoom->value(), 150);
        // This sheet stood at 120, so 150 here shows that its own value was replaced, not only
        // that of the sheet in front.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(zoom->value(), 150);
    }

    // The menu depends on the place clicked: a cell offers row, column and cell items, a header
    // only its own kind, and a selection of several rows only the range command.
    void contextMenuShowsWhatTheClickedPlaceCanFeed()
    {
        TWindowOnBook w;
        QVERIFY(w.open(u"long_invoice.xlsx"_s));
        const QStringList rows = {u"actItem1"_s, u"actItem2"_s};
        const QStringList columns = {u"actItem3"_s, u"actItem4"_s, u"actItem5"_s, u"actItem6"_s};
        const QStringList cells = {u"actItem7"_s, u"actItem8"_s};

        // Focus the cell B6, then ask for the menu over it, over the column header and
        // over the row header.
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.cellPoint(5, 1));
        QMenu* menu = w.contextMenu(w.view->viewport(), w.cellPoint(5, 1));
        QVERIFY(menu);
        QCOMPARE(visibleNames(menu), rows + columns + cells);
        // A menu left open would pass the visibility check of the next contextMenu() call even if
        // that call opened nothing.
        menu->hide();
        QHeaderView* top = w.view->horizontalHeader();
        menu = w.contextMenu(top->viewport(), headerPoint(top, 1));
        QVERIFY(menu);
        QCOMPARE(visibleNames(menu), columns);
        menu->hide();
        QHeaderView* side = w.view->verticalHeader();
        menu = w.contextMenu(side->viewport(), headerPoint(side, 5));
        QVERIFY(menu);
        QCOMPARE(visibleNames(menu), rows);

        // Each item command takes the focused cell.
        menu->findChild<QAction*>(u"actItem1"_s)->trigger();
        menu->hide();
        // The focused cell is at row index 5, which the tree shows as 6.
        QCOMPARE(w.value(TLoadScheme::StartRow), u"6"_s);
        for (const auto& [item, caption] :
             {std::pair{TLoadScheme::Description, TLoadScheme::caption(TLoadScheme::Description)},
              std::pair{TLoadScheme::InvoiceNumber,
                        TLoadScheme::caption(TLoadScheme::InvoiceNumber)}}) {
            menu = w.contextMenu(w.view->viewport(), w.cellPoint(5, 1));
            QVERIFY(menu);
            // Found by the caption the user reads.
            QAction* command = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == PickLangText(caption))
                    command = action;
            QVERIFY(command);
            command->trigger();
            menu->hide();
        }
        // The same focused cell gives a column item only its letter and a cell item the full name
        // B6.
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        QCOMPARE(w.value(TLoadScheme::InvoiceNumber), u"B6"_s);

        // Three rows selected: the menu offers only the range, which sets both rows.
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.cellPoint(6, 1));
        // Shift extends the selection from row index 6 to 15, which are the sheet rows 7 to 16.
        // The right click that follows lands inside it, at index 10.
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          w.cellPoint(15, 1));
        menu = w.contextMenu(w.view->viewport(), w.cellPoint(10, 1));
        QVERIFY(menu);
        QCOMPARE(visibleNames(menu), QStringList{u"actSelectRange"_s});
        menu->findChild<QAction*>(u"actSelectRange"_s)->trigger();
        menu->hide();
        QCOMPARE(w.value(TLoadScheme::StartRow), u"7"_s);
        QCOMPARE(w.value(TLoadScheme::EndRow), u"16"_s);
        // Over the column header the range is not offered.
        menu = w.contextMenu(top->viewport(), headerPoint(top, 1));
        QVERIFY(menu);
        QCOMPARE(visibleNames(menu), columns);
        menu->hide();
    }

    // Two windows share one settings folder: the first changes its layout and closes, the second
    // must come up the same way.
    void treeWidthAndDeleteEarlierAreKeptFromOneOpeningToTheNext()
    {
        QTemporaryDir home;
        EnvGuard guard("PLEMO_HOME", home.path().toUtf8());
        int treeWidth = 0;
        {
            auto* window = new TfrmLoadInvoice(nullptr);
            QPointer<TfrmLoadInvoice> alive(window);
            QVERIFY(window->openWorkbook(TestWorkbook(u"invoice_a.xlsx"_s), nullptr));
            window->RestoreState(QRect(40, 40, 900, 500));
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(window->size(), QSize(900, 500));
            auto* splitter = window->findChild<QSplitter*>();
            splitter->setSizes({400, 500});
            // The splitter may adjust the sizes asked for, so the width it really gave is kept for
            // the comparison.
            treeWidth = splitter->sizes().value(0);
            window->findChild<QAction*>(u"btnDeletePrevious"_s)->trigger();
            window->findChild<QAction*>(u"btnExit"_s)->trigger();
            // The first window must be gone before the second is created, so that closing has
            // finished and its state can be read back.
            QTRY_VERIFY(alive.isNull());
        }
        auto* window = new TfrmLoadInvoice(nullptr);
        QVERIFY(window->openWorkbook(TestWorkbook(u"invoice_a.xlsx"_s), nullptr));
        // The saved size wins over this rectangle; on the first opening, with nothing saved, the
        // rectangle passed in set the size.
        window->RestoreState(QRect(0, 0, 300, 300));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(900, 500));
        QVERIFY(window->findChild<QAction*>(u"btnDeletePrevious"_s)->isChecked());
        // Two pixels of tolerance leave room for rounding when the splitter shares out the width.
        QVERIFY(qAbs(window->findChild<QSplitter*>()->sizes().value(0) - treeWidth) <= 2);
        delete window;
    }

    // Typing in the scheme box may choose a scheme or prepare a new name, but only loading stores
    // anything. The test follows the name "Pipes" with the bindings of Metal through sheet changes
    // and other files until Load saves them.
    void schemeBoxKeysChangeNoStoredScheme()
    {
        TWindowOnBook w;
        {
            TXmlIniFile ini;
            TLoadSchemeStore store(ini);
            // Metal is column B with rows 5 to 24, Grain column C with rows 6 to 8; the different
            // columns show which scheme is applied.
            store.save(u"Metal"_s, descriptionScheme(1, 4, 23), false);
            store.save(u"Grain"_s, descriptionScheme(2, 5, 7), false);
        }
        const QMap<QString, QStringList> before = storedSchemes();
        TGoodsReceiver editor;
        // This window was created together with w, before the two schemes were stored, so one that
        // has read them takes its place.
        delete w.window;
        w.window = new TfrmLoadInvoice(&editor);
        QVERIFY(w.open(u"long_invoice.xlsx"_s));
        auto* box = w.window->findChild<QComboBox*>(u"cbScheme"_s);
        auto* tabs = w.window->findChild<QTabBar*>(u"SheetTabs"_s);
        QVERIFY(box && tabs);
        QCOMPARE(box->currentText(), u"Grain"_s);
        QCOMPARE(w.value(TLoadScheme::Description), u"C"_s);

        // A stored name typed and entered chooses that scheme.
        typeSchemeName(box, u"Metal"_s);
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        // A new name entered adds no item and keeps the bindings.
        typeSchemeName(box, u"Pipes"_s);
        // An editable QComboBox by default adds the entered text as an item, so the count shows
        // that this is turned off.
        QCOMPARE(box->count(), 2);
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        QCOMPARE(storedSchemes(), before);

        // Another sheet and back: the chosen scheme is still the one applied.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        QCOMPARE(w.value(TLoadScheme::StartRow), u"5"_s);
        // Another file opened from the File menu keeps it too (and the name typed).
        SetNextFileChoice(QStringList{TestWorkbook(u"invoice_a.xlsx"_s)});
        // The file is set beforehand because trigger() runs the whole command before it returns,
        // with nobody there to answer a file dialog.
        w.window->findChild<QAction*>(u"btnOpenFile"_s)->trigger();
        QVERIFY(w.window->windowTitle().contains(u"invoice_a.xlsx"_s));
        QCOMPARE(box->currentText(), u"Pipes"_s);
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        SetNextFileChoice(QStringList{TestWorkbook(u"long_invoice.xlsx"_s)});
        w.window->findChild<QAction*>(u"btnOpenFile"_s)->trigger();

        // Load saves the bindings under the typed name as a new scheme; the stored ones
        // stay as they were.
        QPointer<TfrmLoadInvoice> alive(w.window);
        clickToolButton(w.window, u"btnLoad"_s);
        QCOMPARE(editor.results, 1);
        // Row indexes 4 to 23, both included, make 23 - 4 + 1 = 20 lines.
        QCOMPARE(editor.lines.size(), 20);
        QCOMPARE(editor.lines.front().value(0).toString(), u"Steel pipes, lot 1"_s);
        QTRY_VERIFY(alive.isNull());
        const QMap<QString, QStringList> after = storedSchemes();
        QCOMPARE(after.value(u"Metal"_s), before.value(u"Metal"_s));
        QCOMPARE(after.value(u"Grain"_s), before.value(u"Grain"_s));
        // Pipes gets the lines of Metal, since those were the bindings in force when Load was
        // clicked.
        QCOMPARE(after.value(u"Pipes"_s), before.value(u"Metal"_s));
    }

    // After a new name is typed, the scheme chosen before stays chosen: Rename must change Grain
    // and leave Metal alone, and Save must write to the renamed scheme.
    void renameAndSaveActOnlyOnTheChosenScheme()
    {
        TWindowOnBook w;
        {
            TXmlIniFile ini;
            TLoadSchemeStore store(ini);
            store.save(u"Metal"_s, descriptionScheme(1, 4, 23), false);
            store.save(u"Grain"_s, descriptionScheme(2, 5, 7), false);
        }
        const QMap<QString, QStringList> before = storedSchemes();
        // The window reads the stored schemes as it opens.
        delete w.window;
        w.window = new TfrmLoadInvoice(nullptr);
        QVERIFY(w.open(u"long_invoice.xlsx"_s));
        auto* box = w.window->findChild<QComboBox*>(u"cbScheme"_s);
        QVERIFY(box);
        typeSchemeName(box, u"Grain 2025"_s);
        clickToolButton(w.window, u"btnRenameScheme"_s);
        QMap<QString, QStringList> after = storedSchemes();
        // Two keys and no plain Grain: the scheme was renamed, not copied.
        QCOMPARE(after.keys(), (QStringList{u"Grain 2025"_s, u"Metal"_s}));
        QCOMPARE(after.value(u"Grain 2025"_s), before.value(u"Grain"_s));

        // Save writes the chosen scheme only.
        w.type(TLoadScheme::GrossWeight, u"d"_s);
        // The weight typed just before makes the window's scheme differ from the stored one, so
        // there is something to save.
        clickToolButton(w.window, u"btnSaveScheme"_s);
        after = storedSchemes();
        QCOMPARE(after.value(u"Metal"_s), before.value(u"Metal"_s));
        QCOMPARE(after.value(u"Grain 2025"_s), w.window->scheme().lines());
        // Without this check, the comparison above would also pass if the typed weight had never
        // reached the scheme.
        QVERIFY(after.value(u"Grain 2025"_s) != before.value(u"Grain"_s));
    }

    // Each kind of item has its own way of typing: a number for rows, a cell name for the invoice
    // number, a choice from a list for columns.
    void typedValuesBindTheItems()
    {
        TWindowOnBook w;
        QVERIFY(w.open(u"long_invoice.xlsx"_s));
        w.type(TLoadScheme::StartRow, u"10"_s);
        QCOMPARE(w.value(TLoadScheme::StartRow), u"10"_s);
        // The tree shows 10 where the scheme holds index 9.
        QCOMPARE(w.window->scheme().item(TLoadScheme::StartRow).row, 9);
        w.type(TLoadScheme::EndRow, u"22"_s);
        QCOMPARE(w.value(TLoadScheme::EndRow), u"22"_s);
        // Cells take capitals; characters that name no cell are dropped.
        w.type(TLoadScheme::InvoiceNumber, u"b-1"_s);
        // From "b-1" the letter is raised to a capital and the dash is dropped, which leaves B1.
        QCOMPARE(w.value(TLoadScheme::InvoiceNumber), u"B1"_s);
        // Columns come from the list of the sheet's columns.
        w.type(TLoadScheme::Description, u"b"_s);
        QCOMPARE(w.value(TLoadScheme::Description), u"B"_s);
        w.type(TLoadScheme::GrossWeight, u"c"_s);
        QCOMPARE(w.value(TLoadScheme::GrossWeight), u"C"_s);
        // A bound item is also marked in the tree, by a bold value and a ticked caption.
        QVERIFY(itemOf(w.tree, TLoadScheme::GrossWeight)->font(1).bold());
        QCOMPARE(itemOf(w.tree, TLoadScheme::GrossWeight)->checkState(0), Qt::Checked);

        // Loading what was typed: rows 10 to 22, with the invoice number of B1.
        const TGoodsImport result =
            BuildGoodsImport(*TWorkbook::open(TestWorkbook(u"long_invoice.xlsx"_s), nullptr), 0,
                             w.window->scheme(), false);
        // Sheet rows 10 to 22 are 13 lines.
        QCOMPARE(result.lines, 13);
        // Lot 1 stands in row 5, so row 10 holds lot 6. The "<" ends the text, so that a lot 60
        // would not match.
        QVERIFY(result.document.contains("Steel pipes, lot 6<"));
        QVERIFY(result.document.contains("L-300"));
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLoadInvoice)
#include "tst_frmloadinvoice.moc"
