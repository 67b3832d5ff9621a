#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Dates as users see and type them: the short format of both interface languages,
// whatever the machine's locale.
inline constexpr char16_t ShortDateFormat[] = u"dd.MM.yyyy";

// "15.12.2026"; empty for an invalid date.
QString ShortDateText(QDate date);
// "15.12.2026 14:05"; empty for an invalid time stamp.
QString ShortDateTimeText(const QDateTime& stamp);
// A typed date: "15.12.2026", also with one-digit day and month ("5.1.2026"). Blank text
// is an empty date (a valid answer); anything else that is not a real date gives none.
std::optional<QDate> ReadShortDate(QStringView text);
