#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 1251, the single-byte code page of files made on Windows and of the
// identity check values. Own table, so the result never depends on the platform's codecs.

QString FromCp1251(QByteArrayView bytes);

// Characters outside the code page become '?', as Windows' conversion does.
QByteArray ToCp1251(QStringView text);

// True when every character of the text has a byte in the code page.
bool FitsCp1251(QStringView text);
