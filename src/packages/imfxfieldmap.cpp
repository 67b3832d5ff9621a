/*
 * Holds the tables that pair package element names with database field names, and the lookup over
 * them. Each table exists in its written order and in a copy sorted by element; GetXmlStru hands
 * out either one, and GetFieldName searches the sorted copy. Both must use the same ordinal
 * comparison.
 */
#include "imfxfieldmap.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<TXmlItem> certItems()
{
    // Most pairs are alike, but some differ and must not be evened out: cor_place is stored in
    // cor_fill_place, and cor_registered in cor_iss_date.
    return {{u"cor_type"_s, u"cor_type"_s},
            {u"cor_id"_s, u"cor_id"_s},
            {u"cor_lang"_s, u"cor_lang"_s},
            {u"cor_status"_s, u"cor_status"_s},
            {u"cor_cust"_s, u"cor_cust"_s},
            {u"cor_btw1_code"_s, u"cor_btw1_code"_s},
            {u"cor_btw1_name"_s, u"cor_btw1_name"_s},
            {u"cor_btw2_code"_s, u"cor_btw2_code"_s},
            {u"cor_btw2_name"_s, u"cor_btw2_name"_s},
            {u"cor_orig_code"_s, u"cor_orig_code"_s},
            {u"cor_orig_name"_s, u"cor_orig_name"_s},
            {u"cor_dest_code"_s, u"cor_dest_code"_s},
            {u"cor_dest_name"_s, u"cor_dest_name"_s},
            {u"cor_trn_details"_s, u"cor_trn_detail"_s},
            {u"cor_remarks"_s, u"cor_remarks"_s},
            {u"cor_place"_s, u"cor_fill_place"_s},
            {u"cor_fill_date"_s, u"cor_fill_date"_s},
            {u"cor_fill_name"_s, u"cor_fill_name"_s},
            {u"cor_cust_name"_s, u"cor_iss_cust_name"_s},
            {u"cor_cnt_name"_s, u"cor_iss_cnt_name"_s},
            {u"cor_conditions"_s, u"order_conds"_s},
            {u"cor_docs"_s, u"order_docs"_s},
            {u"cor_registered"_s, u"cor_iss_date"_s},
            {u"cor_iss_place"_s, u"cor_iss_place"_s},
            {u"cor_iss_name"_s, u"cor_iss_name"_s},
            {u"cor_md_type"_s, u"cor_md_type"_s},
            {u"cor_md_num"_s, u"cor_md_num"_s},
            {u"cor_md_date"_s, u"cor_md_date"_s}};
}

QList<TXmlItem> clientItems()
{
    return {{u"cor_cli_code"_s, u"cor_cli_code"_s},
            {u"cor_cli_name"_s, u"cor_cli_name"_s},
            {u"cor_cli_adr"_s, u"cor_cli_adr;cor_cli_cnt_name"_s},
            {u"cor_cli_cnt"_s, u"cor_cli_cnt"_s}};
}

QList<TXmlItem> goodsItems()
{
    // Element and field names are the same for goods. The line number is not listed because the
    // export numbers the lines itself.
    QList<TXmlItem> items;
    for (const QString& name : {u"cor_g_name"_s, u"cor_g_quant"_s, u"cor_g_unit_name"_s,
                                u"cor_g_unit_code"_s, u"cor_g_inv_num"_s, u"cor_g_inv_date"_s})
        items.append({name, name});
    return items;
}

QList<TXmlItem> senderItems()
{
    return {{u"SenderCode"_s, u"cor_cli_code"_s}, {u"SenderName"_s, u"cor_cli_name"_s}};
}

// Takes the list by value, so sorting leaves the caller's order as it was.
QList<TXmlItem> sortedCopy(QList<TXmlItem> items)
{
    std::sort(items.begin(), items.end(), [](const TXmlItem& a, const TXmlItem& b) {
        return QStringView(a.element).compare(b.element, Qt::CaseSensitive) < 0;
    });
    return items;
}

} // namespace

const QList<TXmlItem>& GetXmlStru(int kind, bool sorted)
{
    static const QList<TXmlItem> lists[4] = {certItems(), clientItems(), goodsItems(),
                                             senderItems()};
    // Built from lists, so it has to be declared after it. Both arrays are made on the first call
    // and live until the program ends, which keeps the returned references valid.
    static const QList<TXmlItem> sortedLists[4] = {sortedCopy(lists[0]), sortedCopy(lists[1]),
                                                   sortedCopy(lists[2]), sortedCopy(lists[3])};
    const int k = kind >= 0 && kind <= 2 ? kind : 3;
    return sorted ? sortedLists[k] : lists[k];
}

// A binary search, so an unsorted list can miss an element that is present.
QString GetFieldName(const QList<TXmlItem>& sortedList, QStringView element)
{
    const auto it = std::lower_bound(
        sortedList.begin(), sortedList.end(), element, [](const TXmlItem& item, QStringView name) {
            return QStringView(item.element).compare(name, Qt::CaseSensitive) < 0;
        });
    // The search gives the first element not less than the name, which may be a different one:
    // cor_cli_b in the client list lands on cor_cli_cnt. Hence the equality test.
    if (it == sortedList.end() || it->element != element)
        return {};
    return it->fields;
}
