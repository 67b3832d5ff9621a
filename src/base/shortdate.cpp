/*
 * Writes dates in a fixed short form and reads them back; an invalid date becomes empty text and
 * blank text an invalid date, so an empty field survives the round trip.
 */
#include "base/shortdate.h"

using namespace Qt::Literals::StringLiterals;

QString ShortDateText(QDate date)
{
    return date.isValid() ? date.toString(QStringView(ShortDateFormat)) : QString();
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
    // Kept apart from the empty date above, so the caller can tell a wrong entry such as
    // "31.02.2026" from a blank one.
    return std::nullopt;
}
