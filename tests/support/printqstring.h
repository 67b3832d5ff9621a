#pragma once

#include <QString>

#include <ostream>

// Readable GoogleTest failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
