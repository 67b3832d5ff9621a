/*
 * Builds and opens the embedded SQLite database and fills its reference tables from data compiled
 * into the program. Opening a folder creates the file if needed: under a lock, a partial file is
 * filled in one transaction, closed, then renamed to its final name. The same fill routine also
 * completes an existing file that lacks the certificate table. The loaders write error text
 * without testing the pointer, so they are handed a local string, and they rely on the caller's
 * transaction to undo rows already inserted.
 */
#include "defaultdatabase.h"

#include "csvreader.h"
#include "datamodel.h"
#include "dbdatabase.h"
#include "dbquery.h"
#include "stocktemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isEmptyTable(TDbDatabase& db, const QString& table)
{
    TDbQuery query(db);
    return query.exec(u"SELECT count(*) AS n FROM %1"_s.arg(TDbDatabase::quoted(table)), {}) &&
           query.next() && query.value(u"n"_s).toInt() == 0;
}

// The first CSV row names the columns and the later rows become inserts. Header names are checked
// against the table definition before the first insert, so an unknown column fails with no row
// written.
bool loadTable(TDbDatabase& db, const QString& table, QString* error)
{
    QFile file(u":/data/%1.csv"_s.arg(table));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"the program's data for %1 is missing"_s.arg(table);
        return false;
    }
    const auto rows = ParseCsv(QString::fromUtf8(file.readAll()));
    const auto def = db.tableDef(table);
    if (!rows || rows->isEmpty() || !def) {
        *error = u"the program's data for %1 is damaged"_s.arg(table);
        return false;
    }
    QStringList columns = rows->first();
    // The Ukrainian country name is read under both of its names.
    const bool copyUkrainian = table == u"earth"_s;
    // The extra column exists only in the insert, not in the CSV. A header of 5 names gives 6
    // columns and 6 placeholders, and each row gets its sixth value below.
    if (copyUkrainian)
        columns << u"NAME_UK"_s;
    QList<const TFieldDef*> fields;
    for (const QString& column : columns) {
        fields << def->field(column);
        if (!fields.last()) {
            *error = u"no field %1 in %2"_s.arg(column, table);
            return false;
        }
    }
    QStringList quotedColumns;
    for (const QString& column : columns)
        quotedColumns << TDbDatabase::quoted(column);
    const QString insert = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        TDbDatabase::quoted(table), quotedColumns.join(u", "_s),
        QStringList(columns.size(), u"?"_s).join(u", "_s));
    const qsizetype ukrainian = rows->first().indexOf(u"NAME_UA"_s);
    for (qsizetype r = 1; r < rows->size(); ++r) {
        QStringList values = rows->at(r);
        if (values.size() != rows->first().size()) {
            *error = u"%1.csv line %2 has %3 fields"_s.arg(table).arg(r + 1).arg(values.size());
            return false;
        }
        if (copyUkrainian)
            values << values.value(ukrainian);
        QVariantList bound;
        for (qsizetype c = 0; c < values.size(); ++c) {
            // An empty CSV cell is stored as NULL, not as an empty string.
            const QVariant value = values[c].isEmpty() ? QVariant() : QVariant(values[c]);
            // The text is first converted to the program's value for the field type, then to the
            // form the engine stores, so one CSV serves both engines.
            bound << ToSqlValue(db.engine(), fields[c]->type, FromSqlValue(fields[c]->type, value));
        }
        if (!db.exec(insert, bound)) {
            *error = db.lastError();
            return false;
        }
    }
    return true;
}

QString resourceText(const QString& name, QString* error)
{
    QFile file(u":/data/%1"_s.arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"the program's data %1 is missing"_s.arg(name);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The EUR.1 certificate type (1) with its print templates and statement texts.
bool loadCertTypes(TDbDatabase& db, QString* error)
{
    // The key value comes first here just as its column does below; both lists must grow in the
    // same order, since values are bound by position.
    QVariantList values = {1};
    QStringList fields;
    for (const TStockText& stock : StockCertTypeTexts()) {
        const QString text = resourceText(stock.file, error);
        if (text.isEmpty())
            return false;
        fields << stock.field;
        values << text;
    }
    QStringList columns = {TDbDatabase::quoted(u"cor_type"_s)};
    for (const QString& field : fields)
        columns << TDbDatabase::quoted(field);
    const QString insert = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        TDbDatabase::quoted(u"cert_types"_s), columns.join(u", "_s),
        QStringList(columns.size(), u"?"_s).join(u", "_s));
    if (!db.exec(insert, values)) {
        *error = db.lastError();
        return false;
    }
    return true;
}

// The engine's companions of a database file (write-ahead log, shared index, journal).
void removeDatabaseFiles(const QString& file)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(file + suffix);
}

// A new database is built under another name and renamed into place only when it is
// complete, so a program stopped half-way never leaves a database that looks ready.
bool createEmbeddedDatabase(const QString& file, QString* error)
{
    // One creator at a time; a lock left by a killed process is taken over.
    QLockFile lock(file + u".lock"_s);
    // Zero turns off expiry by age, so a slow creation is not taken for an abandoned one while its
    // process still runs.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(30000)) {
        if (error)
            *error = u"%1 is being created by another program"_s.arg(file);
        return false;
    }
    // Another program may have finished the file while this one waited for the lock.
    if (QFileInfo::exists(file))
        return true;
    const QString partial = file + u".new"_s;
    // Leftovers of a stopped run must not be opened as if they were the new database.
    removeDatabaseFiles(partial);
    {
        auto db = TDbDatabase::OpenSqlite(partial, error);
        if (!db || !FillDefaultDatabase(*db, error)) {
            // Closed before the files are removed, because Windows does not delete open files.
            db.reset();
            removeDatabaseFiles(partial);
            return false;
        }
        // Closing folds the write-ahead log into the file itself.
    }
    // A log still present may hold data the main file lacks, and the rename moves the main file
    // alone. QFile::rename also refuses to replace an existing target.
    if (QFileInfo::exists(partial + u"-wal"_s) || !QFile::rename(partial, file)) {
        if (error)
            *error = u"cannot move the new database into place as %1"_s.arg(file);
        removeDatabaseFiles(partial);
        return false;
    }
    return true;
}

// The starter documents of the rich-text window: doc_mask.csv names each row's file.
bool loadDocMasks(TDbDatabase& db, QString* error)
{
    const auto rows = ParseCsv(resourceText(u"doc_mask.csv"_s, error));
    if (!rows || rows->size() < 2 || rows->first() != QStringList{u"id"_s, u"name"_s, u"file"_s}) {
        // A missing file has already set its own message, which is kept.
        if (error->isEmpty())
            *error = u"the program's data doc_mask.csv is damaged"_s;
        return false;
    }
    const QString insert = u"INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)"_s.arg(
        TDbDatabase::quoted(u"doc_mask"_s), TDbDatabase::quoted(u"id"_s),
        TDbDatabase::quoted(u"name"_s), TDbDatabase::quoted(u"file"_s));
    for (qsizetype r = 1; r < rows->size(); ++r) {
        const QStringList& row = rows->at(r);
        // A row without exactly three fields leaves the text empty, so it fails in the same branch
        // as a missing document.
        const QString text = row.size() == 3 ? resourceText(row[2], error) : QString();
        if (text.isEmpty()) {
            if (error->isEmpty())
                *error = u"doc_mask.csv line %1 is damaged"_s.arg(r + 1);
            return false;
        }
        // The document is bound as UTF-8 bytes rather than as a string.
        if (!db.exec(insert, {row[0].toInt(), row[1], text.toUtf8()})) {
            *error = db.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

QString EmbeddedDatabaseFile(const QString& databaseFolder)
{
    return databaseFolder + u"/certdata.db"_s;
}

bool HasCertificateRegister(TDbDatabase& db)
{
    return db.tableExists(u"cert"_s);
}

std::unique_ptr<TDbDatabase> OpenEmbeddedDatabase(const QString& databaseFolder, QString* error)
{
    const QString file = EmbeddedDatabaseFile(databaseFolder);
    // The lock file and the database can only be created in a folder that exists.
    QDir().mkpath(databaseFolder);
    if (!QFileInfo::exists(file) && !createEmbeddedDatabase(file, error))
        return nullptr;
    auto db = TDbDatabase::OpenSqlite(file, error);
    // Earlier versions built the file in place: one stopped half-way is finished now.
    if (db && !HasCertificateRegister(*db) && !FillDefaultDatabase(*db, error))
        db.reset();
    return db;
}

bool FillDefaultDatabase(TDbDatabase& db, QString* error)
{
    // Collects the reason locally because the caller may pass a null error pointer.
    QString problem;
    TDbTransaction transaction(db);
    bool done = CreateCertDataTables(db);
    if (!done)
        problem = db.lastError();
    for (const QString& table : {u"earth"_s, u"measure"_s, u"duane"_s, u"doc_codes"_s,
                                 u"language"_s, u"dirlist"_s, u"dirfield"_s}) {
        // Tables that already hold rows are left alone, so a repeated call adds no duplicates.
        // After the first failure the remaining steps are skipped and its message survives.
        if (done && isEmptyTable(db, table))
            done = loadTable(db, table, &problem);
    }
    if (done && isEmptyTable(db, u"cert_types"_s))
        done = loadCertTypes(db, &problem);
    if (done && isEmptyTable(db, u"doc_mask"_s))
        done = loadDocMasks(db, &problem);
    if (done && !transaction.commit()) {
        done = false;
        problem = db.lastError();
    }
    if (!done && error)
        *error = problem;
    return done;
}
