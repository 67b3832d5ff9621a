#pragma once

#include <QString>

#include <optional>

// The group key of a customs office from its code: "UA125000" belongs to group 125. None
// unless the code starts with "UA" followed by three digits that make a positive number.
std::optional<int> RootKeyFromCode(const QString& code);
