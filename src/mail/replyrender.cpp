// The HTML of the two kinds of reply documents: a certificate and a customs response.

#include "replyviewer.h"

#include "base/htmlproducer.h"
#include "base/langtext.h"
#include "packages/imfxvalues.h"
#include "refdata/datacache.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Headings and separator rows take the number of columns they span from the size of this list.
const QList<int> LabelValueColumns = {35, 65};

QString Value(const pugi::xml_node& parent, const char* name)
{
    return ElementValue(parent.child(name)).trimmed();
}

// Package values are text, never markup.
QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

// The label is a Russian|Ukrainian pair. The value goes in as markup, so text from the package
// must pass through Html first. Results of DateText and DecisionText need no escaping: they hold a
// formatted date or a fixed text.
void Row(THtmlProducer& producer, QStringView label, const QString& htmlValue)
{
    producer.InsRow({PickLangText(label), htmlValue}, false);
}

// Starts a new table, so later rows land in it. An empty text opens the table without a heading
// row.
void Header(THtmlProducer& producer, const QString& text)
{
    producer.OpenTable(LabelValueColumns, true);
    if (!text.isEmpty())
        producer.InsHeader(int(LabelValueColumns.size()), text);
}

// A date that can't be read leaves the cell empty; the raw text is not shown.
QString DateText(const QString& value, QStringView format)
{
    const QDateTime date = ReadXmlDate(value);
    return date.isValid() ? date.toString(format) : QString();
}

// The English country name the reference cache holds for a two-letter code; none when the
// code is unknown or there is no cache.
std::optional<QString> CountryName(const QString& code)
{
    // GetValuesByName names only a column, so FindKey has to have found the row before it is
    // called.
    TDataCache* cache = DataCache();
    if (!cache || !cache->FindKey(u"earth"_s, u"a2code"_s, {code}))
        return std::nullopt;
    return cache->GetValuesByName(u"NAME_EN").toString().trimmed();
}

// Groups 1 and 3 get their numbered headings; a client of another group is still shown, in a table
// without one.
void RenderClient(const pugi::xml_node& client, THtmlProducer& producer)
{
    const QString group = Value(client, "cor_cli_gr");
    Header(producer, group == u"1"_s   ? u"1. Exporter"_s
                     : group == u"3"_s ? u"3. Consignee"_s
                                       : QString());
    Row(producer, u"Название|Назва", Html(Value(client, "cor_cli_name")));
    QString address = Value(client, "cor_cli_adr");
    const QString code = Value(client, "cor_cli_cnt");
    const std::optional<QString> country = code.isEmpty() ? std::nullopt : CountryName(code);
    // A known country gets its own row and is cut from the end of the address so that it isn't
    // shown twice: "Harbour 5 POLAND" with the country "Poland" becomes "Harbour 5". With an
    // unknown code the address stays whole and the country row is left out.
    if (country) {
        if (!country->isEmpty() && address.endsWith(*country, Qt::CaseInsensitive))
            address = address.chopped(country->size()).trimmed();
        Row(producer, u"Адрес|Адреса", Html(address));
        Row(producer, u"Страна|Країна", Html(*country));
    } else {
        Row(producer, u"Адрес|Адреса", Html(address));
    }
}

void RenderGoods(const pugi::xml_node& root, THtmlProducer& producer)
{
    // Counted in a pass of its own because the heading above the rows shows the number. Without
    // goods no table is opened.
    int count = 0;
    for (pugi::xml_node goods = root.child("cor_goods"); goods;
         goods = goods.next_sibling("cor_goods"))
        ++count;
    if (count == 0)
        return;
    Header(producer, u"Товар%1 (%2)"_s.arg(PickLangText(u"ы|и"), QString::number(count)));
    for (pugi::xml_node goods = root.child("cor_goods"); goods;
         goods = goods.next_sibling("cor_goods")) {
        Row(producer, u"Название|Назва", Html(Value(goods, "cor_g_name")));
        Row(producer, u"Количество|Кількість", Html(Value(goods, "cor_g_quant")));
        Row(producer, u"Единицы измерения|Одиниці виміру", Html(Value(goods, "cor_g_unit_name")));
        Row(producer, u"Инвойс №|Інвойс №", Html(Value(goods, "cor_g_inv_num")));
        Row(producer, u"Дата инвойса|Дата інвойсу",
            DateText(Value(goods, "cor_g_inv_date"), u"dd.MM.yyyy"));
        // An empty line across both columns sets each item apart from what follows.
        producer.InsSingleRow(int(LabelValueColumns.size()), u"<br>"_s);
    }
}

void RenderDocuments(const QList<TReplyAttachedDoc>& documents, THtmlProducer& producer)
{
    if (documents.isEmpty())
        return;
    Header(producer, PickLangText(u"Приложенные документы|Прикладені документи"));
    for (const TReplyAttachedDoc& doc : documents) {
        // A document without pages still gets a row with its number, and first() below is not
        // called on an empty list.
        if (doc.pages.isEmpty()) {
            producer.InsRow({Html(doc.number), QString()}, false);
            continue;
        }
        producer.InsRow({Html(doc.number), Html(doc.pages.first())}, false);
        // Further pages leave the left cell empty: a document with three pages takes three rows,
        // with its number in the first one only.
        for (qsizetype i = 1; i < doc.pages.size(); ++i)
            producer.InsRow({QString(), Html(doc.pages[i])}, false);
    }
}

// Codes 1 to 5 pick the entry one position lower, so "3" gives texts[2], the third text. Another
// number or a text that is no number gives an empty string, and RenderResponse then shows no
// decision row.
QString DecisionText(const QString& code)
{
    static const QStringView texts[] = {
        u"Документ принят в БД таможни|Документ прийнято до БД митниці",
        u"Отказ во внесении в БД таможни|Відмова у внесенні до БД митниці",
        u"Документ оформлен|Документ оформлено",
        u"Отказ в оформлении|Відмова в оформленні",
        u"Запрос[сообщение] таможенного органа|Запит[повідомлення] митного органу",
    };
    bool ok = false;
    const int number = code.toInt(&ok);
    if (!ok || number < 1 || number > 5)
        return {};
    return PickLangText(texts[number - 1]);
}

// Blank input, broken XML and a document without a root element all fail here, so both renderers
// can rely on having a root.
bool Parse(pugi::xml_document& doc, const QByteArray& xml)
{
    return !xml.trimmed().isEmpty() && ParseXml(doc, xml, nullptr) && doc.document_element();
}

} // namespace

// The expected form is 14 characters, a hyphen at index 14 and six digits, 21 in all:
// "12345678901234-000042" gives 42. 0 means that no key was found.
int CertificateKeyOfMessageId(const QString& messageId)
{
    if (messageId.size() != 21 || messageId[14] != u'-')
        return 0;
    bool ok = false;
    const int key = messageId.mid(15, 6).toInt(&ok);
    // toInt also accepts a sign, so a tail such as "-00042" parses as a negative number and is
    // turned into 0.
    return ok && key >= 0 ? key : 0;
}

// Returns false, with nothing written to producer, only when the XML can't be used. After that it
// returns true even if the document holds no clients or goods. Clients keep the order they have in
// the XML.
bool RenderCertificate(const QByteArray& xml, THtmlProducer& producer, const QString& receiver,
                       const QList<TReplyAttachedDoc>& documents, const QString& creationDate)
{
    pugi::xml_document doc;
    if (!Parse(doc, xml))
        return false;
    const pugi::xml_node root = doc.document_element();
    // The leading table is opened only when at least one of its two rows will fill it.
    if (!receiver.isEmpty() || !creationDate.isEmpty()) {
        Header(producer, {});
        if (!receiver.isEmpty())
            Row(producer, u"Получатель сообщения|Отримувач повідомлення", Html(receiver));
        if (!creationDate.isEmpty())
            Row(producer, u"Дата и время формирования|Дата та час формування", Html(creationDate));
    }
    for (pugi::xml_node client = root.child("cor_client"); client;
         client = client.next_sibling("cor_client"))
        RenderClient(client, producer);
    RenderGoods(root, producer);
    RenderDocuments(documents, producer);
    return true;
}

// Shows a response as one table, with a heading chosen by the root element; a root of another name
// still gets its rows, without a heading. certificateKey and status may be null, and both keep
// their values when the XML can't be used.
bool RenderResponse(const QByteArray& xml, THtmlProducer& producer, int* certificateKey,
                    QString* status)
{
    pugi::xml_document doc;
    if (!Parse(doc, xml))
        return false;
    const pugi::xml_node root = doc.document_element();
    const QString rootName = FromXml(root.name());
    QString decision;
    if (rootName == u"EdResponse"_s) {
        Header(producer, PickLangText(u"Подтверждение получения сообщения|Підтвердження "
                                      u"отримання повідомлення"));
    } else if (rootName == u"EdAction"_s) {
        Header(producer, PickLangText(u"Протокол обработки электронного документа|Протокол "
                                      u"обробки електронного документа"));
        decision = DecisionText(Value(root, "ActionCode"));
        if (!decision.isEmpty())
            Row(producer, u"Решения таможенного органа|Рішення митного органу", decision);
    } else {
        Header(producer, {});
    }
    const QString messageId = Value(root, "MessageID");
    // Written even when the identifier has another form or is empty; the key is then 0.
    if (certificateKey)
        *certificateKey = CertificateKeyOfMessageId(messageId);
    if (!messageId.isEmpty())
        Row(producer, u"Идентификатор сообщения|Ідентифікатор повідомлення", Html(messageId));
    Row(producer, u"Пользователь|Користувач", Html(Value(root, "UserName")));
    if (const QString sender = Value(root, "Sender"); !sender.isEmpty())
        Row(producer, u"Адресат сообщения|Адресат повідомлення", Html(sender));
    if (const QString file = Value(root, "FileName"); !file.isEmpty())
        Row(producer, u"Вложение|Вкладення", Html(file));
    Row(producer, u"Дата и время формирования|Дата та час формування",
        DateText(Value(root, "ActionDate"), u"dd.MM.yyyy, hh:mm:ss"));
    Row(producer, u"Отправитель|Відправник", Html(Value(root, "OrgCode")));
    Row(producer, u"Название отправителя|Назва відправника", Html(Value(root, "OrgName")));
    producer.CloseTable();
    // The decision is the more telling status, so the root name is used only without one: an
    // EdAction with code 2 gives the refusal text, one with code 9 gives "EdAction".
    if (status)
        *status = decision.isEmpty() ? rootName : decision;
    return true;
}
