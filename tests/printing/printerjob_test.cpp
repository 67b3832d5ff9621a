/*
 * Prints hand-made pages to PDF and reads the files back with the poppler tools pdfinfo and
 * pdftotext, so page ranges and paper orientation are checked on real output. The preview widget
 * is tested on the same kind of page, without a printer. Both the printing function and the
 * preview count pages from 1.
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

// The sizes are A4 in pixels at 96 to the inch: 210 mm is 793.7, rounded to 794.
TPrintPage page(const QString& text, bool landscape = false)
{
    const QSize size = landscape ? QSize(1123, 794) : QSize(794, 1123);
    TPrintPage page;
    page.size = size;
    page.paperMm = landscape ? QSizeF(297, 210) : QSizeF(210, 297);
    page.placeMm = QRectF(QPointF(0, 0), page.paperMm);
    QPainter painter(&page.picture);
    painter.drawText(QRect(100, 100, 400, 50), Qt::AlignLeft, text);
    // The painter must finish before the page is returned, since it would otherwise still be
    // drawing into the picture while the page is handed over.
    painter.end();
    return page;
}

QString pdfInfo(const QString& file)
{
    QProcess process;
    process.start(u"pdfinfo"_s, {file});
    if (!process.waitForFinished(30000))
        ADD_FAILURE() << "pdfinfo does not run (package poppler-utils?)";
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& file)
{
    QProcess process;
    // The dash as output name sends the text to standard output instead of a file.
    process.start(u"pdftotext"_s, {file, u"-"_s});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The paper is set to A4 with no orientation, so a turned sheet in the result can only come from
// PrintPagesToPrinter.
bool printToPdf(const TPrintPages& pages, const QString& file, int from, int to)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QString error;
    const bool printed = PrintPagesToPrinter(pages, printer, from, to, QMarginsF(), &error);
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
    // The line break in the pattern keeps a count such as 10 from passing as 1.
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(u"SECONDPAGE"_s));
    EXPECT_FALSE(text.contains(u"FIRSTPAGE"_s));

    const QString all = dir.filePath(u"all.pdf"_s);
    ASSERT_TRUE(printToPdf(pages, all, 1, 3));
    EXPECT_TRUE(pdfInfo(all).contains(QRegularExpression(u"Pages:\\s+3\\n"_s)));
    QString error;
    QPrinter printer;
    // A range that begins after the last page is refused.
    EXPECT_FALSE(PrintPagesToPrinter(pages, printer, 4, 5, QMarginsF(), &error));
}

TEST(PrintPagesToPrinter, LandscapeFirstPageTurnsThePaper)
{
    QTemporaryDir dir;
    TPrintPages pages;
    pages.append(page(u"WIDE"_s, true));
    const QString file = dir.filePath(u"landscape.pdf"_s);
    ASSERT_TRUE(printToPdf(pages, file, 1, 1));
    const QString info = pdfInfo(file);
    // pdfinfo gives points, 72 to the inch: 297 mm is about 842 and 210 mm about 595.
    EXPECT_TRUE(info.contains(u"842 x 595"_s)) << qPrintable(info);
}

TEST(PagePreview, ZoomAndTwoPages)
{
    // The preview keeps the pointer and sees pages appended later, so the list is declared first
    // and outlives it.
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
    preview.setTwoPages(true);
    EXPECT_GT(preview.sizeHint().width(), oneWide.width() + preview.pageSize().width() / 2);
    // A number past the last page is ignored, not cut down to 2.
    preview.setPageNo(3);
    EXPECT_EQ(preview.pageNo(), 1);
    preview.setPageNo(2);
    EXPECT_EQ(preview.pageNo(), 2);
    // For the same room the flag set to true allows the larger zoom.
    EXPECT_LT(preview.fitZoom(QSize(400, 400), false), preview.fitZoom(QSize(400, 400), true));
}
