#pragma once

#include <QString>
#include <QVariantList>

// Formats a text with printf-style directives as the program's texts use them:
// %s, %d, %u, %x, %X, %f and %% with optional "-", width and ".precision".
// A directive without an argument, or with one of the wrong kind, is kept as written.
QString FormatText(QStringView format, const QVariantList& args);
