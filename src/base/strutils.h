#pragma once

#include <QString>

// The token at a zero-based index of a text split at a separator; empty when there is none.
QString ExtractToken(QStringView text, QChar separator, int index);
