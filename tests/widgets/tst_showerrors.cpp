/*
 * Runs the error list dialog over a real main window holding two edit fields. ShowErrorList
 * returns true only when the Yes button is used; Esc or choosing a row returns false, and a row
 * with a field then moves the focus there. Each test queues its action with WhenModalShown before
 * the blocking call. The window is rebuilt for every test, while zoom and language are shared and
 * must be reset.
 */
#include "app/mainfrm.h"
#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "support/modalhelper.h"
#include "widgets/showerrors.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Question = u"Сохранить?|Зберегти?"_s;

void doubleClickRow(QTableView* grid, int row)
{
    // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the table
    // itself. The row has to be in view for its centre to be hit.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // A real double click starts with a press; the view only acts on the row pressed.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestShowErrors : public QObject
{
    Q_OBJECT

private:
    TMainFrm* main = nullptr;
    QLineEdit* field1 = nullptr;
    QLineEdit* field2 = nullptr;

    // Built afresh on each call because init replaces the fields every time. List order is row
    // order: rows 0 and 1 lead to fields, row 2 to none.
    TErrorList errors() const
    {
        return {{u"Графа 1: Назва"_s, field1},
                {u"Графа 4: Код країни"_s, field2},
                {u"Дата заявки"_s, nullptr}};
    }

    // The main window writes its settings when it closes; they go to a folder of the test's.
    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // This runs before the first init, so the variable is already set when any main window is
        // created.
        qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    }

    void cleanupTestCase() { qunsetenv("PLEMO_HOME"); }

    void init()
    {
        main = new TMainFrm;
        // ListPage must exist and have a layout. It becomes the parent of both fields, so deleting
        // the main window in cleanup frees them as well.
        field1 = new QLineEdit(main->findChild<QWidget*>(u"ListPage"_s));
        field2 = new QLineEdit(main->findChild<QWidget*>(u"ListPage"_s));
        main->findChild<QWidget*>(u"ListPage"_s)->layout()->addWidget(field1);
        main->findChild<QWidget*>(u"ListPage"_s)->layout()->addWidget(field2);
        main->show();
        // Keyboard focus is only real in an active window, so the focus checks would be unreliable
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(main));
        field1->setFocus();
    }

    void cleanup()
    {
        delete main;
        SetDocsZoom(100);
        SetCurrentLanguage(LangUkrainian);
    }

    void captionsAndFirstRow_data()
    {
        QTest::addColumn<quint16>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("uk") << LangUkrainian
                            << QStringList{u"Повідомлення про помилки"_s,
                                           u"Перераховані нижче поля не заповнені:"_s,
                                           u"Зберегти?"_s, u"Так"_s, u"Ні"_s};
        QTest::newRow("ru") << LangRussian
                            << QStringList{u"Уведомление об ошибках"_s,
                                           u"Перечисленные ниже поля не заполнены:"_s,
                                           u"Сохранить?"_s, u"Да"_s, u"Нет"_s};
    }

    void captionsAndFirstRow()
    {
        QFETCH(quint16, language);
        QFETCH(QStringList, texts);
        SetCurrentLanguage(language);
        WhenModalShown<TfrmShowErrors>([texts](TfrmShowErrors* dlg) {
            QCOMPARE(
                QStringList({dlg->windowTitle(), dlg->TopLabel->text(), dlg->BottomLabel->text(),
                             dlg->btnOK->text(), dlg->btnCancel->text()}),
                texts);
            QCOMPARE(dlg->ErrGrid->model()->rowCount(), 3);
            QCOMPARE(dlg->ErrGrid->currentIndex().row(), 0);
            // Focus arrives through the event loop after the dialog appears, so this check
            // retries.
            QTRY_VERIFY(dlg->ErrGrid->hasFocus());
            QCOMPARE(dlg->size(), QSize(374, 321));
            dlg->btnOK->click();
        });
        QVERIFY(ShowErrorList(main, Question, errors()));
    }

    void doubleClickFocusesTheField()
    {
        WhenModalShown<TfrmShowErrors>(
            [](TfrmShowErrors* dlg) { doubleClickRow(dlg->ErrGrid, 1); });
        QVERIFY(!ShowErrorList(main, Question, errors()));
        // The focus moves only after the dialog has closed, hence the retry. It started on field1,
        // so finding field2 proves a real move.
        QTRY_COMPARE(main->focusWidget(), field2);
    }

    void enterOnRowFocusesTheField()
    {
        // Row 0 leads to field1, which init has already focused; starting from field2 keeps the
        // test from passing without any move.
        field2->setFocus();
        WhenModalShown<TfrmShowErrors>(
            [](TfrmShowErrors* dlg) { QTest::keyClick(dlg->ErrGrid, Qt::Key_Return); });
        QVERIFY(!ShowErrorList(main, Question, errors()));
        QTRY_COMPARE(main->focusWidget(), field1);
    }

    void entryWithoutControlOnlyCloses()
    {
        int focusMessages = 0;
        struct Counter : QObject
        {
            int* count;
            explicit Counter(int* c) : count(c) {}
            bool event(QEvent* e) override
            {
                if (e->type() == QEvent::Type(WM_FOCUSFIELD))
                    ++*count;
                return QObject::event(e);
            }
        } owner(&focusMessages);
        WhenModalShown<TfrmShowErrors>(
            [](TfrmShowErrors* dlg) { doubleClickRow(dlg->ErrGrid, 2); });
        QVERIFY(!ShowErrorList(&owner, Question, errors()));
        // A posted event waits in the queue until it is delivered. Without this flush the count
        // would be 0 even if a focus message had been sent.
        QCoreApplication::sendPostedEvents(&owner);
        QCOMPARE(focusMessages, 0);
    }

    void downOnLastRowThenEnterAnswersYes()
    {
        WhenModalShown<TfrmShowErrors>([](TfrmShowErrors* dlg) {
            QTest::keyClick(dlg->ErrGrid, Qt::Key_Down);
            QTest::keyClick(dlg->ErrGrid, Qt::Key_Down);
            QCOMPARE(dlg->ErrGrid->currentIndex().row(), 2);
            // Two presses went from row 0 to row 2, the last. A third leaves the grid for the Yes
            // button, where Enter answers true; on a row it would return false.
            QTest::keyClick(dlg->ErrGrid, Qt::Key_Down);
            QVERIFY(dlg->btnOK->hasFocus());
            QTest::keyClick(dlg->btnOK, Qt::Key_Return);
        });
        QVERIFY(ShowErrorList(main, Question, errors()));
    }

    void escapeAnswersNo()
    {
        WhenModalShown<TfrmShowErrors>(
            [](TfrmShowErrors* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
        QVERIFY(!ShowErrorList(main, Question, errors()));
    }

    void scaledByDocsZoom()
    {
        SetDocsZoom(150);
        TfrmShowErrors big(main, Question, errors(), main);
        QCOMPARE(big.size(), QSize(561, 482)); // 321 * 1.5 rounds up
        SetDocsZoom(100);
        // The first dialog is still alive and keeps its 150 percent font after the zoom is reset,
        // so zoom counts when a dialog is constructed. Both fonts can therefore be compared side
        // by side.
        TfrmShowErrors normal(main, Question, errors(), main);
        QCOMPARE(big.font().pointSizeF(), normal.font().pointSizeF() * 1.5);
    }
};

QTEST_MAIN(TestShowErrors)
#include "tst_showerrors.moc"
