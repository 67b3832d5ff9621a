/*
 * Turns the XML of a stored template into the paragraphs, tables and formats of a QTextDocument.
 * The bytes are checked and parsed first, then the numbered text and paragraph styles are
 * gathered, then the body is walked in document order. Styles have to come before the body,
 * because an item looks its format up by number at the moment it is placed. Containers and tables
 * call each other: a table cell is read as a container one level deeper. One running tally, shared
 * by all levels, both reports the result and enforces the item limit.
 */
#include "rvxmlreader.h"

#include "richtextformats.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <pugixml.hpp>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int MaxStyles = 1000;

QString attrText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// A missing attribute, or a value that is no number such as "true", reads as 0 and so as off.
bool attrFlag(const pugi::xml_node& node, const char* name)
{
    return node.attribute(name).as_int(0) != 0;
}

QColor attrColor(const pugi::xml_node& node, const char* name)
{
    const QColor color = QColor::fromString(attrText(node, name));
    return color.isValid() ? color : QColor();
}

// Sets only what the style states; a property left out stays absent from the format, so the
// document's default shows through.
QTextCharFormat textStyle(const pugi::xml_node& node)
{
    QTextCharFormat format;
    const QString family = attrText(node, "fontname");
    if (!family.isEmpty())
        format.setFontFamilies({family});
    const double size = node.attribute("size").as_double(0);
    // A size outside the range is dropped, not clamped. A missing size reads as 0 and so leaves
    // the font size unset.
    if (size >= 1 && size <= 1638)
        format.setFontPointSize(size);
    if (attrFlag(node, "bold"))
        format.setFontWeight(QFont::Bold);
    if (attrFlag(node, "italic"))
        format.setFontItalic(true);
    if (attrFlag(node, "underline"))
        format.setFontUnderline(true);
    if (attrFlag(node, "strikeout"))
        format.setFontStrikeOut(true);
    if (const QColor color = attrColor(node, "color"); color.isValid())
        format.setForeground(color);
    if (const QColor color = attrColor(node, "bgcolor"); color.isValid())
        format.setBackground(color);
    return format;
}

QTextBlockFormat paraStyle(const pugi::xml_node& node)
{
    QTextBlockFormat format;
    const QString align = attrText(node, "align");
    if (align == u"center"_s)
        format.setAlignment(Qt::AlignHCenter);
    else if (align == u"right"_s)
        format.setAlignment(Qt::AlignRight);
    else if (align == u"justify"_s)
        format.setAlignment(Qt::AlignJustify);
    else
        format.setAlignment(Qt::AlignLeft);
    auto bounded = [&node](const char* name) {
        return qBound(0.0, node.attribute(name).as_double(0), 1000.0);
    };
    format.setLeftMargin(bounded("leftindent"));
    format.setRightMargin(bounded("rightindent"));
    // Unlike the other indents this one may be negative, which makes a hanging first line.
    format.setTextIndent(qBound(-1000.0, node.attribute("firstindent").as_double(0), 1000.0));
    format.setTopMargin(bounded("spacebefore"));
    format.setBottomMargin(bounded("spaceafter"));
    const int spacing = node.attribute("linespacing").as_int(100);
    // The value is a percentage: 150 gives one and a half lines, while 40 or 600 is ignored and
    // leaves normal spacing.
    if (spacing != 100 && spacing >= 50 && spacing <= 500)
        format.setLineHeight(spacing, QTextBlockFormat::ProportionalHeight);
    return format;
}

// Where each declared cell sits in a table, merged-away positions left out.
struct TCellPlace
{
    pugi::xml_node node;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

class TRvxmlReader
{
public:
    TRvxmlReader(QTextDocument& document, const TRvxmlLimits& limits)
        : FDocument(document), FLimits(limits)
    {}

    void readStyles(const pugi::xml_node& root)
    {
        int count = 0;
        for (const auto& style : root.child("textstyles").children("textstyle")) {
            if (++count > MaxStyles)
                break;
            // A later style with the same number replaces the earlier one. A style without a
            // number lands under -1, where an item without a number, which asks for 0, does not
            // find it.
            FTextStyles.insert(style.attribute("no").as_int(-1), textStyle(style));
        }
        // The bound applies to each kind of style separately.
        count = 0;
        for (const auto& style : root.child("parastyles").children("parastyle")) {
            if (++count > MaxStyles)
                break;
            FParaStyles.insert(style.attribute("no").as_int(-1), paraStyle(style));
        }
    }

    void readBody(const pugi::xml_node& root)
    {
        QTextCursor cursor(&FDocument);
        readContainer(root, cursor, 0);
    }

    // Running totals over the whole read, nested cells included, so the item limit holds for the
    // document and not per container.
    TRvxmlReadInfo info;

private:
    QTextCharFormat charFormat(const pugi::xml_node& item) const
    {
        // A number that names no style gives an empty format, so the item is still placed, with
        // default looks.
        QTextCharFormat format = FTextStyles.value(item.attribute("textstyleno").as_int(0));
        if (const char* tag = item.attribute("tag").value(); *tag)
            format.setProperty(RvItemTagProperty, QString::fromUtf8(tag));
        return format;
    }

    // Starts the item's paragraph when it asks for one; the first item of a container
    // takes the container's first (empty) paragraph.
    void startParagraph(const pugi::xml_node& item, QTextCursor& cursor, bool& atStart,
                        bool forceNew)
    {
        const bool newParagraph = atStart || forceNew || attrFlag(item, "br");
        if (!newParagraph)
            return;
        QTextBlockFormat format = FParaStyles.value(item.attribute("parastyleno").as_int(0));
        if (attrFlag(item, "pagebreak"))
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // Inserting a block here would leave an empty paragraph ahead of the container's first
        // item, so the existing one is formatted instead.
        if (atStart)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format, charFormat(item));
        atStart = false;
    }

    // Appends the container's items at the cursor, which stays at the end of what has been placed.
    // `atStart` means the current paragraph is still unused; `afterLine` means it holds a
    // horizontal line, so the next text must open its own.
    void readContainer(const pugi::xml_node& container, QTextCursor& cursor, int depth)
    {
        bool atStart = true;
        bool afterLine = false;
        for (const auto& item : container.children()) {
            // Text lying directly in a container, outside an item element, is passed over without
            // being counted.
            if (item.type() != pugi::node_element)
                continue;
            const std::string_view name = item.name();
            if (name == "textstyles" || name == "parastyles")
                continue;
            // Once the limit is reached, each remaining element counts as one skipped, a whole
            // table included, since it is not entered.
            if (info.items >= FLimits.maxItems) {
                ++info.skipped;
                continue;
            }
            if (name == "utext" || name == "tab") {
                startParagraph(item, cursor, atStart, afterLine);
                afterLine = false;
                cursor.insertText(name == "tab" ? u"\t"_s : itemText(item), charFormat(item));
                ++info.items;
            } else if (name == "break") {
                // A line is a property of a paragraph, so it gets one of its own even without
                // "br"; otherwise it would attach to the text before it.
                startParagraph(item, cursor, atStart, true);
                QTextBlockFormat line = cursor.blockFormat();
                line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                 QTextLength(QTextLength::PercentageLength, 100));
                cursor.setBlockFormat(line);
                afterLine = true;
                ++info.items;
            } else if (name == "table" && depth < FLimits.maxTableDepth) {
                // A table that could not be placed leaves the cursor and both flags as they were,
                // so the next item continues the current paragraph.
                if (readTable(item, cursor, depth)) {
                    // The cursor now stands in the empty paragraph after the table.
                    atStart = true;
                    afterLine = false;
                }
            } else {
                ++info.skipped;
            }
        }
    }

    QString itemText(const pugi::xml_node& item)
    {
        // The caller has already started the paragraph, so an emptied field with "br" still breaks
        // the line and still counts as an item.
        if (QString::fromUtf8(item.attribute("tag").value()) == QStringView(RvFormulaTag)) {
            ++info.formulaFields;
            return {};
        }
        QString text = QString::fromUtf8(item.child_value());
        // Qt's insertText starts a new block at line feeds and separators, which would split one
        // item over several paragraphs. Tabs inside the text become spaces too; real tabs come
        // from "tab" items.
        for (QChar& c : text) {
            if (c.unicode() < 0x20 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = u' ';
        }
        return text;
    }

    // Lays the cells out on a grid as HTML tables do, marking in `taken` each position a cell
    // covers. If the first row holds A with rowspan 2 and then B, the second row's first cell
    // finds column 0 taken and lands in column 1. `rows` and `columns` return the size the table
    // needs.
    std::vector<TCellPlace> placeCells(const pugi::xml_node& table, int& rows, int& columns)
    {
        std::vector<TCellPlace> places;
        std::vector<std::vector<bool>> taken;
        rows = 0;
        columns = 0;
        for (const auto& tr : table.children("tr")) {
            if (rows >= FLimits.maxTableRows) {
                ++info.skipped;
                break;
            }
            // Earlier row spans may have grown the grid past this row already, and their marks
            // must be kept.
            if (taken.size() <= size_t(rows))
                taken.resize(size_t(rows) + 1, std::vector<bool>(size_t(FLimits.maxTableColumns)));
            int column = 0;
            for (const auto& td : tr.children("td")) {
                while (column < FLimits.maxTableColumns && taken[size_t(rows)][size_t(column)])
                    ++column;
                if (column >= FLimits.maxTableColumns ||
                    int(places.size()) >= FLimits.maxTableCells) {
                    ++info.skipped;
                    break;
                }
                TCellPlace place{td, rows, column, 1, 1};
                // Spans stop before a position another cell already covers.
                const int wantColumns = td.attribute("colspan").as_int(1);
                while (place.columnSpan < wantColumns &&
                       column + place.columnSpan < FLimits.maxTableColumns &&
                       !taken[size_t(rows)][size_t(column + place.columnSpan)])
                    ++place.columnSpan;
                const int wantRows = td.attribute("rowspan").as_int(1);
                while (place.rowSpan < wantRows && rows + place.rowSpan < FLimits.maxTableRows) {
                    const size_t next = size_t(rows + place.rowSpan);
                    if (taken.size() <= next)
                        taken.resize(next + 1, std::vector<bool>(size_t(FLimits.maxTableColumns)));
                    // A row is added to the span only if it is free across the cell's full width,
                    // so the merged area stays a rectangle.
                    bool free = true;
                    for (int c = column; c < column + place.columnSpan; ++c)
                        free = free && !taken[next][size_t(c)];
                    if (!free)
                        break;
                    ++place.rowSpan;
                }
                for (int r = rows; r < rows + place.rowSpan; ++r) {
                    for (int c = column; c < column + place.columnSpan; ++c)
                        taken[size_t(r)][size_t(c)] = true;
                }
                column += place.columnSpan;
                columns = qMax(columns, column);
                places.push_back(place);
            }
            ++rows;
        }
        // A row span reaching past the last row ends with the table.
        for (auto& place : places)
            place.rowSpan = qMin(place.rowSpan, rows - place.row);
        return places;
    }

    bool readTable(const pugi::xml_node& table, QTextCursor& cursor, int depth)
    {
        int rows = 0;
        int columns = 0;
        const std::vector<TCellPlace> places = placeCells(table, rows, columns);
        // Rows without any cell give zero columns, and a table needs at least one of each.
        if (rows == 0 || columns == 0) {
            ++info.skipped;
            return false;
        }
        QTextTableFormat format;
        const int width = qBound(1, table.attribute("width").as_int(100), 100);
        format.setWidth(QTextLength(QTextLength::PercentageLength, width));
        format.setBorder(qBound(0.0, table.attribute("border").as_double(1), 20.0));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(qBound(0.0, table.attribute("cellpadding").as_double(2), 50.0));
        QTextTable* textTable = cursor.insertTable(rows, columns, format);
        ++info.tables;
        // All merging is done while the cells are still empty, because mergeCells moves the text
        // of the merged cells together. The places stay valid, as merging does not renumber rows
        // or columns.
        for (const TCellPlace& place : places) {
            if (place.rowSpan > 1 || place.columnSpan > 1)
                textTable->mergeCells(place.row, place.column, place.rowSpan, place.columnSpan);
        }
        for (const TCellPlace& place : places) {
            QTextTableCell cell = textTable->cellAt(place.row, place.column);
            const QString valign = attrText(place.node, "valign");
            // Starts from the cell's present format because Qt keeps the row and column spans in
            // it; a fresh format would lose the merge.
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            if (valign == u"middle"_s)
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            else if (valign == u"bottom"_s)
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignBottom);
            if (const QColor color = attrColor(place.node, "bgcolor"); color.isValid())
                cellFormat.setBackground(color);
            cell.setFormat(cellFormat);
            QTextCursor cellCursor = cell.firstCursorPosition();
            readContainer(place.node, cellCursor, depth + 1);
        }
        // The end of the last cell is the last position inside the table, so the next block is the
        // paragraph following it, in the outer cell when the table is nested.
        cursor = textTable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        return true;
    }

    QTextDocument& FDocument;
    // Held by reference, so the limits must outlive the reader.
    const TRvxmlLimits& FLimits;
    QHash<int, QTextCharFormat> FTextStyles;
    QHash<int, QTextBlockFormat> FParaStyles;
};

} // namespace

std::optional<TRvxmlReadInfo> ReadRvxml(const QByteArray& data, QTextDocument& document,
                                        QString* error, const TRvxmlLimits& limits)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (data.size() > limits.maxBytes)
        return fail(u"the template is larger than %1 bytes"_s.arg(limits.maxBytes));
    pugi::xml_document xml;
    // Whitespace-only items (a single space between words) are text too.
    const auto parsed =
        xml.load_buffer(data.constData(), size_t(data.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed)
        return fail(u"the template is no XML document: %1 at byte %2"_s
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset));
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "rvxml")
        return fail(u"the template's root element is not rvxml"_s);

    // Nothing before this point touches the document, so a failed read leaves its content as it
    // was.
    document.clear();
    TRvxmlReader reader(document, limits);
    reader.readStyles(root);
    reader.readBody(root);
    // Filling the document marks it as changed; a fresh load should not count as an edit.
    document.setModified(false);
    return reader.info;
}
