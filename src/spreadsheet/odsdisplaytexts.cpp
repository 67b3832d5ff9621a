// liborcus (0.17) reads an .ods cell's value but not its number style. The writer keeps the
// text it shows in the cell's paragraphs, so that text is taken for numbers and dates.
#include "workbookreaders.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

// Only the part after the colon is compared, so "table:table-row" and "table-row" both match
// "table-row", whatever prefix the file uses.
bool is(const pugi::xml_node& node, const char* local)
{
    const char* colon = std::strchr(node.name(), ':');
    return std::strcmp(colon ? colon + 1 : node.name(), local) == 0;
}

// Gives "" and not null for a missing attribute, so callers can pass the result straight to atoi
// or test its first character.
const char* attribute(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* colon = std::strchr(a.name(), ':');
        if (std::strcmp(colon ? colon + 1 : a.name(), local) == 0)
            return a.value();
    }
    return "";
}

// A missing, zero, negative or non-numeric count becomes 1, because atoi gives 0 for "". With a
// limit of 1000, "3" gives 3 and "5000" gives 1000.
int repeated(const pugi::xml_node& node, const char* local, int limit)
{
    const int count = std::atoi(attribute(node, local));
    return count < 1 ? 1 : std::min(count, limit);
}

// Appends to `text` in document order. Spans and links are entered by recursion; an `s` element
// stands for a run of spaces, so one with c="3" adds three.
void collectText(const pugi::xml_node& node, QString& text)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata)
            text += QString::fromUtf8(child.value());
        else if (is(child, "s"))
            text += QString(repeated(child, "c", 1000), QLatin1Char(' '));
        else if (is(child, "tab"))
            text += QLatin1Char('\t');
        else
            collectText(child, text);
    }
}

// Walks a table while counting rows and columns as the file's repeat counts advance them, and sets
// the shown text on cells the sheet already holds. No cells are added. One object serves the whole
// book, since the budget is shared by its sheets.
class TDisplayTexts
{
public:
    explicit TDisplayTexts(const TWorkbook& book)
    {
        for (const TSheet& sheet : book.sheets)
            FBudget += qint64(sheet.cellCount());
    }

    void table(const pugi::xml_node& node, TSheet& sheet)
    {
        // The counter is passed by reference through nested groups, so a row after a group
        // continues where the group ended.
        int row = 0;
        rows(node, sheet, row);
    }

private:
    // Rows sit in the table or in its row groups, header rows and row lists.
    void rows(const pugi::xml_node& parent, TSheet& sheet, int& row)
    {
        for (pugi::xml_node child = parent.first_child(); child && row < TWorkbook::MaxRows;
             child = child.next_sibling()) {
            if (is(child, "table-row")) {
                // The loop condition keeps the limit at 1 or more, and the cut keeps `row` from
                // passing MaxRows.
                const int count = repeated(child, "number-rows-repeated", TWorkbook::MaxRows - row);
                // Only rows that hold cells are walked once per repetition.
                if (hasValues(child)) {
                    // A row at index 4 repeated 3 times is applied to rows 4, 5 and 6, and the
                    // next one starts at 7.
                    for (int r = 0; r < count && FBudget > 0; ++r)
                        cells(child, sheet, row + r);
                }
                // Rows without values still take up their places; skipping this would shift the
                // texts of the rows below.
                row += count;
            } else if (is(child, "table-row-group") || is(child, "table-header-rows") ||
                       is(child, "table-rows")) {
                rows(child, sheet, row);
            }
        }
    }

    static bool hasValues(const pugi::xml_node& row)
    {
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (*attribute(cell, "value-type"))
                return true;
        }
        return false;
    }

    void cells(const pugi::xml_node& row, TSheet& sheet, int rowIndex)
    {
        int column = 0;
        for (pugi::xml_node cell = row.first_child(); cell && column < TWorkbook::MaxColumns;
             cell = cell.next_sibling()) {
            // Other children take no column. Covered cells do, so the cells to the right of a
            // merge keep their position.
            if (!is(cell, "table-cell") && !is(cell, "covered-table-cell"))
                continue;
            const int count =
                repeated(cell, "number-columns-repeated", TWorkbook::MaxColumns - column);
            const char* type = attribute(cell, "value-type");
            // Text cells keep the text they were read with; numbers, dates, booleans and other
            // typed values go on.
            if (*type && std::strcmp(type, "string") != 0) {
                QString text;
                bool first = true;
                // Paragraphs are joined by line breaks. The flag is used instead of testing for
                // empty text, so an empty first paragraph followed by "5" gives a break and then
                // "5".
                for (pugi::xml_node p = cell.first_child(); p; p = p.next_sibling()) {
                    if (!is(p, "p"))
                        continue;
                    if (!first)
                        text += QLatin1Char('\n');
                    collectText(p, text);
                    first = false;
                }
                // Each lookup uses up one of the budget, whether or not it finds a cell, which
                // bounds the work that large repeat counts can cause.
                for (int c = 0; c < count && FBudget > 0; ++c, --FBudget) {
                    TCellValue* value = sheet.find(rowIndex, column + c);
                    if (value && !text.isEmpty() && text != CellValueText(*value))
                        value->setShown(text);
                }
            }
            column += count;
        }
    }

    qint64 FBudget = 0; // at most one text per stored cell
};

} // namespace

// Tables are matched to sheets by position, not by name, so the book's sheets must be in file
// order. They must also be finished, as the lookups go through find(). If the content does not
// parse, the book keeps its plain values.
void ApplyOdsDisplayTexts(const QByteArray& content, TWorkbook& book)
{
    pugi::xml_document xml;
    if (!xml.load_buffer(content.constData(), std::size_t(content.size()),
                         pugi::parse_default & ~pugi::parse_doctype))
        return;
    pugi::xml_node spreadsheet;
    for (pugi::xml_node body : xml.document_element().children()) {
        if (!is(body, "body"))
            continue;
        for (pugi::xml_node child : body.children()) {
            if (is(child, "spreadsheet"))
                spreadsheet = child;
        }
    }
    TDisplayTexts texts(book);
    std::size_t sheet = 0;
    // Without a spreadsheet element the node is null and has no children, so nothing is changed.
    for (pugi::xml_node table : spreadsheet.children()) {
        if (!is(table, "table"))
            continue;
        if (sheet >= book.sheets.size())
            break;
        texts.table(table, book.sheets[sheet++]);
    }
}
