/*
 * Prints one certificate as indented "field: value" lines under a heading for each of its parts.
 * The certificate is loaded whole before the first line is written, so a failed load leaves out
 * untouched.
 */
#include "showcommand.h"

#include "base/shortdate.h"
#include "certpage/certificatestore.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pair \r\n is replaced before the single \n, or its \r would stay in the text.
QString shown(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return ShortDateText(value.toDate());
    case QMetaType::QDateTime:
        return ShortDateTimeText(value.toDateTime());
    default:
        break;
    }
    // Memo lines stay on one output line.
    return value.toString().replace(u"\r\n"_s, u"\\n"_s).replace(u'\n', u"\\n"_s);
}

void printValues(QTextStream& out, const QString& heading, const TFieldValues& values,
                 const QStringList& fields)
{
    out << heading << '\n';
    // The list of fields sets the order of the lines; a field the certificate does not hold is
    // skipped.
    for (const QString& field : fields)
        if (values.contains(field))
            out << "  " << field << ": " << shown(values.value(field)) << '\n';
}

// Built from the editor definitions, so a field given an editor in the Cert group is printed
// without a change here.
QStringList certFields()
{
    QStringList fields;
    for (const TCertEditorDef& editor : CertEditors())
        if (editor.group() == TCertGroup::Cert)
            fields << editor.field();
    return fields << u"order_date"_s;
}

} // namespace

bool PrintCertificate(TDbDatabase& db, qint64 corId, QTextStream& out, QTextStream& err)
{
    QString error;
    const std::optional<TCertificate> certificate = LoadCertificate(db, corId, &error);
    if (!certificate) {
        err << "plemoctl: " << error << '\n';
        return false;
    }
    out << "certificate " << corId << '\n';
    printValues(out, u"cert"_s, certificate->cert, certFields());
    const QStringList clientFields = {u"cor_cli_code"_s, u"cor_cli_name"_s, u"cor_cli_adr"_s,
                                      u"cor_cli_cnt"_s, u"cor_cli_cnt_name"_s};
    printValues(out, u"exporter"_s, certificate->exporter, clientFields);
    printValues(out, u"consignee"_s, certificate->consignee, clientFields);
    const QStringList& goodsFields = GoodsLineFields();
    for (int r = 0; r < certificate->goods.size(); ++r) {
        // Goods are numbered from 1, though r counts from 0.
        out << "goods " << r + 1 << '\n';
        for (int j = 0; j < goodsFields.size(); ++j) {
            // j picks both the name and the value, so a row's values have to stand in the order of
            // GoodsLineFields. Null values print no line.
            const QVariant value = certificate->goods[r].value(j);
            if (!value.isNull())
                out << "  " << goodsFields[j] << ": " << shown(value) << '\n';
        }
    }
    return true;
}
