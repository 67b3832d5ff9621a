/*
 * Replaces stored templates and statement texts that an earlier version shipped with the ones
 * built into the program. A stored text is recognised by its SHA-256 digest: a match with the list
 * in StockCertTypeTexts marks the row as stale, and StockText supplies the replacement from the
 * resources. UpdateStockTexts collects the stale rows of one field before updating them, all
 * fields sharing one transaction.
 */
#include "stocktemplates.h"

#include "dbdatabase.h"
#include "dbquery.h"

#include <QCryptographicHash>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Hashes the UTF-8 form and gives lower-case hex; the listed digests must be lower case too, as
// they are compared exactly.
QString sha256(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// A digest missing from this list makes its text count as the user's own. When a shipped file
// changes, the digest of the outgoing version has to be added; the current one must stay out, or
// UpdateStockTexts would rewrite and count rows that are already up to date.
const QList<TStockText>& StockCertTypeTexts()
{
    // Digests of every earlier version of each file in resources/data, oldest first.
    static const QList<TStockText> texts = {
        {u"print_mask"_s,
         u"print_mask_eur1.xml"_s,
         {u"b8dad86b5bdeae5d9d8bc287a5564432d944a01f2a1c7aba54923b68e8e5eff1"_s,
          u"910cbdea25530615b0811b5565a1f8b952b0ac61c876e3d0c919bfbab53aacbf"_s}},
        {u"statement_mask"_s,
         u"statement_mask_eur1.xml"_s,
         {u"c268774bfe6fa5e2fc316dd83d9d9b26ff813ee9cae245395fc516c9199ffc86"_s}},
        {u"statement_text"_s,
         u"statement_text.html"_s,
         {u"fa264473af52c4abf5d781a8114fbc98d1274cda4b8dc88578502160452f1859"_s}},
        {u"statement_eu"_s,
         u"statement_eu.html"_s,
         {u"590609d7b12ce2ce01599f5c6cf69046e03d34a9e3ab97af47c820daa8a8fcc6"_s}},
        {u"statement_pem"_s,
         u"statement_pem.html"_s,
         {u"2a998ad8bc95e835f7cbf9264fdf1a2dce55051b8f44365788ea897c3864c24a"_s}},
    };
    return texts;
}

QString StockText(const QString& file)
{
    QFile resource(u":/data/"_s + file);
    return resource.open(QIODevice::ReadOnly) ? QString::fromUtf8(resource.readAll()) : QString();
}

int UpdateStockTexts(TDbDatabase& db, QString* error)
{
    const auto def = db.tableDef(u"cert_types"_s);
    if (!def)
        return 0;
    const auto failed = [&db, error](const QString& problem) {
        if (error)
            *error = problem.isEmpty() ? db.lastError() : problem;
        return -1;
    };
    TDbTransaction transaction(db);
    if (!transaction.isActive())
        return failed({});
    int replaced = 0;
    const QString table = TDbDatabase::quoted(u"cert_types"_s);
    const QString key = TDbDatabase::quoted(u"cor_type"_s);
    for (const TStockText& stock : StockCertTypeTexts()) {
        // A table without this column is not an error; the remaining texts are still handled.
        if (!def->field(stock.field))
            continue;
        const QString field = TDbDatabase::quoted(stock.field);
        TDbQuery rows(db);
        if (!rows.exec(u"SELECT %1, %2 FROM %3"_s.arg(key, field, table), {}))
            return failed(rows.lastError());
        QList<QVariantList> stale;
        while (rows.next()) {
            const QString text = rows.value(stock.field).toString();
            if (stock.earlierSha256.contains(sha256(text)))
                stale.append({rows.value(u"cor_type"_s), text});
        }
        if (stale.isEmpty())
            continue;
        const QString current = StockText(stock.file);
        // Stops here rather than overwrite a stored template with nothing. A missing resource
        // matters only when some row needs it.
        if (current.isEmpty())
            return failed(u"the program's data %1 is missing"_s.arg(stock.file));
        // Only while it still holds the text read: a user's edit in between is kept.
        const QString update =
            u"UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?"_s.arg(table, field, key);
        for (const QVariantList& row : std::as_const(stale)) {
            TDbQuery query(db);
            if (!query.exec(update, {current, row[0], row[1]}))
                return failed(query.lastError());
            // No affected row means the text changed after it was read, so it is not counted. One
            // row with two stale fields counts as two.
            replaced += query.rowsAffected() > 0 ? 1 : 0;
        }
    }
    if (replaced > 0 && !transaction.commit())
        return failed({});
    return replaced;
}
