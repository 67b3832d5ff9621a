/*
 * Keeps a table cert_search with the searchable texts of the certificates and answers text
 * searches from it. EnsureRegisterSearch() must have succeeded before a text is searched: it finds
 * or makes the table and the triggers that renew its rows when cert or cert_client changes.
 * SearchRegister() turns text and dates into conditions on cert and returns the keys, newest
 * first. rowsSql() is the one source of the texts, for the first filling and for the triggers that
 * write rows, so both give the same result. PostgreSQL uses an ordinary table with optional
 * pg_trgm indexes, SQLite an fts5 table with the trigram tokenizer.
 */
#include "registersearch.h"

#include "storage/dbquery.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The trigram index of the embedded engine finds only texts of three characters or more.
constexpr int TrigramLength = 3;

// In the order number, dest, clients, because ensurePostgres() pairs names and columns by
// position. Its query on pg_indexes has one mark for each name.
const QStringList PgIndexes = {u"cert_search_number_trgm"_s, u"cert_search_dest_trgm"_s,
                               u"cert_search_clients_trgm"_s};

// The searched texts of the certificates `c` of cert that a condition selects.
QString rowsSql(TEngine engine, const QString& condition)
{
    // The clients are joined by a line break, which the searched text cannot hold, so a match does
    // not run from one client into the next.
    const QString clientsJoin = engine == TEngine::PostgreSQL ? u"string_agg(%1, chr(10))"_s
                                                              : u"group_concat(%1, char(10))"_s;
    const QString client =
        clientsJoin.arg(u"coalesce(k.cor_cli_code, '') || ' ' || coalesce(k.cor_cli_name, '')"_s);
    // The columns come in the order of the INSERTs into cert_search: key, number, destination,
    // clients. The outer coalesce gives an empty text to a certificate without stored clients, as
    // the PostgreSQL table refuses nulls. A client named in both places appears once.
    return u"SELECT c.cor_id, coalesce(c.cor_number, ''), "
           "coalesce(c.cor_dest_code, '') || ' ' || coalesce(c.cor_dest_name, ''), "
           "coalesce((SELECT %1 FROM cert_client k WHERE k.cor_cli_id IN (c.cor_cli1_id, "
           "c.cor_cli2_id)), '') FROM cert c WHERE %2"_s.arg(client, condition);
}

// Runs statements one by one; the first failure is the error.
bool run(TDbDatabase& db, const QStringList& statements, QString& error)
{
    // Statements before the failing one have already run; undoing them is a matter for the
    // transaction around the call.
    QSqlQuery query(db.sql());
    for (const QString& statement : statements)
        if (!query.exec(statement)) {
            error = query.lastError().text();
            return false;
        }
    return true;
}

std::optional<qint64> count(TDbDatabase& db, const QString& sql, const QVariantList& values)
{
    TDbQuery query(db);
    // The query must name its result n. No value means that the query failed, which callers have
    // to keep apart from a count of 0.
    if (!query.exec(sql, values) || !query.next())
        return std::nullopt;
    return query.value(u"n"_s).toLongLong();
}

// The triggers keeping cert_search in step, by name, as sqlite_master holds them.
QList<std::pair<QString, QString>> sqliteTriggers()
{
    // The rowid is the certificate's cor_id, so its row can be found and deleted by key.
    const QString insert = u"INSERT INTO cert_search(rowid, number, dest, clients) "_s;
    const QString forClient = u"c.cor_cli1_id = %1.cor_cli_id OR c.cor_cli2_id = %1.cor_cli_id"_s;
    const QString deleteForClient =
        u"DELETE FROM cert_search WHERE rowid IN (SELECT c.cor_id FROM cert c WHERE %1);"_s;
    // An update can change the client's own key, so certificates naming the old or the new one are
    // renewed.
    const QString forEither =
        u"(%1) OR (%2)"_s.arg(forClient.arg(u"old"_s), forClient.arg(u"new"_s));
    const auto rows = [](const QString& condition) { return rowsSql(TEngine::SQLite, condition); };
    // The client triggers delete before they insert, because the certificates concerned may have a
    // row already. That holds for a new client too, as a certificate can name it before it is
    // stored. ensureSqlite() compares these texts character by character, so even a changed space
    // leads to a rebuild at the next check.
    return {
        {u"cert_search_cert_ai"_s,
         u"CREATE TRIGGER cert_search_cert_ai AFTER INSERT ON cert BEGIN %1; END"_s.arg(
             insert + rows(u"c.cor_id = new.cor_id"_s))},
        {u"cert_search_cert_au"_s,
         u"CREATE TRIGGER cert_search_cert_au AFTER UPDATE ON cert BEGIN "
         "DELETE FROM cert_search WHERE rowid = old.cor_id; %1; END"_s.arg(
             insert + rows(u"c.cor_id = new.cor_id"_s))},
        {u"cert_search_cert_ad"_s, u"CREATE TRIGGER cert_search_cert_ad AFTER DELETE ON cert BEGIN "
                                   "DELETE FROM cert_search WHERE rowid = old.cor_id; END"_s},
        {u"cert_search_client_ai"_s,
         u"CREATE TRIGGER cert_search_client_ai AFTER INSERT ON cert_client BEGIN %1 %2; END"_s.arg(
             deleteForClient.arg(forClient.arg(u"new"_s)), insert + rows(forClient.arg(u"new"_s)))},
        {u"cert_search_client_au"_s,
         u"CREATE TRIGGER cert_search_client_au AFTER UPDATE ON cert_client BEGIN %1 %2; END"_s.arg(
             deleteForClient.arg(forEither), insert + rows(forEither))},
        {u"cert_search_client_ad"_s,
         u"CREATE TRIGGER cert_search_client_ad AFTER DELETE ON cert_client BEGIN %1 %2; END"_s.arg(
             deleteForClient.arg(forClient.arg(u"old"_s)), insert + rows(forClient.arg(u"old"_s)))},
    };
}

// The search's objects are made whole or not at all.
TRegisterSearchState makeInOneTransaction(TDbDatabase& db, const QStringList& statements,
                                          TRegisterSearchState state)
{
    TDbTransaction transaction(db);
    if (!transaction.isActive()) {
        state.error = db.lastError();
        return state;
    }
    if (!run(db, statements, state.error))
        return state;
    if (!transaction.commit()) {
        state.error = db.lastError();
        return state;
    }
    // Done after the commit, because cert_search was dropped and made anew and a definition read
    // earlier would describe the old table.
    db.forgetDefinitions();
    state.ok = true;
    return state;
}

TRegisterSearchState ensureSqlite(TDbDatabase& db)
{
    TRegisterSearchState state;
    const QList<std::pair<QString, QString>> triggers = sqliteTriggers();
    QVariantList names = {u"cert_search"_s};
    QHash<QString, QString> expected;
    for (const auto& [name, sql] : triggers) {
        names << name;
        expected.insert(name, sql);
    }
    TDbQuery query(db);
    if (!query.exec(u"SELECT name, sql FROM sqlite_master WHERE name IN (%1)"_s.arg(
                        QStringList(names.size(), u"?"_s).join(u", "_s)),
                    names)) {
        state.error = query.lastError();
        return state;
    }
    // Triggers are compared by their text: renaming `cert` (rebuilding it with new fields)
    // rewrites the table name inside the triggers of cert_client.
    int current = 0;
    while (query.next()) {
        const QString name = query.value(u"name"_s).toString();
        // The table counts by its name alone, a trigger when its stored text equals the expected
        // one. One table and six triggers make the seven that are needed.
        if (name == u"cert_search"_s || expected.value(name) == query.value(u"sql"_s).toString())
            ++current;
    }
    state.indexed = true;
    if (current == names.size()) {
        state.ok = true;
        return state;
    }
    // Something is missing or stale (a first open, or `cert` was rebuilt without its
    // triggers): everything is made again from the stored certificates.
    QStringList statements = {u"DROP TABLE IF EXISTS cert_search"_s};
    // The triggers belong to cert and cert_client, so they outlive the dropped table and have to
    // be dropped by name.
    for (const auto& [name, sql] : triggers)
        statements << u"DROP TRIGGER IF EXISTS %1"_s.arg(name);
    // One INSERT fills the table from all certificates; the triggers follow when there is a table
    // for them to write to.
    statements << u"CREATE VIRTUAL TABLE cert_search USING fts5(number, dest, clients, "
                  "tokenize = 'trigram')"_s
               << u"INSERT INTO cert_search(rowid, number, dest, clients) "_s +
                      rowsSql(TEngine::SQLite, u"1 = 1"_s);
    for (const auto& [name, sql] : triggers)
        statements << sql;
    return makeInOneTransaction(db, statements, state);
}

TRegisterSearchState ensurePostgres(TDbDatabase& db)
{
    TRegisterSearchState state;
    const auto present =
        count(db,
              u"SELECT (SELECT count(*) FROM pg_trigger WHERE tgname IN ('cert_search_cert', "
              "'cert_search_client') AND NOT tgisinternal) + (SELECT count(*) FROM pg_class WHERE "
              "relname = 'cert_search' AND relkind = 'r' AND pg_table_is_visible(oid)) AS n"_s,
              {});
    const auto indexes =
        count(db,
              u"SELECT count(*) AS n FROM pg_indexes WHERE schemaname = current_schema() AND "
              "indexname IN (?, ?, ?)"_s,
              {PgIndexes[0], PgIndexes[1], PgIndexes[2]});
    if (!present || !indexes) {
        state.error = db.lastError();
        return state;
    }
    // Two triggers and the table make 3, and each of the 3 indexes is there: nothing is touched.
    if (*present == 3 && *indexes == PgIndexes.size()) {
        state.ok = state.indexed = true;
        return state;
    }
    // The extension is made outside the transaction: its failure would end it.
    QString extensionError;
    state.indexed = run(db, {u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s}, extensionError);
    // A note and not an error, because ILIKE gives the same matches without the indexes and just
    // has to read the whole table.
    if (!state.indexed)
        state.note = u"pg_trgm is not available, the register is searched without an index: "_s +
                     extensionError;
    // Without the extension the indexes cannot be made, so a complete table is left as it is;
    // otherwise each open would rebuild it in vain. Once the extension can be made, the code goes
    // on and builds the table again with its indexes.
    if (*present == 3 && !state.indexed) {
        state.ok = true;
        return state;
    }
    const QString refill = u"INSERT INTO cert_search(cor_id, number, dest, clients) "_s;
    // The table comes before its filling and the functions before the triggers that call them. The
    // function for cert removes the old row unless it serves an insert and writes the new one
    // unless it serves a delete. The one for cert_client gathers the certificate keys first, so
    // that deletion and insertion work on the same set.
    QStringList statements = {
        u"DROP TABLE IF EXISTS cert_search"_s,
        u"CREATE TABLE cert_search (cor_id integer PRIMARY KEY, number text NOT NULL, "
        "dest text NOT NULL, clients text NOT NULL)"_s,
        refill + rowsSql(TEngine::PostgreSQL, u"true"_s),
        u"CREATE OR REPLACE FUNCTION cert_search_cert() RETURNS trigger LANGUAGE plpgsql AS $f$ "
        "BEGIN IF TG_OP <> 'INSERT' THEN DELETE FROM cert_search WHERE cor_id = OLD.cor_id; "
        "END IF; IF TG_OP <> 'DELETE' THEN %1; END IF; RETURN NULL; END $f$"_s.arg(
            refill + rowsSql(TEngine::PostgreSQL, u"c.cor_id = NEW.cor_id"_s)),
        u"CREATE OR REPLACE FUNCTION cert_search_client() RETURNS trigger LANGUAGE plpgsql AS "
        "$f$ DECLARE ids integer[]; BEGIN "
        "ids := ARRAY(SELECT c.cor_id FROM cert c WHERE (TG_OP <> 'INSERT' AND "
        "(c.cor_cli1_id = OLD.cor_cli_id OR c.cor_cli2_id = OLD.cor_cli_id)) OR (TG_OP <> "
        "'DELETE' AND (c.cor_cli1_id = NEW.cor_cli_id OR c.cor_cli2_id = NEW.cor_cli_id))); "
        "DELETE FROM cert_search WHERE cor_id = ANY(ids); %1; RETURN NULL; END $f$"_s.arg(
            refill + rowsSql(TEngine::PostgreSQL, u"c.cor_id = ANY(ids)"_s)),
        u"DROP TRIGGER IF EXISTS cert_search_cert ON cert"_s,
        u"CREATE TRIGGER cert_search_cert AFTER INSERT OR UPDATE OR DELETE ON cert FOR EACH ROW "
        "EXECUTE FUNCTION cert_search_cert()"_s,
        u"DROP TRIGGER IF EXISTS cert_search_client ON cert_client"_s,
        u"CREATE TRIGGER cert_search_client AFTER INSERT OR UPDATE OR DELETE ON cert_client "
        "FOR EACH ROW EXECUTE FUNCTION cert_search_client()"_s,
    };
    // The indexes come after the filling, so they are built once over all rows instead of growing
    // with each one.
    if (state.indexed) {
        const QStringList columns = {u"number"_s, u"dest"_s, u"clients"_s};
        for (int i = 0; i < columns.size(); ++i)
            statements << u"CREATE INDEX %1 ON cert_search USING gin (%2 gin_trgm_ops)"_s.arg(
                PgIndexes[i], columns[i]);
    }
    return makeInOneTransaction(db, statements, state);
}

// A text matched as it stands: LIKE's wildcards and the escape character lose their meaning.
QString likePattern(const QString& text)
{
    QString escaped = text;
    // The escape character is doubled first, or the ones added for % and _ would be doubled as
    // well. The text 5%! becomes 5%!!, then 5!%!!, and the pattern is %5!%!!%.
    escaped.replace(u'!', u"!!"_s).replace(u'%', u"!%"_s).replace(u'_', u"!_"_s);
    return u'%' + escaped + u'%';
}

// The certificates whose texts hold a text too short for the trigram index: read and compared
// here, where case is folded for every alphabet.
std::optional<QSet<qint64>> shortTextMatches(TDbDatabase& db, const QString& text, QString& error)
{
    TDbQuery query(db);
    // Reads every certificate's texts, which is the price of a search for one or two characters.
    if (!query.exec(u"SELECT rowid AS cor_id, number, dest, clients FROM cert_search"_s, {})) {
        error = query.lastError();
        return std::nullopt;
    }
    QSet<qint64> ids;
    while (query.next())
        for (const QString& column : {u"number"_s, u"dest"_s, u"clients"_s})
            if (query.value(column).toString().contains(text, Qt::CaseInsensitive)) {
                // One matching column is enough. Each is compared by itself, so a match cannot
                // span two fields.
                ids.insert(query.value(u"cor_id"_s).toLongLong());
                break;
            }
    return ids;
}

} // namespace

TRegisterSearchState EnsureRegisterSearch(TDbDatabase& db)
{
    return db.engine() == TEngine::PostgreSQL ? ensurePostgres(db) : ensureSqlite(db);
}

TRegisterSearchResult SearchRegister(TDbDatabase& db, const TRegisterSearch& search)
{
    TRegisterSearchResult result;
    // The find box is one line: line breaks would only join the searched fields.
    const QString text = search.text.simplified();
    const bool pg = db.engine() == TEngine::PostgreSQL;
    // Values are bound by position, so each condition adds its own values in the same step and the
    // two lists stay in line.
    QStringList conditions;
    QVariantList values;
    std::optional<QSet<qint64>> shortMatches;
    if (!text.isEmpty()) {
        if (pg) {
            conditions << u"c.cor_id IN (SELECT cor_id FROM cert_search WHERE number ILIKE ? "
                          "ESCAPE '!' OR dest ILIKE ? ESCAPE '!' OR clients ILIKE ? ESCAPE '!')"_s;
            const QString pattern = likePattern(text);
            values << pattern << pattern << pattern;
        } else if (text.size() >= TrigramLength) {
            // A quote inside the text is doubled to stay within the phrase: a"bc is bound as
            // "a""bc".
            conditions << u"c.cor_id IN (SELECT rowid FROM cert_search WHERE cert_search "
                          "MATCH ?)"_s;
            // One phrase: the trigram tokenizer reads every character of it literally.
            values << u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
        } else {
            // A short text adds no condition. Its keys wait until the query on cert has run and
            // then filter the rows; a failed read ends the search with its error.
            shortMatches = shortTextMatches(db, text, result.error);
            if (!shortMatches)
                return result;
        }
    }
    // SQLite gets the date as ISO text, whose order is that of the dates: 2024-03-09 comes before
    // 2024-10-01. PostgreSQL gets a real date.
    const auto date = [pg](const QDate& day) {
        return pg ? QVariant(day) : QVariant(day.toString(Qt::ISODate));
    };
    // Both ends are included. A null date meets neither comparison, so a single bound is enough to
    // leave undated certificates out.
    if (search.from.isValid()) {
        conditions << u"c.cor_fill_date >= ?"_s;
        values << date(search.from);
    }
    if (search.to.isValid()) {
        conditions << u"c.cor_fill_date <= ?"_s;
        values << date(search.to);
    }
    // Keeps the WHERE clause complete when nothing narrows the query, which is also the case for a
    // short text without dates.
    if (conditions.isEmpty())
        conditions << u"1 = 1"_s;
    TDbQuery query(db);
    // The first sort term is false for dated certificates, and false sorts before true on both
    // engines, so undated ones come last. Equal dates are settled by cor_id, which keeps the order
    // the same from one search to the next.
    if (!query.exec(u"SELECT c.cor_id FROM cert c WHERE %1 ORDER BY (c.cor_fill_date IS NULL), "
                    "c.cor_fill_date DESC, c.cor_id DESC"_s.arg(conditions.join(u" AND "_s)),
                    values)) {
        result.error = query.lastError();
        return result;
    }
    while (query.next()) {
        const qint64 corId = query.value(u"cor_id"_s).toLongLong();
        // Filtering here keeps the order of the query; without short matches each row passes.
        if (!shortMatches || shortMatches->contains(corId))
            result.corIds << corId;
    }
    result.ok = true;
    return result;
}
