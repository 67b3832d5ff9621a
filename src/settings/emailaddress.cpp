/*
 * Checks the form of an e-mail address without any lookup: the text is split at its single "@" and
 * both sides go through the same character test.
 */
#include "emailaddress.h"

namespace {

bool isAddressChar(QChar c)
{
    const char16_t code = c.unicode();
    // 65..122 takes in the six characters between "Z" and "a" as well.
    return code == u'-' || code == u'.' || (code >= u'0' && code <= u'9') ||
           (code >= 65 && code <= 122);
}

bool isValidPart(QStringView part)
{
    // Also refuses doubled dots, as in "a..b".
    if (part.isEmpty() || part.contains(u".."))
        return false;
    for (const QChar c : part) {
        if (!isAddressChar(c))
            return false;
    }
    return true;
}

} // namespace

bool IsEmailAddress(QStringView text)
{
    if (text.trimmed().isEmpty() || !text.contains(u'@'))
        return false;
    const qsizetype at = text.indexOf(u'@');
    if (text.indexOf(u'@', at + 1) >= 0)
        return false;
    const QStringView local = text.left(at);
    const QStringView domain = text.mid(at + 1);
    if (local.trimmed().isEmpty() || domain.size() <= 2)
        return false;
    return isValidPart(local) && isValidPart(domain) && !domain.endsWith(u'.');
}
