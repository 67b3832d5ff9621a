// The certificate register at 10 000, 100 000 and 1 000 000 certificates (5 goods lines each,
// 2 000 clients) on SQLite, and at 100 000 on PostgreSQL when PLEMO_TEST_PG names a server:
// the first opening (which makes the search index), the register's first window of rows,
// searching one client, locating one certificate and the editor's save, each timed in
// alternating rounds against raw SQLite or libpq code doing the same statements on the same
// database. Last at each scale, the resident size after scrolling the register to its end.
// PLEMO_BENCH_SCALES and PLEMO_BENCH_PG_SCALES (comma-separated counts) change the scales.

#include "benchcertificate.h"
#include "benchpair.h"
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

#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both fill functions and the certificate that the save path writes use this count, so a saved
// certificate has as many goods lines as the stored ones. At 1 000 000 certificates the goods
// table holds 5 000 000 rows.
constexpr int GoodsPerCertificate = 5;
constexpr int Clients = 2000;

// The register model's first window: its columns, both client names and the goods count,
// newest first, one row more than shown to tell whether the list goes on.
const char* const FirstWindowSql =
    "SELECT c._refnr, c.cor_id, c.cor_number, c.cor_fill_date, c.cor_fill_place, "
    "c.cor_fill_name, c.cor_cli1_id, c.cor_cli2_id, c.cor_orig_name, c.cor_dest_name, "
    "c.order_issued, c.order_place, c.order_date, a.cor_cli_name, b.cor_cli_name, "
    "(SELECT count(*) FROM cert_goods g WHERE g.cor_id = c.cor_id) FROM cert c "
    "LEFT JOIN cert_client a ON a.cor_cli_id = c.cor_cli1_id "
    "LEFT JOIN cert_client b ON b.cor_cli_id = c.cor_cli2_id "
    "WHERE c.cor_fill_date IS NOT NULL ORDER BY c.cor_fill_date DESC, c._refnr DESC LIMIT 101";

// A LIKE scan of the texts the search covers, $1 the pattern.
const char* const ScanSql =
    "SELECT c.cor_id FROM cert c LEFT JOIN cert_client a ON a.cor_cli_id = c.cor_cli1_id "
    "LEFT JOIN cert_client b ON b.cor_cli_id = c.cor_cli2_id WHERE c.cor_number LIKE $1 OR "
    "c.cor_dest_code LIKE $1 OR a.cor_cli_code LIKE $1 OR a.cor_cli_name LIKE $1 OR "
    "b.cor_cli_code LIKE $1 OR b.cor_cli_name LIKE $1 ORDER BY c.cor_fill_date DESC";

// An unset or empty variable gives the fallback. Parts that are not positive whole numbers are
// dropped, so "1000,x,0,20000" gives 1000 and 20000. If no part is usable the list is empty and
// the caller's loop runs no scale at all.
QList<int> Scales(const char* variable, const QList<int>& fallback)
{
    const QByteArray text = qgetenv(variable);
    if (text.isEmpty())
        return fallback;
    QList<int> scales;
    for (const QByteArray& part : text.split(','))
        if (part.toInt() > 0)
            scales << part.toInt();
    return scales;
}

// The English locale is named outright so that the output does not follow the machine's settings:
// 100000 becomes "100,000" and then "100 000".
QString Thousands(int n)
{
    return QLocale(QLocale::English).toString(n).replace(u',', u' ');
}

// Reads the whole process's resident size, not just the model's share. The kernel gives it in kB,
// so a line with 122880 kB comes back as 120.0. The result is -1 when the file cannot be opened or
// has no such line.
double ResidentMegabytes()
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

// ---- SQLite, raw

void Check(int rc, sqlite3* db)
{
    // Three codes count as success because the same check follows exec and prepare, which give
    // SQLITE_OK, and step, which gives SQLITE_ROW or SQLITE_DONE.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        die(u"sqlite: "_s + QString::fromUtf8(sqlite3_errmsg(db)));
}

// The tables come from the application's own code, so both sides are timed on the real schema. The
// rows then go in through a plain SQLite connection.
void FillSqlite(const QString& file, int certificates)
{
    QString error;
    auto db = TDbDatabase::OpenSqlite(file, &error);
    if (!db || !CreateCertDataTables(*db))
        die(u"cannot create: "_s + (db ? db->lastError() : error));
    // The application's connection is given up before the raw one starts its long write
    // transaction on the same file.
    db.reset();
    sqlite3* raw = nullptr;
    Check(sqlite3_open(file.toUtf8().constData(), &raw), raw);
    // One transaction covers the whole fill. Otherwise SQLite would commit after each INSERT,
    // which at 1 000 000 certificates means 6 002 000 commits (2000 clients, 1 000 000
    // certificates, 5 000 000 goods lines).
    Check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw);
    sqlite3_stmt* client = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO cert_client (cor_cli_code, cor_cli_name, cor_cli_cnt) "
                       "VALUES (?, ?, 'PL')",
                       -1, &client, nullptr);
    // Numbers are padded to four digits, so client 42 is "Client 0042" with code 30000042. The
    // search path looks for exactly that name, so changing the format here means changing the
    // searched text too.
    for (int c = 1; c <= Clients; ++c) {
        const QByteArray code = QByteArray::number(30000000 + c);
        const QByteArray name =
            "Client " + QByteArray::number(c).rightJustified(4, '0') + " Handelsgesellschaft mbH";
        sqlite3_bind_text(client, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(client, 2, name.constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(client), raw);
        // A statement has to be reset before new values can be bound to it for the next row.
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
    // The fixed seed gives the same dates and clients on each run, so timings from different runs
    // are about the same data.
    QRandomGenerator random(42);
    const QDate start(2021, 1, 1);
    for (int i = 1; i <= certificates; ++i) {
        const QByteArray number = QByteArray::number(1000000 + i);
        // bounded() leaves out its upper limit, so 0 to 1824 days are added and the dates run from
        // 2021-01-01 to 2025-12-30. As ISO text they sort in date order, which the register's
        // ORDER BY needs.
        const QByteArray date =
            start.addDays(random.bounded(5 * 365)).toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(cert, 1, number.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(cert, 2, date.constData(), -1, SQLITE_TRANSIENT);
        // The draw gives 0 to 1999, and adding 1 turns it into a client key. This counts on the
        // clients inserted above having the keys 1 to 2000. Both draws may hit the same client.
        sqlite3_bind_int(cert, 3, int(random.bounded(Clients)) + 1);
        sqlite3_bind_int(cert, 4, int(random.bounded(Clients)) + 1);
        Check(sqlite3_step(cert), raw);
        sqlite3_reset(cert);
        // The new row's rowid is used as cor_id for its goods lines, so the two must be the same
        // number in cert.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(raw);
        for (int g = 1; g <= GoodsPerCertificate; ++g) {
            sqlite3_bind_int64(goods, 1, id);
            sqlite3_bind_int(goods, 2, g);
            // A string literal outlives the statement, so SQLite may keep the pointer. The number
            // and date above are temporaries of the loop and are bound with SQLITE_TRANSIENT,
            // which makes a copy.
            sqlite3_bind_text(goods, 3, "Sunflower oil, refined, in bottles", -1, SQLITE_STATIC);
            sqlite3_bind_double(goods, 4, 1000.5 * g);
            Check(sqlite3_step(goods), raw);
            sqlite3_reset(goods);
        }
    }
    sqlite3_finalize(cert);
    sqlite3_finalize(goods);
    Check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
    sqlite3_close(raw);
}

// Fetches the text of every column, because the model's side of the comparison also reads every
// cell and stepping alone would leave that work out. The reset at the end readies the statement
// for the next round.
void StepAll(sqlite3_stmt* st)
{
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
    sqlite3_reset(st);
}

// One stored row's columns (without its key) as SQLite values, to insert again.
struct TSqliteRow
{
    // Names and values run in parallel: values[i] belongs to columns[i]. Copying the struct copies
    // the pointers, so both copies refer to the same SQLite values.
    std::vector<std::string> columns;
    std::vector<sqlite3_value*> values;
};

// The SQL takes the key as its single parameter, and only the first row is read. The skipped key
// column and _refnr are left out so that a later INSERT gets new ones. Without a matching row the
// result is empty.
TSqliteRow ReadSqliteRow(sqlite3* raw, const QByteArray& sql, qint64 key, const char* skip)
{
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr), raw);
    sqlite3_bind_int64(st, 1, key);
    TSqliteRow row;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char* name = sqlite3_column_name(st, c);
            if (qstrcmp(name, skip) == 0 || qstrcmp(name, "_refnr") == 0)
                continue;
            row.columns.emplace_back(name);
            // A column value belongs to the statement and is gone after the next step or finalize,
            // so the row keeps duplicates that can be bound again in later rounds.
            row.values.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
        }
    sqlite3_finalize(st);
    return row;
}

// keyed: the table's cor_id given in the INSERT as the next record reference, so that no
// numbering trigger writes the row again.
sqlite3_stmt* PrepareInsert(sqlite3* raw, const char* table, const TSqliteRow& row,
                            bool keyed = false)
{
    QByteArray columns = keyed ? "cor_id" : "";
    // sqlite_sequence holds the highest rowid used so far, so seq + 1 is the one the new row will
    // get. The subquery has no placeholder of its own, so the row's values start at parameter 1 in
    // both forms and one binding loop serves both statements.
    QByteArray marks =
        keyed ? "(SELECT seq + 1 FROM sqlite_sequence WHERE name = '" + QByteArray(table) + "')"
              : "";
    // For the columns cor_number and cor_type this builds "INSERT INTO cert (cor_number, cor_type)
    // VALUES (?, ?)", with the marks in the order of row.values.
    for (const std::string& column : row.columns) {
        columns += (columns.isEmpty() ? "" : ", ") + QByteArray(column.c_str());
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    const QByteArray sql =
        "INSERT INTO " + QByteArray(table) + " (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr), raw);
    return st;
}

// ---- PostgreSQL, raw

PGresult* PgRun(PGconn* pg, const char* sql, const std::vector<QByteArray>& params = {})
{
    // A null QByteArray is sent as SQL NULL, while an empty one that is not null is sent as an
    // empty text. The pointers are borrowed from params, which must live until the call returns.
    std::vector<const char*> values;
    for (const QByteArray& value : params)
        values.push_back(value.isNull() ? nullptr : value.constData());
    // No parameter types are given, so the server infers them, which is why the fill statements
    // cast theirs with ::int. Results come back as text. PQexecParams takes one statement per
    // call, so BEGIN and COMMIT are sent on their own. The caller owns the result.
    PGresult* result =
        PQexecParams(pg, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        die(u"libpq: "_s + QString::fromUtf8(PQerrorMessage(pg)) + u" in "_s +
            QString::fromUtf8(sql));
    return result;
}

void PgDo(PGconn* pg, const char* sql, const std::vector<QByteArray>& params = {})
{
    // For statements whose result is not needed: it is freed at once.
    PQclear(PgRun(pg, sql, params));
}

// Takes over the result and frees it. The rows are already in the client's memory by now, so this
// only touches each value, as StepAll does for SQLite.
void ReadAllPg(PGresult* result)
{
    for (int r = 0; r < PQntuples(result); ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            (void)PQgetvalue(result, r, c);
    PQclear(result);
}

// The server makes the rows itself with generate_series, so none travel over the connection. Texts
// and counts match the SQLite fill, but dates and clients are spread by a hash instead of the
// seeded generator.
void FillPostgres(PGconn* pg, int certificates)
{
    PgDo(pg, "BEGIN");
    PgDo(pg,
         "INSERT INTO cert_client (cor_cli_code, cor_cli_name, cor_cli_cnt) SELECT "
         "(30000000 + c)::text, 'Client ' || lpad(c::text, 4, '0') || ' Handelsgesellschaft "
         "mbH', 'PL' FROM generate_series(1, $1::int) c",
         {QByteArray::number(Clients)});
    // hashint4 can be negative and % keeps the sign, so the mask comes first: & 2047 gives 0 to
    // 2047, and % 1825 then gives 0 to 1824 days. Client keys come out as 1 to 2000 in the same
    // way. Adding 7 and 13 to i gives the two clients different hashes.
    PgDo(pg,
         "INSERT INTO cert (cor_number, cor_type, cor_status, cor_fill_date, cor_orig_code, "
         "cor_dest_code, cor_fill_place, cor_cli1_id, cor_cli2_id) SELECT (1000000 + i)::text, "
         "1, 'W', date '2021-01-01' + (hashint4(i) & 2047) % 1825, 'UA', 'PL', 'KYIV', "
         "1 + (hashint4(i + 7) & 65535) % $2::int, 1 + (hashint4(i + 13) & 65535) % $2::int "
         "FROM generate_series(1, $1::int) i",
         {QByteArray::number(certificates), QByteArray::number(Clients)});
    // The cross join pairs each certificate with the numbers 1 to 5, which become its goods lines.
    PgDo(pg,
         "INSERT INTO cert_goods (cor_id, cor_g_num, cor_g_name, cor_g_quant, cor_g_unit_code) "
         "SELECT c.cor_id, g, 'Sunflower oil, refined, in bottles', 1000.5 * g, '166' "
         "FROM cert c, generate_series(1, $1::int) g",
         {QByteArray::number(GoodsPerCertificate)});
    PgDo(pg, "COMMIT");
    // Gives the planner statistics on the rows just loaded, so that it does not choose plans for
    // tables it believes to be nearly empty.
    PgDo(pg, "ANALYZE");
}

// One stored row's columns (without its key) as text, to insert again.
struct TPgRow
{
    // columns and marks are ready-made SQL lists such as "cor_number, cor_type" and "$1, $2", with
    // values in the same order. A null QByteArray among the values stands for SQL NULL.
    QByteArray columns;
    QByteArray marks;
    std::vector<QByteArray> values;
};

TPgRow ReadPgRow(PGconn* pg, const char* sql, qint64 key, const char* skip)
{
    PGresult* result = PgRun(pg, sql, {QByteArray::number(key)});
    TPgRow row;
    for (int c = 0; c < PQnfields(result) && PQntuples(result) > 0; ++c) {
        const char* name = PQfname(result, c);
        if (qstrcmp(name, skip) == 0 || qstrcmp(name, "_refnr") == 0)
            continue;
        row.columns += (row.columns.isEmpty() ? "" : ", ") + QByteArray(name);
        // PQgetvalue returns an empty string for NULL as well, so NULL is asked for separately and
        // kept as a null QByteArray, which PgRun sends back as NULL.
        row.values.push_back(PQgetisnull(result, 0, c) ? QByteArray()
                                                       : QByteArray(PQgetvalue(result, 0, c)));
        // The value has already been added, so the size is its own number: the first mark is $1.
        row.marks += (row.marks.isEmpty() ? "$" : ", $") + QByteArray::number(row.values.size());
    }
    PQclear(result);
    return row;
}

// ---- the paths, on either engine

// What the raw side of each path does, on one engine.
struct TRawSide
{
    std::function<void()> firstWindow;
    // Returns the number of certificates found, which Run compares with the application's own
    // count.
    std::function<std::size_t(const QByteArray& pattern)> scan;
    std::function<void(qint64 key)> locate;
    std::function<void()> save;
    // The same save with the certificate's key in its INSERT (embedded engine only).
    std::function<void()> saveKeyed;
    std::function<void()> close;
};

QString Name(const char* what, const QString& engine, int certificates)
{
    return u"%1, %2, %3"_s.arg(QString::fromUtf8(what), engine, Thousands(certificates));
}

// The order of the steps matters. The first opening has to come before any search, as it makes the
// index. The saves add certificates, so they follow the searches and lookups. The memory figure
// comes last, when the model has read all its rows.
void Run(TDbDatabase& db, const TRawSide& raw, const QString& engine, int certificates, bool pg)
{
    // An odd count, so that one round is the median. A million certificates get fewer rounds
    // because each takes longer.
    const int rounds = certificates >= 1000000 ? 5 : 11;

    // The first opening makes the search index; a second one finds it in place.
    QElapsedTimer timer;
    timer.start();
    auto model = std::make_unique<TRegisterModel>(db);
    if (!model->open())
        die(model->lastError());
    const double firstOpening = double(timer.nsecsElapsed()) / 1e6;
    const QString opening = Name("first opening, search index made", engine, certificates);
    // Only SQLite at 100 000 certificates is held to the limit of 2000 ms. Other scales, and
    // PostgreSQL, just print their time.
    if (certificates == 100000 && !pg)
        reportLimit(opening.toUtf8().constData(), firstOpening, 2000, "ms");
    else
        std::printf("%-38s %.1f ms\n", qPrintable(opening), firstOpening);

    // The register grid's first window of rows, every column.
    const auto [oursOpen, rawOpen] = medianMicros(
        rounds,
        [&] {
            // The refresh is inside the timed part, so each round queries the database again
            // instead of reading rows the model already holds.
            model->refresh();
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    (void)model->data(model->index(r, c));
        },
        raw.firstWindow);
    report(Name("open the register, first 100 rows", engine, certificates).toUtf8().constData(),
           oursOpen, rawOpen, 1.5);

    // One client's certificates, against a LIKE scan of the same texts.
    const QString wanted = u"Client 0042"_s;
    // Each round overwrites these counts, so after the timing they hold the results of the last
    // one.
    std::size_t oursFound = 0;
    std::size_t rawFound = 0;
    const auto [oursSearch, rawSearch] = medianMicros(
        certificates >= 1000000 ? 3 : 5,
        [&] {
            oursFound = SearchRegister(db, {wanted, {}, {}}).corIds.size();
        },
        [&] { rawFound = raw.scan("%" + wanted.toUtf8() + "%"); });
    // The two times can only be compared if both sides found the same number of certificates, so a
    // difference ends the benchmark.
    if (oursFound != rawFound)
        die(u"search found %1, the scan %2"_s.arg(oursFound).arg(rawFound));
    // The target is far below the 1.5 of the other paths because here an index is set against a
    // scan of all the certificates.
    report(Name("search one client", engine, certificates).toUtf8().constData(), oursSearch,
           rawSearch, pg ? 0.05 : 0.01);

    // The find box's first characters: too short for the trigram index, so every
    // certificate's texts are looked at; against the same LIKE scan, no target.
    const QString shortText = u"42"_s;
    // The text "42" matches far more than one client: certificate number 1000042, client code
    // 30000042 and the name "Client 1420" all contain it.
    const auto [oursShort, rawShort] = medianMicros(
        certificates >= 1000000 ? 3 : 5,
        [&] {
            oursFound = SearchRegister(db, {shortText, {}, {}}).corIds.size();
        },
        [&] { rawFound = raw.scan("%" + shortText.toUtf8() + "%"); });
    if (oursFound != rawFound)
        die(u"short search found %1, the scan %2"_s.arg(oursFound).arg(rawFound));
    report(Name("search a 2-character text", engine, certificates).toUtf8().constData(), oursShort,
           rawShort, 0);

    // One certificate by key in an open table, against the same indexed SELECT.
    if (!pg) {
        TDbTable byKey(&db);
        byKey.open(u"cert"_s, u"cor_id"_s, true);
        QRandomGenerator random(7);
        // Both sides draw from one generator, so they look up different keys from the same range,
        // 1 to certificates. This relies on the fill having numbered the certificates without
        // gaps.
        const auto [oursLocate, rawLocate] = medianMicros(
            401,
            [&] {
                byKey.locate({int(random.bounded(certificates)) + 1});
                (void)byKey.field(u"cor_number");
            },
            [&] { raw.locate(int(random.bounded(certificates)) + 1); });
        report(Name("locate one certificate", engine, certificates).toUtf8().constData(),
               oursLocate, rawLocate, 1.5);
    }

    // The editor's save of a new certificate with 5 goods lines, its two clients known.
    const TCertificate certificate = BenchCertificate(GoodsPerCertificate);
    const auto save = [&] {
        if (!SaveCertificate(db, certificate).ok)
            die(u"save failed"_s);
    };
    // Saves get three times the rounds, 33 or 15. Each round on either side leaves one more
    // certificate in the database, so the tables grow a little while they are timed.
    const auto [oursSave, rawSave] = medianMicros(rounds * 3, save, raw.save);
    report(Name("save a certificate with 5 goods lines", engine, certificates).toUtf8().constData(),
           oursSave, rawSave, 1.5);
    // An empty std::function tests as false, and the PostgreSQL side leaves this one unset.
    if (raw.saveKeyed) {
        // The application's save is timed again, not taken from above, so that both sides
        // alternate on the same, by now larger, tables.
        const auto [oursAgain, rawKeyed] = medianMicros(rounds * 3, save, raw.saveKeyed);
        report("  raw with the key in its INSERT", oursAgain, rawKeyed, 0);
    }

    // Scrolling the register to its end reads every row into the model, then rows all over
    // it are shown again.
    model->refresh();
    timer.restart();
    // Asks for more rows until the model has none left, as a Qt view does when the user scrolls
    // down.
    while (model->canFetchMore({}))
        model->fetchMore({});
    const double scrolled = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    // A step of 97 touches about 10 300 of 1 000 000 rows, spread over the whole list, so the
    // model has to show rows far from the end it has just reached.
    for (int r = 0; r < model->rowCount(); r += 97)
        (void)model->data(model->index(r, TRegisterModel::cor_number));
    std::printf("%-38s %.2f s to its end, %.2f s for every 97th row again\n",
                qPrintable(Name("register scrolled", engine, certificates)), scrolled,
                double(timer.nsecsElapsed()) / 1e9);
    // Hands freed heap memory back to the system first. Otherwise the resident size would include
    // memory the process no longer uses.
    malloc_trim(0);
    const double resident = ResidentMegabytes();
    const QString memory = Name("register memory at its end", engine, certificates);
    if (certificates >= 1000000)
        reportLimit(memory.toUtf8().constData(), resident, 120, "MB");
    else
        std::printf("%-38s %.1f MB with %d rows read\n", qPrintable(memory), resident,
                    model->rowCount());
    // The model is dropped and its memory returned, so that the next scale does not start with
    // this one's memory still counted.
    model.reset();
    malloc_trim(0);
}

void RunSqlite(int certificates)
{
    // Declared before the database so that it is destroyed after it: the connection is closed by
    // the time the directory and its file are removed.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"certdata.db"_s);
    QElapsedTimer timer;
    timer.start();
    FillSqlite(file, certificates);
    std::printf("SQLite: %s certificates made in %.1f s\n", qPrintable(Thousands(certificates)),
                double(timer.elapsed()) / 1000);
    QString error;
    auto db = TDbDatabase::OpenSqlite(file, &error);
    if (!db)
        die(error);
    sqlite3* raw = nullptr;
    sqlite3_open(file.toUtf8().constData(), &raw);
    // The journal mode is stored in the database file, but synchronous belongs to each connection,
    // so the raw one has to set it for itself.
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);

    // The raw save inserts the very rows the editor's save wrote, with the same two client
    // lookups; the database has the same indexes and triggers for both.
    const TSaveResult saved = SaveCertificate(*db, BenchCertificate(GoodsPerCertificate));
    if (!saved.ok)
        die(u"save failed: "_s + saved.error);
    const TSqliteRow certRow =
        ReadSqliteRow(raw, "SELECT * FROM cert WHERE cor_id = ?", saved.corId, "cor_id");
    std::vector<TSqliteRow> goodsRows;
    // ReadSqliteRow returns one row per call, so the goods lines are fetched one at a time by
    // their number, 1 to 5.
    for (int g = 1; g <= GoodsPerCertificate; ++g)
        goodsRows.push_back(ReadSqliteRow(
            raw,
            "SELECT * FROM cert_goods WHERE cor_id = ? AND cor_g_num = " + QByteArray::number(g),
            saved.corId, "cor_id"));
    sqlite3_stmt* insertCert = PrepareInsert(raw, "cert", certRow);
    sqlite3_stmt* insertCertKeyed = PrepareInsert(raw, "cert", certRow, true);
    sqlite3_stmt* insertGoods = nullptr;
    {
        // Only the column names matter for preparing, so cor_id is added to them without a value.
        // It becomes parameter 1 and the stored values follow from parameter 2. One statement does
        // for all the lines, as SELECT * gave them the same columns.
        TSqliteRow withKey = goodsRows.front();
        withKey.columns.insert(withKey.columns.begin(), "cor_id");
        insertGoods = PrepareInsert(raw, "cert_goods", withKey);
    }
    sqlite3_stmt* client = nullptr;
    sqlite3_prepare_v2(raw, "SELECT * FROM cert_client WHERE crc = ?", -1, &client, nullptr);
    // Holds the crc of each of the saved certificate's clients. If both were the same client, the
    // join would give one row and the second entry would stay 0.
    sqlite3_int64 crcs[2] = {0, 0};
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT c.crc FROM cert_client c JOIN cert ON cor_cli_id IN "
                           "(cor_cli1_id, cor_cli2_id) WHERE cor_id = ?",
                           -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, saved.corId);
        for (int i = 0; i < 2 && sqlite3_step(st) == SQLITE_ROW; ++i)
            crcs[i] = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_stmt* window = nullptr;
    Check(sqlite3_prepare_v2(raw, FirstWindowSql, -1, &window, nullptr), raw);
    sqlite3_stmt* scan = nullptr;
    // Written as ?1, the six LIKE patterns are one numbered parameter, so a single bind fills them
    // all.
    Check(sqlite3_prepare_v2(raw, QByteArray(ScanSql).replace("$1", "?1").constData(), -1, &scan,
                             nullptr),
          raw);
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(raw, "SELECT * FROM cert WHERE cor_id = ?", -1, &find, nullptr);

    TRawSide side;
    // These functions capture the statements and rows by reference, so they may only be called
    // while this function is running and before the statements are finalized below.
    side.firstWindow = [&] { StepAll(window); };
    side.scan = [&](const QByteArray& pattern) {
        sqlite3_bind_text(scan, 1, pattern.constData(), -1, SQLITE_TRANSIENT);
        std::size_t found = 0;
        while (sqlite3_step(scan) == SQLITE_ROW)
            ++found;
        sqlite3_reset(scan);
        return found;
    };
    side.locate = [&](qint64 key) {
        sqlite3_bind_int64(find, 1, key);
        sqlite3_step(find);
        for (int c = 0; c < sqlite3_column_count(find); ++c)
            (void)sqlite3_column_text(find, c);
        sqlite3_reset(find);
    };
    // One body for both forms of the certificate's INSERT. The lookups, the certificate and its
    // goods lines share one transaction, and the certificate has to come before the goods because
    // they need its key.
    const auto saveRaw = [&](sqlite3_stmt* certInsert) {
        Check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw);
        for (const sqlite3_int64 crc : crcs) {
            sqlite3_bind_int64(client, 1, crc);
            StepAll(client);
        }
        for (int c = 0; c < int(certRow.values.size()); ++c)
            sqlite3_bind_value(certInsert, c + 1, certRow.values[c]);
        Check(sqlite3_step(certInsert), raw);
        sqlite3_reset(certInsert);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(raw);
        for (const TSqliteRow& line : goodsRows) {
            sqlite3_bind_int64(insertGoods, 1, id);
            // Parameters count from 1, and the first is the certificate's key, so value 0 goes to
            // parameter 2.
            for (int c = 0; c < int(line.values.size()); ++c)
                sqlite3_bind_value(insertGoods, c + 2, line.values[c]);
            Check(sqlite3_step(insertGoods), raw);
            sqlite3_reset(insertGoods);
        }
        Check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
    };
    side.save = [&] { saveRaw(insertCert); };
    side.saveKeyed = [&] { saveRaw(insertCertKeyed); };
    Run(*db, side, u"SQLite"_s, certificates, false);
    // sqlite3_close refuses to close a connection that still has open statements, so they go
    // first.
    for (sqlite3_stmt* st : {insertCert, insertCertKeyed, insertGoods, client, window, scan, find})
        sqlite3_finalize(st);
    sqlite3_close(raw);
}

void RunPostgres(const QString& server, int certificates)
{
    PGconn* admin = PQconnectdb(server.toUtf8().constData());
    if (PQstatus(admin) != CONNECTION_OK)
        die(u"libpq: "_s + QString::fromUtf8(PQerrorMessage(admin)));
    // The process id in the name keeps two benchmarks running on one server from using the same
    // database. A database name cannot be passed as a parameter, so it is joined into the SQL.
    const QByteArray name = "plemo_bench_" + QByteArray::number(QCoreApplication::applicationPid());
    PgDo(admin, ("CREATE DATABASE " + name).constData());
    // The name is appended as another keyword, so PLEMO_TEST_PG has to be in libpq's
    // "keyword=value" form, not a URI.
    const QString connection = server + u" dbname="_s + QString::fromLatin1(name);
    {
        // This block ends the application's connection along with the raw one. PostgreSQL will not
        // drop a database while anyone is connected to it.
        QString error;
        auto db = TDbDatabase::OpenPostgres(connection, &error);
        if (!db || !CreateCertDataTables(*db))
            die(u"cannot create: "_s + (db ? db->lastError() : error));
        PGconn* pg = PQconnectdb(connection.toUtf8().constData());
        if (PQstatus(pg) != CONNECTION_OK)
            die(u"libpq: "_s + QString::fromUtf8(PQerrorMessage(pg)));
        QElapsedTimer timer;
        timer.start();
        FillPostgres(pg, certificates);
        std::printf("PostgreSQL: %s certificates made in %.1f s\n",
                    qPrintable(Thousands(certificates)), double(timer.elapsed()) / 1000);

        const TSaveResult saved = SaveCertificate(*db, BenchCertificate(GoodsPerCertificate));
        if (!saved.ok)
            die(u"save failed: "_s + saved.error);
        const TPgRow certRow =
            ReadPgRow(pg, "SELECT * FROM cert WHERE cor_id = $1", saved.corId, "cor_id");
        std::vector<TPgRow> goodsRows;
        for (int g = 1; g <= GoodsPerCertificate; ++g)
            goodsRows.push_back(
                ReadPgRow(pg,
                          ("SELECT * FROM cert_goods WHERE cor_id = $1 AND cor_g_num = " +
                           QByteArray::number(g))
                              .constData(),
                          saved.corId, "cor_id"));
        std::vector<QByteArray> crcs;
        {
            PGresult* result = PgRun(pg,
                                     "SELECT c.crc FROM cert_client c JOIN cert ON cor_cli_id IN "
                                     "(cor_cli1_id, cor_cli2_id) WHERE cor_id = $1",
                                     {QByteArray::number(saved.corId)});
            for (int r = 0; r < PQntuples(result); ++r)
                crcs.emplace_back(PQgetvalue(result, r, 0));
            PQclear(result);
        }
        // The goods lines need the new certificate's key, and RETURNING delivers it without a
        // second query.
        const QByteArray insertCert = "INSERT INTO cert (" + certRow.columns + ") VALUES (" +
                                      certRow.marks + ") RETURNING cor_id";
        const TPgRow& line = goodsRows.front();
        // The key takes the number after the line's own values: with four values the list reads
        // "$5, $1, $2, $3, $4". The line's marks stay as they are, and the save just appends the
        // key to the values.
        const QByteArray insertGoods = "INSERT INTO cert_goods (cor_id, " + line.columns +
                                       ") VALUES ($" + QByteArray::number(line.values.size() + 1) +
                                       ", " + line.marks + ")";
        // LIKE ignores the case of ASCII letters in SQLite but not in PostgreSQL. ILIKE ignores it
        // here too, so that the count can match that of the application's search.
        const QByteArray scanSql = QByteArray(ScanSql).replace("LIKE", "ILIKE");

        TRawSide side;
        side.firstWindow = [&] { ReadAllPg(PgRun(pg, QByteArray(FirstWindowSql).constData())); };
        side.scan = [&](const QByteArray& pattern) {
            PGresult* result = PgRun(pg, scanSql.constData(), {pattern});
            const std::size_t found = std::size_t(PQntuples(result));
            PQclear(result);
            return found;
        };
        side.save = [&] {
            PgDo(pg, "BEGIN");
            for (const QByteArray& crc : crcs)
                ReadAllPg(PgRun(pg, "SELECT * FROM cert_client WHERE crc = $1", {crc}));
            PGresult* inserted = PgRun(pg, insertCert.constData(), certRow.values);
            // Copied into a QByteArray, because the text belongs to the result and is freed with
            // it on the next line.
            const QByteArray id = PQgetvalue(inserted, 0, 0);
            PQclear(inserted);
            for (const TPgRow& goods : goodsRows) {
                // A copy for each line, so that the key is not added to the stored row, which
                // later rounds use again.
                std::vector<QByteArray> values = goods.values;
                values.push_back(id);
                PgDo(pg, insertGoods.constData(), values);
            }
            PgDo(pg, "COMMIT");
        };
        // The last argument makes Run leave out the lookup by key and use the PostgreSQL target
        // for the search.
        Run(*db, side, u"PostgreSQL"_s, certificates, true);
        PQfinish(pg);
    }
    // Runs on the first connection, which is not connected to the database being dropped.
    PgDo(admin, ("DROP DATABASE " + name).constData());
    PQfinish(admin);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const int certificates : Scales("PLEMO_BENCH_SCALES", {10000, 100000, 1000000}))
        RunSqlite(certificates);
    const QString server = qEnvironmentVariable("PLEMO_TEST_PG");
    // A missing server is not an error: the SQLite results stand and the exit code is 0.
    if (server.isEmpty()) {
        std::printf("PostgreSQL: PLEMO_TEST_PG is not set, left out\n");
        return 0;
    }
    for (const int certificates : Scales("PLEMO_BENCH_PG_SCALES", {100000}))
        RunPostgres(server, certificates);
    return 0;
}
