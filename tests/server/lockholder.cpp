// A client that takes a record lock on the shared database and then waits to be killed, so
// a test can show that the lock dies with its session.

#include "storage/dbdatabase.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    QString error;
    auto db = TDbDatabase::OpenPostgres(QString::fromLocal8Bit(argv[1]), &error);
    if (!db || !db->lockRecord(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong()))
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::sleep(600);
    return 0;
}
