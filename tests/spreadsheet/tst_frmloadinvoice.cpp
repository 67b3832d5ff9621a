#include "base/windowmessages.h"
#include "certpage/importedgoods.h"
#include "spreadsheet/frmloadinvoice.h"
#include "support/envguard.h"
#include "testworkbooks.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands for the editor page: takes directory-500 results into goods lines as it does.
class TGoodsReceiver : public QWidget
{
public:
    QList<QVariantList> lines;
    int results = 0;

protected:
    bool event(QEvent* event) override
    {
        if (int(event->type()) != WM_DIRRESULT)
            return QWidget::event(event);
        auto* message = static_cast<TWindowMessage*>(event);
        if (message->wParam == 500 && AppendImportedGoods(message->text, lines))
            ++results;
        return true;
    }
};

} // namespace

class TestLoadInvoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        TestWorkbookFolder(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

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
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, point);
        };
        // Start row 7 by its row header, description C and weight F by column headers,
        // invoice number by the cell B2.
        tree->setCurrentItem(tree->topLevelItem(TLoadScheme::StartRow - 1));
        dblClickHeader(view->verticalHeader(), 6);
        tree->setCurrentItem(tree->topLevelItem(TLoadScheme::Description - 1));
        dblClickHeader(view->horizontalHeader(), 2);
        tree->setCurrentItem(tree->topLevelItem(TLoadScheme::GrossWeight - 1));
        dblClickHeader(view->horizontalHeader(), 5);
        tree->setCurrentItem(tree->topLevelItem(TLoadScheme::InvoiceNumber - 1));
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(tree->topLevelItem(TLoadScheme::StartRow - 1)->text(1), u"7"_s);
        QCOMPARE(tree->topLevelItem(TLoadScheme::Description - 1)->text(1), u"C"_s);
        QCOMPARE(tree->topLevelItem(TLoadScheme::InvoiceNumber - 1)->text(1), u"B2"_s);

        QPointer<TfrmLoadInvoice> alive(window);
        window->findChild<QAction*>(u"btnLoad"_s)->trigger();
        QCOMPARE(editor.results, 1);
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
};

QTEST_MAIN(TestLoadInvoice)
#include "tst_frmloadinvoice.moc"
