/*
 * Describes the certificate page as one static table of editors and answers lookups on it. An
 * editor's name gives its field, while its panel and, for two editors, its name decide which
 * record that field belongs to. The page builds its widgets from the table, and loading and saving
 * take their field lists from it through the panel names, so a new entry reaches all of them.
 */
#include "certfields.h"

using namespace Qt::Literals::StringLiterals;

// The panel is tested first because boxes 1 and 3 share field names such as cor_cli_name. col_date
// and col_date_time sit in Col10 but edit two halves of one value, so they get a group of their
// own.
TCertGroup TCertEditorDef::group() const
{
    if (panel == u"Col1")
        return TCertGroup::Exporter;
    if (panel == u"Col3")
        return TCertGroup::Consignee;
    if (name == u"col_date" || name == u"col_date_time")
        return TCertGroup::OrderDate;
    return TCertGroup::Cert;
}

const QList<TCertEditorDef>& CertEditors()
{
    using K = TEditorKind;
    // Built once and never changed, so pointers handed out by FindCertEditor stay valid.
    static const QList<TCertEditorDef> editors = {
        {u"col1_cor_cli_code"_s, u"Col1"_s, K::ButtonEdit},
        {u"col1_cor_cli_name"_s, u"Col1"_s, K::Memo},
        {u"col1_cor_cli_adr"_s, u"Col1"_s, K::Memo},
        {u"col1_cor_cli_cnt"_s, u"Col1"_s, K::ButtonEdit, true, 1},
        {u"col1_cor_cli_cnt_name"_s, u"Col1"_s, K::Text},
        {u"ed_cor_lang"_s, u"Col2"_s, K::LookupCombo},
        {u"ed_cor_number"_s, u"Col2"_s, K::Text},
        {u"ed_cor_btw2_code"_s, u"Col2"_s, K::ButtonEdit, true, 2},
        {u"ed_cor_btw2_name"_s, u"Col2"_s, K::Text},
        {u"col3_cor_cli_name"_s, u"Col3"_s, K::Memo},
        {u"col3_cor_cli_adr"_s, u"Col3"_s, K::Memo},
        {u"col3_cor_cli_cnt"_s, u"Col3"_s, K::ButtonEdit, true, 3},
        {u"col3_cor_cli_cnt_name"_s, u"Col3"_s, K::Text},
        {u"ed_cor_orig_code"_s, u"Col4"_s, K::ButtonEdit, true, 4},
        {u"ed_cor_orig_name"_s, u"Col4"_s, K::Text},
        {u"ed_cor_dest_code"_s, u"Col4"_s, K::ButtonEdit, true, 5},
        {u"ed_cor_dest_name"_s, u"Col4"_s, K::Text},
        {u"ed_cor_trn_detail"_s, u"Col5"_s, K::Memo},
        {u"ed_cor_remarks"_s, u"Col6"_s, K::Memo},
        {u"ed_cor_iss_cust_name"_s, u"Col8"_s, K::Memo},
        {u"ed_cor_iss_place"_s, u"Col8"_s, K::Text},
        {u"ed_cor_iss_date"_s, u"Col8"_s, K::Date},
        {u"ed_cor_iss_name"_s, u"Col8"_s, K::Text},
        {u"ed_cor_fill_place"_s, u"col9"_s, K::Text},
        {u"ed_cor_fill_date"_s, u"col9"_s, K::Date},
        {u"ed_cor_fill_name"_s, u"col9"_s, K::Text},
        {u"ed_order_conds"_s, u"Col10"_s, K::Memo},
        {u"ed_order_docs"_s, u"Col10"_s, K::Memo},
        {u"ed_cor_md_num"_s, u"Col10"_s, K::Text},
        {u"ed_cor_md_type"_s, u"Col10"_s, K::Text},
        {u"ed_cor_md_date"_s, u"Col10"_s, K::Date},
        {u"ed_order_place"_s, u"Col10"_s, K::Text},
        {u"col_date"_s, u"Col10"_s, K::Date},
        {u"col_date_time"_s, u"Col10"_s, K::Time},
        {u"ed_order_issued"_s, u"Col10"_s, K::Text},
    };
    return editors;
}

const TCertEditorDef* FindCertEditor(QStringView name)
{
    for (const TCertEditorDef& def : CertEditors())
        if (def.name == name)
            return &def;
    return nullptr;
}

// Must agree with the tags in CertEditors: ed_cor_btw2_code has tag 2, which gives
// ed_cor_btw2_name. Untagged editors have 0 and get an empty name.
QString CountryNameEditor(int tag)
{
    switch (tag) {
    case 1:
        return u"col1_cor_cli_cnt_name"_s;
    case 2:
        return u"ed_cor_btw2_name"_s;
    case 3:
        return u"col3_cor_cli_cnt_name"_s;
    case 4:
        return u"ed_cor_orig_name"_s;
    case 5:
        return u"ed_cor_dest_name"_s;
    default:
        return {};
    }
}

// Col1 and Col3 are absent because their editors fill client records. Names are compared with
// case, so col9 must be spelled as in CertEditors or its fields would be skipped.
const QStringList& CertPanels()
{
    static const QStringList panels = {u"Col2"_s, u"Col4"_s, u"Col5"_s, u"Col6"_s,
                                       u"Col8"_s, u"col9"_s, u"Col10"_s};
    return panels;
}
