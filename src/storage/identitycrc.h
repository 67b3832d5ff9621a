#pragma once

#include <QStringList>

// The identity check value of a client or a goods directory row: CRC-32 (as zlib) over the
// parts, each followed by "|", with every character of code 32 or below removed, lower-cased,
// in code page 1251, as a signed 32-bit number. Files made on Windows carry the same value.
qint32 IdentityCrc(const QStringList& parts);
