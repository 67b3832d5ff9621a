/*
 * Gives a test its own database and removes it afterwards. The constructor picks a unique name,
 * creates the PostgreSQL database through a short administrative connection, and opens the
 * session; a failure leaves the session null and the reason in the error text. The destructor goes
 * the other way, closing the session before it drops the database.
 */
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QString serverConnection()
{
    return qEnvironmentVariable("PLEMO_TEST_PG");
}

// Runs one statement on the server's maintenance database.
bool onServer(const QString& sql, QString& error)
{
    const QString name = u"plemo-test-admin"_s;
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        // Qt separates connection options with semicolons where libpq uses spaces: "host=a port=5"
        // becomes "host=a;port=5".
        admin.setConnectOptions(QString(serverConnection()).replace(u' ', u';'));
        if (admin.open()) {
            QSqlQuery query(admin);
            ok = query.exec(sql);
            if (!ok)
                error = query.lastError().text();
            admin.close();
        } else {
            error = admin.lastError().text();
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, which is why
    // the block above ends first.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QTemporaryDir& folder()
{
    // Shared by the SQLite databases of this process and deleted with its files when the program
    // exits.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

const char* EngineName(TEngine engine)
{
    return engine == TEngine::SQLite ? "SQLite" : "PostgreSQL";
}

TestDatabase::TestDatabase(TEngine engine) : FEngine(engine)
{
    static int counter = 0;
    ++counter;
    if (engine == TEngine::SQLite) {
        FLocation = folder().filePath(u"test%1.db"_s.arg(counter));
        FDb = TDbDatabase::OpenSqlite(FLocation, &FError);
        return;
    }
    if (serverConnection().isEmpty()) {
        FError = u"PLEMO_TEST_PG is not set: run the tests through scripts/test"_s;
        return;
    }
    // The process id keeps test programs running side by side apart, and the counter does so for
    // databases within one: process 4711 may make plemo_t4711_2.
    FLocation = u"plemo_t%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(counter);
    if (onServer(u"CREATE DATABASE %1"_s.arg(FLocation), FError))
        FDb = TDbDatabase::OpenPostgres(connection(), &FError);
}

QString TestDatabase::connection() const
{
    return FEngine == TEngine::SQLite ? FLocation : serverConnection() + u" dbname="_s + FLocation;
}

std::unique_ptr<TDbDatabase> TestDatabase::openAnother() const
{
    QString error;
    if (FEngine == TEngine::SQLite)
        return TDbDatabase::OpenSqlite(FLocation, &error);
    return TDbDatabase::OpenPostgres(connection(), &error);
}

TestDatabase::~TestDatabase()
{
    FDb.reset();
    if (FEngine == TEngine::PostgreSQL && !FLocation.isEmpty()) {
        QString error;
        // FORCE also ends sessions that are still open, such as one from openAnother(), which
        // would otherwise block the drop.
        onServer(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(FLocation), error);
    }
}
