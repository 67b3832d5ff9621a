#include "registersearch.h"

#include "storage/dbquery.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The trigram index of the embedded engine finds only texts of three characters or more.
constexpr int TrigramLength = 3;

// In the order number, dest, clients, because ensurePostgres() pairs names and columns by
// position. Its query on pg_indexes has one mark for each name.
const QStringList PgIndexes = {u"cert_search_number_trgm"_s, u"cert_search_dest_trgm"_s,
                               u"cert_search_clients_trgm"_s};

// The searched texts of the certificates `c` of cert that a condition selects, for the
// PostgreSQL table (one row a certificate, its clients' texts joined).
QString pgRowsSql(const QString& condition)
{
    return u"SELECT c.cor_id, coalesce(c.cor_number, ''), "
           "coalesce(c.cor_dest_code, '') || ' ' || coalesce(c.cor_dest_name, ''), "
           "coalesce((SELECT string_agg(coalesce(k.cor_cli_code, '') || ' ' || "
           "coalesce(k.cor_cli_name, ''), chr(10)) FROM cert_client k WHERE k.cor_cli_id IN "
           "(c.cor_cli1_id, c.cor_cli2_id)), '') FROM cert c WHERE %1"_s.arg(condition);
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

// One part of the embedded engine's search: its FTS5 table, the triggers keeping it in step
// with its source table and the indexes its matches are looked up by, each by name with the
// text sqlite_master holds for it, and the statement filling the table.
struct TSqlitePart
{
    QList<std::pair<QString, QString>> objects; // the table first
    QString fill;
};

// The texts of a certificate, by its key: number and destination. Clients are searched on
// their own, so that a client's texts are indexed once, not once per certificate.
TSqlitePart sqliteCertPart()
{
    const QString values = u"new.cor_id, coalesce(new.cor_number, ''), "
                           "coalesce(new.cor_dest_code, '') || ' ' || "
                           "coalesce(new.cor_dest_name, '')"_s;
    const QString insert = u"INSERT INTO cert_search(rowid, number, dest) SELECT %1 WHERE "
                           "new.cor_id IS NOT NULL;"_s.arg(values);
    return {
        {
            {u"cert_search"_s, u"CREATE VIRTUAL TABLE cert_search USING fts5(number, dest, "
                               "tokenize = 'trigram')"_s},
            {u"cert_search_cli1"_s, u"CREATE INDEX cert_search_cli1 ON cert(cor_cli1_id)"_s},
            {u"cert_search_cli2"_s, u"CREATE INDEX cert_search_cli2 ON cert(cor_cli2_id)"_s},
            // A row stored without its key gets it from the auto-increment trigger's
            // UPDATE, which the update trigger follows.
            {u"cert_search_cert_ai"_s,
             u"CREATE TRIGGER cert_search_cert_ai AFTER INSERT ON cert BEGIN %1 END"_s.arg(insert)},
            {u"cert_search_cert_au"_s,
             u"CREATE TRIGGER cert_search_cert_au AFTER UPDATE OF cor_id, cor_number, "
             "cor_dest_code, cor_dest_name ON cert BEGIN DELETE FROM cert_search WHERE rowid "
             "= old.cor_id; %1 END"_s.arg(insert)},
            {u"cert_search_cert_ad"_s,
             u"CREATE TRIGGER cert_search_cert_ad AFTER DELETE ON cert BEGIN DELETE FROM "
             "cert_search WHERE rowid = old.cor_id; END"_s},
        },
        u"INSERT INTO cert_search(rowid, number, dest) SELECT cor_id, coalesce(cor_number, "
        "''), coalesce(cor_dest_code, '') || ' ' || coalesce(cor_dest_name, '') FROM cert "
        "WHERE cor_id IS NOT NULL"_s};
}

// The text of a client, by its key: code and name.
TSqlitePart sqliteClientPart()
{
    const QString insert =
        u"INSERT INTO client_search(rowid, client) SELECT new.cor_cli_id, "
        "coalesce(new.cor_cli_code, '') || ' ' || coalesce(new.cor_cli_name, '') WHERE "
        "new.cor_cli_id IS NOT NULL;"_s;
    return {
        {
            {u"client_search"_s, u"CREATE VIRTUAL TABLE client_search USING fts5(client, "
                                 "tokenize = 'trigram')"_s},
            {u"cert_search_client_ai"_s,
             u"CREATE TRIGGER cert_search_client_ai AFTER INSERT ON cert_client BEGIN %1 END"_s.arg(
                 insert)},
            {u"cert_search_client_au"_s,
             u"CREATE TRIGGER cert_search_client_au AFTER UPDATE OF cor_cli_id, cor_cli_code, "
             "cor_cli_name ON cert_client BEGIN DELETE FROM client_search WHERE rowid = "
             "old.cor_cli_id; %1 END"_s.arg(insert)},
            {u"cert_search_client_ad"_s,
             u"CREATE TRIGGER cert_search_client_ad AFTER DELETE ON cert_client BEGIN DELETE "
             "FROM client_search WHERE rowid = old.cor_cli_id; END"_s},
        },
        u"INSERT INTO client_search(rowid, client) SELECT cor_cli_id, coalesce(cor_cli_code, "
        "'') || ' ' || coalesce(cor_cli_name, '') FROM cert_client WHERE cor_cli_id IS NOT "
        "NULL"_s};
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
    state.indexed = true;
    const QList<TSqlitePart> parts = {sqliteCertPart(), sqliteClientPart()};
    QVariantList names;
    for (const TSqlitePart& part : parts)
        for (const auto& object : part.objects)
            names << object.first;
    TDbQuery query(db);
    if (!query.exec(u"SELECT name, sql FROM sqlite_master WHERE name IN (%1)"_s.arg(
                        QStringList(names.size(), u"?"_s).join(u", "_s)),
                    names)) {
        state.error = query.lastError();
        return state;
    }
    QHash<QString, QString> stored;
    while (query.next())
        stored.insert(query.value(u"name"_s).toString(), query.value(u"sql"_s).toString());
    // Objects are compared by their text: an older layout (one table holding the clients'
    // texts of every certificate) has other texts under the same names, and rebuilding
    // `cert` with new fields drops its triggers and indexes. A part with anything missing
    // or stale is made again from the stored rows; the other part is kept.
    QStringList statements;
    for (const TSqlitePart& part : parts) {
        const bool current =
            std::all_of(part.objects.cbegin(), part.objects.cend(), [&](const auto& object) {
                return stored.value(object.first) == object.second;
            });
        if (current)
            continue;
        for (const auto& [name, sql] : part.objects) {
            if (!stored.contains(name))
                continue;
            const QString kind = sql.startsWith(u"CREATE VIRTUAL TABLE"_s) ? u"TABLE"_s
                                 : sql.startsWith(u"CREATE INDEX"_s)       ? u"INDEX"_s
                                                                           : u"TRIGGER"_s;
            statements << u"DROP %1 IF EXISTS %2"_s.arg(kind, name);
        }
        for (const auto& [name, sql] : part.objects) {
            statements << sql;
            if (name == part.objects.first().first)
                statements << part.fill;
        }
    }
    if (statements.isEmpty()) {
        state.ok = true;
        return state;
    }
    return makeInOneTransaction(db, statements, state);
}

TRegisterSearchState ensurePostgres(TDbDatabase& db)
{
    TRegisterSearchState state;
    // A client's change rewrites the texts of its certificates, found by these indexes.
    const auto clientIndexes =
        count(db,
              u"SELECT count(*) AS n FROM pg_indexes WHERE schemaname = current_schema() AND "
              "tablename = 'cert' AND indexname IN ('cert_search_cli1', 'cert_search_cli2')"_s,
              {});
    if (!clientIndexes) {
        state.error = db.lastError();
        return state;
    }
    if (*clientIndexes < 2) {
        const TRegisterSearchState made = makeInOneTransaction(
            db,
            {u"CREATE INDEX IF NOT EXISTS cert_search_cli1 ON cert (cor_cli1_id)"_s,
             u"CREATE INDEX IF NOT EXISTS cert_search_cli2 ON cert (cor_cli2_id)"_s},
            state);
        if (!made.ok)
            return made;
    }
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
    if (*present == 3 && *indexes == PgIndexes.size()) {
        state.ok = state.indexed = true;
        return state;
    }
    // The extension is made outside the transaction: its failure would end it.
    QString extensionError;
    state.indexed = run(db, {u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s}, extensionError);
    if (!state.indexed)
        state.note = u"pg_trgm is not available, the register is searched without an index: "_s +
                     extensionError;
    if (*present == 3 && !state.indexed) {
        state.ok = true;
        return state;
    }
    const QString refill = u"INSERT INTO cert_search(cor_id, number, dest, clients) "_s;
    QStringList statements = {
        u"DROP TABLE IF EXISTS cert_search"_s,
        u"CREATE TABLE cert_search (cor_id integer PRIMARY KEY, number text NOT NULL, "
        "dest text NOT NULL, clients text NOT NULL)"_s,
        refill + pgRowsSql(u"true"_s),
        u"CREATE OR REPLACE FUNCTION cert_search_cert() RETURNS trigger LANGUAGE plpgsql AS $f$ "
        "BEGIN IF TG_OP <> 'INSERT' THEN DELETE FROM cert_search WHERE cor_id = OLD.cor_id; "
        "END IF; IF TG_OP <> 'DELETE' THEN %1; END IF; RETURN NULL; END $f$"_s.arg(
            refill + pgRowsSql(u"c.cor_id = NEW.cor_id"_s)),
        u"CREATE OR REPLACE FUNCTION cert_search_client() RETURNS trigger LANGUAGE plpgsql AS "
        "$f$ DECLARE ids integer[]; BEGIN "
        "ids := ARRAY(SELECT c.cor_id FROM cert c WHERE (TG_OP <> 'INSERT' AND "
        "(c.cor_cli1_id = OLD.cor_cli_id OR c.cor_cli2_id = OLD.cor_cli_id)) OR (TG_OP <> "
        "'DELETE' AND (c.cor_cli1_id = NEW.cor_cli_id OR c.cor_cli2_id = NEW.cor_cli_id))); "
        "DELETE FROM cert_search WHERE cor_id = ANY(ids); %1; RETURN NULL; END $f$"_s.arg(
            refill + pgRowsSql(u"c.cor_id = ANY(ids)"_s)),
        u"DROP TRIGGER IF EXISTS cert_search_cert ON cert"_s,
        u"CREATE TRIGGER cert_search_cert AFTER INSERT OR UPDATE OR DELETE ON cert FOR EACH ROW "
        "EXECUTE FUNCTION cert_search_cert()"_s,
        u"DROP TRIGGER IF EXISTS cert_search_client ON cert_client"_s,
        u"CREATE TRIGGER cert_search_client AFTER INSERT OR UPDATE OR DELETE ON cert_client "
        "FOR EACH ROW EXECUTE FUNCTION cert_search_client()"_s,
    };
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

// Every character of any alphabet that folds to the same character as another, keyed by
// that folding, by Qt's rule (the one QString::contains uses ignoring case). Made once.
const QHash<char32_t, QList<char32_t>>& foldingClasses()
{
    static const QHash<char32_t, QList<char32_t>> classes = [] {
        QHash<char32_t, QList<char32_t>> byFolding;
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c)
            if (!QChar::isSurrogate(c) && QChar::toCaseFolded(c) != c)
                byFolding[QChar::toCaseFolded(c)] << c;
        for (auto it = byFolding.begin(); it != byFolding.end(); ++it)
            if (QChar::toCaseFolded(it.key()) == it.key())
                it.value() << it.key();
        return byFolding;
    }();
    return classes;
}

// Every text that a short text matches by Qt's rule when ignoring case, one character in
// place of each of its own: its characters' folding classes multiplied out. So a byte
// search (instr) for each of them finds exactly what Qt's comparison would. None for a
// text with a lone surrogate, or with too many forms to be worth the terms.
std::optional<QStringList> caseForms(const QString& text)
{
    constexpr int MostForms = 16;
    QStringList forms = {QString()};
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSurrogate(c))
            return std::nullopt;
        QList<char32_t> same = foldingClasses().value(QChar::toCaseFolded(c));
        if (same.isEmpty())
            same << c;
        if (forms.size() * same.size() > MostForms)
            return std::nullopt;
        QStringList longer;
        for (const QString& form : std::as_const(forms))
            for (const char32_t alike : same)
                longer << form + QString::fromUcs4(&alike, 1);
        forms = longer;
    }
    return forms;
}

// A JSON array of keys, read by json_each in the statement: one statement text for any
// number of keys, so it stays prepared.
QString keyArray(const QList<qint64>& keys)
{
    QStringList texts;
    texts.reserve(keys.size());
    for (const qint64 key : keys)
        texts << QString::number(key);
    return u'[' + texts.join(u',') + u']';
}

// The keys of the rows of a table whose texts (column 1 on) hold a text, compared by Qt
// while each row is read in place.
std::optional<QList<qint64>> keysHolding(TDbDatabase& db, const QString& sql, const QString& text,
                                         qsizetype* rowsRead = nullptr)
{
    QList<qint64> keys;
    qsizetype rows = 0;
    const bool read = db.readRows(sql, {}, [&keys, &text, &rows](const TDbRow& row) {
        ++rows;
        for (int column = 1; column < row.columnCount(); ++column)
            if (row.text(column).contains(text, Qt::CaseInsensitive)) {
                keys << row.int64(0);
                return;
            }
    });
    if (!read)
        return std::nullopt;
    if (rowsRead)
        *rowsRead = rows;
    return keys;
}

// The condition on certificates `c` that a text too short for the trigram index makes on the
// embedded engine. The clients (a few thousand) are compared here by Qt; the certificates' own
// texts are searched in the statement for each case form of the text, which is exact. The same
// as a comparison by Qt of every text.
std::optional<QString> shortTextCondition(TDbDatabase& db, const QString& text,
                                          QVariantList& values, QString& error)
{
    qsizetype clientsRead = 0;
    const auto clients =
        keysHolding(db, u"SELECT rowid, client FROM client_search"_s, text, &clientsRead);
    if (!clients) {
        error = db.lastError();
        return std::nullopt;
    }
    QString own;
    if (const std::optional<QStringList> forms = caseForms(text)) {
        // The destination is searched as its code and name apart: a text without a space
        // cannot span the space that joins them.
        const QStringList texts =
            text.contains(u' ')
                ? QStringList{u"c.cor_number"_s, u"coalesce(c.cor_dest_code, '') || ' ' || "
                                                 "coalesce(c.cor_dest_name, '')"_s}
                : QStringList{u"c.cor_number"_s, u"c.cor_dest_code"_s, u"c.cor_dest_name"_s};
        QStringList terms;
        for (const QString& form : *forms)
            for (const QString& searched : texts) {
                terms << u"instr(%1, ?) > 0"_s.arg(searched);
                values << form;
            }
        own = u"c.cor_id IS NOT NULL AND (%1)"_s.arg(terms.join(u" OR "_s));
    } else {
        const auto certificates =
            keysHolding(db, u"SELECT rowid, number, dest FROM cert_search"_s, text);
        if (!certificates) {
            error = db.lastError();
            return std::nullopt;
        }
        own = u"c.cor_id IN (SELECT value FROM json_each(?))"_s;
        values << keyArray(*certificates);
    }
    const QString clientKeys = keyArray(*clients);
    values.prepend(clientKeys);
    values.prepend(clientKeys);
    // The certificates are scanned for their own texts anyway. When few clients match, their
    // certificates are looked up by the client indexes beside that scan; when many do, the
    // unary + keeps the planner off those indexes and each scanned row's clients are tested
    // against the set, since merging that many lookups into the scan costs more (at 100 000,
    // a text matching every client: 0.33 s by the indexes, 0.11 s by the set; "42", matching
    // 2 % of the clients: 35 ms by the indexes, 46 ms by the set).
    const QString offIndexes = clientsRead > clients->size() * 8 ? QString() : u"+"_s;
    return u"(%1c.cor_cli1_id IN (SELECT value FROM json_each(?)) OR %1c.cor_cli2_id IN (SELECT "
           "value FROM json_each(?)) OR (%2))"_s.arg(offIndexes, own);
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
    QStringList conditions;
    QVariantList values;
    if (!text.isEmpty()) {
        if (pg) {
            conditions << u"c.cor_id IN (SELECT cor_id FROM cert_search WHERE number ILIKE ? "
                          "ESCAPE '!' OR dest ILIKE ? ESCAPE '!' OR clients ILIKE ? ESCAPE '!')"_s;
            const QString pattern = likePattern(text);
            values << pattern << pattern << pattern;
        } else if (text.size() >= TrigramLength) {
            // A client's match becomes the lookups of its certificates by the client indexes;
            // the clients are matched once for both.
            conditions << u"c.cor_id IN (SELECT rowid FROM cert_search WHERE cert_search MATCH ? "
                          "UNION ALL SELECT k.cor_id FROM client_search s JOIN cert k ON "
                          "k.cor_cli1_id = s.rowid OR k.cor_cli2_id = s.rowid WHERE client_search "
                          "MATCH ?)"_s;
            // One phrase: the trigram tokenizer reads every character of it literally.
            const QString phrase = u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
            values << phrase << phrase;
        } else {
            QVariantList shortValues;
            const std::optional<QString> condition =
                shortTextCondition(db, text, shortValues, result.error);
            if (!condition)
                return result;
            conditions << *condition;
            values << shortValues;
        }
    }
    const auto date = [pg](const QDate& day) {
        return pg ? QVariant(day) : QVariant(day.toString(Qt::ISODate));
    };
    if (search.from.isValid()) {
        conditions << u"c.cor_fill_date >= ?"_s;
        values << date(search.from);
    }
    if (search.to.isValid()) {
        conditions << u"c.cor_fill_date <= ?"_s;
        values << date(search.to);
    }
    if (conditions.isEmpty())
        conditions << u"1 = 1"_s;
    // The statement is kept by the connection: the find box runs it again at every change.
    const bool read =
        db.readRows(u"SELECT c.cor_id FROM cert c WHERE %1 ORDER BY (c.cor_fill_date IS NULL), "
                    "c.cor_fill_date DESC, c.cor_id DESC"_s.arg(conditions.join(u" AND "_s)),
                    values, [&result](const TDbRow& row) { result.corIds << row.int64(0); });
    if (!read) {
        result.error = db.lastError();
        result.corIds.clear();
        return result;
    }
    result.ok = true;
    return result;
}
