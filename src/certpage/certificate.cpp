/*
 * Moves values between the page's editors and the records of a certificate, and prepares the
 * values of new ones. An editor's group picks the hash and its field name the key. The date and
 * time editors are the exception: both read and write parts of order_date in the cert record.
 * Callers may pass a definition or an editor name, which is looked up first.
 */
#include "certificate.h"

using namespace Qt::Literals::StringLiterals;

// A value's position in a goods line is its index here, so order and count must match the stored
// lines and GoodsLineColumns.
const QStringList& GoodsLineFields()
{
    static const QStringList fields = {u"cor_g_name"_s,      u"cor_g_quant"_s,
                                       u"cor_g_unit_code"_s, u"cor_g_unit_name"_s,
                                       u"cor_g_inv_num"_s,   u"cor_g_inv_date"_s};
    return fields;
}

bool IsBlankValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().isEmpty();
    // Other types count as filled once they are not null, so the number 0 is a value.
    return false;
}

QVariant TCertificate::value(const TCertEditorDef& editor) const
{
    switch (editor.group()) {
    case TCertGroup::Exporter:
        return exporter.value(editor.field());
    case TCertGroup::Consignee:
        return consignee.value(editor.field());
    case TCertGroup::Cert:
        return cert.value(editor.field());
    case TCertGroup::OrderDate:
        break;
    }
    const QDateTime orderDate = cert.value(u"order_date"_s).toDateTime();
    if (!orderDate.isValid())
        return {};
    return editor.name == u"col_date" ? QVariant(orderDate.date()) : QVariant(orderDate.time());
}

void TCertificate::setValue(const TCertEditorDef& editor, const QVariant& value)
{
    switch (editor.group()) {
    case TCertGroup::Exporter:
        exporter.insert(editor.field(), value);
        return;
    case TCertGroup::Consignee:
        consignee.insert(editor.field(), value);
        return;
    case TCertGroup::Cert:
        cert.insert(editor.field(), value);
        return;
    case TCertGroup::OrderDate:
        break;
    }
    QDateTime orderDate = cert.value(u"order_date"_s).toDateTime();
    // A new date keeps the time already set, or starts at 00:00; an invalid date clears the time
    // as well.
    if (editor.name == u"col_date") {
        const QDate date = value.toDate();
        orderDate = date.isValid()
                        ? QDateTime(date, orderDate.isValid() ? orderDate.time() : QTime(0, 0))
                        : QDateTime();
    } else if (orderDate.isValid()) {
        // A time without a date is dropped, so the date has to be set first. An invalid time
        // becomes 00:00.
        orderDate.setTime(value.toTime().isValid() ? value.toTime() : QTime(0, 0));
    }
    cert.insert(u"order_date"_s, orderDate.isValid() ? QVariant(orderDate) : QVariant());
}

QVariant TCertificate::value(QStringView editorName) const
{
    const TCertEditorDef* editor = FindCertEditor(editorName);
    return editor ? value(*editor) : QVariant();
}

void TCertificate::setValue(QStringView editorName, const QVariant& value)
{
    if (const TCertEditorDef* editor = FindCertEditor(editorName))
        setValue(*editor, value);
}

TCertificate NewCertificateValues(const QDateTime& now, const QString& certLanguage)
{
    TCertificate certificate;
    if (!certLanguage.isEmpty())
        certificate.cert.insert(u"cor_lang"_s, certLanguage);
    certificate.cert.insert(u"cor_orig_code"_s, u"UA"_s);
    certificate.cert.insert(u"cor_orig_name"_s, u"UKRAINE"_s);
    // 2700 seconds are 45 minutes. From 23:30:20 this gives 00:15 on the next day, and
    // cor_fill_date then takes that next day too.
    QDateTime orderDate = now.addSecs(2700);
    // The time editor shows hours and minutes only.
    orderDate.setTime(QTime(orderDate.time().hour(), orderDate.time().minute()));
    certificate.cert.insert(u"order_date"_s, orderDate);
    certificate.cert.insert(u"cor_fill_date"_s, orderDate.date());
    return certificate;
}

void MakeNewAsCurrent(TCertificate& certificate, const QDate& today)
{
    // Key 0 makes SaveCertificate append a row instead of editing the source certificate.
    certificate.corId = 0;
    certificate.cert.insert(u"cor_fill_date"_s, today);
}
