/*
 * Runs the program's attached-documents window with simulated mouse and key events, then checks
 * the outcome in the widgets and by querying the cert, cert_docs and cert_img tables. The usual
 * path is a new certificate, the window opened over it, rows edited, the window closed, the
 * certificate saved and the stored rows counted. Answers to dialogs are laid down before the click
 * that raises them. After closing the window a test waits for it to be gone before reopening it or
 * saving, because windows are looked up as children of the main form and an old one could still be
 * found.
 */
#include "packages/frmcertdocuments.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "programfixture.h"
#include "refdata/freedirform.h"
#include "refdata/freedirmodel.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

// The attached-documents window opened from the editor: a scan added from a file is stored
// with the certificate.
class TestMainFrmDocuments : public QObject
{
    Q_OBJECT

private:
    // One test object serves all the tests, so this member is started in init and stopped in
    // cleanup around each of them.
    TStartedProgram program;
    // Borrowed from program and set again in init; it is not deleted here and is good only while
    // the program is running.
    TMainFrm* frm = nullptr;

    // Gives the number a query returns, which need not be a count: one test passes a query for the
    // stored file size.
    static qint64 count(const QString& sql) { return TStartedProgram::count(sql); }

    // Writes a small picture under the program's folder and returns its path, or an empty string
    // when the folder or the file could not be made. The name may hold a subfolder, as in
    // "scans/contract.png", which is created first. The suffix decides the image format.
    QString scanFile(const QString& name)
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = program.path() + u"/"_s + name;
        return QDir().mkpath(QFileInfo(path).path()) && image.save(path) ? path : QString();
    }

    // Saves the certificate in the editor although boxes are still empty.
    void saveCertificate()
    {
        // The answer goes in before the click, since the save starts from the click and may ask
        // before mouseClick returns.
        TfrmShowErrors::SetNextAnswer(true);
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnSave"_s), Qt::LeftButton);
    }

    // The centre of a cell of a document row, where a user points.
    static QPoint cellCentre(QTreeWidget* grid, QTreeWidgetItem* row, int column)
    {
        // The height comes from the row and the horizontal place from the header, because the
        // row's rectangle does not single out a column. A column starting at 100 and 60 wide gives
        // x = 130. The point is in viewport coordinates, so the events have to be sent to
        // grid->viewport().
        const QRect rowRect = grid->visualItemRect(row);
        const int left = grid->header()->sectionViewportPosition(column);
        return {left + grid->columnWidth(column) / 2, rowRect.center().y()};
    }

    // The directory picker on screen, if any.
    static TfrmFreeInfo* openPicker()
    {
        // Returns null rather than failing, so that callers can poll it until the picker appears.
        // Hidden pickers are passed over.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TfrmFreeInfo*>(window); picker && picker->isVisible())
                return picker;
        return nullptr;
    }

    // The record of the picker whose column holds the text; -1 when none does.
    static int pickerRecord(TfrmFreeInfo* picker, const QString& field, const QString& text)
    {
        // The column name is matched without regard to case, the cell text exactly. The result is
        // a record number of the model, not a row of the view; indexOfRecord turns it into an
        // index to click on.
        const auto& columns = picker->model()->definition().columns;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].fieldName.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            for (int r = 0; r < picker->model()->recordCount(); ++r)
                if (picker->model()->text(r, int(c)) == text)
                    return r;
        }
        return -1;
    }

    // Presses a command of the window's bar.
    static void press(TfrmCertDocuments* window, QAction* action)
    {
        // Clicks the button on the bar instead of triggering the action, so a disabled command
        // stays without effect as it would for a user. The action must be on this bar, otherwise
        // widgetForAction returns null.
        auto* bar = Part<QToolBar>(window, u"DocsToolbar"_s);
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }

    TfrmCertDocuments* openFromRibbon()
    {
        // The result can be null, so callers verify it before use.
        ClickRibbonButton(frm, u"btnAddImages"_s);
        return frm->findChild<TfrmCertDocuments*>();
    }

    // The register's New, the documents window from the ribbon, shown, and its New row;
    // none when the window did not come.
    TfrmCertDocuments* newCertificateWithADocumentRow()
    {
        // Failure is reported by a null result because QVERIFY returns without a value and cannot
        // be used in a function that returns a pointer.
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        TfrmCertDocuments* window = openFromRibbon();
        // Waits until the window is really on screen, since the tests go on to click at positions
        // and type into its cells.
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        press(window, window->btnNew);
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // When this check fails Qt Test does not run the test function, so the tests can use frm
        // without checking it.
        QVERIFY(program.start());
        frm = program.frm;
    }

    // Qt Test calls this after a failed test as well, so a test that leaves early at a QVERIFY
    // needs no cleaning up of its own.
    void cleanup() { program.stop(); }

    void scanAddedFromAFileIsStoredWithTheCertificate()
    {
        // Follows one document through its whole life: added with a scan, described, stored, shown
        // again, and left in place when its scan is removed.
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        QCOMPARE(frm->WndState, wsNew);
        const QString scan = scanFile(u"invoice.png"_s);
        QVERIFY(!scan.isEmpty());

        TfrmCertDocuments* window = openFromRibbon();
        QVERIFY(window);
        press(window, window->btnNew);
        // New leaves the added row current, which is how the test gets hold of it.
        QTreeWidgetItem* row = window->Grid->currentItem();
        QVERIFY(row);
        // Columns 0, 1 and 2 hold the code, the number and the date of the document; the queries
        // below look for the first two as doc_code and doc_num.
        row->setText(0, u"380"_s);
        row->setText(1, u"INV 5"_s);
        row->setText(2, u"03.02.2024"_s);
        // Stands in for the user's choice in the file dialog and must be set before the button
        // that asks for a file is pressed.
        SetNextFileChoice(QStringList{scan});
        press(window, window->btnAddImage);
        // Images are child rows of their document, with the file path in column 3.
        QCOMPARE(row->childCount(), 1);
        QCOMPARE(row->child(0)->text(3), scan);

        // The description goes into the documents field of the certificate.
        press(window, window->btnDescription);
        // The text is made of a running number, the document number and the date; the code 380
        // does not appear in it.
        auto* docs = qobject_cast<QPlainTextEdit*>(Ui(frm).CertPage->editor(u"ed_order_docs"));
        QVERIFY(docs);
        QCOMPARE(docs->toPlainText(), u"1. INV 5 від 03.02.2024 р."_s);

        window->close();
        // Closing does not delete the window at once, so the check is repeated while events are
        // processed.
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        QTRY_VERIFY(frm->CertificateChanged());
        saveCertificate();
        QVERIFY(!frm->CertificateChanged());

        // The id is read after the save, when it must be positive, and ties the document and image
        // rows to this certificate in the queries.
        const qint64 corId = Ui(frm).CertPage->corId();
        QVERIFY(corId > 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE cor_id = %1 AND doc_num = 'INV 5' "
                       u"AND doc_code = '380'"_s.arg(corId)),
                 1);
        // Compares the stored size with that of the file on disk, which also shows that the image
        // row was written.
        QCOMPARE(count(u"SELECT filesize FROM cert_img WHERE cor_id = %1"_s.arg(corId)),
                 QFileInfo(scan).size());

        // Opened again, the window shows the stored document; removing the scan deletes its row.
        window = openFromRibbon();
        QVERIFY(window);
        QCOMPARE(window->Grid->topLevelItemCount(), 1);
        QTreeWidgetItem* stored = window->Grid->topLevelItem(0);
        QCOMPARE(stored->child(0)->text(3), scan);
        // The image row is made current, not its document, so that the command is aimed at the
        // scan.
        window->Grid->setCurrentItem(stored->child(0));
        press(window, window->btnDeleteImage);
        window->close();
        QTRY_VERIFY(frm->CertificateChanged());
        saveCertificate();
        // The two counts belong together: the image row is gone while the document it hung on is
        // still stored.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_img WHERE cor_id = %1"_s.arg(corId)), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE cor_id = %1"_s.arg(corId)), 1);
    }

    // A document the database will not take fails the whole save: the user is told, the page
    // keeps what he typed and the documents he added, and nothing of it is stored.
    void documentThatCannotBeStoredFailsTheSave()
    {
        // The tables are made sure of first, because the index below needs cert_docs to exist
        // before any document has been saved.
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QString error;
        QVERIFY(db && EnsureDocumentTables(*db, &error));
        // A real refusal of the database: no two documents of the same number.
        QVERIFY(db->exec(u"CREATE UNIQUE INDEX docs_num_once ON cert_docs (doc_num)"_s));
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        QCOMPARE(frm->WndState, wsNew);
        QWidget* number = Ui(frm).CertPage->editor(u"ed_cor_number");
        number->setFocus();
        // This number serves as a marker: finding it again after the failed save shows that the
        // page was not cleared or reloaded.
        QTest::keyClicks(number, u"KEPT01"_s);

        TfrmCertDocuments* window = openFromRibbon();
        QVERIFY(window);
        // The codes differ but both rows carry the number "SAME 1", so either would be accepted
        // alone and the second one breaks the unique index. A save that kept the first row would
        // show up below as a count of 1 instead of 0.
        for (const char* code : {"380", "861"}) {
            press(window, window->btnNew);
            QTreeWidgetItem* row = window->Grid->currentItem();
            QVERIFY(row);
            row->setText(0, QString::fromLatin1(code));
            row->setText(1, u"SAME 1"_s);
        }
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());

        // Taken before the save, so that the check does not depend on how many certificates the
        // database already holds.
        const qint64 certs = count(u"SELECT COUNT(*) FROM cert"_s);
        // Clears any earlier text, so the message checked below can come only from this save.
        TMessageBoxDlg::ClearLastMessage();
        TMessageBoxDlg::SetNextAnswer(IDOK);
        saveCertificate();
        QVERIFY2(TMessageBoxDlg::LastMessage().startsWith(u"Сертифікат не збережено"_s),
                 qPrintable(TMessageBoxDlg::LastMessage()));
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), certs);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs"_s), 0);
        QVERIFY(frm->CertificateChanged());
        // The form still treats the certificate as new, so the next save has to store it from the
        // start.
        QCOMPARE(frm->WndState, wsNew);
        QCOMPARE(qobject_cast<QLineEdit*>(number)->text(), u"KEPT01"_s);

        // The rows are still there to be put right; then everything is stored at once.
        window = openFromRibbon();
        QVERIFY(window);
        QCOMPARE(window->Grid->topLevelItemCount(), 2);
        // The index is still in force; changing one of the two numbers is enough to make them
        // distinct.
        window->Grid->topLevelItem(1)->setText(1, u"OTHER 2"_s);
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        saveCertificate();
        QVERIFY(!frm->CertificateChanged());
        const qint64 corId = Ui(frm).CertPage->corId();
        QVERIFY(corId > 0);
        // Exactly two rows also shows that the failed attempt left nothing behind to be added to.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE cor_id = %1"_s.arg(corId)), 2);
    }

    void smallButtonOnThePageOpensTheSameWindow()
    {
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        auto* small = Part<QToolButton>(Ui(frm).CertPage, u"btnSmallAddImages"_s);
        // The page scrolls, so the button is brought into view before a click is sent to it.
        Ui(frm).CertPage->PageScroll->ensureWidgetVisible(small);
        QTest::mouseClick(small, Qt::LeftButton);
        QTRY_VERIFY(frm->findChild<TfrmCertDocuments*>());
        QCOMPARE(frm->findChildren<TfrmCertDocuments*>().size(), 1);
        ClickRibbonButton(frm, u"btnAddImages"_s);
        // With the window already open, the ribbon command does not create a second one.
        QCOMPARE(frm->findChildren<TfrmCertDocuments*>().size(), 1);

        // Opened from the page's button, the window sits by it; its place is kept apart from
        // the ribbon's opening and kept while the anchor stays where it was.
        TfrmCertDocuments* window = frm->findChild<TfrmCertDocuments*>();
        // The anchor is the lower left corner of the button in screen coordinates.
        const QPoint anchor = small->mapToGlobal(QPoint(0, small->height()));
        const QRect screen = window->screen()->availableGeometry();
        // The window is placed at the anchor but held inside the screen. QRect::right() is left +
        // width - 1, hence the + 1: on a screen from 0 to 1919 a window 520 wide can start at 1400
        // at most, so an anchor at 1500 gives 1400. The window must fit the screen, or the limits
        // of qBound would cross.
        QCOMPARE(window->pos(),
                 QPoint(qBound(screen.left(), anchor.x(), screen.right() - window->width() + 1),
                        qBound(screen.top(), anchor.y(), screen.bottom() - window->height() + 1)));
        window->move(window->pos() + QPoint(7, 5));
        // The position is read back rather than calculated, as the window system may not put the
        // window exactly where it was asked to.
        const QPoint moved = window->pos();
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        QTest::mouseClick(small, Qt::LeftButton);
        QTRY_VERIFY((window = frm->findChild<TfrmCertDocuments*>()));
        QCOMPARE(window->pos(), moved);
        window->close();
    }

    void codeCellPicksFromTheDocumentKinds()
    {
        TfrmCertDocuments* window = newCertificateWithADocumentRow();
        QVERIFY(window);
        QTreeWidgetItem* row = window->Grid->currentItem();
        QVERIFY(row);
        // The number lets the query at the end find this row together with its picked code.
        row->setText(1, u"CARNET 7"_s);

        // A double-click edits the code; letters are not taken, and the button opens the
        // directory searching for what was typed.
        const QPoint codeCell = cellCentre(window->Grid, row, 0);
        // The single click comes first, as a user's would, and the double-click then lands on the
        // same cell.
        QTest::mouseClick(window->Grid->viewport(), Qt::LeftButton, {}, codeCell);
        QTest::mouseDClick(window->Grid->viewport(), Qt::LeftButton, {}, codeCell);
        QLineEdit* editor = nullptr;
        // The cell editor exists only during editing, so it is looked up by name and waited for.
        QTRY_VERIFY((editor = window->Grid->findChild<QLineEdit*>(u"edDocCode"_s)));
        // The x is dropped and the digits stay: "x12" leaves "12", which is also the text the
        // directory is to search for.
        QTest::keyClicks(editor, u"x12"_s);
        QCOMPARE(editor->text(), u"12"_s);
        auto* button = Part<QAction>(editor, u"btnDocCode"_s);
        QToolButton* buttonWidget = nullptr;
        // QLineEdit shows an action through a tool button it creates itself, so that button is
        // recognised by its default action.
        for (QToolButton* candidate : editor->findChildren<QToolButton*>())
            if (candidate->defaultAction() == button)
                buttonWidget = candidate;
        QVERIFY(buttonWidget);
        QTest::mouseClick(buttonWidget, Qt::LeftButton);

        // A QPointer turns null when the picker is deleted, which is how the test later sees that
        // the choice has closed it.
        QPointer<TfrmFreeInfo> picker;
        QTRY_VERIFY((picker = openPicker()));
        QCOMPARE(picker->FormID, 900);
        QCOMPARE(picker->FInitStrParam, u"12"_s);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        // The record wanted has the code 1201, which begins with the 12 that was typed.
        const int carnet = pickerRecord(picker, u"CODE"_s, u"1201"_s);
        QVERIFY(carnet >= 0);
        const QModelIndex cell = picker->model()->indexOfRecord(carnet, 1);
        // Scrolling comes before visualRect, because a cell out of view would give a point where
        // no click can reach it.
        picker->grid->scrollTo(cell);
        const QPoint point = picker->grid->visualRect(cell).center();
        QTest::mouseClick(picker->grid->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(picker->grid->viewport(), Qt::LeftButton, {}, point);
        QTRY_VERIFY(picker.isNull());
        // The picked code replaces the typed 12 in the cell, and the kind's name becomes the
        // tooltip of that cell.
        QTRY_COMPARE(row->text(0), u"1201"_s);
        QCOMPARE(row->toolTip(0), u"Книжка (карнет) A.T.A."_s);

        // The picked code is what the certificate stores.
        QCOMPARE(window->rows().value(0).code, u"1201"_s);
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        QTRY_VERIFY(frm->CertificateChanged());
        saveCertificate();
        const qint64 corId = Ui(frm).CertPage->corId();
        QVERIFY(corId > 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE cor_id = %1 AND doc_code = '1201' "
                       u"AND doc_num = 'CARNET 7'"_s.arg(corId)),
                 1);
        // Together with the count above this shows that the picked code is in the one and only
        // stored row, with none left over for the typed 12.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs"_s), 1);
    }

    void codeButtonAnswersCtrlEnterAndAClosedPickerChangesNothing()
    {
        TfrmCertDocuments* window = newCertificateWithADocumentRow();
        QVERIFY(window);
        QTreeWidgetItem* row = window->Grid->currentItem();
        QVERIFY(row);
        row->setText(0, u"380"_s);
        // The grid needs the focus for F2 to open the editor of its current cell; after New that
        // is the code cell, as the editor found below confirms.
        window->Grid->setFocus();
        QTest::keyClick(window->Grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = window->Grid->findChild<QLineEdit*>(u"edDocCode"_s)));
        // Ctrl+Enter in the cell does the work of its button, and the code already there, 380,
        // becomes the search text.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QPointer<TfrmFreeInfo> picker;
        QTRY_VERIFY((picker = openPicker()));
        QCOMPARE(picker->FInitStrParam, u"380"_s);
        picker->actClose->trigger();
        QTRY_VERIFY(picker.isNull());
        // The picker was closed without a choice, so the code must be what it was before.
        QCOMPARE(row->text(0), u"380"_s);
        window->close();
    }

    void codeStillBeingTypedAtClosingIsKept()
    {
        TfrmCertDocuments* window = newCertificateWithADocumentRow();
        QVERIFY(window);
        window->Grid->setFocus();
        QTest::keyClick(window->Grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = window->Grid->findChild<QLineEdit*>(u"edDocCode"_s)));
        // No Enter follows the typing: the window is closed with the editor still open, and the
        // text must reach the row all the same.
        QTest::keyClicks(editor, u"861"_s);
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        QTRY_VERIFY(frm->CertificateChanged());
        saveCertificate();
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE doc_code = '861'"_s), 1);
    }

    // Shift while adding an image types its path by hand: a path that names no file is refused
    // and marked, an existing file is taken with its size, Escape in an empty path drops the
    // row; Ctrl turns back to the file dialog. The choice is kept for the next opening.
    void pathsTypedByHand()
    {
        TfrmCertDocuments* window = newCertificateWithADocumentRow();
        QVERIFY(window);
        QTreeWidgetItem* document = window->Grid->currentItem();
        // The bar is fetched here because press() sends a plain click and this test needs Shift
        // and Ctrl held down.
        auto* bar = Part<QToolBar>(window, u"DocsToolbar"_s);
        QTest::mouseClick(bar->widgetForAction(window->btnAddImage), Qt::LeftButton,
                          Qt::ShiftModifier);
        QVERIFY(window->manualEntry());
        QCOMPARE(document->childCount(), 1);
        QLineEdit* path = nullptr;
        QTRY_VERIFY((path = window->Grid->findChild<QLineEdit*>(u"edImagePath"_s)));
        // In manual entry the path can be typed; when files come from the dialog the same editor
        // is read-only, as pathButtonMenuAndCaptions checks.
        QVERIFY(!path->isReadOnly());
        const QString missing = program.path() + u"/no-such-scan.png"_s;
        QTest::keyClicks(path, missing);
        QTest::keyClick(path, Qt::Key_Return);
        QTreeWidgetItem* image = document->child(0);
        // The refused path is named in the tooltip while the cell itself stays empty. The row is
        // kept and can be edited again.
        QTRY_VERIFY2(image->toolTip(3).contains(missing), qPrintable(image->toolTip(3)));
        QCOMPARE(image->text(3), QString());

        const QString scan = scanFile(u"typed.png"_s);
        window->Grid->setCurrentItem(image, 3);
        // Enter closed the first editor, so the same cell is opened once more and a new editor is
        // waited for.
        window->Grid->editItem(image, 3);
        QTRY_VERIFY((path = window->Grid->findChild<QLineEdit*>(u"edImagePath"_s)));
        QTest::keyClicks(path, scan);
        QTest::keyClick(path, Qt::Key_Return);
        QTRY_COMPARE(image->text(3), scan);
        // Column 4 shows the size of the file, written by the same function the test calls.
        QCOMPARE(image->text(4), ImageSizeText(QFileInfo(scan).size()));

        // A second row left empty goes with Escape.
        window->Grid->setCurrentItem(document);
        // A plain click this time: the path editor opens again because manual entry stays on until
        // Ctrl is used.
        QTest::mouseClick(bar->widgetForAction(window->btnAddImage), Qt::LeftButton);
        QCOMPARE(document->childCount(), 2);
        QTRY_VERIFY((path = window->Grid->findChild<QLineEdit*>(u"edImagePath"_s)));
        QTest::keyClick(path, Qt::Key_Escape);
        // The row was there while its path was being typed, so the count goes from 2 back to 1.
        QTRY_COMPARE(document->childCount(), 1);

        // Ctrl: the file dialog again.
        window->Grid->setCurrentItem(document);
        const QString chosen = scanFile(u"chosen.png"_s);
        // A choice is needed again, as the Ctrl click leaves manual entry and asks for a file.
        SetNextFileChoice(QStringList{chosen});
        QTest::mouseClick(bar->widgetForAction(window->btnAddImage), Qt::LeftButton,
                          Qt::ControlModifier);
        QVERIFY(!window->manualEntry());
        QCOMPARE(document->childCount(), 2);
        QCOMPARE(document->child(1)->text(3), chosen);
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        saveCertificate();
        const qint64 corId = Ui(frm).CertPage->corId();
        // Two images are stored, the typed one and the chosen one; the row dropped with Escape
        // leaves no trace.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_img WHERE cor_id = %1"_s.arg(corId)), 2);
    }

    // An image row's path button puts another file in its place; the grid's menu offers the
    // commands of the row it is opened on; the image columns' captions can be hidden, and stay
    // so the next time.
    void pathButtonMenuAndCaptions()
    {
        TfrmCertDocuments* window = newCertificateWithADocumentRow();
        QVERIFY(window);
        QTreeWidgetItem* document = window->Grid->currentItem();
        const QString first = scanFile(u"first.png"_s);
        SetNextFileChoice(QStringList{first});
        press(window, window->btnAddImage);
        QTreeWidgetItem* image = document->child(0);
        QVERIFY(image);

        const QString second = scanFile(u"second.png"_s);
        window->Grid->setCurrentItem(image, 3);
        window->Grid->editItem(image, 3);
        QLineEdit* path = nullptr;
        QTRY_VERIFY((path = window->Grid->findChild<QLineEdit*>(u"edImagePath"_s)));
        // The path cannot be typed over here, so the button is the way to change it.
        QVERIFY(path->isReadOnly());
        QAction* button = path->findChild<QAction*>(u"btnImagePath"_s);
        QVERIFY(button);
        SetNextFileChoice(QStringList{second});
        path->setFocus();
        // The focus set above lets the editor take Ctrl+Enter, which works here as it does in the
        // code cell.
        QTest::keyClick(path, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(image->text(3), second);
        // The file was replaced within the same row; no second image was added.
        QCOMPARE(document->childCount(), 1);

        // Lists the object names in menu order. A separator has no name and would appear as an
        // empty string, so the comparisons below cover the order and the absence of separators
        // too.
        const auto names = [](QMenu* menu) {
            QStringList list;
            for (QAction* action : menu->actions())
                list << action->objectName();
            return list;
        };
        QCOMPARE(names(window->contextMenuFor(document)),
                 (QStringList{u"btnNew"_s, u"btnDelete"_s, u"btnNewCopy"_s, u"btnDescription"_s,
                              u"btnAddImage"_s, u"btnDeleteImage"_s}));
        QCOMPARE(names(window->contextMenuFor(image)),
                 (QStringList{u"btnAddImage"_s, u"btnDeleteImage"_s, u"btnView"_s}));

        QCOMPARE(window->Grid->headerItem()->text(3), u"Приєднані зображення"_s);
        // The button is a toggle: one press blanks the caption, and the reopened window must show
        // it unchecked.
        press(window, window->btnImageCaptions);
        QCOMPARE(window->Grid->headerItem()->text(3), QString());
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        window = openFromRibbon();
        QVERIFY(window);
        QVERIFY(!window->btnImageCaptions->isChecked());
        QCOMPARE(window->Grid->headerItem()->text(3), QString());
        window->close();
    }

    void settingsAreKeptFromOneOpeningToTheNext()
    {
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        TfrmCertDocuments* window = openFromRibbon();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Sizes unlike one another, 231 and 277, make it visible if the widths of the two columns
        // were mixed up.
        window->setGeometry(40, 50, 520, 330);
        window->Grid->setColumnWidth(1, 231);
        window->Grid->setColumnWidth(3, 277);
        // Read back after setting, because the window system may adjust the size or place that was
        // asked for.
        const QRect geometry = window->geometry();
        press(window, window->btnNew);
        // The subfolder keeps this path apart from the program's own folder, so the folder
        // remembered can be told from that one.
        const QString scan = scanFile(u"scans/contract.png"_s);
        QVERIFY(!scan.isEmpty());
        SetNextFileChoice(QStringList{scan});
        press(window, window->btnAddImage);
        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());

        window = openFromRibbon();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->geometry(), geometry);
        QCOMPARE(window->Grid->columnWidth(1), 231);
        QCOMPARE(window->Grid->columnWidth(3), 277);
        // The file dialog starts where the last files came from; the import puts the
        // attachments of a package there too.
        SetNextFileChoice(QStringList{});
        press(window, window->btnAddImage);
        QCOMPARE(LastFileChoice().folder, QFileInfo(scan).absolutePath());
        // The import holds the same folder with a closing slash: for ".../scans" in the dialog it
        // gives ".../scans/".
        QCOMPARE(ImportImagesFolder(), QFileInfo(scan).absolutePath() + u"/"_s);
        window->close();
    }
};

QTEST_MAIN(TestMainFrmDocuments)
#include "tst_mainfrm_documents.moc"
