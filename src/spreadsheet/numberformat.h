#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The text a spreadsheet shows for a number under a number format code in the syntax .xlsx
// files store (and liborcus gives for .ods): digits and leading zeros ("00000"), decimals,
// thousands ("#,##0.00"), percent, literal text, sections for negative numbers and zero,
// and dates and times ("dd.mm.yyyy", "d mmmm yyyy", "hh:mm"). None for "General", for an
// empty code, and for what is not rendered here (fractions, exponents, elapsed time); the
// caller then shows the plain value.
// `julianDay` is the day (and day fraction) of a date cell, for date codes; `number` the
// cell's number, for number codes.
std::optional<QString> FormatNumber(double number, QStringView code);
std::optional<QString> FormatDate(double julianDay, QStringView code);

// Whether a code shows a date or time (d, m, y, h or s outside quotes and brackets).
bool IsDateFormatCode(QStringView code);

// The code of a built-in number format identifier of .xlsx (0 to 49); empty for General
// and identifiers without one. Short dates are given as dd.mm.yyyy, the program's format.
QString BuiltinFormatCode(int identifier);
