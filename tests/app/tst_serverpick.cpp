// When this computer's database cannot be opened, the servers that answer on the network are
// offered in a list; the program uses one only when the user picks it.

#include "app/serverpickdlg.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "frametestenv.h"
#include "storage/connectdatabase.h"
#include "storage/defaultdatabase.h"
#include "storage/dmremote.h"
#include "storage/shareddatabase.h"
#include "support/modalhelper.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Each test breaks the local database, arms a handler for the pick dialog and only then starts the
// program. The handler runs while the start call is still busy, so it stores what it sees in
// locals that the test compares afterwards.
class TestServerPick : public QObject
{
    Q_OBJECT

    static QString shared() { return qEnvironmentVariable("PLEMO_TEST_SHARED"); }

    // This computer's database is a file that is no database; the network is asked on
    // loopback, where the test plemo-server answers.
    static void breakThisComputer()
    {
        // A failed check returns from this helper only. The calling test is marked as failed but
        // still runs on.
        QVERIFY(QDir().mkpath(DatabaseFolderPath()));
        QFile broken(EmbeddedDatabaseFile(DatabaseFolderPath()));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        // Closing flushes the buffered bytes, so they are on disk before the program tries to open
        // the file.
        broken.close();
        TXmlIniFile ini;
        ini.WriteString(u"DataBaseSettings"_s, u"DiscoveryAddress"_s, u"127.0.0.1"_s);
        ini.WriteString(u"DataBaseSettings"_s, u"DiscoveryPort"_s,
                        qEnvironmentVariable("PLEMO_TEST_DISCOVERY_PORT"));
        SetServerDiscovery({});
    }

    // Presses OK on each message box as it comes, keeping its text.
    static void answerMessages(QStringList& shown, int count)
    {
        // Each handler takes one box and arms the next with count - 1, so a count of 2 takes two
        // boxes and the call with 0 ends the chain. The list is held by reference and must outlive
        // the handlers; count is copied because this call returns before a box appears.
        if (count == 0)
            return;
        WhenModalShown<TMessageBoxDlg>(
            [&shown, count](TMessageBoxDlg* dialog) {
                shown << dialog->MessageLabel->text();
                QTest::mouseClick(dialog->btn1, Qt::LeftButton);
                answerMessages(shown, count - 1);
            },
            3000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When a check fails here, Qt Test runs none of the test functions.
        QVERIFY2(!shared().isEmpty(), "PLEMO_TEST_SHARED is not set: run scripts/test");
        QVERIFY2(!qEnvironmentVariable("PLEMO_TEST_DISCOVERY_PORT").isEmpty(),
                 "PLEMO_TEST_DISCOVERY_PORT is not set: run scripts/test");
    }

    void pickedServerIsUsedAndKept()
    {
        TFrameTestHome home;
        breakThisComputer();
        QStringList names;
        QStringList addresses;
        QStringList databases;
        // Starts as true, so the later check also fails if the handler never reaches the button.
        bool okEnabledBeforePick = true;
        WhenModalShown<TServerPickDlg>(
            [&](TServerPickDlg* dialog) {
                auto* list = dialog->findChild<QTreeWidget*>(u"lstServers"_s);
                auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttons"_s);
                QVERIFY(list && buttons);
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    names << list->topLevelItem(i)->text(0);
                    addresses << list->topLevelItem(i)->text(1);
                    databases << list->topLevelItem(i)->text(2);
                }
                QPushButton* connectButton = buttons->button(QDialogButtonBox::Ok);
                // Read before the row is clicked, since the click may enable the button.
                okEnabledBeforePick = connectButton->isEnabled();
                // The row must lie in the visible area to be clicked. Its rectangle is in viewport
                // coordinates, which is why the click goes to the viewport and not to the tree
                // itself.
                list->scrollToItem(list->topLevelItem(0));
                const QRect row = list->visualItemRect(list->topLevelItem(0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                QTest::mouseClick(connectButton, Qt::LeftButton);
            },
            1000);
        QVERIFY(StartProgram());
        QCOMPARE(names, QStringList{u"plemo-test"_s});
        QCOMPARE(addresses, QStringList{u"127.0.0.1"_s});
        QCOMPARE(databases, QStringList{SharedServerDisplayName(shared())});
        QVERIFY2(!okEnabledBeforePick, "nothing is picked for the user");
        QCOMPARE(dmRemote().FServerType, 1);
        StopProgram();
        // Read through a new object after the program has stopped, so the check sees what was kept
        // and not the state of the running program.
        QCOMPARE(TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s), shared());
    }

    void cancelUsesNone()
    {
        TFrameTestHome home;
        breakThisComputer();
        bool offered = false;
        QStringList shown;
        WhenModalShown<TServerPickDlg>(
            [&](TServerPickDlg* dialog) {
                offered = true;
                auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttons"_s);
                QVERIFY(buttons);
                // Armed before Cancel is pressed, because the messages follow from that press and
                // would otherwise wait for an answer.
                answerMessages(shown, 2);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            },
            1000);
        // A fixed answer keeps the result independent of the printers on the machine that runs the
        // test.
        SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
        QVERIFY(!RunStartup());
        QVERIFY(offered);
        QVERIFY(!dmRemote().GetActive());
        // Up to two texts are collected, so the expected one may stand at either place.
        QVERIFY2(shown.contains(u"Неможливо отримати доступ до бази даних!"_s),
                 qPrintable(shown.join(u'\n')));
        StopProgram();
        // The key must be absent; an empty server name would fail here too.
        QVERIFY(!TXmlIniFile().KeyExists(u"DataBaseSettings"_s, u"ServerName"_s));
    }
};

QTEST_MAIN(TestServerPick)
#include "tst_serverpick.moc"
