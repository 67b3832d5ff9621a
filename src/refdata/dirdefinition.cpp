/*
 * Builds the description of a directory from two tables: its dirlist row gives the general
 * properties, the dirfield rows with the same id give the columns in COLINDEX order.
 * ReadDirDefinition reads the database directly, while the message texts take the name from the
 * shared cache.
 */
#include "dirdefinition.h"

#include "base/langtext.h"
#include "datacache.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

Qt::Alignment AlignmentOf(int code)
{
    switch (code) {
    case 2:
        return Qt::AlignHCenter;
    case 3:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Goes through text, so a number and a numeric string read alike. "3" gives Lookup; "", "x", "0"
// and "6" give Text, so the cast cannot leave the enum.
TDirColumn::Kind KindOf(const QVariant& value)
{
    bool ok = false;
    const int code = value.toString().trimmed().toInt(&ok);
    return ok && code >= TDirColumn::Text && code <= TDirColumn::Date ? TDirColumn::Kind(code)
                                                                      : TDirColumn::Text;
}

} // namespace

QString DirCaptionForMessage(int dirId)
{
    TDataCache* cache = DataCache();
    if (cache && cache->FindKey(u"dirlist"_s, u"id"_s, {dirId})) {
        const QString name = cache->GetValuesByName(u"NAME").toString().trimmed();
        if (!name.isEmpty())
            return PickLangText(name);
    }
    return QString::number(dirId);
}

QString DirNotFoundText(int dirId)
{
    return PickLangText(u"Невозможно открыть классификатор:|Неможливо відкрити класифікатор:"_s) +
           u"\r\n"_s + DirCaptionForMessage(dirId);
}

bool ReadDirDefinition(TDbDatabase& db, int dirId, TDirDefinition& def, QString* error)
{
    TDbTable list(&db);
    // A table that does not open and an absent row give the same message, and def is left as the
    // caller passed it.
    if (!list.open(u"dirlist"_s, u"id"_s, true) || !list.locate({dirId})) {
        if (error)
            *error = DirNotFoundText(dirId);
        return false;
    }
    def.id = dirId;
    def.isActive = list.field(u"ISACTIVE").toBool();
    def.fileName = list.field(u"FILENAME").toString().trimmed();
    def.name = list.field(u"NAME").toString().trimmed();
    def.shortField = list.field(u"SHORTFIELD").toString().trimmed();
    def.columns.clear();

    TDbTable fields(&db);
    // Columns are optional: if either call fails, the result is still true, with an empty column
    // list.
    if (fields.open(u"dirfield"_s, u"ID;COLINDEX"_s, true) && fields.setRange({dirId})) {
        for (; !fields.eof(); fields.next()) {
            TDirColumn column;
            column.fieldName = fields.field(u"FIELDNAME").toString().trimmed();
            // Rows without a field name are skipped, so a position in def.columns need not equal
            // COLINDEX.
            if (column.fieldName.isEmpty())
                continue;
            column.caption = fields.field(u"CAPTION").toString();
            column.visible = fields.field(u"VISIBLE").toBool();
            // A null, zero or tiny width becomes 20, which keeps the column visible.
            column.width = qMax(20, fields.field(u"COLWIDTH").toInt());
            column.fixed = fields.field(u"COLFIXED").toBool();
            column.alignment = AlignmentOf(fields.field(u"COLALIGN").toInt());
            column.kind = KindOf(fields.field(u"FIELDTYPE"));
            column.size = fields.field(u"FIELDSIZE").toInt();
            def.columns.push_back(std::move(column));
        }
    }
    return true;
}
