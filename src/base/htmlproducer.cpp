/*
 * Collects the page as a list of lines and remembers in a few bits which parts are open. Starting
 * or ending a section closes the open table first, and a new table closes the one before it, so
 * the end tags come in the right order even when the caller leaves them out. Rows and headers do
 * not look at these bits: they belong between OpenTable and CloseTable.
 */
#include "htmlproducer.h"

using namespace Qt::Literals::StringLiterals;

THtmlProducer::THtmlProducer() : FHexColor(u"#808080"_s), FBgColor(u"#E2E2E2"_s)
{
    Open();
}

QString THtmlProducer::headLine()
{
    // The head declares windows-1251, so the page has to be encoded that way when it is written
    // out as bytes.
    return u"<html><head><meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
           u"charset=windows-1251\"><title></title></head><body>"_s;
}

void THtmlProducer::clear()
{
    FLines.clear();
    // The open parts are forgotten with the lines; a bit left set would put an end tag without its
    // start tag into the new page.
    FEditState = 0;
}

void THtmlProducer::Open()
{
    clear();
    add(headLine());
}

QString THtmlProducer::text() const
{
    return FLines.join(u'\n');
}

// Sections do not nest: an open one is ended first. The divider is only noted here and written by
// EndSection.
void THtmlProducer::BeginSection(bool UseDivider)
{
    EndSection();
    if (!FHexColor.isEmpty())
        add(u"<table width=\"100%\" border=\"0\" cellspacing=\"1\" bordercolor=\"%1\">"_s.arg(
            FHexColor));
    else
        add(u"<table width=\"100%\" border=\"0\" cellspacing=\"1\">"_s);
    add(u"<tr><td>"_s);
    FEditState |= SectionBit;
    if (UseDivider)
        FEditState |= DividerBit;
    else
        FEditState &= quint8(~DividerBit);
}

// Does nothing when no part is open, since each end tag depends on its bit. The divider comes
// after the section's own end tags, so it stands between two sections.
void THtmlProducer::EndSection()
{
    // The table lies inside the section's cell, so it must be closed before that cell.
    CloseTable();
    if (FEditState & SectionBit)
        add(u"</td></tr></table>"_s);
    FEditState &= quint8(~SectionBit);
    if (FEditState & DividerBit)
        InsDivider();
    FEditState &= quint8(~DividerBit);
}

void THtmlProducer::InsDivider()
{
    add(u"<table><tr><td></td></tr></table>"_s);
}

void THtmlProducer::OpenTable(const QList<int>& Columns, bool ABorder)
{
    CloseTable();
    add(ABorder ? u"<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>"_s
                : u"<table width=\"100%\"><tr>"_s);
    // The first row is empty and only sets the widths: {30, 70} gives two cells of 30% and 70%.
    for (int width : Columns)
        add(u"<td width=\"%1%\"></td>"_s.arg(width));
    add(u"</tr>"_s);
    FEditState |= TableBit;
}

void THtmlProducer::InsHeader(int ColumnsCount, const QString& AText)
{
    const QString cell =
        FBgColor.isEmpty()
            ? u"<td colspan=\"%1\" align=\"center\">"_s.arg(ColumnsCount)
            : u"<td colspan=\"%1\" align=\"center\" bgcolor=\"%2\">"_s.arg(ColumnsCount)
                  .arg(FBgColor);
    add(u"<tr>"_s + cell + AText + u"</td></tr>"_s);
}

void THtmlProducer::InsRow(const QStringList& Columns, bool ACenter)
{
    add(u"<tr valign=\"top\">"_s);
    for (const QString& text : Columns)
        add((ACenter ? u"<td align=\"center\">"_s : u"<td>"_s) + text + u"</td>"_s);
    add(u"</tr>"_s);
}

// ColumnsCount should be the table's number of columns, so that the one cell spans the whole row.
void THtmlProducer::InsSingleRow(int ColumnsCount, const QString& AColumnText)
{
    add(u"<tr valign=\"top\">"_s);
    add(u"<td colspan=\"%1\">"_s.arg(ColumnsCount) + AColumnText + u"</td></tr>"_s);
}

void THtmlProducer::CloseTable()
{
    if (FEditState & TableBit)
        add(u"</table>"_s);
    FEditState &= quint8(~TableBit);
}
