/*
 * Covers the way from a certificate row to drawn pages: choosing the statement's text, filling its
 * markers, splitting it into pages, and composing certificate, statement and alignment pages. The
 * first three tests work on values in memory; the fixture's tests store a certificate in a filled
 * database on each engine and hand its id to TPrintPages. Pages are checked by playing their
 * pictures through PlayPicture, which gives back the drawn texts, frames and lines, so the checks
 * compare content and coordinates instead of pixels.
 */
#include "printing/pageunits.h"
#include "printing/printpages.h"
#include "printing/printrecord.h"
#include "printing/statement.h"
#include "recordingdevice.h"
#include "storage/datamodel.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "support/testdatabase.h"

#include <QDate>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList AllTexts = {u"cor_type"_s, u"statement_text"_s, u"statement_eu"_s,
                              u"statement_pem"_s};
// The same list without statement_pem, for a database whose table lacks that field.
const QStringList NoPem = {u"cor_type"_s, u"statement_text"_s, u"statement_eu"_s};

} // namespace

// The cases fix an order of decisions. CH and NO take statement_text for each kind tried with
// them, even skEu and skPem. For other destinations skEfta takes statement_text, skPem takes
// statement_pem, and the rest take statement_eu. A field that is not in the list is passed over:
// skPem to TR falls back to statement_eu, and to statement_text when that is the only one.
TEST(Statement, TextChosenByKindAndDestination)
{
    struct Case
    {
        int kind;
        const char* dest;
        QStringList fields;
        QString expected;
    } cases[] = {
        {skEu, "CH", AllTexts, u"statement_text"_s},
        {skPem, "NO", AllTexts, u"statement_text"_s},
        {skByCountry, "CH", AllTexts, u"statement_text"_s},
        {skByCountry, "PL", AllTexts, u"statement_eu"_s},
        {skByCountry, "", AllTexts, u"statement_eu"_s},
        {skEfta, "PL", AllTexts, u"statement_text"_s},
        {skEu, "PL", AllTexts, u"statement_eu"_s},
        {skPem, "TR", AllTexts, u"statement_pem"_s},
        {skPem, "TR", NoPem, u"statement_eu"_s},
        {skPem, "TR", {u"statement_text"_s}, u"statement_text"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseStatementField(c.kind, QString::fromUtf8(c.dest), c.fields), c.expected)
            << "kind " << c.kind << " to " << c.dest;
    EXPECT_FALSE(IsEftaDestination(u"F"_s));
    EXPECT_TRUE(IsEftaDestination(u"LI"_s));
}

// A marker is replaced by the field's value as HTML: special characters are escaped first and line
// breaks, CRLF or LF, become br tags. Dates print as dd.MM.yyyy and lose their time. The table
// name may be in capitals. Another table, an unknown field, a null value or a marker without a
// table leaves nothing behind, but a marker that is never closed stays in the text as it is.
TEST(Statement, MarkersReplaced)
{
    // One field for each kind of value the cases need: plain text, several lines, markup
    // characters, a date, a date with time and a null.
    const TPrintRow cert{{u"cor_number"_s, u"AB1"_s},
                         {u"order_place"_s, u"KYIV"_s},
                         {u"cor_remarks"_s, u"line one\r\nline two"_s},
                         {u"order_conds"_s, u"a <b> & c\nd"_s},
                         {u"cor_fill_date"_s, QDate(2026, 1, 5)},
                         {u"order_date"_s, QDateTime(QDate(2026, 1, 6), QTime(9, 45))},
                         {u"cor_md_num"_s, QVariant()}};
    struct Case
    {
        QString html;
        QString expected;
    } cases[] = {
        {u"<p>[=cert->cor_number=][=CERT->order_place=]</p>"_s, u"<p>AB1KYIV</p>"_s},
        {u"[=cert->cor_remarks=]"_s, u"line one<br>line two"_s},
        {u"[=cert->order_conds=]"_s, u"a &lt;b&gt; &amp; c<br>d"_s},
        {u"[=cert->cor_fill_date=] [=cert->order_date=]"_s, u"05.01.2026 06.01.2026"_s},
        {u"x[=cert_client->cor_cli_name=]y"_s, u"xy"_s},
        {u"x[=cert->nosuch=]y[=cert->cor_md_num=]z[=nofield=]"_s, u"xyz"_s},
        {u"[=cert->cor_number=] [=cert->order_place"_s, u"AB1 [=cert->order_place"_s},
        {u"no markers"_s, u"no markers"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceStatementMarkers(c.html, cert), c.expected) << qPrintable(c.html);
}

TEST(Statement, PaginatedIntoPagePictures)
{
    QString html;
    for (int i = 1; i <= 150; ++i)
        html += u"<p>PARAGRAPH%1</p>"_s.arg(i);
    // 190 x 277 mm is A4 less 10 mm on every side.
    const QList<QPicture> pages = PaginateStatement(html, QSizeF(190, 277), StatementFont());
    ASSERT_GE(pages.size(), 3);
    // Lines of a neighbour page that touch the page's edge are clipped away: only lines
    // whose baseline lies on the page are seen on it.
    QStringList seen;
    for (const QPicture& page : pages)
        for (const TDrawnText& text : PlayPicture(page).texts)
            if (text.origin.y() >= 0 && text.origin.y() <= TPageUnits().px(277))
                seen << text.text;
    // The list is searched for the whole string, so PARAGRAPH10 does not count as PARAGRAPH1.
    EXPECT_TRUE(seen.contains(u"PARAGRAPH1"_s));
    EXPECT_TRUE(seen.contains(u"PARAGRAPH150"_s));
    // A paragraph from the middle must be seen exactly once: zero would mean a line lost at a page
    // break, two a line repeated on the next page.
    EXPECT_EQ(seen.count(u"PARAGRAPH75"_s), 1);
}

class PrintPagesTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        QString error;
        ASSERT_TRUE(FillDefaultDatabase(*test.db(), &error)) << qPrintable(error);
    }

    // The type is a variant so that a test can store a null one. The destination is also part of
    // the number: "DE" gives NUMDE, the text by which the tests recognise the certificate's data
    // on a page.
    qint64 addCertificate(const QVariant& corType, const QString& dest)
    {
        TDbTable cert(test.db());
        EXPECT_TRUE(cert.open(u"cert"_s, u"cor_id"_s));
        EXPECT_TRUE(cert.append());
        cert.setField(u"cor_type", corType);
        cert.setField(u"cor_lang", u"EN"_s);
        cert.setField(u"cor_number", u"NUM%1"_s.arg(dest));
        cert.setField(u"cor_dest_code", dest);
        cert.setField(u"order_conds", u"CONDITIONS"_s);
        EXPECT_TRUE(cert.post()) << qPrintable(cert.lastError());
        return cert.field(u"cor_id").toLongLong();
    }

    // The index counts from 0, unlike the page ranges given to the printer.
    QStringList texts(const TPrintPages& pages, int index)
    {
        return PlayPicture(pages.page(index).picture).textList();
    }

    TestDatabase test{GetParam()};
};

TEST_P(PrintPagesTest, CertificatePageInEveryMode)
{
    const qint64 corId = addCertificate(1, u"DE"_s);
    for (int mode : {pmDataOnly, pmBlankOnly, pmDataOnBlank}) {
        // A new object for each mode keeps the count at one and the texts of the modes apart.
        TPrintPages pages;
        ASSERT_TRUE(pages.MakePrintablePage(*test.db(), corId, mode, tkCertificate))
            << qPrintable(pages.lastError());
        ASSERT_EQ(pages.PageCount(), 1);
        const QStringList drawn = texts(pages, 0);
        // The number is data and EUR.1 is a caption of the blank, so each is missing in exactly
        // one mode: the number in pmBlankOnly, the caption in pmDataOnly. pmDataOnBlank shows
        // both.
        EXPECT_EQ(drawn.contains(u"NUMDE"_s), mode != pmBlankOnly) << mode;
        EXPECT_EQ(drawn.contains(u"EUR.1"_s), mode != pmDataOnly) << mode;
        EXPECT_FALSE(pages.page(0).isLandscape());
    }
}

TEST_P(PrintPagesTest, UnusableTypeOrTemplateAppendsNothing)
{
    // One object takes all three attempts, so the count of 0 at the end covers each of them: a
    // null type, type 9, and a template that does not parse.
    TPrintPages pages;
    EXPECT_FALSE(
        pages.MakePrintablePage(*test.db(), addCertificate({}, u"DE"_s), 3, tkCertificate));
    EXPECT_FALSE(pages.MakePrintablePage(*test.db(), addCertificate(9, u"DE"_s), 3, tkCertificate));
    // Replaces the stored template by one whose tags are never closed. Type 1 cannot be used for
    // the rest of this test.
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_types SET print_mask = ? WHERE cor_type = 1"_s,
                                {u"<mask><header>"_s}));
    EXPECT_FALSE(pages.MakePrintablePage(*test.db(), addCertificate(1, u"DE"_s), 3, tkCertificate));
    EXPECT_EQ(pages.PageCount(), 0);
    EXPECT_FALSE(pages.lastError().isEmpty());
}

// Parsed templates are kept between pages; a template changed in the database is used at
// once, and the old one again when it is put back.
TEST_P(PrintPagesTest, ChangedTemplatePrintsAtOnce)
{
    const qint64 corId = addCertificate(1, u"DE"_s);
    // Composes with a new TPrintPages on every call, so a template kept from an earlier call can
    // only come from outside the object. The result is empty unless there is exactly one page,
    // which keeps page 0 from being read when composing failed.
    const auto captions = [&] {
        TPrintPages pages;
        EXPECT_TRUE(pages.MakePrintablePage(*test.db(), corId, pmBlankOnly, tkCertificate))
            << qPrintable(pages.lastError());
        return pages.PageCount() == 1 ? texts(pages, 0) : QStringList();
    };
    const QStringList before = captions();
    ASSERT_TRUE(before.contains(u"EUR.1"_s));
    // The template is read as stored, so that the very same text can be put back at the end.
    QList<QVariantList> rows;
    ASSERT_TRUE(
        test.db()->selectRows(u"SELECT print_mask FROM cert_types WHERE cor_type = 1"_s, {}, rows));
    ASSERT_EQ(rows.size(), 1);
    const QString stored = rows[0][0].toString();
    // Without this caption in the template the replacement would change nothing and the test would
    // prove nothing.
    ASSERT_TRUE(stored.contains(u"EUR.1"_s));
    QString changed = stored;
    changed.replace(u"EUR.1"_s, u"EUR.ONE"_s);
    ASSERT_TRUE(
        test.db()->exec(u"UPDATE cert_types SET print_mask = ? WHERE cor_type = 1"_s, {changed}));
    const QStringList after = captions();
    EXPECT_FALSE(after.contains(u"EUR.1"_s));
    EXPECT_TRUE(after.contains(u"EUR.ONE"_s));
    ASSERT_TRUE(
        test.db()->exec(u"UPDATE cert_types SET print_mask = ? WHERE cor_type = 1"_s, {stored}));
    // The whole list is compared, so any other caption left over from the changed template is
    // noticed too.
    EXPECT_EQ(captions(), before);
}

TEST_P(PrintPagesTest, StatementFollowsItsFirstPage)
{
    TPrintPages pages;
    // The kind is skEu but the destination is CH, so the destination decides and the text that
    // mentions EFTA is expected on the second page.
    ASSERT_TRUE(pages.ComposeStatementPages(*test.db(), addCertificate(1, u"CH"_s), skEu,
                                            QSizeF(210, 297), QMarginsF(10, 10, 10, 10)));
    ASSERT_GE(pages.PageCount(), 2);
    EXPECT_FALSE(texts(pages, 0).filter(u"APPLICATION FOR A MOVEMENT CERTIFICATE"_s).isEmpty());
    // Joined because a line can be drawn in several pieces; the words are looked for in the whole
    // page.
    const QString text = texts(pages, 1).join(u' ');
    EXPECT_TRUE(text.contains(u"EFTA"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"CONDITIONS"_s));
    // The place is the paper less its margins: 210 - 2 * 10 = 190 mm wide and 297 - 2 * 10 = 277
    // mm high, starting at 10, 10.
    EXPECT_EQ(pages.page(1).placeMm, QRectF(10, 10, 190, 277));
}

// The page held against a pre-printed blank: the blank's frames and captions and the cross
// marks on A4, all moved by the printer's calibration and by nothing else.
TEST_P(PrintPagesTest, AlignmentPageMovedByTheCalibration)
{
    const qint64 corId = addCertificate(1, u"DE"_s);
    // The reference: the same blank composed without any offset. Every expected position below is
    // taken from it and then shifted.
    TPrintPages blank;
    ASSERT_TRUE(blank.MakePrintablePage(*test.db(), corId, pmBlankOnly, tkCertificate));
    const TDrawing form = PlayPicture(blank.page(0).picture);
    // With no frames the loop over them would pass without checking anything.
    ASSERT_FALSE(form.rects.isEmpty());
    const TPageUnits units;
    // Half the length of a cross stroke; a cross therefore spans 10 mm each way around its mark.
    const int arm = units.px(5);
    const int inset = units.px(15);
    const QSize a4(units.px(210), units.px(297));

    // No offset, whole millimetres and halves, with a negative value on each axis, so a swapped
    // axis or a lost sign gives a wrong position.
    const QPointF offsets[] = {{0, 0}, {3, -2}, {-1.5, 4.5}};
    for (const QPointF& offsetMm : offsets) {
        SCOPED_TRACE(qPrintable(u"offset %1, %2 mm"_s.arg(offsetMm.x()).arg(offsetMm.y())));
        TPrintPages pages;
        ASSERT_TRUE(pages.MakeAlignmentPage(*test.db(), corId, offsetMm))
            << qPrintable(pages.lastError());
        ASSERT_EQ(pages.PageCount(), 1);
        const TPrintPage& page = pages.page(0);
        EXPECT_EQ(page.size, a4);
        EXPECT_EQ(page.paperMm, QSizeF(210, 297));
        EXPECT_EQ(page.placeMm, QRectF(0, 0, 210, 297));

        // Converted to pixels by the same TPageUnits as the paper and the marks, one axis at a
        // time.
        const QPointF shift(units.px(offsetMm.x()), units.px(offsetMm.y()));
        const TDrawing drawn = PlayPicture(page.picture);
        // Every frame where the offset puts it, at its own size.
        for (const QRectF& frame : form.rects)
            EXPECT_TRUE(drawn.rects.contains(frame.translated(shift)))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // Every printed caption moved alike (a picture played inside another places its
        // baselines a fraction of a pixel apart); no data of the certificate.
        for (const TDrawnText& caption : form.texts) {
            const bool found =
                std::any_of(drawn.texts.cbegin(), drawn.texts.cend(), [&](const TDrawnText& text) {
                    // What is left between the drawn and the expected origin once the shift is
                    // taken into account.
                    const QPointF apart = text.origin - (caption.origin + shift);
                    return text.text == caption.text && qAbs(apart.x()) < 0.01 &&
                           qAbs(apart.y()) < 0.5;
                });
            EXPECT_TRUE(found) << qPrintable(caption.text);
        }
        EXPECT_EQ(drawn.find(u"NUMDE"_s), nullptr);
        // The cross marks: near 15 mm in from each corner and near the middle, each clear of
        // every caption of the blank.
        const QPoint targets[] = {{inset, inset},
                                  {a4.width() - inset, inset},
                                  {inset, a4.height() - inset},
                                  {a4.width() - inset, a4.height() - inset},
                                  {a4.width() / 2, a4.height() / 2}};
        // The marks come in the order of the targets: top left, top right, bottom left, bottom
        // right, middle. The loop pairs them by index.
        ASSERT_EQ(page.marks.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const QPoint mark = page.marks[i];
            // A mark may move away from its target to get clear of a caption, but by no more than
            // 25 mm.
            EXPECT_LE(QLineF(mark, targets[i]).length(), units.px(25)) << i;
            // Marks and captions are both compared before the shift. As the offset moves them
            // alike, a cross that is clear here is also clear on the shifted page.
            const QRect cross(mark - QPoint(arm, arm), mark + QPoint(arm, arm));
            for (const QRect& caption : blank.page(0).captions)
                EXPECT_FALSE(cross.intersects(caption))
                    << "mark " << i << " on the caption at " << caption.x() << "," << caption.y();
            // The stored mark does not include the calibration, while the drawn lines do, so the
            // shift is added here.
            const QPointF at = QPointF(mark) + shift;
            // QLineF compares start and end points in order, so the strokes must be drawn from
            // left to right and from top to bottom to be found.
            EXPECT_TRUE(drawn.lines.contains(QLineF(at - QPointF(arm, 0), at + QPointF(arm, 0))))
                << mark.x() << "," << mark.y();
            EXPECT_TRUE(drawn.lines.contains(QLineF(at - QPointF(0, arm), at + QPointF(0, arm))))
                << mark.x() << "," << mark.y();
        }
        // One decimal is always printed: the offset 3, -2 reads "X 3.0 mm, Y -2.0 mm".
        const QString label =
            u"X %1 mm, Y %2 mm"_s.arg(offsetMm.x(), 0, 'f', 1).arg(offsetMm.y(), 0, 'f', 1);
        EXPECT_TRUE(drawn.textList().join(u' ').contains(label)) << qPrintable(label);
    }
}

// Makes two tests out of each TEST_P above, one per engine. Without it they would not run at all.
INSTANTIATE_TEST_SUITE_P(Engines, PrintPagesTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
