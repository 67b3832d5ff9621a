/*
 * Composes a certificate or a statement into pages and writes them as a PDF. The arguments are
 * checked before the database is opened, and each later step runs only if the one before it
 * succeeded. The path goes to out once the file is written.
 */
#include "printcommand.h"

#include "base/langtext.h"
#include "printing/printpages.h"
#include "storage/dbdatabase.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TPrintArgs
{
    qint64 corId = 0;
    // The number of --mode or --kind, whichever option parse was asked to look for.
    int choice = 0;
    QString output;
};

// COR_ID, one option with a number in [low, high] and "-o FILE"; none when anything is off.
std::optional<TPrintArgs> parse(const QStringList& args, const QString& option, int fallback,
                                int low, int high)
{
    TPrintArgs parsed;
    parsed.choice = fallback;
    bool haveId = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option at the very end has no value and falls through to the key branch, where it is
        // refused as not a number or as a second key.
        if ((arg == option || arg == u"-o"_s) && i + 1 < args.size()) {
            const QString value = args[++i];
            if (arg == u"-o"_s) {
                parsed.output = value;
                continue;
            }
            bool ok = false;
            parsed.choice = value.toInt(&ok);
            if (!ok || parsed.choice < low || parsed.choice > high)
                return std::nullopt;
        } else if (!haveId) {
            parsed.corId = arg.toLongLong(&haveId);
            if (!haveId)
                return std::nullopt;
        } else
            return std::nullopt;
    }
    if (!haveId || parsed.output.isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace

bool IsPrintCommand(const QString& command)
{
    return command == u"print"_s || command == u"statement"_s;
}

int PrintCommand(const QString& command, const QStringList& args, const TOpenDatabase& open,
                 QTextStream& out, QTextStream& err)
{
    const bool statement = command == u"statement"_s;
    // The numbers are default, lowest and highest: "--kind 0" is the default statement, while
    // "--mode 0" is refused.
    const auto parsed =
        statement ? parse(args, u"--kind"_s, 0, 0, 3) : parse(args, u"--mode"_s, 3, 1, 3);
    if (!parsed) {
        err << "usage: plemoctl print COR_ID [--mode 1|2|3] -o FILE.pdf\n"
               "       plemoctl statement COR_ID [--kind 0..3] -o FILE.pdf\n";
        return 2;
    }
    auto db = open();
    if (!db)
        return 1;
    TPrintPages pages;
    const bool composed =
        statement ? pages.ComposeStatementPages(*db, parsed->corId, parsed->choice,
                                                QSizeF(210, 297), QMarginsF(10, 10, 10, 10))
                  : pages.MakePrintablePage(*db, parsed->corId, parsed->choice, tkCertificate);
    if (!composed) {
        // A statement whose text pages could not be made is not written half.
        err << "plemoctl: " << pages.lastError() << '\n';
        return 1;
    }
    QString error;
    if (!WritePagesToPdf(pages, parsed->output, &error)) {
        err << "plemoctl: " << error << '\n';
        return 1;
    }
    if (pages.goodsOverflow()) {
        // The PDF holds the lines that fitted; the status says that others were left out.
        const int first = qMax(1, pages.firstUnfitGoodsLine());
        const int last = qMax(first, pages.goodsLineCount());
        err << "plemoctl: "
            << PickLangText(u"строки товаров %1–%2 не помещаются в графу 8 и не напечатаны|"
                            u"рядки товарів %1–%2 не вміщуються в графу 8 і не надруковані"_s)
                   .arg(first)
                   .arg(last)
            << '\n';
        // The path is printed here too, as the file exists; only status 3 tells it from a complete
        // one.
        out << parsed->output << '\n';
        return 3;
    }
    out << parsed->output << '\n';
    return 0;
}
