#pragma once

#include <QList>
#include <QStringList>

#include <optional>

// Rows of a comma-separated text with double-quoted fields ("" inside quotes is one quote).
// Nothing when a quoted field is not closed.
std::optional<QList<QStringList>> ParseCsv(QStringView text);
