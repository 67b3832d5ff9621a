/*
 * Checks and derives certificate fields from their codes. The company code check and the exporter
 * number are computed from the text alone, while the country and unit names share one lookup in
 * the reference cache, which answers nullopt when the cache, the code or its record is absent.
 */
#include "fieldrules.h"

#include "refdata/datacache.h"

using namespace Qt::Literals::StringLiterals;

namespace {

int controlValue(const QString& digits, const int (&weights)[7], int extra)
{
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (digits[i].unicode() - u'0') * (weights[i] + extra);
    return sum % 11;
}

std::optional<QString> lookupName(const QString& table, const QString& keyField,
                                  const QString& code, QStringView nameField)
{
    TDataCache* cache = DataCache();
    if (!cache || code.isEmpty() || !cache->FindKey(table, keyField, {code}))
        return std::nullopt;
    return cache->GetValuesByName(nameField).toString().trimmed();
}

} // namespace

bool IsValidEdrpou(const QString& code)
{
    // Leading zeros are stripped to count the significant digits and later padded back to eight,
    // so 123456 and 00123456 are judged alike.
    qsizetype start = 0;
    while (start < code.size() && code[start] == u'0')
        ++start;
    QString digits = code.mid(start);
    const qsizetype length = digits.size();
    if (length < 2 || length > 8)
        return length == 10;
    digits = digits.rightJustified(8, u'0');
    // isDigit() also accepts digits of other scripts, which would upset the subtraction of '0' in
    // controlValue().
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > u'9')
            return false;
    static const int plain[7] = {1, 2, 3, 4, 5, 6, 7};
    static const int shifted[7] = {7, 1, 2, 3, 4, 5, 6};
    const bool shift = digits[0] == u'3' || digits[0] == u'4' || digits[0] == u'5';
    const auto& weights = shift ? shifted : plain;
    // For 12345678 the plain weights give 140, and 140 % 11 = 8 equals the last digit, so the code
    // passes.
    int control = controlValue(digits, weights, 0);
    // A remainder of 10 is no single digit, so the sum is taken again with each weight raised by
    // 2; a second 10 counts as 0.
    if (control == 10) {
        control = controlValue(digits, weights, 2);
        if (control == 10)
            control = 0;
    }
    return digits[7].unicode() - u'0' == control;
}

QString EoriFromCode(const QString& countryCode, const QString& clientCode)
{
    const QString code = clientCode.trimmed();
    if (countryCode != u"UA" || code.isEmpty())
        return {};
    QString eori = u"UA"_s + code.rightJustified(11, u'0', true);
    // 12345678 is padded to 00012345678 and gives UA10012345678; the ten-digit 1234567890 gives
    // UA01234567890.
    eori[2] = eori[3] == u'0' ? u'1' : u'0';
    return eori;
}

std::optional<QString> CountryName(const QString& code, const QString& certLanguage)
{
    const QStringView field = certLanguage == u"UK"   ? u"NAME_UA"
                              : certLanguage == u"RU" ? u"NAME_RU"
                                                      : u"NAME_EN";
    return lookupName(u"earth"_s, u"a2code"_s, code, field);
}

std::optional<QString> UnitName(const QString& code)
{
    return lookupName(u"measure"_s, u"code"_s, code, u"NAME");
}
