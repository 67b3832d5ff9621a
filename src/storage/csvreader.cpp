/*
 * Splits comma-separated text into rows in one pass, with a flag for being inside quotes, where
 * commas and line breaks are plain text. Rows end at LF, CR or CR LF, and may differ in their
 * number of fields.
 */
#include "csvreader.h"

#include <optional>

std::optional<QList<QStringList>> ParseCsv(QStringView text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Set once a row has any content, even an empty quoted field: a line holding only "" gives one
    // empty field, while a blank line gives no row.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (any || !field.isEmpty())
                rows << (row << field);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        return std::nullopt;
    // Keeps a last row that has no line break after it.
    if (any || !field.isEmpty())
        rows << (row << field);
    return rows;
}
