#pragma once

#include <QString>
#include <QStringView>

// A recipient as users paste it from their mail client: without the "smtp:" prefix, single
// spaces, trimmed.
QString NormaliseMailAddress(const QString& text);

// The address check of the customs exchange: the same rule as the parameters page's
// (IsEmailAddress), so both accept the same addresses.
bool IsValidMailAddress(QStringView text);
