#pragma once

#include <QString>

#include <optional>

// The EDRPOU check digit; ten significant digits (a personal tax number) pass unchecked.
bool IsValidEdrpou(const QString& code);

// The exporter identification number of a Ukrainian company code; empty for other countries
// or a blank code.
QString EoriFromCode(const QString& countryCode, const QString& clientCode);

// The name of a country in a certificate language ("UK", "RU", anything else English),
// through the reference cache; none when the code is unknown or there is no cache.
std::optional<QString> CountryName(const QString& code, const QString& certLanguage);

// The name of a unit of measure; none when the code is unknown or there is no cache.
std::optional<QString> UnitName(const QString& code);
