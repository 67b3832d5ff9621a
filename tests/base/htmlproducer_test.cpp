/*
 * Checks the exact HTML lines that the producer collects for sections, tables and rows. A producer
 * starts with one head line, and later calls append lines and track whether a section and a table
 * are open. Those two flags let it close what is still pending: a new table closes the old one,
 * and ending a section closes its table first. The expected lines are compared whole, so a change
 * in spacing or attribute order shows up here.
 */
#include "base/htmlproducer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Taken from the producer, so its wording is not fixed by these tests.
const QString Head = THtmlProducer::headLine();
const QString SectionHead =
    u"<table width=\"100%\" border=\"0\" cellspacing=\"1\" bordercolor=\"#808080\">"_s;
// An empty table that follows a section begun with true. A section begun with false ends without
// it.
const QString Divider = u"<table><tr><td></td></tr></table>"_s;

// Drops the head line, so the expected lists hold only what the calls themselves added.
QStringList Body(const THtmlProducer& producer)
{
    return producer.lines().mid(1);
}

} // namespace

TEST(HtmlProducer, StartsWithTheHeadAndDefaultColours)
{
    THtmlProducer producer;
    EXPECT_EQ(producer.lines(), QStringList{Head});
    EXPECT_EQ(producer.BorderColor(), u"#808080"_s);
    EXPECT_EQ(producer.BgColor(), u"#E2E2E2"_s);
    EXPECT_FALSE(producer.SectionOpen());
    EXPECT_FALSE(producer.TableOpen());
}

TEST(HtmlProducer, SectionWithTableHeaderAndRow)
{
    THtmlProducer producer;
    producer.BeginSection(true);
    EXPECT_TRUE(producer.SectionOpen());
    // The widths are percentages. They become a first row of empty cells that sets the columns,
    // here 30% and 70%, before any content.
    producer.OpenTable({30, 70}, false);
    EXPECT_TRUE(producer.TableOpen());
    producer.InsHeader(2, u"T"_s);
    producer.InsRow({u"a"_s, u"<br>"_s}, false);
    // No CloseTable call is needed: the open table gets its closing tag first, then the section
    // cell around it, then the divider.
    producer.EndSection();
    const QStringList expected = {
        SectionHead,
        u"<tr><td>"_s,
        u"<table width=\"100%\"><tr>"_s,
        u"<td width=\"30%\"></td>"_s,
        u"<td width=\"70%\"></td>"_s,
        u"</tr>"_s,
        u"<tr><td colspan=\"2\" align=\"center\" bgcolor=\"#E2E2E2\">T</td></tr>"_s,
        u"<tr valign=\"top\">"_s,
        u"<td>a</td>"_s,
        u"<td><br></td>"_s,
        u"</tr>"_s,
        u"</table>"_s,
        u"</td></tr></table>"_s,
        Divider,
    };
    EXPECT_EQ(Body(producer), expected);
    EXPECT_FALSE(producer.SectionOpen());
    EXPECT_FALSE(producer.TableOpen());
    // The lines are joined with line feeds, with none after the last.
    EXPECT_EQ(producer.text(), (QStringList{Head} + expected).join(u'\n'));
}

TEST(HtmlProducer, LinesOfEachOperation)
{
    // The name is printed on failure, run makes the calls, and lines is what they must add after
    // the head.
    struct Case
    {
        const char* name;
        std::function<void(THtmlProducer&)> run;
        QStringList lines;
    };
    const Case cases[] = {
        {"bordered table, centred row",
         [](THtmlProducer& p) {
             p.OpenTable({100}, true);
             p.InsRow({u"x"_s}, true);
         },
         {u"<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>"_s,
          u"<td width=\"100%\"></td>"_s, u"</tr>"_s, u"<tr valign=\"top\">"_s,
          u"<td align=\"center\">x</td>"_s, u"</tr>"_s}},
        {"single row",
         [](THtmlProducer& p) { p.InsSingleRow(3, u"one"_s); },
         {u"<tr valign=\"top\">"_s, u"<td colspan=\"3\">one</td></tr>"_s}},
        {"no background colour",
         [](THtmlProducer& p) {
             // An empty colour removes the bgcolor attribute altogether instead of writing an
             // empty one.
             p.setBgColor({});
             p.InsHeader(4, u"H"_s);
         },
         {u"<tr><td colspan=\"4\" align=\"center\">H</td></tr>"_s}},
        {"grid colour as background",
         [](THtmlProducer& p) {
             p.setBgColor(u"#F0F0F0"_s);
             p.InsHeader(1, u"H"_s);
         },
         {u"<tr><td colspan=\"1\" align=\"center\" bgcolor=\"#F0F0F0\">H</td></tr>"_s}},
        {"no border colour",
         [](THtmlProducer& p) {
             p.setBorderColor({});
             p.BeginSection(false);
         },
         {u"<table width=\"100%\" border=\"0\" cellspacing=\"1\">"_s, u"<tr><td>"_s}},
        {"second table closes the first",
         [](THtmlProducer& p) {
             // An empty list of widths still writes the opening and closing tags of the width row,
             // with no cells between them.
             p.OpenTable({}, false);
             p.OpenTable({}, false);
         },
         {u"<table width=\"100%\"><tr>"_s, u"</tr>"_s, u"</table>"_s,
          u"<table width=\"100%\"><tr>"_s, u"</tr>"_s}},
        {"second section ends the first with its divider",
         [](THtmlProducer& p) {
             // The first section asked for a divider and the second did not, so exactly one
             // appears, between the two. The choice has to be remembered until the section ends.
             p.BeginSection(true);
             p.BeginSection(false);
             p.EndSection();
         },
         {SectionHead, u"<tr><td>"_s, u"</td></tr></table>"_s, Divider, SectionHead, u"<tr><td>"_s,
          u"</td></tr></table>"_s}},
        {"ending without a section adds nothing",
         [](THtmlProducer& p) {
             // Both calls may be made with nothing open, so callers need not check the flags
             // first.
             p.EndSection();
             p.CloseTable();
         },
         {}},
        {"percent signs and markup pass unchanged",
         [](THtmlProducer& p) { p.InsSingleRow(1, u"%1 <b>100%</b>"_s); },
         {u"<tr valign=\"top\">"_s, u"<td colspan=\"1\">%1 <b>100%</b></td></tr>"_s}},
    };
    for (const Case& c : cases) {
        // A new producer for each case keeps open flags and changed colours from reaching the next
        // one.
        THtmlProducer producer;
        c.run(producer);
        EXPECT_EQ(Body(producer), c.lines) << c.name;
    }
}

TEST(HtmlProducer, OpenStartsANewPage)
{
    THtmlProducer producer;
    producer.BeginSection(true);
    producer.OpenTable({50, 50}, true);
    // Open drops the unfinished section and table without writing their closing tags, since the
    // lines they belonged to are gone too.
    producer.Open();
    EXPECT_EQ(producer.lines(), QStringList{Head});
    EXPECT_FALSE(producer.SectionOpen());
    EXPECT_FALSE(producer.TableOpen());
    producer.EndSection(); // the flags went with the page: nothing pending
    EXPECT_EQ(producer.lines(), QStringList{Head});
}
