/*
 * Reads an XML template whose root is rvxml into a QTextDocument, within the limits the caller
 * gives. ReadRvxml first bounds the raw bytes, parses them and lets TRvxmlCheck walk the tree;
 * only then does it clear the document and have TRvxmlReader load the styles and build paragraphs,
 * rules and tables, entering table cells recursively. The check and the reader both lay out tables
 * with placeCells, so what was counted is what gets built. A refusal leaves the document as it
 * was.
 */
#include "rvxmlreader.h"

#include "richtextformats.h"

#include "base/langtext.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <pugixml.hpp>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Caps each of the two style lists separately. Styles are not counted as items, so the early "<"
// test in ReadRvxml makes room for them through this number too.
constexpr int MaxStyles = 1000;

QString attrText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

bool attrFlag(const pugi::xml_node& node, const char* name)
{
    return node.attribute(name).as_int(0) != 0;
}

// A missing or unreadable colour comes back invalid; callers test for that and leave the property
// unset.
QColor attrColor(const pugi::xml_node& node, const char* name)
{
    const QColor color = QColor::fromString(attrText(node, name));
    return color.isValid() ? color : QColor();
}

// Sets only what the style declares, so other properties stay absent from the format instead of
// being forced to a default. A missing size reads as 0, which is outside the accepted 1 to 1638,
// and is dropped like any other size out of range.
QTextCharFormat textStyle(const pugi::xml_node& node)
{
    QTextCharFormat format;
    const QString family = attrText(node, "fontname");
    if (!family.isEmpty())
        format.setFontFamilies({family});
    const double size = node.attribute("size").as_double(0);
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

// Unlike textStyle, this always sets alignment, margins and first-line indent; an unknown or
// missing alignment becomes left.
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
    // Clamps instead of rejecting: -5 becomes 0 and 2500 becomes 1000. The first-line indent below
    // has its own range because it may be negative, for a hanging first line.
    auto bounded = [&node](const char* name) {
        return qBound(0.0, node.attribute(name).as_double(0), 1000.0);
    };
    format.setLeftMargin(bounded("leftindent"));
    format.setRightMargin(bounded("rightindent"));
    format.setTextIndent(qBound(-1000.0, node.attribute("firstindent").as_double(0), 1000.0));
    format.setTopMargin(bounded("spacebefore"));
    format.setBottomMargin(bounded("spaceafter"));
    // Line spacing is a percentage. A value outside 50 to 500 is ignored, not clamped, and 100
    // sets no property.
    const int spacing = node.attribute("linespacing").as_int(100);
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

// The result of placeCells: places run row by row in document order, and columns is the furthest
// column a cell reaches. When tooWide is set, the places are incomplete and the grid must not be
// built from.
struct TTableGrid
{
    std::vector<TCellPlace> places;
    int rows = 0;
    int columns = 0;
    bool tooWide = false; // a cell would stand past the last column the limits allow
};

// Cells fill the next position no cell of an earlier row covers; a span stops before a
// covered position and at the table's end. The caller has checked the row count, so the
// grid of taken positions is at most rows × maxColumns.
TTableGrid placeCells(const pugi::xml_node& table, int maxColumns)
{
    TTableGrid grid;
    for (const auto& tr : table.children("tr")) {
        Q_UNUSED(tr);
        ++grid.rows;
    }
    const size_t width = size_t(maxColumns);
    std::vector<char> taken(size_t(grid.rows) * width, 0);
    auto isTaken = [&](int row, int column) {
        return taken[size_t(row) * width + size_t(column)] != 0;
    };
    int row = 0;
    for (const auto& tr : table.children("tr")) {
        int column = 0;
        for (const auto& td : tr.children("td")) {
            // Steps over positions held by spans from above. If the first row opens with a cell of
            // rowspan 2, the second row's first td lands in column 1.
            while (column < maxColumns && isTaken(row, column))
                ++column;
            // Only a cell with no position left makes the table too wide; a colspan that runs past
            // the limit is cut short below.
            if (column >= maxColumns) {
                grid.tooWide = true;
                return grid;
            }
            TCellPlace place{td, row, column, 1, 1};
            // A span starts at 1 and only grows, so 0, a negative or a missing colspan or rowspan
            // means 1. A rowspan of 5 in the first of 3 rows ends up as 3.
            const int wantColumns = td.attribute("colspan").as_int(1);
            while (place.columnSpan < wantColumns && column + place.columnSpan < maxColumns &&
                   !isTaken(row, column + place.columnSpan))
                ++place.columnSpan;
            const int wantRows = td.attribute("rowspan").as_int(1);
            while (place.rowSpan < wantRows && row + place.rowSpan < grid.rows) {
                bool free = true;
                for (int c = column; c < column + place.columnSpan; ++c)
                    free = free && !isTaken(row + place.rowSpan, c);
                if (!free)
                    break;
                ++place.rowSpan;
            }
            // Marks the whole rectangle, the cell's own position included, so that later cells and
            // rows go around it.
            for (int r = row; r < row + place.rowSpan; ++r) {
                for (int c = column; c < column + place.columnSpan; ++c)
                    taken[size_t(r) * width + size_t(c)] = 1;
            }
            column += place.columnSpan;
            grid.columns = qMax(grid.columns, column);
            grid.places.push_back(place);
        }
        ++row;
    }
    return grid;
}

// Shared by the quick test on the raw bytes and the exact count in TRvxmlCheck, so both refusals
// read the same.
QString itemsPastLimit(const TRvxmlLimits& limits)
{
    return PickLangText(u"В шаблоне больше %1 элементов|У шаблоні більше %1 елементів")
        .arg(limits.maxItems);
}

// Counts what the document declares, before anything is built, and names the first limit
// it passes. Only tables are entered, so the walk is as deep as the nesting limit.
class TRvxmlCheck
{
public:
    explicit TRvxmlCheck(const TRvxmlLimits& limits) : FLimits(limits) {}

    // Returns the message for the first limit passed, or nothing when all is within bounds. depth
    // is the number of tables around this container, 0 at the root. Unknown elements count as
    // items too, although the reader will skip them.
    std::optional<QString> container(const pugi::xml_node& node, int depth)
    {
        for (const auto& item : node.children()) {
            if (item.type() != pugi::node_element)
                continue;
            const std::string_view name = item.name();
            if (name == "textstyles" || name == "parastyles")
                continue;
            if (auto problem = count())
                return problem;
            if (name != "table")
                continue;
            // With a maxTableDepth of 3, tables at depths 0, 1 and 2 pass, and one inside a cell
            // of the third level is refused.
            if (depth >= FLimits.maxTableDepth)
                return PickLangText(u"В шаблоне таблицы вложены глубже %1 уровней|"
                                    u"У шаблоні таблиці вкладено глибше ніж на %1 рівнів")
                    .arg(FLimits.maxTableDepth);
            if (auto problem = table(item, depth))
                return problem;
        }
        return std::nullopt;
    }

private:
    std::optional<QString> count()
    {
        // Exactly maxItems elements pass; the next one is refused. The walk ends there, so the
        // counter goes no further.
        if (++FItems <= FLimits.maxItems)
            return std::nullopt;
        return itemsPastLimit(FLimits);
    }

    // Rows and cells each count as one item, as does the table itself, which container() has
    // already counted.
    std::optional<QString> table(const pugi::xml_node& table, int depth)
    {
        int rows = 0;
        for (const auto& tr : table.children("tr")) {
            if (auto problem = count())
                return problem;
            // This must come before placeCells, which allocates rows times maxTableColumns
            // positions at once.
            if (++rows > FLimits.maxTableRows)
                return PickLangText(u"В таблице шаблона больше %1 строк|"
                                    u"У таблиці шаблону більше %1 рядків")
                    .arg(FLimits.maxTableRows);
            for (const auto& td : tr.children("td")) {
                Q_UNUSED(td);
                if (auto problem = count())
                    return problem;
            }
        }
        const TTableGrid grid = placeCells(table, FLimits.maxTableColumns);
        if (grid.tooWide)
            return PickLangText(u"В таблице шаблона больше %1 столбцов|"
                                u"У таблиці шаблону більше %1 колонок")
                .arg(FLimits.maxTableColumns);
        // Counts grid positions, not declared cells, since the document table is created as a full
        // rectangle. Ten rows where one holds 20 cells and the others one each make 200, not 29.
        // The total runs over all tables, nested ones included, and is 64-bit so the product
        // cannot overflow.
        FCells += qint64(grid.rows) * grid.columns;
        if (FCells > FLimits.maxCells)
            return PickLangText(u"В таблицах шаблона больше %1 ячеек|"
                                u"У таблицях шаблону більше %1 комірок")
                .arg(FLimits.maxCells);
        for (const TCellPlace& place : grid.places) {
            if (auto problem = container(place.node, depth + 1))
                return problem;
        }
        return std::nullopt;
    }

    // Held by reference, as in TRvxmlReader: the limits must outlive the object.
    const TRvxmlLimits& FLimits;
    int FItems = 0;
    qint64 FCells = 0;
};

// Builds the document from a tree that TRvxmlCheck has passed; placeCells relies on the row count
// checked there. readStyles must run before readBody, because items look their styles up by number
// while being inserted. The counts in info grow along the way.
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
            // A style without a number is stored under -1, while an item without one asks for 0,
            // so the two do not meet by accident. When a number repeats, the later style replaces
            // the earlier. Styles past MaxStyles are dropped without an error.
            FTextStyles.insert(style.attribute("no").as_int(-1), textStyle(style));
        }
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

    TRvxmlReadInfo info;

private:
    QTextCharFormat charFormat(const pugi::xml_node& item) const
    {
        // A number with no style gives an empty format, so the text takes the document's defaults.
        QTextCharFormat format = FTextStyles.value(item.attribute("textstyleno").as_int(0));
        // The tag travels with the characters as a custom format property, so it can be read back
        // from the text later.
        if (const char* tag = item.attribute("tag").value(); *tag)
            format.setProperty(RvItemTagProperty, QString::fromUtf8(tag));
        return format;
    }

    // Starts the item's paragraph when it asks for one; the first item of a container
    // takes the container's first (empty) paragraph.
    void startParagraph(const pugi::xml_node& item, QTextCursor& cursor, bool& atStart,
                        bool forceNew)
    {
        // An item that starts no paragraph continues the current one, and its paragraph style and
        // page break are then ignored.
        const bool newParagraph = atStart || forceNew || attrFlag(item, "br");
        if (!newParagraph)
            return;
        QTextBlockFormat format = FParaStyles.value(item.attribute("parastyleno").as_int(0));
        if (attrFlag(item, "pagebreak"))
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // The container's first paragraph already exists, so it is only formatted; inserting a
        // block here would leave an empty line above the content.
        if (atStart)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format, charFormat(item));
        atStart = false;
    }

    void readContainer(const pugi::xml_node& container, QTextCursor& cursor, int depth)
    {
        // atStart means the cursor stands in an empty paragraph ready to be used; afterLine means
        // the last item was a horizontal rule, so the next text has to open a paragraph even
        // without "br", or it would join the rule's own.
        bool atStart = true;
        bool afterLine = false;
        for (const auto& item : container.children()) {
            if (item.type() != pugi::node_element)
                continue;
            const std::string_view name = item.name();
            if (name == "textstyles" || name == "parastyles")
                continue;
            if (name == "utext" || name == "tab") {
                startParagraph(item, cursor, atStart, afterLine);
                afterLine = false;
                cursor.insertText(name == "tab" ? u"\t"_s : itemText(item), charFormat(item));
                ++info.items;
            } else if (name == "break") {
                // A rule is a paragraph property in Qt, so it gets a paragraph to itself. Its
                // format is read back after startParagraph and extended, which keeps the paragraph
                // style just applied.
                startParagraph(item, cursor, atStart, true);
                QTextBlockFormat line = cursor.blockFormat();
                line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                 QTextLength(QTextLength::PercentageLength, 100));
                cursor.setBlockFormat(line);
                afterLine = true;
                ++info.items;
            } else if (name == "table" && depth < FLimits.maxTableDepth) {
                // When the table is refused as empty, the cursor has not moved and both flags keep
                // their values.
                if (readTable(item, cursor, depth)) {
                    // The cursor now stands in the empty paragraph after the table.
                    atStart = true;
                    afterLine = false;
                }
            } else {
                // An element this reader does not know is no error; it is only counted for the
                // caller.
                ++info.skipped;
            }
        }
    }

    QString itemText(const pugi::xml_node& item)
    {
        // A formula field is counted and yields no text. Its paragraph has been started by then,
        // so the line break it asked for remains.
        if (QString::fromUtf8(item.attribute("tag").value()) == QStringView(RvFormulaTag)) {
            ++info.formulaFields;
            return {};
        }
        QString text = QString::fromUtf8(item.child_value());
        for (QChar& c : text) {
            // QTextCursor::insertText turns line feeds and paragraph separators into new blocks,
            // which would break an item into paragraphs it did not ask for. Each such character
            // becomes one space: "a", line feed, "b" gives "a b".
            if (c.unicode() < 0x20 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = u' ';
        }
        return text;
    }

    bool readTable(const pugi::xml_node& table, QTextCursor& cursor, int depth)
    {
        const TTableGrid grid = placeCells(table, FLimits.maxTableColumns);
        const int rows = grid.rows;
        const int columns = grid.columns;
        const std::vector<TCellPlace>& places = grid.places;
        // Rows without a single cell also end here, since columns is then 0 and there is no table
        // to insert.
        if (rows == 0 || columns == 0) {
            ++info.skipped;
            return false;
        }
        QTextTableFormat format;
        // The width is a percentage kept between 1 and 100, so a declared 0 gives 1.
        const int width = qBound(1, table.attribute("width").as_int(100), 100);
        format.setWidth(QTextLength(QTextLength::PercentageLength, width));
        format.setBorder(qBound(0.0, table.attribute("border").as_double(1), 20.0));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(qBound(0.0, table.attribute("cellpadding").as_double(2), 50.0));
        QTextTable* textTable = cursor.insertTable(rows, columns, format);
        ++info.tables;
        // Merges come before any content, while the cells are empty, so no text is moved by them.
        // Merging does not renumber rows or columns, so the stored places still address the right
        // cells in the second loop.
        for (const TCellPlace& place : places) {
            if (place.rowSpan > 1 || place.columnSpan > 1)
                textTable->mergeCells(place.row, place.column, place.rowSpan, place.columnSpan);
        }
        for (const TCellPlace& place : places) {
            QTextTableCell cell = textTable->cellAt(place.row, place.column);
            const QString valign = attrText(place.node, "valign");
            // Starts from the cell's present format, not a blank one, so that properties already
            // on the cell survive setFormat.
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            if (valign == u"middle"_s)
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            else if (valign == u"bottom"_s)
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignBottom);
            if (const QColor color = attrColor(place.node, "bgcolor"); color.isValid())
                cellFormat.setBackground(color);
            cell.setFormat(cellFormat);
            // Each cell is a container of its own: its first item reuses the empty paragraph every
            // new cell has.
            QTextCursor cellCursor = cell.firstCursorPosition();
            readContainer(place.node, cellCursor, depth + 1);
        }
        // insertTable leaves the cursor in the first cell. Going to the end of the table and one
        // block on reaches the paragraph after it, where the caller continues.
        cursor = textTable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        return true;
    }

    QTextDocument& FDocument;
    const TRvxmlLimits& FLimits;
    QHash<int, QTextCharFormat> FTextStyles;
    QHash<int, QTextBlockFormat> FParaStyles;
};

} // namespace

// Returns what was read and skipped, or nothing on refusal, with the reason in *error when error
// is not null. On success *error is left untouched.
std::optional<TRvxmlReadInfo> ReadRvxml(const QByteArray& data, QTextDocument& document,
                                        QString* error, const TRvxmlLimits& limits)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (data.size() > limits.maxBytes)
        return fail(
            PickLangText(u"Шаблон больше %1 байт|Шаблон більший за %1 байт").arg(limits.maxBytes));
    // Every element opens with a "<" and at most one more closes it: more than twice the
    // allowed elements is refused before the XML tree is built.
    if (data.count('<') > 2 * (qsizetype(limits.maxItems) + 2 * MaxStyles + 8))
        return fail(itemsPastLimit(limits));
    // Owns the whole tree. The nodes passed around below are only handles into it, so it has to
    // live until the reader is done.
    pugi::xml_document xml;
    // Whitespace-only items (a single space between words) are text too.
    const auto parsed =
        xml.load_buffer(data.constData(), size_t(data.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed)
        return fail(PickLangText(u"Шаблон не является документом XML: %1, байт %2|"
                                 u"Шаблон не є документом XML: %1, байт %2")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset));
    const pugi::xml_node root = xml.document_element();
    // A document without a root element gives a null node with an empty name, so it is refused
    // here too.
    if (std::string_view(root.name()) != "rvxml")
        return fail(PickLangText(u"Корневой элемент шаблона не rvxml|"
                                 u"Кореневий елемент шаблону не rvxml"));
    // The last step that can refuse; from here on the document is rewritten.
    if (auto problem = TRvxmlCheck(limits).container(root, 0))
        return fail(*problem);

    // One edit for the whole read: an editor showing the document lays it out once, not
    // after every item; and the read is no step the user could undo.
    const bool undo = document.isUndoRedoEnabled();
    // The previous setting is put back at the end, after the edit block is closed.
    document.setUndoRedoEnabled(false);
    document.clear();
    // An edit block belongs to the document, not to the cursor, so it also covers the separate
    // cursors the reader works with.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    TRvxmlReader reader(document, limits);
    reader.readStyles(root);
    reader.readBody(root);
    edit.endEditBlock();
    document.setUndoRedoEnabled(undo);
    // Comes last, because the insertions themselves mark the document as modified.
    document.setModified(false);
    return reader.info;
}
