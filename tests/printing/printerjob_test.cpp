/*
 * Builds small pages in memory, prints them to PDF files in a temporary folder and reads the
 * results back as text, page facts or word positions. The page() helper makes the input,
 * printToPdf() runs a job, and the pdf readers start pdfinfo and pdftotext, so both programs must
 * be on the path. The last two tests need no file: one checks which values fall outside a
 * printable area, the other the zoom and page handling of the preview.
 */
#include "printing/pagepreview.h"
#include "printing/printerjob.h"
#include "printing/printpages.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sizes are A4 at 96 pixels per inch: 210 mm / 25.4 * 96 = 793.7, so 794, and 297 mm gives 1123.
// The place covers the whole paper, so picture pixels keep that scale in print.
TPrintPage page(const QString& text, bool landscape = false)
{
    const QSize size = landscape ? QSize(1123, 794) : QSize(794, 1123);
    TPrintPage page;
    page.size = size;
    page.paperMm = landscape ? QSizeF(297, 210) : QSizeF(210, 297);
    page.placeMm = QRectF(QPointF(0, 0), page.paperMm);
    QPainter painter(&page.picture);
    painter.drawText(QRect(100, 100, 400, 50), Qt::AlignLeft, text);
    // The recording must be closed before the return, while the picture still belongs to this
    // local page.
    painter.end();
    return page;
}

QString pdfInfo(const QString& file)
{
    QProcess process;
    process.start(u"pdfinfo"_s, {file});
    // Also false when the program cannot be started. The function then goes on and returns an
    // empty string, so the caller's own check fails too.
    if (!process.waitForFinished(30000))
        ADD_FAILURE() << "pdfinfo does not run (package poppler-utils?)";
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& file)
{
    QProcess process;
    // The "-" sends the text to standard output instead of a file beside the PDF.
    process.start(u"pdftotext"_s, {file, u"-"_s});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The range counts from 1 and includes both ends. EXPECT is used because gtest's fatal ASSERT
// cannot stand in a function that returns a value; callers assert on the result instead.
bool printToPdf(const TPrintPages& pages, const QString& file, int from, int to)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QString error;
    const bool printed = PrintPagesToPrinter(pages, printer, from, to, &error);
    EXPECT_TRUE(printed) << qPrintable(error);
    return printed;
}

} // namespace

TEST(PrintPagesToPrinter, PageRangePrintsOnlyItsSheets)
{
    QTemporaryDir dir;
    TPrintPages pages;
    for (const QString& text : {u"FIRSTPAGE"_s, u"SECONDPAGE"_s, u"THIRDPAGE"_s})
        pages.append(page(text));
    const QString file = dir.filePath(u"range.pdf"_s);
    ASSERT_TRUE(printToPdf(pages, file, 2, 2));
    // The line end in the pattern makes the count exact: without it "Pages: 12" would match as
    // well.
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(u"SECONDPAGE"_s));
    EXPECT_FALSE(text.contains(u"FIRSTPAGE"_s));

    const QString all = dir.filePath(u"all.pdf"_s);
    ASSERT_TRUE(printToPdf(pages, all, 1, 3));
    EXPECT_TRUE(pdfInfo(all).contains(QRegularExpression(u"Pages:\\s+3\\n"_s)));
    QString error;
    QPrinter printer;
    // Pages 4 to 5 lie past the last of three, so the call must report failure.
    EXPECT_FALSE(PrintPagesToPrinter(pages, printer, 4, 5, &error));
}

TEST(PrintPagesToPrinter, LandscapeFirstPageTurnsThePaper)
{
    QTemporaryDir dir;
    TPrintPages pages;
    pages.append(page(u"WIDE"_s, true));
    const QString file = dir.filePath(u"landscape.pdf"_s);
    ASSERT_TRUE(printToPdf(pages, file, 1, 1));
    const QString info = pdfInfo(file);
    // 297 mm is 841.9 points and 210 mm is 595.3. The printer was set to A4 without an
    // orientation, so the turned paper can only come from the page.
    EXPECT_TRUE(info.contains(u"842 x 595"_s)) << qPrintable(info);
}

// Words of a PDF with their left and top (points), read back by pdftotext -bbox.
QList<std::pair<QString, QPointF>> pdfWords(const QString& file)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-bbox"_s, file, u"-"_s});
    process.waitForFinished(30000);
    // Captures left, top and the word itself; the attributes between the top and the closing
    // bracket are skipped.
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"_s);
    QList<std::pair<QString, QPointF>> words;
    for (const auto& m : word.globalMatch(QString::fromUtf8(process.readAllStandardOutput())))
        words << std::pair{m.captured(3),
                           QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())};
    return words;
}

// Whatever the printer's paper and margins, a page prints where the PDF writer puts it: a
// certificate page on the whole paper, a statement page at its place inside the margins.
TEST(PrintPagesToPrinter, PagesKeepTheirTrueSizeAndPlace)
{
    QTemporaryDir dir;
    TPrintPages pages;
    pages.append(page(u"CERTIFICATEWORD"_s));
    TPrintPage inside = page(u"STATEMENTWORD"_s);
    // The pixel size follows the place at the same 96 per inch: 170 mm gives 643 and 267 mm gives
    // 1009. The word thus stays equally far from its picture's corner as on the first page.
    inside.placeMm = QRectF(20, 15, 170, 267);
    inside.size = QSize(643, 1009);
    pages.append(inside);
    const QString written = dir.filePath(u"written.pdf"_s);
    QString error;
    ASSERT_TRUE(WritePagesToPdf(pages, written, &error)) << qPrintable(error);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(u"printed.pdf"_s);
    printer.setOutputFileName(printed);
    // Letter paper and 25 mm margins contradict both pages on purpose; the result must still be
    // A4, with every word where WritePagesToPdf puts it.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
    ASSERT_TRUE(PrintPagesToPrinter(pages, printer, 1, 2, &error)) << qPrintable(error);
    EXPECT_TRUE(pdfInfo(printed).contains(u"595 x 842"_s)) << qPrintable(pdfInfo(printed));
    const auto expected = pdfWords(written);
    const auto got = pdfWords(printed);
    ASSERT_EQ(expected.size(), 2);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        // 0.3 points is about 0.1 mm.
        EXPECT_NEAR(got[i].second.x(), expected[i].second.x(), 0.3) << qPrintable(got[i].first);
        EXPECT_NEAR(got[i].second.y(), expected[i].second.y(), 0.3) << qPrintable(got[i].first);
    }
    // 100 px from the corner is 26.5 mm: the statement page's word lies 20 mm further right.
    EXPECT_NEAR(got[1].second.x() - got[0].second.x(), 20 * 72 / 25.4, 0.3);
}

TEST(PrintPagesToPrinter, AJobThatCannotBeWrittenFails)
{
    TPrintPages pages;
    pages.append(page(u"LOST"_s));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder is missing, so the PDF cannot be opened for writing.
    printer.setOutputFileName(u"/nonexistent-folder/job.pdf"_s);
    QString error;
    EXPECT_FALSE(PrintPagesToPrinter(pages, printer, 1, 1, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ValuesOutsideArea, NamesTheValuesThePrinterCannotReach)
{
    TPrintPages pages;
    TPrintPage first = page(u"x"_s);
    // 10 px is 2.6 mm from the edge, 100 px 26.5 mm.
    first.values = {{QRect(10, 100, 50, 12), u"NEARLEFT"_s},
                    {QRect(100, 100, 50, 12), u"INSIDE"_s},
                    {QRect(700, 1100, 90, 12), u"NEARCORNER"_s}};
    pages.append(first);
    TPrintPage second = page(u"y"_s);
    second.placeMm = QRectF(1, 1, 200, 280);
    second.values = {{QRect(0, 200, 40, 12), u"SHIFTED"_s},
                     {QRect(10, 100, 50, 12), u"NEARLEFT"_s}};
    pages.append(second);
    const QRectF printable(4, 4, 202, 289);
    // The area reaches from 4 to 206 mm across. NEARCORNER ends at 790 px, or 209 mm, and SHIFTED
    // starts at 1 mm because its page is placed there. NEARLEFT is outside on both pages but is
    // listed once, where it first occurs.
    EXPECT_EQ(ValuesOutsideArea(pages, 1, 2, printable),
              (QStringList{u"NEARLEFT"_s, u"NEARCORNER"_s, u"SHIFTED"_s}));
    EXPECT_EQ(ValuesOutsideArea(pages, 2, 2, printable),
              (QStringList{u"SHIFTED"_s, u"NEARLEFT"_s}));
    EXPECT_TRUE(ValuesOutsideArea(pages, 1, 2, QRectF(0, 0, 210, 297)).isEmpty());
}

TEST(PagePreview, ZoomAndTwoPages)
{
    // Declared before the preview, which works on this object through the pointer, so the pages
    // outlive it.
    TPrintPages pages;
    pages.append(page(u"ONE"_s));
    TPagePreview preview;
    preview.setPages(&pages);
    EXPECT_EQ(preview.pageNo(), 1);
    preview.setZoom(1.0);
    const QSize single = preview.pageSize();
    preview.setZoom(2.0);
    EXPECT_NEAR(preview.pageSize().width(), 2 * single.width(), 1);
    const QSize oneWide = preview.sizeHint();
    preview.setTwoPages(true); // one page only: still one page wide
    EXPECT_EQ(preview.sizeHint(), oneWide);
    pages.append(page(u"TWO"_s));
    // Called again after the append, so that the hint read next counts the second page.
    preview.setTwoPages(true);
    EXPECT_GT(preview.sizeHint().width(), oneWide.width() + preview.pageSize().width() / 2);
    // Page 3 of 2 is refused and the current page stays.
    preview.setPageNo(3);
    EXPECT_EQ(preview.pageNo(), 1);
    preview.setPageNo(2);
    EXPECT_EQ(preview.pageNo(), 2);
    EXPECT_LT(preview.fitZoom(QSize(400, 400), false), preview.fitZoom(QSize(400, 400), true));
}
