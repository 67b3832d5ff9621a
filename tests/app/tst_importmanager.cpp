#include "base/xmlinifile.h"
#include "mail/frmimportmanager.h"
#include "mail/mailarchive.h"
#include "packages/imfxzip.h"
#include "programfixture.h"
#include "support/modalhelper.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

// The reply import manager opened from the register's ribbon, driven as a user does.
class TestImportManager : public QObject
{
    Q_OBJECT

private:
    TStartedProgram program;
    TMainFrm* frm = nullptr;

    static QString html(TfrmImportManager* window)
    {
        return window->findChild<QTextBrowser*>(u"htmlViewer"_s)->property("plemoHtml").toString();
    }

    static void clickFolder(TfrmImportManager* window, int folder)
    {
        auto* tree = window->findChild<QTreeWidget*>(u"tlFolders"_s);
        QTreeWidgetItem* item = tree->topLevelItem(0)->child(folder - 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    }

    // Opens the manager with the ribbon button and runs the steps in it; false when it did
    // not open or stayed open.
    bool withManager(const std::function<void(TfrmImportManager*)>& steps)
    {
        bool shown = false;
        WhenModalShown<TfrmImportManager>([&](TfrmImportManager* window) {
            shown = true;
            steps(window);
            window->close();
        });
        ClickRibbonButton(frm, u"btnMailList"_s);
        return shown && !QApplication::activeModalWidget();
    }

    static qint64 archived(int dir)
    {
        return TStartedProgram::count(u"SELECT COUNT(*) FROM mail_files WHERE dir = ?"_s, {dir});
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(program.start());
        frm = program.frm;
    }

    void cleanup() { program.stop(); }

    void inboxShowsTheMailboxStatus()
    {
        QString page;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QCOMPARE(window->windowTitle(), u"Отримання електронних повідомлень"_s);
            QTRY_VERIFY(!html(window).isEmpty());
            page = html(window);
        }));
        QVERIFY2(page.contains(u"Підключeння до поштового серверу"_s), qPrintable(page));
        QVERIFY2(page.contains(u"The mailbox is not available yet."_s), qPrintable(page));
    }

    void sentRecordShownAndRemovedWithCtrlDelete()
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QVERIFY(db);
        for (int dir : {0, 1}) {
            TMailFileRecord record;
            record.dir = dir;
            record.corId = 15;
            record.fileTime = QDateTime(QDate(2024, 1, 31), QTime(14, 5, 8));
            record.fileName = u"20240131_15.imfx"_s;
            record.description = dir == 0 ? u"eur1@customs.gov.ua"_s : u"noreply@customs.gov.ua"_s;
            record.attach = "PK";
            QCOMPARE(StoreMailFile(*db, record), TMailArchiveResult::Stored);
        }
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::SentFolder);
            auto* grid = window->findChild<QTableWidget*>(u"gridArchive"_s);
            QTRY_VERIFY(grid->isVisible());
            QCOMPARE(grid->rowCount(), 1);
            QCOMPARE(grid->item(0, 0)->text(), u"eur1@customs.gov.ua"_s);
            QCOMPARE(grid->item(0, 1)->text(), u"20240131_15.imfx"_s);
            QCOMPARE(window->findChild<QLabel*>(u"lbMailTo"_s)->text(),
                     u"Кому : eur1@customs.gov.ua"_s);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(grid->rowCount(), 0);
        }));
        QCOMPARE(archived(0), 0);
        QCOMPARE(archived(1), 1);
    }

    void replyFileFromDiskIsShownNotArchived()
    {
        const QString file = program.path() + u"/reply.zip"_s;
        {
            TZipWriter zip;
            QVERIFY(zip.create(file));
            QVERIFY(zip.add(u"doclist.xml"_s,
                            "<?xml version=\"1.0\"?><cor><Document><DocCode>61</DocCode>"
                            "<FileName>r.xml</FileName></Document></cor>"));
            QVERIFY(zip.add(u"r.xml"_s, "<?xml version=\"1.0\"?><EdAction><ActionCode>3"
                                        "</ActionCode><MessageID>20240131140509-000015"
                                        "</MessageID></EdAction>"));
            QVERIFY(zip.close());
        }
        QString page;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::FileFolder);
            auto* edit = window->findChild<QLineEdit*>(u"edFileName"_s);
            auto* load = window->findChild<QPushButton*>(u"btnLoad"_s);
            QTRY_VERIFY(edit->isVisible());
            QVERIFY(!load->isEnabled());
            QTest::keyClicks(edit, QDir::toNativeSeparators(file));
            QVERIFY(load->isEnabled());
            QTest::mouseClick(load, Qt::LeftButton);
            page = html(window);
        }));
        QVERIFY2(page.contains(u"Дoкумент оформлено"_s), qPrintable(page));
        QVERIFY2(page.contains(u"20240131140509-000015"_s), qPrintable(page));
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(archived(1), 0);
    }

    void theFocusedFolderIsWhereTheNextOpeningStarts()
    {
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::FileFolder);
            QTRY_VERIFY(window->findChild<QLineEdit*>(u"edFileName"_s)->isVisible());
        }));
        QCOMPARE(ReadPrivateSetting(u"importmanager"_s, u"StateIndex"_s), u"4"_s);
        QCOMPARE(ReadPrivateSetting(u"importmanager"_s, u"ImportDir"_s).isEmpty(), false);
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTRY_VERIFY(window->findChild<QLineEdit*>(u"edFileName"_s)->isVisible());
            QVERIFY(!window->findChild<QTableWidget*>(u"gridArchive"_s)->isVisible());
        }));
    }

    void escapeStopsButDoesNotClose()
    {
        bool stillOpen = false;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTest::keyClick(window, Qt::Key_Escape);
            stillOpen = window->isVisible();
        }));
        QVERIFY(stillOpen);
    }
};

QTEST_MAIN(TestImportManager)
#include "tst_importmanager.moc"
