// The certificate register on a database of 100 000 certificates with 5 goods lines each and
// 2 000 clients: opening the register order (newest first) and reading its first rows,
// searching it, locating one certificate by key, and saving one certificate with its goods in
// one transaction. Each is timed against raw SQLite C code doing the same work on the same
// file. Last, the resident size after the register model has read every row.

#include "certpage/certificatestore.h"
#include "register/registermodel.h"
#include "register/registersearch.h"
#include "storage/datamodel.h"
#include "storage/dbdatabase.h"
#include "storage/dbtable.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ids drawn for the locate runs go from 1 to this number, so they count on fill() starting
// with an empty table whose ids run without gaps. The label of the search report spells out 100
// 000 as text and does not follow a change here.
constexpr int Certificates = 100000;
// Shared by fill() and the timed saves, so both sides of a save write the same number of rows: one
// certificate and five goods lines. The report labels name the 5 as fixed text.
constexpr int GoodsPerCertificate = 5;
// Must be at least 42, because the search below looks for the client numbered 0042.
constexpr int Clients = 2000;

// Median time of a run, in microseconds.
double medianMicros(int runs, const std::function<void()>& work)
{
    // One entry per run. A slow run, such as an early one on cold caches, ends up at the end after
    // sorting and does not move the median.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    // With an odd number of runs this is the true middle: 15 runs give index 7, with seven times
    // on either side. An even number gives the upper of the two middle times, and at least one run
    // is needed for the element to exist.
    return times[times.size() / 2];
}

// Accepts the three codes that mean success: OK from open and exec, DONE from a finished INSERT,
// ROW from a step that has a row. Anything else ends the process. The text comes from the
// connection's latest error, so call it straight after the call it checks.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The tables are made by the program's own code, so the schema is the real one. The rows then go
// in through the C API with prepared statements.
void fill(const QString& file)
{
    QString error;
    auto db = TDbDatabase::OpenSqlite(file, &error);
    if (!db || !CreateCertDataTables(*db)) {
        // When opening failed there is no database object to ask, so the text comes from the out
        // parameter instead.
        std::fprintf(stderr, "cannot create: %s\n", qPrintable(db ? db->lastError() : error));
        std::exit(1);
    }
    // The program's database object goes away before the raw connection opens the same file and
    // starts its long write.
    db.reset();
    sqlite3* raw = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &raw), raw);
    // One transaction holds all the inserts: 2 000 clients, 100 000 certificates and 500 000 goods
    // lines. Without it each of the 602 000 rows would be committed on its own, which would take
    // far longer.
    check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw);
    sqlite3_stmt* client = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO cert_client (cor_cli_code, cor_cli_name, cor_cli_cnt) "
                       "VALUES (?, ?, 'PL')",
                       -1, &client, nullptr);
    // The certificates below refer to clients by the numbers 1 to 2 000, counting on these rows
    // getting those ids in the new table.
    for (int c = 1; c <= Clients; ++c) {
        const QByteArray code = QByteArray::number(30000000 + c);
        // The number is padded to four digits, so client 42 becomes "Client 0042
        // Handelsgesellschaft mbH". No other name contains "Client 0042", which lets the search
        // below pick out one client.
        const QByteArray name =
            "Client " + QByteArray::number(c).rightJustified(4, '0') + " Handelsgesellschaft mbH";
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, since code and name last
        // only for this turn of the loop.
        sqlite3_bind_text(client, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(client, 2, name.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(client), raw);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(client);
    }
    sqlite3_finalize(client);
    sqlite3_stmt* cert = nullptr;
    sqlite3_stmt* goods = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO cert (cor_number, cor_type, cor_status, cor_fill_date, "
                       "cor_orig_code, cor_dest_code, cor_fill_place, cor_cli1_id, cor_cli2_id) "
                       "VALUES (?, 1, 'W', ?, 'UA', 'PL', 'KYIV', ?, ?)",
                       -1, &cert, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO cert_goods (cor_id, cor_g_num, cor_g_name, cor_g_quant, "
                       "cor_g_unit_code) VALUES (?, ?, ?, ?, '166')",
                       -1, &goods, nullptr);
    // A fixed seed gives the same certificates in every run of the benchmark. The draws come in
    // the order date, first client, second client, so adding or moving one changes all the data
    // after it.
    QRandomGenerator random(42);
    const QDate start(2021, 1, 1);
    for (int i = 1; i <= Certificates; ++i) {
        const QByteArray number = QByteArray::number(100000 + i);
        // The offset runs from 0 to 1 824 days, which puts about 55 certificates on each date.
        // Ties are therefore common, and the raw queries that list the newest rows break them by
        // _refnr. ISO text sorts in date order.
        const QByteArray date =
            start.addDays(random.bounded(5 * 365)).toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(cert, 1, number.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(cert, 2, date.constData(), -1, SQLITE_TRANSIENT);
        // bounded() gives 0 to 1 999, and the added 1 makes it a client id from 1 to 2 000. The
        // two clients are drawn independently and can be the same.
        sqlite3_bind_int(cert, 3, int(random.bounded(Clients)) + 1);
        sqlite3_bind_int(cert, 4, int(random.bounded(Clients)) + 1);
        check(sqlite3_step(cert), raw);
        sqlite3_reset(cert);
        // Taken before the goods are inserted, because each goods row changes the connection's
        // last rowid.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(raw);
        for (int g = 1; g <= GoodsPerCertificate; ++g) {
            sqlite3_bind_int64(goods, 1, id);
            sqlite3_bind_int(goods, 2, g);
            sqlite3_bind_text(goods, 3, "Sunflower oil, refined, in bottles", -1, SQLITE_STATIC);
            sqlite3_bind_double(goods, 4, 1000.5 * g);
            check(sqlite3_step(goods), raw);
            sqlite3_reset(goods);
        }
    }
    // Both statements must be finalized before the connection is closed: sqlite3_close refuses
    // while a prepared statement is left.
    sqlite3_finalize(cert);
    sqlite3_finalize(goods);
    check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
    sqlite3_close(raw);
}

// Gives the memory of the whole process, or -1 where the status file or its VmRSS line is absent.
// The line counts in kB: "VmRSS: 51200 kB" is cut to "51200 kB", its first word is 51200, and
// dividing by 1024 gives 50 MB.
double residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A target of 0 means none is set.
void report(const char* what, double ours, double raw, double target)
{
    // The ratio is the program's time over the raw time, so a value under 1 means the program was
    // faster.
    std::printf("%-34s plemo %9.1f us   raw %9.1f us   ratio %6.2f", what, ours, raw, ours / raw);
    // The target is only printed beside the ratio. Missing it does not change the exit code.
    if (target > 0)
        std::printf("  (target <= %gx)", target);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the database, the model and the tables, so it is destroyed after them and
    // the folder is removed only when they are gone.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"certdata.db"_s);
    std::printf("Making %d certificates with %d goods lines each...\n", Certificates,
                GoodsPerCertificate);
    fill(file);

    QString error;
    auto db = TDbDatabase::OpenSqlite(file, &error);
    sqlite3* raw = nullptr;
    sqlite3_open(file.toUtf8().constData(), &raw);
    // WAL mode is stored in the database file, while synchronous belongs to one connection, so the
    // second setting affects only the raw side.
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);

    // Opening the register order and reading the newest 50 rows.
    const double oursPage = medianMicros(15, [&] {
        // The table object is made inside the timed work, so each run pays for opening the order
        // as well as for reading.
        TDbTable list(db.get());
        list.open(u"cert"_s, u"cor_fill_date"_s, true);
        // The index runs from old to new, so the newest certificate is the last one. Row 0 is read
        // where last() lands, and 49 calls of prior() give the other rows of the 50.
        list.last();
        for (int i = 0; i < 50; ++i) {
            if (i > 0)
                list.prior();
            (void)list.field(u"cor_number");
            (void)list.field(u"cor_fill_date");
            (void)list.field(u"cor_orig_code");
            (void)list.field(u"cor_dest_code");
        }
    });
    const double rawPage = medianMicros(15, [&] {
        sqlite3_stmt* st = nullptr;
        // Preparing is timed too, as the counterpart of opening the table on the other side.
        sqlite3_prepare_v2(raw,
                           "SELECT * FROM cert ORDER BY cor_fill_date DESC, _refnr DESC "
                           "LIMIT 50",
                           -1, &st, nullptr);
        // Whole rows, as a register row is read.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
    });
    report("open register, first 50 rows", oursPage, rawPage, 2);

    // The register grid's model: its first window of rows, every column, with both client
    // names and goods counts. The search index is made once, at the first opening.
    QElapsedTimer indexTimer;
    // Covers both the construction of the model and its opening. It is measured once, not as a
    // median, because a later opening would find the index already made.
    indexTimer.start();
    TRegisterModel model(*db);
    model.open();
    std::printf("first opening, search index made: %.0f ms\n", double(indexTimer.elapsed()));
    // The number of rows is whatever the model holds after refresh(), while the raw query is fixed
    // at 100. The two sides match only as long as the model's first window is 100 rows.
    const double oursModel = medianMicros(15, [&] {
        model.refresh();
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                (void)model.data(model.index(r, c));
    });
    const double rawModel = medianMicros(15, [&] {
        sqlite3_stmt* st = nullptr;
        // The LEFT JOINs keep certificates that have no client, and the subquery counts the goods
        // lines of each certificate returned.
        sqlite3_prepare_v2(raw,
                           "SELECT c.*, a.cor_cli_name, b.cor_cli_name, (SELECT count(*) FROM "
                           "cert_goods g WHERE g.cor_id = c.cor_id) FROM cert c LEFT JOIN "
                           "cert_client a ON a.cor_cli_id = c.cor_cli1_id LEFT JOIN cert_client b "
                           "ON b.cor_cli_id = c.cor_cli2_id ORDER BY cor_fill_date DESC, "
                           "c._refnr DESC LIMIT 100",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
    });
    report("register model, first 100 rows", oursModel, rawModel, 3);
    // What the status bar adds: the register counted once after each refresh.
    const double oursCounted = medianMicros(15, [&] {
        model.refresh();
        (void)model.totalCount();
    });
    report("  with the count for the status bar", oursCounted, rawModel, 0);

    // Searching the register for one client's certificates, against a LIKE scan of the same
    // columns.
    const QString wanted = u"Client 0042"_s;
    std::size_t oursFound = 0;
    const double oursSearch = medianMicros(15, [&] {
        oursFound = SearchRegister(*db, {wanted, {}, {}}).corIds.size();
    });
    std::size_t rawFound = 0;
    // A pattern that starts with % cannot use an index, so each run tests the joined rows one by
    // one. One bound value serves all six comparisons through ?1.
    const double rawSearch = medianMicros(5, [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT c.cor_id FROM cert c LEFT JOIN cert_client a ON a.cor_cli_id "
                           "= c.cor_cli1_id LEFT JOIN cert_client b ON b.cor_cli_id = "
                           "c.cor_cli2_id WHERE c.cor_number LIKE ?1 OR c.cor_dest_code LIKE ?1 "
                           "OR a.cor_cli_code LIKE ?1 OR a.cor_cli_name LIKE ?1 OR "
                           "b.cor_cli_code LIKE ?1 OR b.cor_cli_name LIKE ?1 "
                           "ORDER BY c.cor_fill_date DESC",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "%Client 0042%", -1, SQLITE_STATIC);
        // Set back in each run, otherwise five runs would add up to five times the matches.
        rawFound = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rawFound;
        sqlite3_finalize(st);
    });
    // A timing means little if the two sides find different things, so unequal counts end the
    // program with an error. With two draws from 2 000 clients for each of 100 000 certificates,
    // about 100 matches are expected. Only the counts are compared, not the ids.
    if (oursFound != rawFound) {
        std::fprintf(stderr, "search found %zu, the scan %zu\n", oursFound, rawFound);
        return 1;
    }
    report("search one client in 100 000", oursSearch, rawSearch, 0.1);

    // Locating one certificate by key in an open table.
    TDbTable byKey(db.get());
    byKey.open(u"cert"_s, u"cor_id"_s, true);
    // Both sides draw from this one generator: the program gets the first 201 keys and the raw
    // code the next 201. The keys differ but have the same spread.
    QRandomGenerator random(7);
    const double oursLocate = medianMicros(201, [&] {
        byKey.locate({int(random.bounded(Certificates)) + 1});
        (void)byKey.field(u"cor_number");
    });
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(raw, "SELECT * FROM cert WHERE cor_id = ?", -1, &find, nullptr);
    const double rawLocate = medianMicros(201, [&] {
        sqlite3_bind_int(find, 1, int(random.bounded(Certificates)) + 1);
        sqlite3_step(find);
        (void)sqlite3_column_text(find, 2);
        // Ends the read and makes the statement ready for the next key.
        sqlite3_reset(find);
    });
    sqlite3_finalize(find);
    report("locate one certificate", oursLocate, rawLocate, 0);

    // Saving one certificate with its goods lines in one transaction.
    const double oursSave = medianMicros(51, [&] {
        TDbTransaction transaction(*db);
        TDbTable cert(db.get());
        cert.open(u"cert"_s, u"cor_id"_s);
        // The ids fill() leaves to the database do not include -1, so the table starts on an empty
        // range and the new certificate is appended there.
        cert.setRange({-1});
        cert.append();
        cert.setField(u"cor_number", u"NEW"_s);
        cert.setField(u"cor_fill_date", QDate::currentDate());
        cert.post();
        // The goods lines need the certificate's id, so it is read only after post() has stored
        // the row.
        const QVariant id = cert.field(u"cor_id");
        TDbTable goods(db.get());
        goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s);
        // A certificate just added has no goods yet, so this range is empty as well.
        goods.setRange({id});
        for (int g = 1; g <= GoodsPerCertificate; ++g) {
            goods.append();
            goods.setField(u"cor_id", id);
            goods.setField(u"cor_g_num", g);
            goods.setField(u"cor_g_name", u"Sunflower oil"_s);
            goods.post();
        }
        // The commit is inside the timed work, as is the raw COMMIT, because writing the
        // transaction out is part of what a save costs.
        transaction.commit();
    });
    sqlite3_stmt* cert = nullptr;
    sqlite3_stmt* goods = nullptr;
    // Both raw statements are prepared once, outside the timing, while the program opens its two
    // tables in every run. The ratio includes that difference.
    sqlite3_prepare_v2(raw, "INSERT INTO cert (cor_number, cor_fill_date) VALUES ('NEW', ?)", -1,
                       &cert, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO cert_goods (cor_id, cor_g_num, cor_g_name) "
                       "VALUES (?, ?, 'Sunflower oil')",
                       -1, &goods, nullptr);
    const double rawSave = medianMicros(51, [&] {
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(cert, 1, "2026-12-15", -1, SQLITE_STATIC);
        sqlite3_step(cert);
        sqlite3_reset(cert);
        // Read before the goods inserts replace it with their own rowids.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(raw);
        for (int g = 1; g <= GoodsPerCertificate; ++g) {
            sqlite3_bind_int64(goods, 1, id);
            sqlite3_bind_int(goods, 2, g);
            sqlite3_step(goods);
            sqlite3_reset(goods);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_finalize(cert);
    sqlite3_finalize(goods);
    report("save certificate with 5 goods", oursSave, rawSave, 3);

    // The editor's save: two clients looked up by identity, the certificate, its goods.
    TCertificate certificate;
    certificate.cert.insert(u"cor_number"_s, u"NEW"_s);
    certificate.cert.insert(u"cor_fill_date"_s, QDate::currentDate());
    certificate.exporter = {{u"cor_cli_code"_s, u"14360570"_s},
                            {u"cor_cli_name"_s, u"Oil plant"_s}};
    certificate.consignee = {{u"cor_cli_name"_s, u"Importer"_s}, {u"cor_cli_cnt"_s, u"PL"_s}};
    for (int g = 1; g <= GoodsPerCertificate; ++g)
        certificate.goods << QVariantList{u"Sunflower oil"_s, 1000.5 * g, u"166"_s};
    // Reported against the raw save above, which touches no clients, so the ratio also holds the
    // cost of the client lookups.
    const double oursEditorSave =
        medianMicros(51, [&] { (void)SaveCertificate(*db, certificate); });
    report("editor save, 2 clients + 5 goods", oursEditorSave, rawSave, 0);

    // Scrolling the register to its end reads every row into the model.
    model.refresh();
    // The empty index stands for the root of the model. Rows come in portions until the model says
    // there are no more, including certificates added by the timed saves.
    while (model.canFetchMore({}))
        model.fetchMore({});
    // Asks for one cell in every 97th row, about a thousand cells spread from the top of the
    // register to its end, before the memory is measured.
    for (int r = 0; r < model.rowCount(); r += 97)
        (void)model.data(model.index(r, TRegisterModel::cor_number));
    // This is the size of the whole process, so Qt and the caches of both SQLite connections count
    // towards it too.
    std::printf("register memory: resident %.1f MB with %d rows read (target <= 100 MB)\n",
                residentMegabytes(), model.rowCount());

    sqlite3_close(raw);
    return 0;
}
