// A second start of the program brings the running one forward and ends without opening
// anything. Two real processes of the program.
#include "app/singleinstance.h"
#include "support/buildpaths.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives a started copy its own home folder and no visible window. The logging rule switches on the
// info lines of plemo.instance, which the test later looks for in the first copy's error output;
// without it those waits would time out.
QProcessEnvironment programEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PLEMO_HOME"_s, home);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_LOGGING_RULES"_s, u"plemo.instance.info=true;qt.qpa.*=false"_s);
    return env;
}

// Connects and sends nothing, so the probe asks a running copy for no action. A false answer can
// take up to 200 ms, which suits the polling below.
bool somebodyListens()
{
    QLocalSocket socket;
    socket.connectToServer(TSingleInstance::ServerName());
    return socket.waitForConnected(200);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartRaisesTheFirstAndEnds()
    {
        QVERIFY2(!somebodyListens(), "a copy of the program already runs for this user");
        QTemporaryDir firstHome;
        // The second start gets a home of its own, so anything it writes shows up there and cannot
        // be mixed up with the first copy's files.
        QTemporaryDir secondHome;
        // Declared after the folders and so destroyed before them: on an early return the QProcess
        // destructor kills the program before its folder is removed.
        QProcess first;
        first.setProcessEnvironment(programEnvironment(firstHome.path()));
        first.setWorkingDirectory(firstHome.path());
        first.start(QString::fromUtf8(BuildPaths::plemo), {});
        QVERIFY(first.waitForStarted());
        // A started process does not listen at once. Starting the second copy before this point
        // could make it the first one to take the name.
        QTRY_VERIFY_WITH_TIMEOUT(somebodyListens(), 30000);

        QProcess second;
        second.setProcessEnvironment(programEnvironment(secondHome.path()));
        second.setWorkingDirectory(secondHome.path());
        second.start(QString::fromUtf8(BuildPaths::plemo), {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // It opened nothing: no database, no settings in its program folder.
        QVERIFY(
            QDir(secondHome.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

        // Reading empties the process's buffer, and the macro evaluates its expression repeatedly,
        // so the pieces are collected here; a line split between two reads is still found.
        QByteArray firstLog;
        QTRY_VERIFY_WITH_TIMEOUT(
            (firstLog += first.readAllStandardError()).contains("another start asked"), 10000);
        QCOMPARE(first.state(), QProcess::Running);

        // A start given a package (the file manager's open) hands the file to the first.
        QProcess opener;
        opener.setProcessEnvironment(programEnvironment(secondHome.path()));
        opener.setWorkingDirectory(secondHome.path());
        opener.start(QString::fromUtf8(BuildPaths::plemo), {u"some package.imfx"_s});
        QVERIFY(opener.waitForFinished(30000));
        QCOMPARE(opener.exitCode(), 0);
        // The longer text is needed: the shorter one is already in firstLog from the second start
        // and would match at once.
        QTRY_VERIFY_WITH_TIMEOUT((firstLog += first.readAllStandardError())
                                     .contains("another start asked to open a file"),
                                 10000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        QVERIFY(first.waitForFinished(10000));

        // A copy killed outright leaves its socket behind; the next start takes it over.
        QVERIFY(!somebodyListens());
        QProcess third;
        // Uses the first copy's home again, so this start also has to cope with the folder as the
        // killed copy left it.
        third.setProcessEnvironment(programEnvironment(firstHome.path()));
        third.setWorkingDirectory(firstHome.path());
        third.start(QString::fromUtf8(BuildPaths::plemo), {});
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(somebodyListens(), 30000);
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        QVERIFY(third.waitForFinished(10000));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
