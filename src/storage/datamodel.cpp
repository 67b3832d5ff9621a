/*
 * Holds the layout of the certificate database in code and brings a database in line with it.
 * Small helpers build fields and indexes, one function per table puts them together, and
 * CertDataTables gathers the tables into the list that the other functions work from.
 * CreateCertDataTables makes the tables a database lacks and leaves existing ones untouched, while
 * AddMissingFields extends a single existing table. A field added to a definition here therefore
 * reaches new databases through the first and existing ones only through the second.
 */
#include "datamodel.h"

#include "dbdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TFieldType;

TFieldDef text(const QString& name, int size)
{
    return {name, T::WideString, size};
}

TFieldDef integer(const QString& name)
{
    return {name, T::Int32};
}

TFieldDef typed(const QString& name, TFieldType type)
{
    return {name, type};
}

// No two rows may agree in all the fields together; with several fields, each one alone may still
// repeat.
TIndexDef key(const QString& name, const QStringList& fields)
{
    return {name, fields, TIndexDups::idNone, {}};
}

// Speeds up searching and sorting only; rows with equal values are allowed.
TIndexDef index(const QString& name, const QStringList& fields)
{
    return {name, fields, TIndexDups::idAll, {}};
}

// cor_id is numbered by the database here, but it is a plain integer in cert_goods and mail_files,
// so code that adds rows there has to supply the number. Many certificates may share a
// cor_fill_date, hence the index that allows duplicates.
TTableDef cert()
{
    return {u"cert"_s,
            {typed(u"cor_id"_s, T::AutoInc),
             text(u"cor_number"_s, 50),
             integer(u"cor_type"_s),
             text(u"cor_status"_s, 5),
             text(u"cor_lang"_s, 2),
             integer(u"cor_cli1_id"_s),
             integer(u"cor_cli2_id"_s),
             text(u"cor_btw1_code"_s, 10),
             text(u"cor_btw1_name"_s, 100),
             text(u"cor_btw2_code"_s, 10),
             text(u"cor_btw2_name"_s, 100),
             text(u"cor_orig_code"_s, 10),
             text(u"cor_orig_name"_s, 100),
             text(u"cor_dest_code"_s, 10),
             text(u"cor_dest_name"_s, 100),
             text(u"cor_trn_detail"_s, 1000),
             text(u"cor_remarks"_s, 1000),
             text(u"cor_iss_cust_name"_s, 200),
             text(u"cor_iss_place"_s, 100),
             typed(u"cor_iss_date"_s, T::Date),
             text(u"cor_iss_name"_s, 100),
             text(u"cor_iss_cnt_name"_s, 100),
             text(u"cor_cust"_s, 20),
             text(u"cor_fill_place"_s, 100),
             typed(u"cor_fill_date"_s, T::Date),
             text(u"cor_fill_name"_s, 100),
             text(u"cor_md_num"_s, 50),
             typed(u"cor_md_date"_s, T::Date),
             text(u"cor_md_type"_s, 20),
             text(u"order_conds"_s, 2000),
             text(u"order_docs"_s, 2000),
             text(u"order_place"_s, 100),
             text(u"order_issued"_s, 200),
             typed(u"order_date"_s, T::DateTime),
             typed(u"date_modify"_s, T::DateTime),
             integer(u"uid"_s)},
            {key(u"cor_id"_s, {u"cor_id"_s}), index(u"cor_fill_date"_s, {u"cor_fill_date"_s})},
            0};
}

// The crc index allows duplicates, since different texts can have the same checksum. A match on
// crc only narrows the search, and the fields themselves still have to be compared.
TTableDef certClient()
{
    return {u"cert_client"_s,
            {typed(u"cor_cli_id"_s, T::AutoInc), text(u"cor_cli_code"_s, 20),
             text(u"cor_cli_name"_s, 300), text(u"cor_cli_adr"_s, 300), text(u"cor_cli_cnt"_s, 2),
             text(u"cor_cli_cnt_name"_s, 100), text(u"cor_cli_eori"_s, 20), integer(u"crc"_s),
             integer(u"uid"_s)},
            {key(u"cor_cli_id"_s, {u"cor_cli_id"_s}), index(u"crc"_s, {u"crc"_s})},
            0};
}

TTableDef certGoods()
{
    // Built apart from the list because the helper sets only name and type, and this field also
    // needs its three decimals.
    TFieldDef quantity = typed(u"cor_g_quant"_s, T::Double);
    quantity.decimals = 3;
    return {u"cert_goods"_s,
            {integer(u"cor_id"_s), integer(u"cor_g_num"_s), text(u"cor_g_name"_s, 2000), quantity,
             text(u"cor_g_unit_code"_s, 10), text(u"cor_g_unit_name"_s, 50),
             text(u"cor_g_inv_num"_s, 100), typed(u"cor_g_inv_date"_s, T::Date)},
            {key(u"cor_goods"_s, {u"cor_id"_s, u"cor_g_num"_s})},
            0};
}

// One row for each cor_type. The number is not assigned by the database, so whoever adds a row
// chooses it.
TTableDef certTypes()
{
    return {u"cert_types"_s,
            {integer(u"cor_type"_s), typed(u"print_mask"_s, T::BlobWideMemo),
             typed(u"statement_mask"_s, T::BlobWideMemo),
             typed(u"statement_text"_s, T::BlobWideMemo), typed(u"statement_eu"_s, T::BlobWideMemo),
             typed(u"statement_pem"_s, T::BlobWideMemo)},
            {key(u"cor_type"_s, {u"cor_type"_s})},
            0};
}

TTableDef language()
{
    return {u"language"_s,
            {text(u"lng"_s, 2), text(u"lngname_orig"_s, 50)},
            {key(u"lng"_s, {u"lng"_s})},
            0};
}

TTableDef docMask()
{
    return {u"doc_mask"_s,
            {integer(u"id"_s), text(u"name"_s, 100), typed(u"file"_s, T::Blob)},
            {key(u"id"_s, {u"id"_s})},
            0};
}

// The key makes filetime unique within a dir: two entries of dir 1 cannot carry the same time,
// while dir 2 may use it too. Code that adds several files at once has to give them distinct
// times.
TTableDef mailFiles()
{
    return {u"mail_files"_s,
            {integer(u"dir"_s), typed(u"filetime"_s, T::DateTime), integer(u"cor_id"_s),
             text(u"filename"_s, 260), text(u"description"_s, 200), integer(u"sentby"_s),
             typed(u"attach"_s, T::Blob), integer(u"signstate"_s), text(u"signinfo"_s, 1000)},
            {key(u"dir_filetime"_s, {u"dir"_s, u"filetime"_s})},
            0};
}

TTableDef dirList()
{
    return {u"dirlist"_s,
            {integer(u"id"_s), text(u"NAME"_s, 100), text(u"FILENAME"_s, 50),
             typed(u"ISACTIVE"_s, T::Boolean), text(u"SHORTFIELD"_s, 50)},
            {key(u"id"_s, {u"id"_s})},
            0};
}

// Each ID can use a COLINDEX once, so columns that swap places must not hold the same index in
// between.
TTableDef dirField()
{
    return {u"dirfield"_s,
            {integer(u"ID"_s), integer(u"COLINDEX"_s), text(u"FIELDNAME"_s, 50),
             text(u"CAPTION"_s, 100), typed(u"VISIBLE"_s, T::Boolean), integer(u"COLWIDTH"_s),
             typed(u"COLFIXED"_s, T::Boolean), integer(u"COLALIGN"_s), text(u"FIELDTYPE"_s, 30),
             integer(u"FIELDSIZE"_s)},
            {key(u"id_colindex"_s, {u"ID"_s, u"COLINDEX"_s})},
            0};
}

TTableDef earth()
{
    // The Ukrainian name is kept under both names its readers use.
    return {u"earth"_s,
            {text(u"a2code"_s, 2), text(u"a3code"_s, 3), text(u"numcode"_s, 3),
             text(u"NAME_EN"_s, 100), text(u"NAME_RU"_s, 100), text(u"NAME_UA"_s, 100),
             text(u"NAME_UK"_s, 100)},
            {key(u"a2code"_s, {u"a2code"_s})},
            0};
}

TTableDef measure()
{
    return {u"measure"_s,
            {text(u"code"_s, 10), text(u"NAME"_s, 50), text(u"LATCODE"_s, 10)},
            {key(u"code"_s, {u"code"_s})},
            0};
}

// Has no unique key: a code may occur in several rows, for instance with different date_s and
// date_f, so a lookup by code has to expect more than one. The second index gives the rows of one
// rootkey in the order of their codes.
TTableDef duane()
{
    return {u"duane"_s,
            {text(u"code"_s, 10), text(u"NAME"_s, 200), integer(u"rootkey"_s),
             typed(u"date_s"_s, T::Date), typed(u"date_f"_s, T::Date)},
            {index(u"code"_s, {u"code"_s}), index(u"rootkey"_s, {u"rootkey"_s, u"code"_s})},
            0};
}

// As in duane, the code is not unique and can return with other dates.
TTableDef docCodes()
{
    return {u"doc_codes"_s,
            {text(u"CODE"_s, 10), text(u"NAME"_s, 300), typed(u"date_s"_s, T::Date),
             typed(u"date_f"_s, T::Date)},
            {index(u"CODE"_s, {u"CODE"_s})},
            0};
}

// Names are too long to serve as a handy index, so crc stands in for them; as it may repeat, a hit
// has to be confirmed against the text.
TTableDef goods()
{
    return {u"goods"_s,
            {typed(u"g_id"_s, T::AutoInc), text(u"g_name"_s, 2000), text(u"g_unit_code"_s, 10),
             text(u"g_unit_name"_s, 50), integer(u"crc"_s)},
            {key(u"g_id"_s, {u"g_id"_s}), index(u"crc"_s, {u"crc"_s})},
            0};
}

} // namespace

// A table function takes effect only when it is listed here, as both creation and lookup go
// through this list. It is built anew on each call, so callers may change their copy freely.
QList<TTableDef> CertDataTables()
{
    return {cert(),    certClient(), certGoods(), certTypes(), language(), docMask(),  mailFiles(),
            dirList(), dirField(),   earth(),     measure(),   duane(),    docCodes(), goods()};
}

// Case does not matter: "CERT" finds cert. The result is a copy, because the list it comes from is
// gone after the loop.
std::optional<TTableDef> CertDataTable(const QString& name)
{
    for (const TTableDef& def : CertDataTables()) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return def;
    }
    return std::nullopt;
}

// All tables are made in one transaction. When one cannot be created, the function leaves without
// reaching the commit.
bool CreateCertDataTables(TDbDatabase& db)
{
    TDbTransaction transaction(db);
    for (const TTableDef& def : CertDataTables()) {
        // Tests the name only: an existing table counts as done even when it lacks fields.
        if (!db.tableExists(def.name) && !db.createTable(def))
            return false;
    }
    return transaction.commit();
}

// Compares fields by name alone, so a different type, size or index goes unnoticed. False means
// that the table is missing from the model or the database, or that restructuring failed; a table
// that already has every field gives true.
bool AddMissingFields(TDbDatabase& db, const QString& table)
{
    const std::optional<TTableDef> model = CertDataTable(table);
    // The new definition starts from the table as it is, not from the model, so fields the model
    // does not know are kept and missing ones go at the end.
    std::optional<TTableDef> current = db.tableDef(table);
    if (!model || !current)
        return false;
    bool missing = false;
    for (const TFieldDef& field : model->fields) {
        if (current->fieldIndex(field.name) < 0) {
            current->fields.append(field);
            missing = true;
        }
    }
    // The table is restructured only when a field was added, so repeated calls leave a complete
    // table alone.
    return !missing || db.restructureTable(*current);
}
