/*
 * Finds the required fields a certificate leaves empty, by rules that pair a field name with a
 * bilingual message. One route reads the values on the page, the other the stored tables; both
 * parse the rules first, return at once when there are none, and collect failures with the message
 * in the interface language. A foreign origin code and missing goods lines have rules of their
 * own.
 */
#include "requiredfields.h"

#include "base/fieldcaptions.h"
#include "base/formattext.h"
#include "base/langtext.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString GoodsNameRule = u"col_cor_g_name"_s;
const QString GoodsGridRule = u"GoodsGrid"_s;
const QString OriginRule = u"UA"_s;

// Rule name → bilingual message, in resource order.
QList<std::pair<QString, QString>> parseRules(const QStringList& rules)
{
    QList<std::pair<QString, QString>> parsed;
    for (const QString& line : rules) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without a name before the sign are dropped. The split is at the first one, so
        // a=b=c gives the name a and the message b=c.
        if (eq > 0)
            parsed.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return parsed;
}

QString messageOf(const QList<std::pair<QString, QString>>& rules, QStringView name)
{
    for (const auto& [rule, message] : rules)
        if (rule == name)
            return message;
    return {};
}

// Needed beside messageOf(), whose empty answer can mean a missing rule or a rule with an empty
// message.
bool hasRule(const QList<std::pair<QString, QString>>& rules, QStringView name)
{
    for (const auto& rule : rules)
        if (rule.first == name)
            return true;
    return false;
}

TRuleFailure goodsLineFailure(const QString& message, int line)
{
    return {GoodsNameRule, FormatText(PickLangText(message), {line}), line};
}

void checkGoods(const QList<std::pair<QString, QString>>& rules, const QList<QVariantList>& goods,
                QList<TRuleFailure>& failures)
{
    if (goods.isEmpty()) {
        if (hasRule(rules, GoodsGridRule))
            failures.append({GoodsGridRule, PickLangText(messageOf(rules, GoodsGridRule))});
        return;
    }
    if (!hasRule(rules, GoodsNameRule))
        return;
    for (int r = 0; r < goods.size(); ++r)
        if (IsBlankValue(goods[r].value(0)))
            failures.append(goodsLineFailure(messageOf(rules, GoodsNameRule), r + 1));
}

// The descriptions of the stored goods lines in line order.
QVariantList storedGoodsNames(TDbDatabase& db, qint64 corId)
{
    QVariantList names;
    TDbTable goods(&db);
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true))
        return names;
    goods.setRange({corId});
    // A table without the field yields an empty string, which is not null, so the null test in
    // CheckStoredCertificate() reports nothing for it.
    for (goods.first(); !goods.eof(); goods.next())
        names << (goods.hasField(u"cor_g_name") ? goods.field(u"cor_g_name") : QVariant(u""_s));
    return names;
}

} // namespace

QStringList RequiredFieldRules()
{
    return LoadFieldCaptions();
}

QList<TRuleFailure> CheckCertificateValues(const TCertificate& certificate,
                                           const QStringList& rules)
{
    const auto parsed = parseRules(rules);
    QList<TRuleFailure> failures;
    if (parsed.isEmpty())
        return failures;
    bool goodsChecked = false;
    // The order of CertEditors() decides the order of the failures.
    for (const TCertEditorDef& editor : CertEditors()) {
        // The goods box lies between boxes 7 and 11.
        if (!goodsChecked && editor.panel == u"Col8") {
            // `goodsChecked` keeps the goods from being reported again for a further editor on the
            // same panel.
            checkGoods(parsed, certificate.goods, failures);
            goodsChecked = true;
        }
        if (hasRule(parsed, editor.name) && IsBlankValue(certificate.value(editor)))
            failures.append({editor.name, PickLangText(messageOf(parsed, editor.name))});
    }
    const QString origin = certificate.cert.value(u"cor_orig_code"_s).toString().trimmed();
    // A blank origin passes this rule. The message is found under the rule's name, but the failure
    // carries the name of the editor.
    if (!origin.isEmpty() && origin != OriginRule && hasRule(parsed, OriginRule))
        failures.append({u"ed_cor_orig_code"_s, PickLangText(messageOf(parsed, OriginRule))});
    return failures;
}

QList<TRuleFailure> CheckStoredCertificate(TDbDatabase& db, qint64 corId, const QStringList& rules,
                                           QString* error)
{
    const auto parsed = parseRules(rules);
    QList<TRuleFailure> failures;
    if (parsed.isEmpty())
        return failures;
    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s, true) || !cert.locate({corId})) {
        // An open table here means the record was not found. The list comes back empty, as for a
        // complete certificate, so only `error` tells the two apart.
        if (error)
            *error = cert.isOpen() ? u"certificate %1 not found"_s.arg(corId) : cert.lastError();
        return failures;
    }
    TDbTable clients(&db);
    const bool clientsOpen = clients.open(u"cert_client"_s, u"cor_cli_id"_s, true);
    for (const auto& [name, message] : parsed) {
        // Drops the prefix up to the first underscore: ed_cor_orig_code becomes cor_orig_code.
        // Without an underscore indexOf() gives -1 and the whole name stays, so GoodsGrid is
        // looked up as it is and skipped if the table has no such field.
        const QString field = name.mid(name.indexOf(u'_') + 1);
        const bool box1 = name.startsWith(u"col1_");
        if (box1 || name.startsWith(u"col3_")) {
            const qint64 key = cert.field(box1 ? u"cor_cli1_id" : u"cor_cli2_id").toLongLong();
            // A null key converts to 0 and counts as no client. The order also keeps locate() from
            // running on a table that did not open.
            const bool found = clientsOpen && key > 0 && clients.locate({key});
            // Without a client record each rule of that box fails; with one, a field the table
            // does not have is passed over.
            if (!found || (clients.hasField(field) && clients.isNull(field)))
                failures.append({name, PickLangText(message)});
        } else if (cert.hasField(field) && cert.isNull(field)) {
            failures.append({name, PickLangText(message)});
        }
    }
    const auto goods = storedGoodsNames(db, corId);
    if (goods.isEmpty()) {
        failures.append({GoodsGridRule, PickLangText(messageOf(parsed, GoodsGridRule))});
    } else if (hasRule(parsed, GoodsNameRule)) {
        for (int r = 0; r < goods.size(); ++r)
            if (goods[r].isNull())
                failures.append(goodsLineFailure(messageOf(parsed, GoodsNameRule), r + 1));
    }
    const QVariant origin = cert.field(u"cor_orig_code");
    if (!origin.isNull() && origin.toString() != OriginRule && hasRule(parsed, OriginRule))
        failures.append({OriginRule, PickLangText(messageOf(parsed, OriginRule))});
    return failures;
}
