/*
 * Checks how an XML print template and a certificate record become a printed page, from the text
 * of one field up to a whole goods table. Small builders assemble templates and records; compose
 * parses the template, composes a page and replays its picture into a recording device, so texts,
 * fonts and lines can be compared instead of pixels. Expected positions are worked out with Units,
 * which has to convert as the composer does. Goods rows are stored under a key made of the
 * template's refid and tabindex, so goodsXml and withGoods have to be changed together.
 */
#include "printing/fieldtext.h"
#include "printing/goodstable.h"
#include "printing/pagecomposer.h"
#include "printing/printrecord.h"
#include "printing/printtemplate.h"
#include "recordingdevice.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both values are filled in by a single arg call, so a percent sign inside the header text cannot
// be mistaken for the second placeholder. The template declares one page and supplies only page1.
QString templateXml(const QString& elements, const QString& header = {})
{
    return u"<mask name=\"t\"><header><pages>1</pages>%1</header><page1>%2</page1></mask>"_s.arg(
        header, elements);
}

// A parse error is recorded as a test failure, and a default template is returned so that the
// caller does not read an empty optional.
TPrintTemplate parsed(const QString& xml)
{
    QString error;
    const auto tmpl = ParsePrintTemplate(xml, &error);
    EXPECT_TRUE(tmpl) << qPrintable(error);
    return tmpl.value_or(TPrintTemplate());
}

// Offers text, a date, a null value in cor_remarks and the key 3 in cor_cli1_id. There is
// deliberately no cor_cli2_id, which the lookup test for other tables relies on.
TPrintRecord record(const QString& lang = u"UK"_s)
{
    TPrintRecord record;
    record.corId = 7;
    record.cert = {{u"cor_lang"_s, lang},           {u"cor_number"_s, u"AB 123"_s},
                   {u"cor_md_num"_s, u"UA100/1"_s}, {u"cor_md_date"_s, QDate(2026, 1, 5)},
                   {u"cor_remarks"_s, QVariant()},  {u"cor_cli1_id"_s, 3}};
    return record;
}

// If composing fails, the failure is recorded and an empty drawing comes back. Tests that expect a
// failure, or need the page's overflow data, therefore call ComposePage themselves.
TDrawing compose(const QString& xml, int mode, const TPrintRecord& rec = record(),
                 const TComposeOptions& options = {})
{
    QString error;
    const auto page = ComposePage(parsed(xml), rec, mode, options, &error);
    EXPECT_TRUE(page) << qPrintable(error);
    return page ? PlayPicture(page->picture) : TDrawing();
}

// Every caption made here has the same position and size, so tests tell captions apart by their
// text. The attributes go straight into the tag and have to include prn for the caption to print.
QString caption(const QString& text, const QString& attributes)
{
    return u"<e type=\"3\" left=\"10\" top=\"10\" width=\"50\" height=\"10\" %1>"
           "<caption>%2</caption></e>"_s.arg(attributes, text);
}

const TPageUnits Units;

} // namespace

TEST(FieldText, BuildsFromRightToLeft)
{
    // The field called empty holds a null value and blank holds only spaces; both count as having
    // no text. A name that is not in the row at all is a different matter and an error, as the
    // last check shows.
    const TPrintRow row{{u"num"_s, u"UA100"_s},
                        {u"date"_s, QDate(2026, 1, 5)},
                        {u"empty"_s, QVariant()},
                        {u"blank"_s, u"  "_s},
                        {u"name"_s, u"Steel"_s},
                        {u"adr"_s, u"Kyiv"_s},
                        {u"stamp"_s, QDateTime(QDate(2026, 3, 2), QTime(14, 35, 10))}};
    // Parts are joined from the last to the first, and a connector such as [from] is kept only if
    // there is already text to its right. So num;[from];empty shrinks to "UA100", while
    // empty;[from];date keeps the leading connector, since the left side is not considered. For
    // the unknown language XX the connector is empty and the values run together as
    // "UA10005.01.2026".
    struct Case
    {
        const char* list;
        const char* lang;
        QString expected;
    } cases[] = {
        {"num;[from];date", "UK", u"UA100 від 05.01.2026"_s},
        {"num;[from];empty", "UK", u"UA100"_s},
        {"empty;[from];date", "UK", u" від 05.01.2026"_s},
        {"empty;[from];date", "EN", u" from 05.01.2026"_s},
        {"num;[from];date", "XX", u"UA10005.01.2026"_s},
        {"[crlf];empty;blank", "UK", u""_s},
        {"[crlf];name", "UK", u"\nSteel"_s},
        {"name;[crlf];adr", "UK", u"Steel\nKyiv"_s},
        {"name;[crlf];empty", "UK", u"Steel"_s},
        {"name;[comma];adr;[sp];num", "UK", u"Steel, Kyiv UA100"_s},
        {"name;[comma];blank", "UK", u"Steel"_s},
        {"", "UK", u""_s},
        // A date stamped with its time prints as the day.
        {"stamp", "UK", u"02.03.2026"_s},
        {"num;[from];stamp", "EN", u"UA100 from 02.03.2026"_s},
    };
    for (const Case& c : cases) {
        QString error;
        const auto text =
            BuildFieldText(QString::fromUtf8(c.list), row, QString::fromUtf8(c.lang), &error);
        // Has to be an ASSERT, because the next check dereferences the optional.
        ASSERT_TRUE(text) << c.list << ": " << qPrintable(error);
        EXPECT_EQ(*text, c.expected) << c.list << " in " << c.lang;
    }
    QString error;
    EXPECT_FALSE(BuildFieldText(u"name;nosuchfield"_s, row, u"UK"_s, &error));
    EXPECT_TRUE(error.contains(u"nosuchfield"_s));
}

TEST(FieldText, OtherTablesByKey)
{
    TPrintRecord rec = record();
    TPrintRow client;
    client = {{u"cor_cli_name"_s, u"Steel Works"_s}};
    // Rows of other tables are filed under table, key field and key value. The entry for key 0 is
    // present but holds no row.
    rec.related.insert(TPrintRecord::relatedKey(u"cert_client"_s, u"cor_cli_id"_s, 3), client);
    rec.related.insert(TPrintRecord::relatedKey(u"cert_client"_s, u"cor_cli_id"_s, 0),
                       std::nullopt);
    QString error;
    // The key list names the certificate field that holds the value, then the field to match in
    // the other table. cor_cli1_id is 3, so the client filed under 3 is found, even though the
    // table name is given in capitals.
    EXPECT_EQ(
        FieldText(rec, u"CERT_CLIENT"_s, u"cor_cli_name"_s, u"cor_cli1_id;cor_cli_id"_s, &error),
        u"Steel Works"_s);
    // With only one name in the key list there is no field to match, and the text is empty.
    EXPECT_EQ(FieldText(rec, u"cert_client"_s, u"cor_cli_name"_s, u"cor_cli1_id"_s, &error), u""_s);
    // The certificate has no such field and no client row is found for it, which gives an empty
    // text.
    EXPECT_EQ(
        FieldText(rec, u"cert_client"_s, u"cor_cli_name"_s, u"cor_cli2_id;cor_cli_id"_s, &error),
        u""_s);
    // The table is the certificate itself, again regardless of case, so no key list is needed.
    EXPECT_EQ(FieldText(rec, u"Cert"_s, u"cor_number"_s, {}, &error), u"AB 123"_s);
}

TEST(ParsePrintTemplate, RejectsUnusableTemplates)
{
    // The reason is only a fragment that the error text must contain. The last template announces
    // two pages but has just page1, so the error has to name page2.
    struct Case
    {
        QString xml;
        const char* reason;
    } cases[] = {
        {u""_s, "empty"},
        {u"<mask><header></mask>"_s, "well-formed"},
        {u"<mask><page1/></mask>"_s, "header"},
        {u"<mask><header><pages>2</pages></header><page1/></mask>"_s, "page2"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ParsePrintTemplate(c.xml, &error)) << qPrintable(c.xml);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << qPrintable(error);
    }
}

TEST(ParsePrintTemplate, HeaderDefaultsAndOrientation)
{
    // A width that is not a number falls back to 210 and not to the 0 that TemplateNumber gives
    // for such text. Values that are absent get their defaults as well.
    const TPrintTemplate plain = parsed(u"<m><header><width>x</width></header><page1/></m>"_s);
    EXPECT_EQ(plain.width, 210);
    EXPECT_EQ(plain.height, 297);
    EXPECT_EQ(plain.loffset, 10);
    EXPECT_EQ(plain.toffset, 10);
    EXPECT_EQ(TemplatePageSize(plain), QSize(Units.px(210), Units.px(297)));
    // Orientation 1 swaps the two sides of the page; the default measures remain 210 by 297.
    const TPrintTemplate landscape =
        parsed(u"<m><header><orient>1</orient></header><page1/></m>"_s);
    EXPECT_EQ(TemplatePageSize(landscape), QSize(Units.px(297), Units.px(210)));
    // Comma and point are both accepted as the decimal sign, and text that is not a number counts
    // as 0.
    EXPECT_EQ(TemplateNumber(u"12,5"_s), 12.5);
    EXPECT_EQ(TemplateNumber(u"12.5"_s), 12.5);
    EXPECT_EQ(TemplateNumber(u"abc"_s), 0);
}

TEST(ComposePage, PrintModesChooseBlankAndDataElements)
{
    // Only the exact value 1 for prn lets an element print, so "yes" is treated like 0. The last
    // element is a database field that is marked as belonging to the blank.
    const QString xml = templateXml(
        caption(u"blank"_s, u"prn=\"1\" blank=\"1\""_s) + caption(u"data"_s, u"prn=\"1\""_s) +
        caption(u"never"_s, u"prn=\"0\" blank=\"1\""_s) + caption(u"never2"_s, u"prn=\"yes\""_s) +
        u"<e type=\"2\" prn=\"1\" blank=\"1\" left=\"1\" top=\"1\" width=\"40\" height=\"5\">"
        "<dbfield>cor_number</dbfield></e>"_s);
    // The marked database field appears only when blank and data are printed together: its mark
    // keeps it out of the data-only mode, and being a field keeps it out of the blank-only mode.
    struct Case
    {
        int mode;
        QStringList printed;
    } cases[] = {
        {pmDataOnly, {u"data"_s}},
        {pmBlankOnly, {u"blank"_s}},
        {pmDataOnBlank, {u"blank"_s, u"data"_s, u"AB 123"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose(xml, c.mode).textList(), c.printed) << "mode " << c.mode;
}

TEST(ComposePage, FontsCarryOverAndStylesAreBits)
{
    // The first element is not printed but still sets the font for those after it. Skipping
    // unprinted elements before their font is read would therefore break the caption "carried".
    const QString xml = templateXml(
        u"<e type=\"3\" prn=\"0\"><fname>Liberation Sans</fname><fsize>20</fsize></e>"_s +
        caption(u"carried"_s, u"prn=\"1\""_s) +
        u"<e type=\"3\" prn=\"1\" left=\"0\" top=\"30\" width=\"90\" height=\"9\">"
        "<fstyle>3</fstyle><caption>bolditalic</caption></e>"
        "<e type=\"3\" prn=\"1\" left=\"0\" top=\"60\" width=\"90\" height=\"9\">"
        "<fstyle>x</fstyle><fsize>y</fsize><caption>bold</caption></e>"_s);
    const TDrawing drawing = compose(xml, pmDataOnBlank);
    ASSERT_EQ(drawing.texts.size(), 3);
    const QFont carried = drawing.find(u"carried"_s)->font;
    EXPECT_EQ(carried.family(), u"Liberation Sans"_s);
    EXPECT_EQ(carried.pixelSize(), Units.fontPixels(20));
    // Style 3 has both style bits set and gives bold and italic together, while the family is
    // still the one from the first element.
    const QFont boldItalic = drawing.find(u"bolditalic"_s)->font;
    EXPECT_TRUE(boldItalic.bold());
    EXPECT_TRUE(boldItalic.italic());
    EXPECT_EQ(boldItalic.family(), u"Liberation Sans"_s);
    // Values that cannot be read are not carried over: the style becomes plain bold and the size
    // 10, although 20 was in force before.
    const QFont bold = drawing.find(u"bold"_s)->font;
    EXPECT_TRUE(bold.bold());
    EXPECT_FALSE(bold.italic());
    EXPECT_EQ(bold.pixelSize(), Units.fontPixels(10));
}

TEST(ComposePage, OffsetsMoveLeftAndTopOnly)
{
    const QString xml = templateXml(
        u"<e type=\"5\" prn=\"1\" blank=\"1\" left=\"20\" top=\"30\" width=\"40\" height=\"50\"/>"
        "<e type=\"4\" prn=\"1\" blank=\"1\" left=\"20\" top=\"30\" width=\"40\"/>"
        "<e type=\"4\" prn=\"1\" blank=\"1\" left=\"20\" top=\"30\" height=\"50\">"
        "<linedir>2</linedir></e>"_s,
        u"<loffset>5</loffset><toffset>7</toffset>"_s);
    const TDrawing drawing = compose(xml, pmDataOnBlank);
    ASSERT_EQ(drawing.rects.size(), 1);
    // Position and offset are converted separately and then added, since converting 25 mm in one
    // go may round to a different pixel than 20 mm plus 5 mm. Width and height take no offset.
    EXPECT_EQ(
        drawing.rects[0].toRect(),
        QRect(Units.px(20) + Units.px(5), Units.px(30) + Units.px(7), Units.px(40), Units.px(50)));
    ASSERT_EQ(drawing.lines.size(), 2);
    const QPointF start(Units.px(20) + Units.px(5), Units.px(30) + Units.px(7));
    // Without linedir a line runs to the right over its width; with linedir 2 it runs down over
    // its height.
    EXPECT_EQ(drawing.lines[0], QLineF(start, start + QPointF(Units.px(40), 0)));
    EXPECT_EQ(drawing.lines[1], QLineF(start, start + QPointF(0, Units.px(50))));
}

TEST(ComposePage, CalibrationMovesDataButNotTheBlank)
{
    const QString xml = templateXml(caption(u"blank"_s, u"prn=\"1\" blank=\"1\""_s) +
                                    caption(u"data"_s, u"prn=\"1\""_s));
    const TDrawing plain = compose(xml, pmDataOnBlank);
    TComposeOptions shifted;
    // Moves the data 2 mm to the right and 3 mm up, as y grows downwards on the page.
    shifted.dataOffsetMm = QPointF(2, -3);
    const TDrawing moved = compose(xml, pmDataOnBlank, record(), shifted);
    EXPECT_EQ(moved.find(u"blank"_s)->origin, plain.find(u"blank"_s)->origin);
    EXPECT_EQ(moved.find(u"data"_s)->origin - plain.find(u"data"_s)->origin,
              QPointF(Units.px(2), Units.px(-3)));
}

TEST(ComposePage, UnknownFieldAbandonsThePage)
{
    QString error;
    const QString xml =
        templateXml(u"<e type=\"1\" prn=\"1\" left=\"1\" top=\"1\" width=\"40\" height=\"5\">"
                    "<dbfield>cor_nonsense</dbfield></e>"_s);
    // The template itself parses without trouble, as field names are only looked up while
    // composing. One unknown name yields no page at all, and the error says which name it was.
    EXPECT_FALSE(ComposePage(parsed(xml), record(), pmDataOnBlank, {}, &error));
    EXPECT_TRUE(error.contains(u"cor_nonsense"_s));
}

namespace {

// Chained arg calls fill the lowest placeholder first, so the height goes into the goods element
// and the left edge into the first column.
QString goodsXml(double heightMm, double leftMm = 5)
{
    return templateXml(
        u"<goods type=\"7\" prn=\"1\" top=\"100\" height=\"%1\"><refid>cert_goods</refid>"
        "<tabindex>cor_id;cor_g_num</tabindex>"
        "<col left=\"%2\" width=\"60\"><fname>Times New Roman</fname><fsize>10</fsize>"
        "<dbfield>cor_g_num;[sp];cor_g_name</dbfield></col>"
        "<col left=\"120\" width=\"30\"><dbfield>cor_g_quant;[sp];cor_g_unit_name</dbfield>"
        "</col></goods>"_s.arg(heightMm)
            .arg(leftMm));
}

TPrintRecord withGoods(int lines)
{
    TPrintRecord rec = record();
    QList<TPrintRow> rows;
    for (int i = 1; i <= lines; ++i) {
        const TPrintRow row{{u"cor_g_num"_s, i},
                            {u"cor_g_name"_s, u"Steel pipes, line %1"_s.arg(i)},
                            {u"cor_g_quant"_s, 12.5 * i},
                            {u"cor_g_unit_name"_s, u"kg"_s}};
        rows << row;
    }
    rec.goods.insert(TPrintRecord::goodsKey(u"cert_goods"_s, u"cor_id;cor_g_num"_s), rows);
    return rec;
}

// The height in pixels that three goods lines take, from the layout itself.
int threeLinesHeight()
{
    QString error;
    // 250 mm is far more than three lines need, so the measured height is their natural one and
    // not cut short by the area.
    const TPrintTemplate tmpl = parsed(goodsXml(250));
    const auto layout =
        LayoutGoodsTable(tmpl.groups[0][0], withGoods(3).goods.begin().value().value(), u"UK"_s,
                         Units, QPoint(0, 0), &error);
    EXPECT_TRUE(layout && !layout->overflow);
    return layout ? layout->usedHeight : 0;
}

} // namespace

TEST(ComposePage, GoodsExactFitPrintsAllAndOnePixelLessWarns)
{
    // Measured instead of written down as a number, because the height of a line depends on the
    // fonts of the machine.
    const int exact = threeLinesHeight();
    ASSERT_GT(exact, 0);
    struct Case
    {
        int areaPixels;
        bool overflow;
        int lines;
    } cases[] = {{exact, false, 3}, {exact - 1, true, 2}, {exact + 50, false, 3}};
    for (const Case& c : cases) {
        QString error;
        // Turns pixels back into the millimetres a template uses, at 96 pixels per inch: 96 pixels
        // become 25.4 mm.
        const auto page = ComposePage(parsed(goodsXml(c.areaPixels * 25.4 / 96)), withGoods(3),
                                      pmDataOnBlank, {}, &error);
        ASSERT_TRUE(page) << qPrintable(error);
        EXPECT_EQ(page->goodsOverflow, c.overflow) << c.areaPixels;
        EXPECT_EQ(page->firstUnfitGoodsLine, c.overflow ? 3 : 0);
        const QStringList texts = PlayPicture(page->picture).textList();
        EXPECT_EQ(texts.contains(u"3 Steel pipes, line 3"_s), !c.overflow) << c.areaPixels;
        EXPECT_TRUE(texts.contains(u"2 Steel pipes, line 2"_s));
    }
}

TEST(ComposePage, GoodsColumnsIncludeTheLeftOffset)
{
    const TDrawing drawing = compose(goodsXml(100, 5), pmDataOnBlank, withGoods(1));
    const TDrawnText* first = drawing.find(u"1 Steel pipes, line 1"_s);
    ASSERT_TRUE(first);
    // The column's 5 mm plus the default left offset of 10 mm, since goodsXml sets no header
    // values. One pixel of tolerance is allowed.
    EXPECT_NEAR(first->origin.x(), Units.px(5) + Units.px(10), 1.0);
    EXPECT_TRUE(drawing.find(u"12.5 kg"_s));
}

TEST(ComposePage, GoodsAreaClosedUnderTheLastLine)
{
    TComposeOptions closed;
    // The options are left at their defaults, so this also shows that the unused goods area is
    // closed unless switched off.
    const TDrawing drawing = compose(goodsXml(100), pmDataOnBlank, withGoods(2), closed);
    ASSERT_EQ(drawing.lines.size(), 2);
    // The first stroke is level and starts at the left edge of the first column, offset included.
    // The second one has to be longer than it.
    EXPECT_EQ(drawing.lines[0].dy(), 0);
    EXPECT_EQ(drawing.lines[0].x1(), Units.px(5) + Units.px(10));
    EXPECT_GT(drawing.lines[1].length(), drawing.lines[0].length());
    TComposeOptions open;
    open.closeGoodsArea = false;
    EXPECT_TRUE(compose(goodsXml(100), pmDataOnBlank, withGoods(2), open).lines.isEmpty());
    // Goods rows count as data, so printing only the blank draws neither the rows nor the closing
    // strokes.
    EXPECT_TRUE(compose(goodsXml(100), pmBlankOnly, withGoods(2), closed).lines.isEmpty());
}
