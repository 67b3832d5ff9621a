/*
 * Renders numbers and dates as text by spreadsheet format codes. A code is cut into sections, the
 * value picks one by its sign, and tokenize() breaks that section into pieces which renderNumber()
 * or renderDate() puts together. General codes and codes that cannot be rendered give no value, so
 * a caller needs another way to show the cell. One unsupported piece gives up the whole section
 * rather than showing part of it. Nothing is kept between calls.
 */
#include "numberformat.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One piece of a format section: a placeholder character or literal text.
struct TToken
{
    enum Kind
    {
        Literal,
        Digit, // 0 # ?
        Point,
        Comma,
        Percent,
        Date, // a run of d, m, y, h, s or AM/PM
        // Stands alone in the list tokenize() returns, so one hasKind() check is enough to give
        // up.
        Unsupported
    };
    Kind kind = Literal;
    // For a digit place this is the sign itself, which tells 0, # and ? apart; for a date run, the
    // letters in lower case.
    QString text;
};

// Quotes and backslashes stay in the sections, because tokenize() needs them. A ';' that is quoted
// or escaped does not split: 0;"a;b" gives two sections. The result has at least one entry, even
// for an empty code.
QStringList splitSections(QStringView code)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'\\' && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// "[$€-407]" gives its symbol; colours, conditions and locales give nothing; elapsed times
// ([h]) cannot be rendered.
bool bracket(QStringView inside, QString* literal)
{
    if (inside.startsWith(u'$')) {
        // In "$€-407" the dash is at 2, so one character, the symbol, is taken. In "$-422" it is
        // at 1 and the text is empty. Without a dash everything after '$' is taken.
        const qsizetype dash = inside.indexOf(u'-');
        *literal = inside.mid(1, dash < 0 ? -1 : dash - 1).toString();
        return true;
    }
    const QString lower = inside.toString().toLower();
    return !(lower == u"h" || lower == u"hh" || lower == u"m" || lower == u"mm" || lower == u"s" ||
             lower == u"ss");
}

std::vector<TToken> tokenize(QStringView section)
{
    std::vector<TToken> tokens;
    // Joins neighbouring literal pieces into one token.
    auto literal = [&tokens](const QString& text) {
        if (!tokens.empty() && tokens.back().kind == TToken::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({TToken::Literal, text});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            // An unclosed quote takes the rest of the section as text, and the index is set to the
            // end so that the loop stops.
            const qsizetype end = section.indexOf(u'"', i + 1);
            literal(section.mid(i + 1, end < 0 ? -1 : end - i - 1).toString());
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal(section[++i]);
        } else if (c == u'_' && i + 1 < section.size()) {
            // "_x" asks for a gap as wide as x; one space stands for it, and x itself is skipped.
            ++i;
            literal(u" "_s);
        } else if (c == u'*' && i + 1 < section.size()) {
            // "*x" asks to fill the cell with x. The width is not known here, so both characters
            // are dropped.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            if (end < 0)
                return {{TToken::Unsupported, {}}};
            QString text;
            if (!bracket(section.mid(i + 1, end - i - 1), &text))
                return {{TToken::Unsupported, {}}};
            if (!text.isEmpty())
                literal(text);
            i = end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            tokens.push_back({TToken::Digit, c});
        } else if (c == u'.') {
            tokens.push_back({TToken::Point, c});
        } else if (c == u',') {
            tokens.push_back({TToken::Comma, c});
        } else if (c == u'%') {
            tokens.push_back({TToken::Percent, c});
        } else if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            // Tested before the single letters, since otherwise the M would be read as a month.
            // Four more characters are skipped, and the loop's own step makes five.
            tokens.push_back({TToken::Date, u"AM/PM"_s});
            i += 4;
        } else if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' ||
                   lower == u's') {
            // A run of one letter becomes one token, as its length chooses the form: "MMM" gives
            // "mmm", a short month name.
            qsizetype end = i;
            while (end < section.size() && section[end].toLower() == QChar(lower))
                ++end;
            tokens.push_back({TToken::Date, QString(end - i, QChar(lower))});
            i = end - 1;
        } else if (lower == u'e' || c == u'@') {
            // Exponents and the text sign are not rendered, so "0.00E+00" is given up here.
            return {{TToken::Unsupported, {}}};
        } else {
            literal(c);
        }
    }
    return tokens;
}

bool hasKind(const std::vector<TToken>& tokens, TToken::Kind kind)
{
    for (const TToken& token : tokens) {
        if (token.kind == kind)
            return true;
    }
    return false;
}

QString groupThousands(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: "1234567" gets one
        // before "2" and one before "5". The test for i > 0 keeps "123" from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// Takes a value without its sign; FormatNumber() adds the minus. Without a point the integer part
// runs to the end of the tokens.
std::optional<QString> renderNumber(double value, const std::vector<TToken>& tokens)
{
    // The integer part runs to the point; commas between digits group, after them scale.
    std::size_t point = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TToken::Point) {
            point = i;
            break;
        }
    }
    bool grouping = false;
    int decimals = 0;
    std::size_t lastDigit = 0;
    bool anyDigit = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TToken::Digit) {
            lastDigit = i;
            anyDigit = true;
            if (i > point)
                ++decimals;
        } else if (tokens[i].kind == TToken::Percent) {
            // Done before rounding, so 0.256 with "0%" becomes 25.6 and shows as "26%".
            value *= 100;
        }
    }
    // A section with no digit places shows its text whatever the value is.
    if (!anyDigit) {
        QString text;
        for (const TToken& token : tokens)
            text += token.text;
        return text;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TToken::Comma)
            continue;
        // In "#,##0" the comma stands before the last digit place and turns grouping on. In "0,,"
        // both stand after it and each divides by 1000, so 12000000 shows as "12".
        if (i < point && i > 0 && i < lastDigit)
            grouping = true;
        else if (i > lastDigit || (i + 1 < tokens.size() && tokens[i + 1].kind == TToken::Point))
            value /= 1000;
    }
    // Rounds to the number of digit places after the point, so the fraction has one digit for each
    // of them.
    const QString fixed = QString::number(value, 'f', decimals);
    const qsizetype dot = fixed.indexOf(u'.');
    QString integer = dot < 0 ? fixed : fixed.left(dot);
    const QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    // A zero integer part is left to the placeholders: 0.5 gives ".50" with "#.00" and "0.50" with
    // "0.00".
    if (integer == u"0")
        integer.clear();

    // Integer placeholders take the digits from the right; the first one takes the rest.
    QString left;
    qsizetype k = integer.size() - 1;
    std::size_t firstDigit = point;
    for (std::size_t i = 0; i < point; ++i) {
        if (tokens[i].kind == TToken::Digit) {
            firstDigit = i;
            break;
        }
    }
    // Walks left from the point, counting down before the body since the index is unsigned. With
    // "000", 7 gives "007".
    for (std::size_t n = point; n-- > 0;) {
        const TToken& token = tokens[n];
        if (token.kind == TToken::Digit) {
            if (k >= 0)
                left.prepend(integer[k--]);
            else if (token.text == u"0")
                left.prepend(u'0');
            else if (token.text == u"?")
                left.prepend(u' ');
            // Digits without a place of their own go before the leftmost one: 1234 with "00"
            // places "4" and "3", then puts "12" in front.
            if (n == firstDigit && k >= 0) {
                left.prepend(integer.left(k + 1));
                k = -1;
            }
        } else if (token.kind == TToken::Literal || token.kind == TToken::Percent) {
            // With grouping, text between the first and the last digit place is left out, as the
            // digits are regrouped below as one run.
            if (!grouping || n < firstDigit || n > lastDigit)
                left.prepend(token.text);
        }
    }
    if (grouping) {
        // Literals between grouped digits are rare; the digits are regrouped as a whole.
        QString prefix;
        QString digits;
        QString suffix;
        bool seen = false;
        for (const QChar c : std::as_const(left)) {
            if (c.isDigit()) {
                digits += c;
                seen = true;
            } else if (!seen) {
                prefix += c;
            } else {
                suffix += c;
            }
        }
        // With "(#,##0)", "(1234567)" splits into "(", the digits and ")", and comes back as
        // "(1,234,567)".
        left = prefix + groupThousands(digits) + suffix;
    }
    QString right;
    if (point < tokens.size()) {
        QString digits;
        qsizetype f = 0;
        // Runs parallel to digits, so that the loop below knows which sign each digit came from.
        std::vector<QChar> kinds;
        for (std::size_t i = point + 1; i < tokens.size(); ++i) {
            if (tokens[i].kind == TToken::Digit) {
                digits += f < fraction.size() ? fraction[f] : QChar(u'0');
                ++f;
                kinds.push_back(tokens[i].text.front());
            }
        }
        // Trailing optional places drop their zeros ('#') or become spaces ('?').
        qsizetype keep = digits.size();
        // Stops at the first digit that is not zero or has a '0' place. With "0.0##", 1.5 is first
        // "1.500"; two zeros are dropped and "1.5" remains.
        while (keep > 0 && digits[keep - 1] == u'0' && kinds[std::size_t(keep - 1)] != u'0') {
            if (kinds[std::size_t(keep - 1)] == u'?')
                digits[keep - 1] = u' ';
            else
                digits.chop(1);
            --keep;
        }
        qsizetype d = 0;
        // The point stays even when no digit is left after it: 5 with "0.##" gives "5.".
        right = u"."_s;
        for (std::size_t i = point + 1; i < tokens.size(); ++i) {
            const TToken& token = tokens[i];
            if (token.kind == TToken::Digit) {
                // Digits may have been dropped above, so the last places can have nothing to show.
                if (d < digits.size())
                    right += digits[d++];
            } else if (token.kind == TToken::Literal || token.kind == TToken::Percent) {
                right += token.text;
            }
        }
    }
    return left + right;
}

QString monthName(int month, int length, const QLocale& locale)
{
    // The standalone form is the name as used without a day beside it, which differs from the form
    // in a date in Ukrainian and Russian. Lengths other than 3 and 5 give it in full.
    const QString name = locale.standaloneMonthName(month, QLocale::LongFormat);
    if (length == 3)
        return locale.monthName(month, QLocale::ShortFormat);
    if (length == 5)
        return name.left(1);
    return name;
}

std::optional<QString> renderDate(double julian, const std::vector<TToken>& tokens,
                                  const QLocale& locale)
{
    const double day = std::floor(julian);
    // Days start at midnight here, so the fraction is the time of day. Rounding can reach 86400;
    // the date then moves on one day and the time becomes 00:00:00.
    const int seconds = int(std::lround((julian - day) * 86400));
    const QDate date = QDate::fromJulianDay(qint64(day)).addDays(seconds >= 86400 ? 1 : 0);
    const QTime time = QTime(0, 0).addSecs(seconds % 86400);
    if (!date.isValid())
        return std::nullopt;
    // AM/PM may stand after the hours, so it has to be looked for before the first token is
    // rendered.
    const bool twelve = hasKind(tokens, TToken::Date) && [&tokens] {
        for (const TToken& token : tokens)
            if (token.text == u"AM/PM")
                return true;
        return false;
    }();
    QString out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TToken& token = tokens[i];
        const qsizetype n = token.text.size();
        // Fractions of seconds ("ss.00") are not shown; any other point is text.
        if (token.kind == TToken::Digit)
            continue;
        if (token.kind == TToken::Point) {
            if (i + 1 >= tokens.size() || tokens[i + 1].kind != TToken::Digit)
                out += token.text;
            continue;
        }
        if (token.kind != TToken::Date) {
            out += token.text;
            continue;
        }
        const QChar c = token.text.front();
        if (token.text == u"AM/PM") {
            out += time.hour() < 12 ? u"AM"_s : u"PM"_s;
        } else if (c == u'y') {
            // Up to two letters give the last two digits of the year, padded: 2007 becomes "07".
            out += n <= 2 ? QString::number(date.year() % 100).rightJustified(2, u'0')
                          : QString::number(date.year());
        } else if (c == u'd') {
            if (n <= 2)
                out += QString::number(date.day()).rightJustified(int(n), u'0');
            else
                out += locale.dayName(date.dayOfWeek(),
                                      n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (c == u'h') {
            // Maps 0 to 12, 12 to 12 and 13 to 1.
            const int hour = twelve ? (time.hour() + 11) % 12 + 1 : time.hour();
            out += QString::number(hour).rightJustified(int(qMin<qsizetype>(n, 2)), u'0');
        } else if (c == u's') {
            out += QString::number(time.second()).rightJustified(int(qMin<qsizetype>(n, 2)), u'0');
        } else if (c == u'm') {
            // Minutes after hours or before seconds; months otherwise.
            bool minutes = false;
            // The nearest date token on each side decides. In "dd.mm.yyyy hh:mm" the first "mm"
            // follows "dd" and precedes "yyyy", so it is the month; the second follows "hh", so it
            // is minutes.
            for (std::size_t j = i; j-- > 0;) {
                if (tokens[j].kind == TToken::Date) {
                    minutes = tokens[j].text.front() == u'h';
                    break;
                }
            }
            for (std::size_t j = i + 1; !minutes && j < tokens.size(); ++j) {
                if (tokens[j].kind == TToken::Date) {
                    minutes = tokens[j].text.front() == u's';
                    break;
                }
            }
            // Three or more letters name a month even next to hours.
            if (minutes && n <= 2)
                out += QString::number(time.minute()).rightJustified(int(n), u'0');
            else if (n <= 2)
                out += QString::number(date.month()).rightJustified(int(n), u'0');
            else
                out += monthName(date.month(), int(n), locale);
        }
    }
    return out;
}

// The section of a code a value uses: negative numbers the second, zero the third.
QString sectionFor(double value, QStringView code, bool* negativeSection)
{
    const QStringList sections = splitSections(code);
    *negativeSection = false;
    // The flag tells FormatNumber() that the section shows the sign itself: -5 with "0;(0)" gives
    // "(5)". With a single section the flag stays false and a minus is added.
    if (value < 0 && sections.size() >= 2) {
        *negativeSection = true;
        return sections[1];
    }
    if (value == 0 && sections.size() >= 3)
        return sections[2];
    return sections[0];
}

// "# ?/?": a slash between digit places.
bool isFraction(const std::vector<TToken>& tokens)
{
    // A digit place is needed on both sides of the slash, so 0"/pc" is not a fraction.
    bool digitBefore = false;
    bool slash = false;
    for (const TToken& token : tokens) {
        if (token.kind == TToken::Digit) {
            if (slash)
                return true;
            digitBefore = true;
        } else if (token.kind == TToken::Literal && digitBefore && token.text.contains(u'/')) {
            slash = true;
        }
    }
    return false;
}

// An empty code counts as General, which covers identifiers BuiltinFormatCode() does not list.
bool isGeneral(QStringView code)
{
    const QString trimmed = code.trimmed().toString();
    return trimmed.isEmpty() || trimmed.compare(u"General", Qt::CaseInsensitive) == 0 ||
           trimmed == u"@";
}

// "[$-422]" and "[$-419]" ask for Ukrainian and Russian names of months and days.
QLocale localeOf(QStringView code)
{
    // Looks at the code as written, because bracket() keeps the currency symbol and drops the
    // locale, so the tokens no longer tell it. Other codes get the English names of the C locale.
    if (code.contains(u"-422]"))
        return QLocale(QLocale::Ukrainian);
    if (code.contains(u"-419]"))
        return QLocale(QLocale::Russian);
    return QLocale::c();
}

} // namespace

std::optional<QString> FormatNumber(double number, QStringView code)
{
    if (isGeneral(code) || !std::isfinite(number))
        return std::nullopt;
    bool negativeSection = false;
    const QString section = sectionFor(number, code, &negativeSection);
    const std::vector<TToken> tokens = tokenize(section);
    // Date codes belong to FormatDate(); a number is not shown through them here.
    if (hasKind(tokens, TToken::Unsupported) || hasKind(tokens, TToken::Date) || isFraction(tokens))
        return std::nullopt;
    std::optional<QString> text = renderNumber(std::fabs(number), tokens);
    if (!text)
        return text;
    // Keeps a rounded-off value from showing as minus zero: -0.001 with "0.00" gives "0.00".
    const bool shownZero = !text->contains(QRegularExpression(u"[1-9]"_s));
    if (number < 0 && !negativeSection && !shownZero)
        text->prepend(u'-');
    return text;
}

std::optional<QString> FormatDate(double julianDay, QStringView code)
{
    if (isGeneral(code) || !std::isfinite(julianDay))
        return std::nullopt;
    bool negativeSection = false;
    const std::vector<TToken> tokens = tokenize(sectionFor(julianDay, code, &negativeSection));
    if (hasKind(tokens, TToken::Unsupported) || !hasKind(tokens, TToken::Date))
        return std::nullopt;
    return renderDate(julianDay, tokens, localeOf(code));
}

bool IsDateFormatCode(QStringView code)
{
    if (isGeneral(code))
        return false;
    bool negativeSection = false;
    // The value 1 picks the first section, so the answer rests on how positive values are shown.
    // AM/PM alone does not make a date.
    const std::vector<TToken> tokens = tokenize(sectionFor(1, code, &negativeSection));
    for (const TToken& token : tokens) {
        if (token.kind == TToken::Date && token.text != u"AM/PM")
            return true;
    }
    // Elapsed times ("[h]:mm") are times too, though not rendered.
    return code.contains(u"[h]", Qt::CaseInsensitive) || code.contains(u"[m]") ||
           code.contains(u"[s]");
}

// Maps the identifiers of built-in formats, which files store without a code, to codes for the
// functions above. A code listed here may still not be rendered: 11 and 48 hold an exponent and 46
// an elapsed time.
QString BuiltinFormatCode(int identifier)
{
    switch (identifier) {
    case 1:
        return u"0"_s;
    case 2:
        return u"0.00"_s;
    case 3:
        return u"#,##0"_s;
    case 4:
        return u"#,##0.00"_s;
    case 9:
        return u"0%"_s;
    case 10:
        return u"0.00%"_s;
    case 11:
        return u"0.00E+00"_s;
    case 14:
        return u"dd.mm.yyyy"_s;
    case 15:
        return u"d-mmm-yy"_s;
    case 16:
        return u"d-mmm"_s;
    case 17:
        return u"mmm-yy"_s;
    case 18:
        return u"h:mm AM/PM"_s;
    case 19:
        return u"h:mm:ss AM/PM"_s;
    case 20:
        return u"h:mm"_s;
    case 21:
        return u"h:mm:ss"_s;
    case 22:
        return u"dd.mm.yyyy hh:mm"_s;
    case 37:
        return u"#,##0 ;(#,##0)"_s;
    case 38:
        return u"#,##0 ;[Red](#,##0)"_s;
    case 39:
        return u"#,##0.00;(#,##0.00)"_s;
    case 40:
        return u"#,##0.00;[Red](#,##0.00)"_s;
    case 45:
        return u"mm:ss"_s;
    case 46:
        return u"[h]:mm:ss"_s;
    case 47:
        return u"mmss.0"_s;
    case 48:
        return u"##0.0E+0"_s;
    case 49:
        return u"@"_s;
    default:
        return {};
    }
}
