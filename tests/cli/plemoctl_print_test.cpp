// plemoctl print and statement: the PDF's page size and where its words land, read back
// with poppler's pdftotext -bbox.
#include "certpage/certificatestore.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"
#include "support/buildpaths.h"

#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tests run plemoctl as a separate process on a certificate stored by the fixture, and judge
// the PDFs through the poppler tools. run() starts any program and returns its text, pdfWords()
// turns pdftotext's output into words with boxes, and boxPoints() gives the expected boxes in the
// same unit. The fixture's temporary folder holds both the database and the PDFs, and reaches the
// command through PLEMO_HOME. Besides positions, the tests cover the print modes, the statement,
// texts replaced by patch-db, a silent error output and the exit codes of failures.
struct TWord
{
    QString text;
    QRectF box; // points
};

// Returns standard output followed by standard error, so a caller can look for results and
// messages in one string. The status is written only once the program has started; callers
// therefore begin with -1, which no check accepts.
QString run(const QString& program, const QStringList& args, const QString& home = {},
            int* status = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a home, as for the poppler tools, the program gets the test's own environment
    // unchanged.
    if (!home.isEmpty())
        env.insert(u"PLEMO_HOME"_s, home);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << qPrintable(program) << " does not start (package poppler-utils?)";
        return {};
    }
    process.waitForFinished(60000);
    if (status)
        *status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The "-" argument sends pdftotext's result to standard output, where run() picks it up. The
// expression captures the left, top, right and bottom edges and then the text of each word
// element.
QList<TWord> pdfWords(const QString& pdf)
{
    const QString html = run(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<TWord> words;
    for (const auto& match : word.globalMatch(html)) {
        // pdftotext measures from the top left corner of the page with y growing downwards, so
        // yMin is the upper edge.
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words << TWord{match.captured(5), QRectF(topLeft, bottomRight)};
    }
    return words;
}

QRectF boxPoints(double left, double top, double right, double bottom)
{
    constexpr double pt = 72 / 25.4;
    return QRectF(QPointF(left * pt, top * pt), QPointF(right * pt, bottom * pt));
}

// The values looked up by position are single words without spaces, since pdftotext reports a box
// per word and the tests compare whole words.
TCertificate certificateWithFiveLines()
{
    // The time of day is set on purpose: the statement test checks that 02.03.2026 is printed and
    // 09:00 is not.
    TCertificate c = NewCertificateValues(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), u"EN"_s);
    c.exporter = {{u"cor_cli_code"_s, u"14360570"_s},
                  {u"cor_cli_name"_s, u"EXPORTERCO"_s},
                  {u"cor_cli_adr"_s, u"KYIV"_s},
                  {u"cor_cli_cnt"_s, u"UA"_s},
                  {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
    c.consignee = {{u"cor_cli_name"_s, u"CONSIGNEEGMBH"_s},
                   {u"cor_cli_adr"_s, u"BERLIN"_s},
                   {u"cor_cli_cnt"_s, u"DE"_s}};
    c.cert.insert(u"cor_number"_s, u"AB123456"_s);
    c.cert.insert(u"cor_orig_name"_s, u"ORIGINLAND"_s);
    c.cert.insert(u"cor_dest_code"_s, u"DE"_s);
    c.cert.insert(u"cor_dest_name"_s, u"GERMANY"_s);
    c.cert.insert(u"order_conds"_s, u"WHOLLYOBTAINED"_s);
    for (int i = 1; i <= 5; ++i)
        c.goods << QVariantList{u"GOODSLINE%1"_s.arg(i), 100.5 + i,        u"166"_s, u"KG"_s,
                                u"INV%1"_s.arg(i),       QDate(2026, 2, i)};
    return c;
}

class PlemoctlPrint : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on corId
    // naming a stored certificate.
    void SetUp() override
    {
        QString error;
        auto db = OpenEmbeddedDatabase(home.filePath(u"database"_s), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        const TSaveResult saved = SaveCertificate(*db, certificateWithFiveLines());
        ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
        corId = saved.corId;
    }

    // Goes through run(), so the returned text holds the command's messages as well as its normal
    // output.
    QString plemoctl(const QStringList& args, int* status)
    {
        return run(QString::fromUtf8(BuildPaths::plemoctl), args, home.path(), status);
    }

    QTemporaryDir home;
    qint64 corId = 0;
};

} // namespace

TEST_F(PlemoctlPrint, CertificateValuesLandInTheirBoxes)
{
    const QString pdf = home.filePath(u"cert.pdf"_s);
    int status = -1;
    const QString said = plemoctl({u"print"_s, QString::number(corId), u"-o"_s, pdf}, &status);
    ASSERT_EQ(status, 0) << qPrintable(said);
    EXPECT_TRUE(run(u"pdfinfo"_s, {pdf}).contains(u"595 x 842 pts (A4)"_s));

    const QList<TWord> words = pdfWords(pdf);
    struct Expected
    {
        QString word;
        QRectF box;
    };
    // Boxes on the page in millimetres: left, top, right, bottom. Neighbours share an edge, as at
    // 105 mm between the exporter and the number.
    QList<Expected> expected = {
        {u"EXPORTERCO"_s, boxPoints(10, 10, 105, 46)},
        {u"CONSIGNEEGMBH"_s, boxPoints(10, 46, 105, 80)},
        {u"ORIGINLAND"_s, boxPoints(105, 62, 152, 80)},
        {u"GERMANY"_s, boxPoints(152, 62, 200, 80)},
        {u"AB123456"_s, boxPoints(105, 10, 200, 30)},
    };
    // The five goods lines share one area from 106 to 186 mm down the page, divided into columns
    // at 150 and 175 mm. The check is on the column, not on the order of the lines within it.
    for (int i = 1; i <= 5; ++i) {
        expected << Expected{u"GOODSLINE%1"_s.arg(i), boxPoints(10, 106, 150, 186)};
        expected << Expected{QString::number(100.5 + i), boxPoints(150, 106, 175, 186)};
        expected << Expected{u"INV%1"_s.arg(i), boxPoints(175, 106, 200, 186)};
    }
    for (const Expected& e : expected) {
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&e](const TWord& w) { return w.text == e.word; });
        // Has to be a fatal assertion, because the next check dereferences the iterator.
        ASSERT_NE(found, words.end()) << qPrintable(e.word) << " is not in the PDF";
        // The whole word must lie inside; one that starts in its box but runs over the edge fails.
        EXPECT_TRUE(e.box.contains(found->box))
            << qPrintable(e.word) << " at " << found->box.x() << "," << found->box.y();
    }
}

TEST_F(PlemoctlPrint, ModesAndStatement)
{
    const QString blank = home.filePath(u"blank.pdf"_s);
    int status = -1;
    // Mode 2 prints the form without the certificate's values, mode 1 further down the values
    // without the form.
    plemoctl({u"print"_s, QString::number(corId), u"--mode"_s, u"2"_s, u"-o"_s, blank}, &status);
    ASSERT_EQ(status, 0);
    const QString blankText = run(u"pdftotext"_s, {blank, u"-"_s});
    EXPECT_FALSE(blankText.contains(u"EXPORTERCO"_s));
    // The form's title and the captions of its front, word for word.
    const QString form = blankText.simplified();
    for (const char* caption :
         {"MOVEMENT CERTIFICATE",
          "EUR.1",
          "No",
          "See notes overleaf before completing this form.",
          "1. Exporter (name, full address, country)",
          "2. Certificate used in preferential trade between",
          "and",
          "(Insert appropriate countries, groups of countries or territories)",
          "3. Consignee (name, full address, country) (Optional)",
          "4. Country, group of countries or territory in which the products are considered as "
          "originating",
          "5. Country, group of countries or territory of destination",
          "6. Transport details (Optional)",
          "7. Remarks",
          "8. Item number; marks and numbers; number and kind of packages (1); description of "
          "goods",
          "9. Gross mass (kg) or other measure (litres, m³, etc.)",
          "10. Invoices (Optional)",
          "11. CUSTOMS OR COMPETENT GOVERNMENTAL AUTHORITY ENDORSEMENT",
          "Declaration certified",
          "Export document (2)",
          "Form",
          "Customs office",
          "Issuing country or territory",
          "Stamp",
          "Place and date",
          "(Signature)",
          "12. DECLARATION BY THE EXPORTER",
          "I, the undersigned, declare that the goods described above meet the conditions "
          "required for the issue of this certificate.",
          "(1) If goods are not packed, indicate number of articles or state 'in bulk' as "
          "appropriate.",
          "(2) Complete only where the regulations of the exporting country or territory "
          "require."})
        EXPECT_TRUE(form.contains(QString::fromUtf8(caption))) << caption;

    const QString data = home.filePath(u"data.pdf"_s);
    plemoctl({u"print"_s, QString::number(corId), u"--mode"_s, u"1"_s, u"-o"_s, data}, &status);
    ASSERT_EQ(status, 0);
    const QString dataText = run(u"pdftotext"_s, {data, u"-"_s});
    // The search is case-sensitive, so the value EXPORTERCO does not count as the caption
    // "Exporter".
    EXPECT_FALSE(dataText.contains(u"Exporter"_s));
    EXPECT_FALSE(dataText.contains(u"MOVEMENT"_s));
    EXPECT_TRUE(dataText.contains(u"EXPORTERCO"_s));

    const QString statement = home.filePath(u"statement.pdf"_s);
    plemoctl({u"statement"_s, QString::number(corId), u"-o"_s, statement}, &status);
    ASSERT_EQ(status, 0);
    const QString info = run(u"pdfinfo"_s, {statement});
    EXPECT_TRUE(info.contains(u"(A4)"_s)) << qPrintable(info);
    const QString text = run(u"pdftotext"_s, {statement, u"-"_s});
    EXPECT_TRUE(text.contains(u"APPLICATION"_s));
    EXPECT_TRUE(text.contains(u"WHOLLYOBTAINED"_s));
    EXPECT_TRUE(text.contains(u"Association Agreement between Ukraine and the European Union"_s));
    // The application is dated by its day, and with no place a separator stands alone nowhere.
    EXPECT_TRUE(text.contains(u"02.03.2026"_s)) << qPrintable(text);
    EXPECT_FALSE(text.contains(u"09:00"_s)) << qPrintable(text);
    // Finds a comma with white space or an end of the text on both sides. "KYIV , UA" would match,
    // "KYIV, UA" does not.
    EXPECT_FALSE(text.contains(QRegularExpression(u"(^|\\s),(\\s|$)"_s))) << qPrintable(text);

    const QString bad = plemoctl({u"print"_s, u"99999"_s, u"-o"_s, blank}, &status);
    // An unknown certificate gives status 1 and is named in the message, while a mode that is not
    // accepted gives status 2 as a usage error.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(bad.contains(u"99999"_s)) << qPrintable(bad);
    plemoctl({u"print"_s, QString::number(corId), u"--mode"_s, u"4"_s, u"-o"_s, blank}, &status);
    EXPECT_EQ(status, 2);
}

// A database made by an earlier version keeps the blank and statement texts of that version
// until it is opened by this one: then it prints the form's title and no lone ",".
TEST_F(PlemoctlPrint, EarlierStockTextsFollowWhenTheDatabaseIsPatched)
{
    // Reads an earlier text from the resources built into the test. A file that cannot be opened
    // gives an empty string, which the checks on the old output further down would expose.
    const auto earlier = [](const QString& name) {
        QFile file(u":/earlier/"_s + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    {
        QString error;
        auto db = OpenEmbeddedDatabase(home.filePath(u"database"_s), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        // There is no WHERE, so every certificate type gets the earlier texts, whichever one the
        // stored certificate uses.
        ASSERT_TRUE(
            db->exec(u"UPDATE cert_types SET print_mask = ?, statement_eu = ?"_s,
                     {earlier(u"print_mask_eur1.1.xml"_s), earlier(u"statement_eu.1.html"_s)}));
    }
    const QRegularExpression loneComma(u"(^|\\s),(\\s|$)"_s);
    const QString blank = home.filePath(u"blank.pdf"_s);
    const QString statement = home.filePath(u"statement.pdf"_s);
    // Prints the blank form and the statement and returns their texts, in that order. It runs once
    // before and once after the patch and writes over the same two files, so the status checks
    // matter: a failed second run could leave the first PDFs to be read again.
    const auto print = [&] {
        int status = -1;
        plemoctl({u"print"_s, QString::number(corId), u"--mode"_s, u"2"_s, u"-o"_s, blank},
                 &status);
        EXPECT_EQ(status, 0);
        plemoctl({u"statement"_s, QString::number(corId), u"-o"_s, statement}, &status);
        EXPECT_EQ(status, 0);
        return std::pair{run(u"pdftotext"_s, {blank, u"-"_s}).simplified(),
                         run(u"pdftotext"_s, {statement, u"-"_s})};
    };
    const auto [oldBlank, oldStatement] = print();
    // These three checks fix the starting point. Finding EUR.1 shows that the old form was really
    // drawn, and the missing title and the lone comma show that printing alone does not renew the
    // stored texts.
    ASSERT_TRUE(oldBlank.contains(u"EUR.1"_s)) << qPrintable(oldBlank);
    ASSERT_FALSE(oldBlank.contains(u"MOVEMENT CERTIFICATE"_s));
    ASSERT_TRUE(oldStatement.contains(loneComma)) << qPrintable(oldStatement);

    int status = -1;
    // The only step between the two printings, so the differences checked below come from it.
    const QString said = plemoctl({u"patch-db"_s}, &status);
    ASSERT_EQ(status, 0) << qPrintable(said);
    const auto [newBlank, newStatement] = print();
    EXPECT_TRUE(newBlank.contains(u"MOVEMENT CERTIFICATE"_s)) << qPrintable(newBlank);
    EXPECT_FALSE(newStatement.contains(loneComma)) << qPrintable(newStatement);
}

// A successful run says nothing on the error output, also outside a desktop session (no
// runtime folder), as under cron or ssh.
TEST_F(PlemoctlPrint, SuccessfulCommandsLeaveTheErrorOutputEmpty)
{
    // The processes are started directly and not through run(), which joins the two outputs and
    // would hide which one a message came from.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PLEMO_HOME"_s, home.path());
    // Both variables may be set where the tests run; removing them makes the command manage
    // without a runtime folder or a chosen Qt platform.
    env.remove(u"XDG_RUNTIME_DIR"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    const QString id = QString::number(corId);
    const QString package = home.filePath(u"quiet.imfx"_s);
    // The order matters for one pair: export writes the package that import then reads.
    const QList<QStringList> commands = {
        {u"print"_s, id, u"-o"_s, home.filePath(u"quiet.pdf"_s)},
        {u"statement"_s, id, u"-o"_s, home.filePath(u"quiet-statement.pdf"_s)},
        {u"list"_s},
        {u"find"_s, u"EXPORTERCO"_s},
        {u"show"_s, id},
        {u"export"_s, id, u"-o"_s, package},
        {u"import"_s, package},
        {u"settings-file"_s},
        {u"captions"_s, u"ru"_s},
        {u"--help"_s},
    };
    for (const QStringList& command : commands) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(BuildPaths::plemoctl), command);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(command.join(u' '));
        // Compared with an empty string rather than tested for emptiness, so a failure shows the
        // unexpected message.
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), QString())
            << qPrintable(command.join(u' '));
    }
}

// What could not be printed is a failure of the command, never a quiet success.
TEST_F(PlemoctlPrint, LeftOutGoodsAndMissingStatementTextFail)
{
    QString error;
    auto db = OpenEmbeddedDatabase(home.filePath(u"database"_s), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    // Sixty lines in all, far more than the goods box can take. This is a second certificate
    // beside the fixture's, which is used again for the statement below.
    TCertificate crowded = certificateWithFiveLines();
    for (int i = 6; i <= 60; ++i)
        crowded.goods << QVariantList{
            u"GOODSLINE%1"_s.arg(i), 100.5, u"166"_s, u"KG"_s, u"INV%1"_s.arg(i),
            QDate(2026, 2, 1)};
    const TSaveResult saved = SaveCertificate(*db, crowded);
    ASSERT_TRUE(saved.ok) << qPrintable(saved.error);

    const QString pdf = home.filePath(u"crowded.pdf"_s);
    int status = -1;
    const QString said =
        plemoctl({u"print"_s, QString::number(saved.corId), u"-o"_s, pdf}, &status);
    // Status 3 sets a print with goods left out apart from an outright failure, 1, and a usage
    // error, 2. The PDF is still written.
    EXPECT_EQ(status, 3) << qPrintable(said);
    const auto named = QRegularExpression(u"(\\d+)–60"_s).match(said);
    ASSERT_TRUE(named.hasMatch()) << qPrintable(said);
    const int first = named.captured(1).toInt();
    // Five lines fit on the form in the test of the boxes, so the first one left out must come
    // later.
    EXPECT_GT(first, 5);
    // The lines that fitted are in the file, the first one left out is not.
    const QString text = run(u"pdftotext"_s, {pdf, u"-"_s});
    // The line break after the number keeps a short number from matching the start of a longer
    // one, as GOODSLINE6 would match GOODSLINE60.
    EXPECT_TRUE(text.contains(u"GOODSLINE%1\n"_s.arg(first - 1))) << qPrintable(text);
    EXPECT_FALSE(text.contains(u"GOODSLINE%1\n"_s.arg(first)));

    // Takes the statement text away from every certificate type, so the fixture's certificate has
    // none to print.
    ASSERT_TRUE(db->exec(u"UPDATE cert_types SET statement_eu = NULL"_s));
    db.reset();
    const QString statement = home.filePath(u"statement.pdf"_s);
    const QString refused =
        plemoctl({u"statement"_s, QString::number(corId), u"-o"_s, statement}, &status);
    EXPECT_EQ(status, 1) << qPrintable(refused);
    // The refusal has to name the empty column, so that the user can tell what is missing.
    EXPECT_TRUE(refused.contains(u"statement_eu"_s)) << qPrintable(refused);
    // Nothing else in this test writes to that path, so a file found here would be left by the
    // refused command.
    EXPECT_FALSE(QFile::exists(statement));
}
