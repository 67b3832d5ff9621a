// The main window's first size and place on the screen this test runs on. Run once per
// screen size (the offscreen platform takes its screen from a file); the expected
// geometry comes from PLEMO_EXPECT_GEOMETRY as "left,top,width,height".
#include "app/mainfrm.h"
#include "base/mainwindowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestMainFrmGeometry : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    }

    void windowTakesItsPlaceWhenCreated()
    {
        const QStringList expected = qEnvironmentVariable("PLEMO_EXPECT_GEOMETRY").split(u',');
        if (expected.size() != 4)
            QSKIP("PLEMO_EXPECT_GEOMETRY is not set");
        const QRect want(expected[0].toInt(), expected[1].toInt(), expected[2].toInt(),
                         expected[3].toInt());
        TMainFrm frm;
        QCOMPARE(QRect(frm.pos(), frm.size()), want);
    }
};

QTEST_MAIN(TestMainFrmGeometry)
#include "tst_mainfrm_geometry.moc"
