#pragma once

#include <QStringView>

// A plain check of an e-mail address as the customs exchange expects it: Latin letters,
// digits, "-" and "." on both sides of a single "@".
bool IsEmailAddress(QStringView text);
