// Another workstation of the office for the tests: a separate process that works on the
// shared register through the program's own code.
//   plemo-officepeer CONNECTION save NUMBER   stores a certificate, prints its key
//   plemo-officepeer CONNECTION edit KEY      holds the certificate open for editing, as the
//                                             editor page does, until stdin closes
#include "certpage/certificatestore.h"
#include "register/certificatelock.h"
#include "storage/dbdatabase.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: plemo-officepeer CONNECTION save NUMBER | edit KEY\n");
        return 2;
    }
    QString error;
    const auto db = TDbDatabase::OpenPostgres(args[1], &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (args[2] == u"save") {
        TCertificate c;
        c.cert.insert(u"cor_number"_s, args[3]);
        c.cert.insert(u"cor_fill_date"_s, QDate::currentDate());
        c.exporter = {{u"cor_cli_name"_s, u"Exporter "_s + args[3]}};
        const TSaveResult result = SaveCertificate(*db, c);
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(result.corId));
        return 0;
    }
    if (args[2] == u"edit") {
        const qint64 key = args[3].toLongLong();
        if (const QString refused = BeginEditCertificate(*db, key); !refused.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(refused));
            return 1;
        }
        std::printf("editing %lld\n", static_cast<long long>(key));
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        EndEditCertificate(*db, key);
        return 0;
    }
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
