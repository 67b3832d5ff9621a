#include "base/shortdate.h"

using namespace Qt::Literals::StringLiterals;

QString ShortDateText(QDate date)
{
    if (!date.isValid())
        return {};
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Written out by hand: the register shows thousands of dates, and the general format
    // reader costs a microsecond each. Other years take the general way.
    if (year < 1000 || year > 9999)
        return date.toString(QStringView(ShortDateFormat));
    const char16_t text[] = {char16_t(u'0' + day / 10),
                             char16_t(u'0' + day % 10),
                             u'.',
                             char16_t(u'0' + month / 10),
                             char16_t(u'0' + month % 10),
                             u'.',
                             char16_t(u'0' + year / 1000),
                             char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10),
                             char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString ShortDateTimeText(const QDateTime& stamp)
{
    return stamp.isValid() ? stamp.toString(u"dd.MM.yyyy hh:mm"_s) : QString();
}

namespace {

// Digits from `at` up to the next dot or the end; -1 when there are none or other characters.
int DigitsUpTo(QStringView text, qsizetype& at, qsizetype most)
{
    int value = 0;
    const qsizetype start = at;
    while (at < text.size() && text[at] != u'.') {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9' || at - start == most)
            return -1;
        value = value * 10 + (c - u'0');
        ++at;
    }
    return at > start ? value : -1;
}

// "d.M.yyyy" with one or two digits for day and month and four for the year, read by hand:
// the general format reader costs over a microsecond a date, and a workbook's goods lines
// each carry the invoice date. Nothing for other shapes, which take the general way.
std::optional<QDate> ReadPlainShortDate(QStringView text)
{
    qsizetype at = 0;
    const int day = DigitsUpTo(text, at, 2);
    if (day < 0 || at == text.size())
        return std::nullopt;
    ++at;
    const int month = DigitsUpTo(text, at, 2);
    if (month < 0 || at == text.size())
        return std::nullopt;
    const qsizetype yearStart = ++at;
    const int year = DigitsUpTo(text, at, 4);
    if (year < 0 || at != text.size() || at - yearStart != 4)
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace

std::optional<QDate> ReadShortDate(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    if (const std::optional<QDate> plain = ReadPlainShortDate(trimmed); plain && plain->isValid())
        return plain;
    for (const QString& format : {u"dd.MM.yyyy"_s, u"d.M.yyyy"_s}) {
        const QDate date = QDate::fromString(trimmed.toString(), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}
