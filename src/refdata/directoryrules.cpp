/*
 * Holds the rules tied to single directories: values derived before a record is stored, and a
 * count of the certificates that use given clients. ApplyDirBeforePost only sets fields of the
 * current record; posting is left to the caller. Group keys and start dates fill null fields only,
 * whereas a crc is computed anew on each call and so follows edits of its source fields.
 */
#include "directoryrules.h"

#include "storage/dbtable.h"
#include "storage/identitycrc.h"

using namespace Qt::Literals::StringLiterals;

std::optional<int> RootKeyFromCode(const QString& code)
{
    if (code.size() < 5 || !code.startsWith(u"UA"))
        return std::nullopt;
    int value = 0;
    for (qsizetype i = 2; i < 5; ++i) {
        if (!code[i].isDigit())
            return std::nullopt;
        // "UA125000" goes 1, 12, 125, and what follows the fifth character is not looked at.
        // "UA000" ends at 0 and gives none.
        value = value * 10 + code[i].digitValue();
    }
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

namespace {

QString Text(TDbTable& table, QStringView field)
{
    return table.field(field).toString();
}

// Clients: each present field's value and "|"; an empty first field adds nothing.
void ClientCrc(TDbTable& table)
{
    QStringList parts;
    bool first = true;
    for (const QStringView field :
         {u"cor_cli_code", u"cor_cli_name", u"cor_cli_adr", u"cor_cli_cnt"}) {
        if (!table.hasField(field))
            continue;
        const QString value = Text(table, field);
        // Only the first present field can drop out; later empty ones stay as empty parts. Values
        // "", "A", "", "7" give the parts "A", "", "7".
        if (!value.isEmpty() || !first)
            parts << value;
        first = false;
    }
    table.setField(u"crc", IdentityCrc(parts));
}

} // namespace

void ApplyDirBeforePost(int dirId, TDbTable& table, const TDirFilter& filter)
{
    switch (dirId) {
    case 200:
        if (table.hasField(u"crc"))
            ClientCrc(table);
        break;
    case 400:
        if (table.hasField(u"crc"))
            table.setField(u"crc", IdentityCrc({Text(table, u"g_name"), Text(table, u"g_unit_code"),
                                                Text(table, u"g_unit_name")}));
        break;
    case 700: {
        const QString code = Text(table, u"code");
        // A key already set wins over the code, and a code of another form leaves the field null.
        if (!code.isEmpty() && table.isNull(u"rootkey")) {
            if (const std::optional<int> key = RootKeyFromCode(code))
                table.setField(u"rootkey", *key);
        }
        if (table.hasField(u"date_s") && table.isNull(u"date_s"))
            table.setField(u"date_s", QDate::currentDate());
        break;
    }
    case 800:
        if (filter.kind == TDirFilter::RootKey && filter.rootKey > 0 && table.isNull(u"rootkey"))
            table.setField(u"rootkey", filter.rootKey);
        break;
    default:
        break;
    }
}

std::optional<qint64> CountCertificatesUsingClients(TDbDatabase& db, const QStringList& clientKeys)
{
    // Zero is a real answer here: no client, so no certificate. An empty optional is kept for a
    // failed query.
    if (clientKeys.isEmpty())
        return 0;
    QStringList marks;
    QVariantList values;
    for (const QString& key : clientKeys) {
        bool ok = false;
        const qint64 number = key.trimmed().toLongLong(&ok);
        if (!ok)
            continue; // no certificate can point at a key that is not a number
        marks << u"?"_s;
        values << number;
    }
    if (marks.isEmpty())
        return 0;
    const QString list = marks.join(u',');
    // The list of marks stands in the statement twice, so the values are bound twice: keys 5 and 9
    // bind 5, 9, 5, 9. A certificate matching on both sides is still one row and counts once.
    values += QVariantList(values);
    const std::optional<QVariant> count = db.selectValue(
        u"SELECT COUNT(*) FROM cert WHERE cor_cli1_id IN (%1) OR cor_cli2_id IN (%1)"_s.arg(list),
        values);
    if (!count)
        return std::nullopt;
    return count->toLongLong();
}
