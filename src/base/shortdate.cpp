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

std::optional<QDate> ReadShortDate(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    for (const QString& format : {u"dd.MM.yyyy"_s, u"d.M.yyyy"_s}) {
        const QDate date = QDate::fromString(trimmed.toString(), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}
