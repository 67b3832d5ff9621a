/*
 * Cleans up pasted recipients and delegates the validity check to IsEmailAddress.
 */
#include "mailaddress.h"

#include "settings/emailaddress.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

QString NormaliseMailAddress(const QString& text)
{
    QString result = text;
    // Removes the first match of each spelling, wherever it stands. "SMTP :  box  one " ends as
    // "box one" after the spaces are collapsed and trimmed.
    for (const QString& prefix : {u"smtp:"_s, u"smtp :"_s}) {
        const qsizetype at = result.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            result.remove(at, prefix.size());
    }
    static const QRegularExpression spaces(u" {2,}"_s);
    result.replace(spaces, u" "_s);
    return result.trimmed();
}

bool IsValidMailAddress(QStringView text)
{
    return IsEmailAddress(text);
}
