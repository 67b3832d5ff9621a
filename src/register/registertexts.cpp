/*
 * Builds the texts of register cells that merge two fields; when the part that would come first is
 * empty, the other stands alone, without label or separator.
 */
#include "registertexts.h"

#include "base/langtext.h"
#include "base/shortdate.h"

#include <QStringBuilder>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shortDate(const QDate& date)
{
    return ShortDateText(date);
}

} // namespace

// Number 12 gives "№ 12", then the date on a second line unless its text is empty.
QString CertNumberText(const QString& number, const QDate& fillDate)
{
    const QString date = shortDate(fillDate);
    if (number.isEmpty())
        return date;
    // Joined in one step: the register shows hundreds of these at a time.
    return date.isEmpty() ? u"№ "_s + number : QString(u"№ "_s % number % u"\r\n"_s % date);
}

QString FillPlaceText(const QString& place, const QString& signatory)
{
    return place.isEmpty() ? signatory : QString(place % u"\r\n"_s % signatory);
}

QString InvoiceText(const QString& number, const QVariant& date)
{
    // A null date drops the joining word too, so number 15 stays "15".
    if (date.isNull())
        return number;
    QString text = number;
    if (!number.isEmpty())
        text += PickLangText(u" от | від ");
    return text + shortDate(date.toDate());
}

QString UnitText(const QVariant& code, const QString& name)
{
    if (code.isNull())
        return name;
    if (name.isEmpty())
        return code.toString();
    // Both values go into one arg call, so a "%2" inside the name is not taken for a placeholder;
    // "kg" with code 166 gives "kg (166)".
    return u"%1 (%2)"_s.arg(name, code.toString());
}
