#include "storage/dbdatabase.h"
#include "storage/dbquery.h"
#include "storage/defaultdatabase.h"
#include "storage/shareddatabase.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

int countRows(TDbDatabase& db, const QString& table)
{
    TDbQuery query(db);
    if (!query.exec(u"SELECT count(*) AS n FROM "_s + table, {}) || !query.next())
        return -1;
    return query.value(u"n"_s).toInt();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Two servers of one office starting at the same moment on a new database.
TEST(PrepareSharedDatabase, TwoAtOnceMakeTheRegisterOnce)
{
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    // A session belongs to its thread: the second server opens its own there.
    const QString connection = shared.connection();
    QMutex mutex;
    QStringList said;
    const auto log = [&](const QString& line) {
        const QMutexLocker lock(&mutex);
        said << line;
    };
    bool firstOk = false;
    bool secondOk = false;
    QString firstError;
    QString secondError;
    std::thread second([&] {
        auto other = TDbDatabase::OpenPostgres(connection, &secondError);
        secondOk = other && PrepareSharedDatabase(*other, QString(), log, &secondError);
    });
    firstOk = PrepareSharedDatabase(*shared.db(), QString(), log, &firstError);
    second.join();
    EXPECT_TRUE(firstOk) << qPrintable(firstError);
    EXPECT_TRUE(secondOk) << qPrintable(secondError);
    EXPECT_EQ(said.size(), 1) << qPrintable(said.join(u"; "_s));
    EXPECT_TRUE(HasCertificateRegister(*shared.db()));
    const int countries = countRows(*shared.db(), u"earth"_s);
    EXPECT_GT(countries, 200);

    // A later start finds it made and changes nothing.
    said.clear();
    EXPECT_TRUE(PrepareSharedDatabase(*shared.db(), QString(), log, &firstError));
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(countRows(*shared.db(), u"earth"_s), countries);
}

TEST(PrepareSharedDatabase, StructureFileOfTheFolderIsAppliedOrKept)
{
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    QTemporaryDir folder;
    const QString file = folder.filePath(u"version.xml"_s);
    QStringList said;
    const auto log = [&](const QString& line) { said << line; };
    QString error;

    writeFile(file, "<CertData><cert_client>");
    EXPECT_FALSE(PrepareSharedDatabase(*shared.db(), folder.path(), log, &error));
    EXPECT_TRUE(error.contains(u"kept for the next start"_s)) << qPrintable(error);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(HasCertificateRegister(*shared.db())) << "the register is made before the file";

    writeFile(file, "<CertData><no_such_table><fields name='x' type='nxtInt32'/></no_such_table>"
                    "</CertData>");
    said.clear();
    EXPECT_TRUE(PrepareSharedDatabase(*shared.db(), folder.path(), log, &error))
        << qPrintable(error);
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().startsWith(u"applied the structure file"_s));
}

TEST(SharedServerDisplayName, ShowsWhereButNeverTheSecrets)
{
    const struct
    {
        QString connection;
        QString shown;
    } cases[] = {
        {u"host=10.0.0.5 port=5432 dbname=certs user=anna password=s3cret"_s,
         u"certs @ 10.0.0.5:5432"_s},
        {u"dbname='office certs' password='a b' host=db.local"_s, u"office certs @ db.local"_s},
        {u"service=plemo password=x"_s, u"plemo"_s},
        {u"plemo-office"_s, u"plemo-office"_s},
        {u"user=anna password=x"_s, u"localhost"_s},
        {u"postgresql://anna:s3cret@db.local:5433/certs?sslmode=verify-full"_s,
         u"db.local:5433/certs"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SharedServerDisplayName(c.connection), c.shown) << qPrintable(c.connection);
}
