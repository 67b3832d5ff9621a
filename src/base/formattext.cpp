/*
 * Walks the format once, copying plain characters and replacing each directive with the next
 * argument. A directive is parsed into its parts, rendered and then padded; the argument counts as
 * used only when parsing and rendering succeed. Otherwise just the '%' is copied, and the
 * characters after it follow as plain text on the next turns.
 */
#include "formattext.h"

#include <QLocale>

namespace {

struct Directive
{
    bool leftAlign = false;
    int width = 0;
    // -1 means no precision was written, which is not the same as ".0": 1.2 gives "1.20" with "%f"
    // but "1" with "%.0f".
    int precision = -1;
    QChar conversion;
};

// Parses a directive that starts after '%'; returns its length or 0 when it is not one.
qsizetype parseDirective(QStringView text, Directive& d)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-') {
        d.leftAlign = true;
        ++i;
    }
    while (i < text.size() && text[i].isDigit())
        d.width = d.width * 10 + text[i++].digitValue();
    if (i < text.size() && text[i] == u'.') {
        d.precision = 0;
        ++i;
        while (i < text.size() && text[i].isDigit())
            d.precision = d.precision * 10 + text[i++].digitValue();
    }
    if (i >= text.size())
        return 0;
    d.conversion = text[i];
    static const QString conversions = QStringLiteral("sduxXf");
    // The length counts the conversion letter but not the '%': "-5d" gives 3.
    return conversions.contains(d.conversion) ? i + 1 : 0;
}

// On false the argument did not convert to the wanted number, and out must not be used, as it may
// hold a "0".
bool render(const Directive& d, const QVariant& arg, QString& out)
{
    bool ok = true;
    switch (d.conversion.unicode()) {
    case u's':
        out = arg.toString();
        if (d.precision >= 0)
            out.truncate(d.precision);
        return true;
    case u'd':
        out = QString::number(arg.toLongLong(&ok));
        return ok;
    case u'u':
        out = QString::number(arg.toULongLong(&ok));
        return ok;
    case u'x':
    case u'X':
        out = QString::number(arg.toULongLong(&ok), 16);
        if (d.conversion == u'X')
            out = out.toUpper();
        // For hex the precision is the least number of digits: 255 with "%.4X" gives "00FF". The
        // cases for d and u ignore it.
        if (d.precision > 0)
            out = out.rightJustified(d.precision, u'0');
        return ok;
    case u'f':
        // Two decimals by default, unlike the six of printf.
        out = QString::number(arg.toDouble(&ok), 'f', d.precision < 0 ? 2 : d.precision);
        return ok;
    }
    return false;
}

} // namespace

QString FormatText(QStringView format, const QVariantList& args)
{
    QString result;
    result.reserve(format.size() + 16);
    qsizetype argIndex = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%' || i + 1 >= format.size()) {
            result += format[i];
            continue;
        }
        if (format[i + 1] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        Directive d;
        const qsizetype length = parseDirective(format.mid(i + 1), d);
        QString piece;
        if (length == 0 || argIndex >= args.size() || !render(d, args[argIndex], piece)) {
            result += format[i];
            continue;
        }
        ++argIndex;
        // The width only pads and never cuts: 42 with "%5d" gets three spaces in front, with
        // "%-5d" three behind.
        if (piece.size() < d.width)
            piece = d.leftAlign ? piece.leftJustified(d.width) : piece.rightJustified(d.width);
        result += piece;
        // i stands on the '%', so this moves it to the conversion letter, and the loop's own step
        // goes past it.
        i += length;
    }
    return result;
}
