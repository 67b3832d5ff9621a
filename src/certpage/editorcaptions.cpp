/*
 * Finds the bilingual caption of a certificate editor by its control name. The table below and the
 * lines from LoadFieldCaptions() are merged into one hash on the first lookup, and later lookups
 * read only that hash.
 */
#include "editorcaptions.h"

#include "base/fieldcaptions.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

// The editors the field-caption list does not name; the box number leads as it does there.
const std::pair<const char16_t*, const char16_t*> OwnCaptions[] = {
    {u"ed_cor_lang", u"Графа 2: Язык заполнения сертификата|Графа 2: Мова заповнення сертифіката"},
    {u"ed_cor_number", u"Графа 2: Номер сертификата|Графа 2: Номер сертифіката"},
    {u"ed_cor_trn_detail",
     u"Графа 6: Сведения о транспортировке|Графа 6: Відомості про транспортування"},
    {u"ed_cor_remarks", u"Графа 7: Примечания|Графа 7: Примітки"},
    {u"ed_order_conds",
     u"Обстоятельства, которые позволили товарам соответствовать указанным выше условиям|"
     u"Обставини, які дозволили товарам відповідати зазначеним вище умовам"},
    {u"ed_cor_md_num", u"Номер ТД|Номер МД"},
    {u"ed_cor_md_type", u"Тип ТД|Тип МД"},
    {u"ed_cor_md_date", u"Дата ТД|Дата МД"},
    {u"col_date_time", u"Время заявки|Час заявки"},
};

QHash<QString, QString> loadCaptions()
{
    QHash<QString, QString> captions;
    for (const auto& [name, caption] : OwnCaptions)
        captions.insert(QString::fromUtf16(name), QString::fromUtf16(caption));
    // These go in after the table, and insert() overwrites, so a name found in both keeps the
    // caption from the list.
    for (const QString& line : LoadFieldCaptions()) {
        const qsizetype eq = line.indexOf(u'=');
        // Only the first '=' splits, so a caption may contain one itself; a line without '=' or
        // with nothing before it is skipped.
        if (eq > 0)
            captions.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return captions;
}

} // namespace

QString EditorCaption(QStringView editorName)
{
    // Filled once and kept until exit, so captions that change later are not picked up.
    static const QHash<QString, QString> captions = loadCaptions();
    return captions.value(editorName.toString());
}
