/*
 * Runs the command that loads goods from a workbook into a stored certificate and prints the lines
 * added. The arguments are parsed first, then a scheme is fetched by name or put together from the
 * place options, the workbook and sheet are opened, and LoadGoodsIntoCertificate() does the
 * writing. Arguments that do not parse return 2 with no message from here; a later failure writes
 * its reason to err and returns 1; success returns 0. The lines go to out and the notice to err,
 * so the list can be piped on its own.
 */
#include "loadgoodscommand.h"

#include "base/langtext.h"
#include "base/shortdate.h"
#include "base/xmlinifile.h"
#include "certpage/goodsload.h"
#include "spreadsheet/loadscheme.h"
#include "spreadsheet/loadschemestore.h"
#include "spreadsheet/workbook.h"

#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TLoadGoodsArgs
{
    qint64 corId = 0;
    QString workbook;
    // Counted from 1 as the user types it; the command subtracts 1 before asking the workbook.
    int sheet = 1;
    QString scheme;
    bool replace = false;
    QHash<QString, QString> places; // option name → its value
};

// parse() accepts these names and schemeFromPlaces() looks them up by the same spelling, so a new
// option has to be added in both.
const QStringList PlaceOptions = {u"--rows"_s,        u"--description"_s, u"--weight"_s,
                                  u"--unit-code"_s,   u"--unit-name"_s,   u"--invoice-number"_s,
                                  u"--invoice-date"_s};

bool parse(const QStringList& args, TLoadGoodsArgs& parsed)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option that comes last has no value, so it misses its own branch and ends in the "--"
        // refusal below.
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--replace"_s) {
            parsed.replace = true;
        } else if (arg == u"--sheet"_s && hasValue) {
            bool ok = false;
            // Stepping i here consumes the value, so the loop does not take it for an argument of
            // its own.
            parsed.sheet = args[++i].toInt(&ok);
            if (!ok || parsed.sheet < 1)
                return false;
        } else if (arg == u"--scheme"_s && hasValue) {
            parsed.scheme = args[++i];
        } else if (PlaceOptions.contains(arg) && hasValue) {
            // When an option is repeated, the last value wins, because insert() replaces the
            // earlier one.
            parsed.places.insert(arg, args[++i]);
        } else if (arg.startsWith(u"--"_s)) {
            return false;
        } else {
            positional << arg;
        }
    }
    bool ok = false;
    // The count is tested first, so positional[0] exists when it is read. Text that is not a
    // number converts to 0 and is refused together with zero and negative numbers.
    if (positional.size() != 2 || (parsed.corId = positional[0].toLongLong(&ok)) <= 0 || !ok)
        return false;
    parsed.workbook = positional[1];
    // Either a stored scheme or the rows with at least the description, never both.
    if (parsed.scheme.isEmpty())
        return parsed.places.contains(u"--rows"_s) && parsed.places.contains(u"--description"_s);
    return parsed.places.isEmpty();
}

// "B3" → row 2, column 1; false for anything else.
bool readCell(const QString& text, int* row, int* column)
{
    // Seven digits at most keep the row number within an int, so toInt() cannot overflow.
    static const QRegularExpression cell(u"^([A-Za-z]{1,2})([0-9]{1,7})$"_s);
    const QRegularExpressionMatch match = cell.match(text.trimmed());
    if (!match.hasMatch() || match.captured(2).toInt() < 1)
        return false;
    *column = ColumnFromLetters(match.captured(1));
    *row = match.captured(2).toInt() - 1;
    // Both outputs are already written when the column is refused, so the caller has to test the
    // result before using them.
    return *column >= 0;
}

// The scheme the options give; false with the reason for a place that names nothing.
bool schemeFromPlaces(const QHash<QString, QString>& places, TLoadScheme& scheme, QString* error)
{
    static const QRegularExpression rows(u"^([0-9]{1,7})-([0-9]{1,7})$"_s);
    const QRegularExpressionMatch range = rows.match(places.value(u"--rows"_s));
    if (!range.hasMatch() || range.captured(1).toInt() < 1 || range.captured(2).toInt() < 1) {
        *error = u"--rows: FIRST-LAST, rows from 1"_s;
        return false;
    }
    // The scheme counts rows from 0: "5-20" becomes StartRow 4 and EndRow 19.
    scheme.item(TLoadScheme::StartRow).setRow(range.captured(1).toInt() - 1);
    scheme.item(TLoadScheme::EndRow).setRow(range.captured(2).toInt() - 1);
    const std::pair<const char16_t*, int> columns[] = {{u"--description", TLoadScheme::Description},
                                                       {u"--weight", TLoadScheme::GrossWeight},
                                                       {u"--unit-code", TLoadScheme::UnitCode},
                                                       {u"--unit-name", TLoadScheme::UnitName}};
    // These items get a column only, since their rows come from --rows. An option that was not
    // given leaves its item as the scheme had it.
    for (const auto& [option, item] : columns) {
        const QString name = QString::fromUtf16(option);
        if (!places.contains(name))
            continue;
        const int column = ColumnFromLetters(places.value(name).trimmed());
        if (column < 0) {
            *error = name + u": a column as letters (A to ZZ)"_s;
            return false;
        }
        scheme.item(item).setColumn(column);
    }
    // The invoice number and date each stand in one cell, so they need a row as well as a column:
    // "B3" sets row 2 and column 1.
    const std::pair<const char16_t*, int> cells[] = {
        {u"--invoice-number", TLoadScheme::InvoiceNumber},
        {u"--invoice-date", TLoadScheme::InvoiceDate}};
    for (const auto& [option, item] : cells) {
        const QString name = QString::fromUtf16(option);
        if (!places.contains(name))
            continue;
        int row = -1;
        int column = -1;
        if (!readCell(places.value(name), &row, &column)) {
            *error = name + u": a cell such as B3"_s;
            return false;
        }
        scheme.item(item).setRow(row);
        scheme.item(item).setColumn(column);
    }
    return true;
}

bool storedScheme(const QString& name, TLoadScheme& scheme, QString* error)
{
    TXmlIniFile ini;
    const TLoadSchemeStore store(ini);
    // Names are compared exactly, case included, and the first entry that matches is taken.
    for (const TLoadSchemeStore::Entry& entry : store.entries()) {
        if (entry.name == name) {
            scheme = store.scheme(entry.id);
            return true;
        }
    }
    *error =
        PickLangText(u"Схема \"%1\" не найдена|Схему \"%1\" не знайдено"_s).replace(u"%1"_s, name);
    return false;
}

// QVariant would write a date in ISO form, so dates go through ShortDateText(). A null value gives
// an empty text, which still holds its place between the tabs and keeps the columns aligned.
QString shown(const QVariant& value)
{
    return value.typeId() == QMetaType::QDate ? ShortDateText(value.toDate()) : value.toString();
}

} // namespace

int LoadGoodsCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err)
{
    TLoadGoodsArgs parsed;
    if (!parse(args, parsed))
        return 2;
    auto fail = [&err](const QString& reason) {
        err << "plemoctl: " << PickLangText(reason) << '\n';
        return 1;
    };
    QString error;
    TLoadScheme scheme;
    // Just one of the two builders runs, and the condition is true when that one failed and left
    // its reason in error.
    if (parsed.scheme.isEmpty() ? !schemeFromPlaces(parsed.places, scheme, &error)
                                : !storedScheme(parsed.scheme, scheme, &error))
        return fail(error);
    const std::unique_ptr<TWorkbook> book = TWorkbook::open(parsed.workbook, &error);
    if (!book)
        return fail(error);
    const int sheet = parsed.sheet - 1;
    if (!book->sheet(sheet))
        return fail(u"В книге нет листа %1 (листов: %2)|У книзі немає аркуша %1 (аркушів: %2)"_s
                        .replace(u"%1"_s, QString::number(parsed.sheet))
                        .replace(u"%2"_s, QString::number(book->sheetCount())));
    // A stored scheme is fitted to the sheet as the window fits it when applied.
    const TCellRange used = book->sheet(sheet)->usedRange;
    // Rows typed with --rows are kept as given, and an empty sheet has no used rows to fit to.
    if (!parsed.scheme.isEmpty() && !used.isEmpty())
        scheme.fitRows(used.firstRow, used.lastRow);
    const TGoodsLoad result =
        LoadGoodsIntoCertificate(db, parsed.corId, *book, sheet, scheme, parsed.replace);
    if (!result.ok)
        return fail(result.error);
    for (qsizetype i = 0; i < result.added.size(); ++i) {
        QStringList values;
        for (const QVariant& value : result.added[i])
            values << shown(value);
        // Numbered as in the certificate: with firstLine 4 and two lines added, the output shows 4
        // and 5.
        out << result.firstLine + i << '\t' << values.join(u'\t') << '\n';
    }
    // The goods are already stored at this point, so a notice about unreadable dates does not
    // change the exit code.
    if (!result.notice.isEmpty())
        err << "plemoctl: " << PickLangText(result.notice) << '\n';
    return 0;
}
