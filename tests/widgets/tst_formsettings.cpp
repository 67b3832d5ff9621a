/*
 * Saves window placement and extra settings to an ini file and loads them into a fresh window, as
 * two runs of a program would. The tests cover the round trip, placements that are malformed or
 * off the screen, the find history and ribbon settings, and the default file under PLEMO_HOME. The
 * ini-based tests share one path, which is cleared after each of them.
 */
#include "base/windowplacement.h"
#include "base/xmlinifile.h"
#include "widgets/formsettings.h"

#include <QComboBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Section = u"frmTest"_s;

// A window with the components whose settings are stored beside the placement.
struct WindowWithExtras
{
    WindowWithExtras()
    {
        combo = new QComboBox(&window);
        combo->setObjectName(u"FindCombo"_s);
        // A plain QObject is enough here, because the settings are reached through the object name
        // and the dynamic properties. Both components are children of the window and are deleted
        // with it.
        ribbon = new QObject(&window);
        ribbon->setObjectName(u"Ribbon"_s);
        ribbon->setProperty("Style", 0);
        ribbon->setProperty("ShowTabGroups", true);
    }
    QWidget window;
    QComboBox* combo;
    QObject* ribbon;
};

QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestFormSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath(u"plemo.ini"_s); }

    // Writes the digits directly, past SaveFormSettings, so a test can store a placement that
    // saving would not produce.
    void storePlacement(const QString& hex)
    {
        TXmlIniFile ini(iniPath());
        ini.WriteCDataSection(Section, u"Placement"_s, hex);
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, so no stored placement
    // reaches the next one.
    void cleanup() { QFile::remove(iniPath()); }

    void normalWindowRoundTrips()
    {
        {
            // The inner block ends the saving window and its ini object before a second pair reads
            // the same file.
            QWidget window;
            window.setGeometry(100, 80, 500, 300);
            TXmlIniFile ini(iniPath());
            SaveFormSettings(ini, &window, Section, {u"Width=10"_s, u"Mode=short"_s});
            const QString hex = ini.ReadCDataSection(Section, u"Placement"_s);
            // 88 hex digits are 44 bytes. The length is fixed, and the malformed cases below
            // depend on it.
            QCOMPARE(hex.size(), 88);
            QCOMPARE(hex, hex.toUpper());
            const auto placement = TWindowPlacement::fromHex(hex);
            QVERIFY(placement);
            QCOMPARE(placement->showCmd, 1u);
            QCOMPARE(placement->normalPosition, QRect(100, 80, 500, 300));
        }
        QWidget window;
        const TXmlIniFile ini(iniPath());
        const QStringList settings = LoadFormSettings(ini, &window, Section);
        QCOMPARE(settings, QStringList({u"Width=10"_s, u"Mode=short"_s}));
        QCOMPARE(window.geometry(), QRect(100, 80, 500, 300));
        // Loading sets the geometry but leaves showing the window to the caller.
        QVERIFY(!window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    }

    void maximisedWindowKeepsNormalGeometry()
    {
        {
            QWidget window;
            window.setGeometry(60, 40, 320, 200);
            window.show();
            // The window has to be on the screen with its normal geometry before it is maximised,
            // or there is no settled rectangle to save.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.showMaximized();
            QTRY_VERIFY(window.isMaximized());
            TXmlIniFile ini(iniPath());
            SaveFormSettings(ini, &window, Section, {});
            const auto placement =
                TWindowPlacement::fromHex(ini.ReadCDataSection(Section, u"Placement"_s));
            QCOMPARE(placement->showCmd, 3u);
            // The rectangle is the one from before maximising, while showCmd 3 records the state;
            // a normal window stores 1.
            QCOMPARE(placement->normalPosition, QRect(60, 40, 320, 200));
        }
        QWidget window;
        LoadFormSettings(TXmlIniFile(iniPath()), &window, Section);
        // The state is set before the window is shown, so it opens maximised.
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Leaving the maximised state shows that the normal rectangle was restored underneath.
        // QTRY_COMPARE waits, as the window system may apply the change later.
        window.showNormal();
        QTRY_COMPARE(window.geometry(), QRect(60, 40, 320, 200));
    }

    void missingOrMalformedPlacementCentres_data()
    {
        QTest::addColumn<QString>("placement");
        // A valid placement, so the rows cut from it are wrong in length alone: 87 and 89 digits
        // lie on either side of 88.
        const QString good = TWindowPlacement().toHex();
        QTest::newRow("absent") << QString();
        QTest::newRow("87 digits") << good.left(87);
        QTest::newRow("89 digits") << good + u"0"_s;
        QTest::newRow("not hex") << QString(88, u'Z');
        TWindowPlacement empty;
        // Well-formed digits with a rectangle that has no area: this row gets past the decoding
        // and must be turned down for its content.
        empty.normalPosition = QRect(10, 10, 0, -5);
        QTest::newRow("empty rectangle") << empty.toHex();
    }

    void missingOrMalformedPlacementCentres()
    {
        QFETCH(QString, placement);
        // The "absent" row stores nothing, so there is no placement to read at all.
        if (!placement.isEmpty())
            storePlacement(placement);
        QWidget window;
        window.resize(400, 300);
        LoadFormSettings(TXmlIniFile(iniPath()), &window, Section);
        const QRect area = workArea();
        // Half of the free space goes on each side. In a work area of 1280 x 720 at the origin, a
        // 400 x 300 window lands at 440, 210. The size set before loading is kept.
        QCOMPARE(window.pos(),
                 QPoint((area.x() + area.width() - 400) / 2, (area.y() + area.height() - 300) / 2));
        QCOMPARE(window.size(), QSize(400, 300));
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    }

    void placementOffTheWorkAreaComesBack()
    {
        const QRect area = workArea();
        TWindowPlacement p;
        p.showCmd = 1;
        p.normalPosition = QRect(area.right() + 1000, area.y() + 50, 300, 200);
        storePlacement(p.toHex());
        QWidget window;
        LoadFormSettings(TXmlIniFile(iniPath()), &window, Section);
        // Only the axis that lies outside is corrected: x goes to the left edge of the work area,
        // not to the nearer right one, and y keeps its offset of 50.
        QCOMPARE(window.geometry(), QRect(area.x(), area.y() + 50, 300, 200));

        // Off the area on both axes and 500 wider than it. The width is cut to the work area,
        // while the height of 200 fits and stays.
        p.normalPosition = QRect(-5000, -5000, area.width() + 500, 200);
        storePlacement(p.toHex());
        QWidget wide;
        LoadFormSettings(TXmlIniFile(iniPath()), &wide, Section);
        QCOMPARE(wide.geometry(), QRect(area.x(), area.y(), area.width(), 200));
    }

    void extrasStoredAndRestored()
    {
        {
            WindowWithExtras w;
            w.combo->addItems({u"Київ"_s, u"UA125"_s});
            w.ribbon->setProperty("Style", 3);
            w.ribbon->setProperty("ShowTabGroups", false);
            TXmlIniFile ini(iniPath());
            SaveFormSettings(ini, &w.window, Section, {});
            // The default of -1 differs from both stored values, so a missing key can't pass for
            // one of them.
            QCOMPARE(ini.ReadInteger(Section, u"RibbonStyle"_s, -1), 3);
            QCOMPARE(ini.ReadInteger(Section, u"RibbonTabs"_s, -1), 0);
        }
        // The new window starts with Style 0, ShowTabGroups true and an empty list, so each value
        // checked below must come from the file.
        WindowWithExtras w;
        LoadFormSettings(TXmlIniFile(iniPath()), &w.window, Section);
        QCOMPARE(w.combo->count(), 2);
        QCOMPARE(w.combo->itemText(0), u"Київ"_s);
        QCOMPARE(w.ribbon->property("Style").toInt(), 3);
        QCOMPARE(w.ribbon->property("ShowTabGroups").toBool(), false);
    }

    void extrasSkippedAndDefaults()
    {
        {
            WindowWithExtras w;
            w.combo->addItem(u"x"_s);
            TXmlIniFile ini(iniPath());
            // The last argument leaves out the find history and the ribbon settings.
            SaveFormSettings(ini, &w.window, Section, {u"A=1"_s}, true);
            QVERIFY(!ini.KeyExists(Section, u"FindHistory"_s));
            QVERIFY(!ini.KeyExists(Section, u"RibbonStyle"_s));
        }
        WindowWithExtras w;
        w.combo->addItem(u"kept"_s);
        w.ribbon->setProperty("ShowTabGroups", true);
        // With no ribbon setting stored, the last argument is the value ShowTabGroups gets. The
        // property is set to true above, so false can only come from here.
        LoadFormSettings(TXmlIniFile(iniPath()), &w.window, Section, false);
        QCOMPARE(w.combo->count(), 1); // no stored history leaves the list alone
        QCOMPARE(w.ribbon->property("ShowTabGroups").toBool(), false);
    }

    void windowsWithoutComponentsAndDefaultFile()
    {
        QTemporaryDir home;
        // Has to be set before the first call without an ini object, as those calls find their
        // file through it.
        qputenv("PLEMO_HOME", home.path().toUtf8());
        QWidget window;
        window.setGeometry(30, 30, 200, 100);
        SaveFormSettings(&window, Section, {u"Zoom=150"_s});
        QVERIFY(QFile::exists(home.filePath(u"database/plemo.ini"_s)));
        QWidget restored;
        QCOMPARE(LoadFormSettings(&restored, Section), QStringList({u"Zoom=150"_s}));
        QCOMPARE(restored.geometry(), QRect(30, 30, 200, 100));
        // The "Zoom=150" line can also be read by its key alone, without loading the window's
        // settings.
        QCOMPARE(ReadPrivateSetting(Section, u"Zoom"_s), u"150"_s);
        qunsetenv("PLEMO_HOME");
    }
};

// The test class is declared in this source file, so its moc output must be included here, after
// the class.
QTEST_MAIN(TestFormSettings)
#include "tst_formsettings.moc"
