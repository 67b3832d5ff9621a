/*
 * Turns a command name into its toolbar icon, from a static table that pairs a desktop theme name
 * with a function making a substitute picture. The drawing helpers paint nothing when called: they
 * return closures, which the table keeps and drawn() later runs on a fresh transparent pixmap.
 * Their coordinates are absolute on a 32 by 32 canvas, so the canvas size and the shapes must
 * change together. CommandIcon() makes the substitute first and then asks the theme, which wins
 * when it has the name. Pixmaps are painted here, so a QGuiApplication must exist before an icon
 * is asked for.
 */
#include "commandicons.h"

#include "widgets/ribbonicons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor Ink(0x3A, 0x4A, 0x5E);
const QColor Accent(0x2B, 0x6C, 0xB5);
const QColor Paper(0xFB, 0xFB, 0xFB);

using TDraw = std::function<void(QPainter&)>;

// A letter or sign in a given style, as formatting icons show it.
TDraw glyph(const QString& text, int size, std::function<void(QFont&)> style = {},
            QColor colour = Ink)
{
    // Captures by value because the closure outlives this call: the table keeps it, while text,
    // style and colour are gone once glyph() returns.
    return [=](QPainter& p) {
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(size);
        // The default style is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (style)
            style(font);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
    };
}

// Lines of text set left, centred, right or justified.
TDraw lines(Qt::Alignment align)
{
    return [=](QPainter& p) {
        p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 5; ++i) {
            const double y = 6 + i * 5;
            // Odd rows are short unless justified. The 24 wide rows span 4 to 28 whatever the
            // alignment; the 16 wide ones run 4 to 20 set left, 8 to 24 centred and 12 to 28 set
            // right.
            const double length = (align == Qt::AlignJustify || i % 2 == 0) ? 24 : 16;
            double left = 4;
            if (align == Qt::AlignHCenter)
                left = 16 - length / 2;
            else if (align == Qt::AlignRight)
                left = 28 - length;
            p.drawLine(QPointF(left, y), QPointF(left + length, y));
        }
    };
}

// A list: markers (dots, numbers or levels) before short lines; or an indent arrow.
TDraw list(int kind)
{
    return [=](QPainter& p) {
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(8);
        p.setFont(font);
        for (int i = 0; i < 3; ++i) {
            const double y = 8 + i * 8;
            // Only kind 2 steps inwards, by 4 a row: its lines start at 12, 16 and 20 but all end
            // at 29, so they get shorter instead of leaving the canvas.
            const double indent = kind == 2 ? i * 4 : 0;
            // Set again for each row, since the line drawn at the end of the previous row left the
            // pen in Ink.
            p.setPen(Accent);
            p.setBrush(Accent);
            if (kind == 0)
                p.drawEllipse(QPointF(6 + indent, y), 2, 2);
            else
                p.drawText(QRectF(1 + indent, y - 5, 10, 10), Qt::AlignCenter,
                           QString::number(i + 1));
            p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(12 + indent, y), QPointF(29, y));
        }
    };
}

// Five text lines with a triangle beside the middle three, pointing right for more indent and left
// for less.
TDraw indent(bool more)
{
    return [=](QPainter& p) {
        p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 5; ++i) {
            const double y = 6 + i * 5;
            // The first and last lines start at 4, the others at 14. That frees the strip in which
            // the triangle sits, from x 4 to 11 and y 10 to 22.
            p.drawLine(QPointF(i == 0 || i == 4 ? 4 : 14, y), QPointF(28, y));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawPolygon(more ? QPolygonF({QPointF(4, 10), QPointF(11, 16), QPointF(4, 22)})
                           : QPolygonF({QPointF(11, 10), QPointF(4, 16), QPointF(11, 22)}));
    };
}

// A sheet of paper, optionally with what it shows.
TDraw page(std::function<void(QPainter&, const QRectF&)> inside = {}, bool landscape = false)
{
    return [=](QPainter& p) {
        // Both shapes lie within the 32 by 32 canvas, and the one chosen is handed to `inside`. A
        // callback that measures from the sheet's edges therefore works upright and landscape
        // alike.
        const QRectF sheet = landscape ? QRectF(3, 7, 26, 19) : QRectF(7, 3, 19, 26);
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Paper);
        p.drawRect(sheet);
        // The callback runs after the sheet is painted, or the Paper fill would cover it. It
        // inherits the Paper brush, so a rectangle it draws is filled with the same colour.
        if (inside)
            inside(p, sheet);
    };
}

// A table grid; `mark` colours a row (0..2, negative: none), a column (10..12) or merges.
TDraw grid(int mark)
{
    return [=](QPainter& p) {
        const QRectF box(4, 6, 24, 21);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xCF, 0xE3, 0xF7));
        // Rows are 7 high and columns 8 wide, which fills the 24 by 21 box exactly. Mark 12, for
        // example, gives (12 - 10) * 8 = 16 and colours x 20 to 28, the last column. Marks -1, 20
        // and 21 match neither range and colour nothing.
        if (mark >= 0 && mark < 3)
            p.drawRect(QRectF(box.left(), box.top() + mark * 7, box.width(), 7));
        else if (mark >= 10 && mark < 13)
            p.drawRect(QRectF(box.left() + (mark - 10) * 8, box.top(), 8, box.height()));
        p.setPen(QPen(Ink, 1.5));
        // Without this the box outline would be filled too and would paint over the band just
        // coloured.
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        for (int i = 1; i < 3; ++i) {
            p.drawLine(QPointF(box.left(), box.top() + i * 7),
                       QPointF(box.right(), box.top() + i * 7));
            // Mark 20 leaves out the first inner vertical line, at x 12, so the two left columns
            // read as merged.
            if (mark != 20 || i != 1)
                p.drawLine(QPointF(box.left() + i * 8, box.top()),
                           QPointF(box.left() + i * 8, box.bottom()));
        }
        // Mark 21 cuts the table in two: y 16.5 is half the box height, 6 + 21 / 2, and the red
        // line sticks out 2 on either side.
        if (mark == 21) {
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(QPointF(2, 16.5), QPointF(30, 16.5));
        }
    };
}

// The diagonal and both arms end at (24, 24), which makes the tip of the arrow.
TDraw arrow(bool corner)
{
    return [=](QPainter& p) {
        p.setPen(QPen(Ink, 3));
        if (corner) {
            p.drawLine(QPointF(6, 6), QPointF(24, 24));
            p.drawLine(QPointF(24, 12), QPointF(24, 24));
            p.drawLine(QPointF(12, 24), QPointF(24, 24));
        }
    };
}

QIcon drawn(const TDraw& draw)
{
    QPixmap pixmap(32, 32);
    // A new QPixmap has undefined contents, so it must be cleared before anything is drawn with
    // transparency around it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

struct TCommandIcon
{
    // Empty when a command has no theme icon; CommandIcon() then uses the bundled picture without
    // asking the theme.
    QString theme; // freedesktop name
    // Called on each CommandIcon() request for the command; the result is not kept here.
    std::function<QIcon()> bundled;
};

// Adapts a painting closure to the table's icon function, so that filling the table creates no
// pixmap.
std::function<QIcon()> drawing(TDraw draw)
{
    return [draw] { return drawn(draw); };
}

std::function<QIcon()> ribbon(TRibbonIcon icon)
{
    return [icon] { return RibbonIcon(icon); };
}

// Keys are matched exactly, including case. The lambdas below capture nothing, so the closures in
// the table can keep copies of them after this function returns.
const QHash<QString, TCommandIcon>& icons()
{
    auto bold = [](QFont& f) { f.setBold(true); };
    auto italic = [](QFont& f) { f.setItalic(true); };
    auto underline = [](QFont& f) { f.setUnderline(true); };
    auto strike = [](QFont& f) { f.setStrikeOut(true); };
    auto over = [](QFont& f) { f.setOverline(true); };
    auto margins = [](QPainter& p, const QRectF& sheet) {
        p.setPen(QPen(Accent, 1, Qt::DotLine));
        p.drawRect(sheet.adjusted(4, 4, -4, -4));
    };
    auto textLines = [](QPainter& p, const QRectF& sheet) {
        p.setPen(QPen(Ink, 1.2));
        // The number of lines follows the sheet: upright gives y 9, 13, 17 and 21, landscape only
        // 13, 17 and 21.
        for (double y = sheet.top() + 6; y < sheet.bottom() - 4; y += 4)
            p.drawLine(QPointF(sheet.left() + 4, y), QPointF(sheet.right() - 4, y));
    };
    auto number = [](QPainter& p, const QRectF& sheet) {
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Accent);
        p.drawText(sheet.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, u"1"_s);
    };
    auto pageBreak = [](QPainter& p, const QRectF& sheet) {
        p.setPen(QPen(Accent, 2, Qt::DashLine));
        // The 16 is the middle of an upright sheet, which runs from 3 to 29. The dashes pass its
        // edges by 2 on both sides.
        p.drawLine(QPointF(sheet.left() - 2, 16), QPointF(sheet.right() + 2, 16));
    };
    auto rule = [](QPainter& p, const QRectF& sheet) {
        p.setPen(QPen(Ink, 2.5));
        p.drawLine(QPointF(sheet.left() + 3, 16), QPointF(sheet.right() - 3, 16));
    };
    // Takes no sheet, unlike the lambdas above, so it goes straight to drawing() and not through
    // page().
    auto floppy = [](QPainter& p) {
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
    };
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QHash<QString, TCommandIcon> table = {
        {u"Paste"_s, {u"edit-paste"_s, ribbon(TRibbonIcon::Paste)}},
        {u"Cut"_s, {u"edit-cut"_s, ribbon(TRibbonIcon::Cut)}},
        {u"Copy"_s, {u"edit-copy"_s, ribbon(TRibbonIcon::Copy)}},
        {u"SelectAll"_s, {u"edit-select-all"_s, ribbon(TRibbonIcon::SelectAll)}},
        {u"Undo"_s, {u"edit-undo"_s, drawing(glyph(u"↶"_s, 26, bold))}},
        {u"Redo"_s, {u"edit-redo"_s, drawing(glyph(u"↷"_s, 26, bold))}},
        {u"Bold"_s, {u"format-text-bold"_s, drawing(glyph(u"B"_s, 22, bold))}},
        {u"Italic"_s, {u"format-text-italic"_s, drawing(glyph(u"I"_s, 22, italic))}},
        {u"Underline"_s, {u"format-text-underline"_s, drawing(glyph(u"U"_s, 22, underline))}},
        {u"Strikeout"_s, {u"format-text-strikethrough"_s, drawing(glyph(u"S"_s, 22, strike))}},
        {u"Overline"_s, {u"format-text-overline"_s, drawing(glyph(u"O"_s, 22, over))}},
        {u"Subscript"_s, {u"format-text-subscript"_s, drawing(glyph(u"x₂"_s, 20))}},
        {u"Superscript"_s, {u"format-text-superscript"_s, drawing(glyph(u"x²"_s, 20))}},
        {u"AllCaps"_s, {u"format-text-uppercase"_s, ribbon(TRibbonIcon::UpperCase)}},
        {u"ChangeCase"_s, {u"format-text-capitalize"_s, ribbon(TRibbonIcon::FirstUpper)}},
        {u"FontCase"_s, {u"format-text-uppercase"_s, ribbon(TRibbonIcon::UpperCase)}},
        {u"FontGrow"_s, {u"format-font-size-more"_s, drawing(glyph(u"A⁺"_s, 20, bold))}},
        {u"FontShrink"_s, {u"format-font-size-less"_s, drawing(glyph(u"A⁻"_s, 16, bold))}},
        {u"TextBackColor"_s,
         {u"format-text-highlight"_s, drawing(glyph(u"ab"_s, 16, bold, QColor(0xC0, 0x90, 0)))}},
        {u"TextColor"_s, {u"format-text-color"_s, drawing(glyph(u"A"_s, 22, bold, Qt::red))}},
        {u"FontDialog"_s, {u"font-select"_s, drawing(arrow(true))}},
        {u"Bullets"_s, {u"view-list-bullet"_s, drawing(list(0))}},
        {u"Numbering"_s, {u"view-list-ordered"_s, drawing(list(1))}},
        {u"MultiLevel"_s, {u"format-list-ordered"_s, drawing(list(2))}},
        {u"IndentDec"_s, {u"format-indent-less"_s, drawing(indent(false))}},
        {u"IndentInc"_s, {u"format-indent-more"_s, drawing(indent(true))}},
        {u"LineSpacing"_s, {u"format-line-spacing-normal"_s, drawing(glyph(u"↕"_s, 24, bold))}},
        {u"ShowSpecialCharacters"_s,
         {u"format-show-formatting"_s, drawing(glyph(u"¶"_s, 24, bold, Accent))}},
        {u"AlignLeft"_s, {u"format-justify-left"_s, drawing(lines(Qt::AlignLeft))}},
        {u"AlignCenter"_s, {u"format-justify-center"_s, drawing(lines(Qt::AlignHCenter))}},
        {u"AlignRight"_s, {u"format-justify-right"_s, drawing(lines(Qt::AlignRight))}},
        {u"AlignJustify"_s, {u"format-justify-fill"_s, drawing(lines(Qt::AlignJustify))}},
        {u"ParaColor"_s, {u"format-fill-color"_s, ribbon(TRibbonIcon::Palette)}},
        {u"ParaBorder"_s, {u"format-border-set-all"_s, drawing(page(textLines))}},
        {u"ParagraphDialog"_s, {QString(), drawing(arrow(true))}},
        {u"New"_s, {u"document-new"_s, drawing(page())}},
        {u"SaveAs"_s, {u"document-save-as"_s, drawing(floppy)}},
        {u"Print"_s, {u"document-print"_s, ribbon(TRibbonIcon::Printer)}},
        {u"Preview"_s, {u"document-print-preview"_s, ribbon(TRibbonIcon::PrinterSetup)}},
        {u"PageNumbers"_s, {u"format-page-number"_s, drawing(page(number))}},
        {u"PageSetup"_s, {u"document-page-setup"_s, drawing(page(margins))}},
        {u"Margins"_s, {u"view-paged"_s, drawing(page(margins))}},
        {u"Orientation"_s, {u"object-rotate-right"_s, drawing(page({}, true))}},
        {u"Zoom100"_s, {u"zoom-original"_s, drawing(glyph(u"1:1"_s, 14, bold))}},
        {u"ZoomFullPage"_s, {u"zoom-fit-best"_s, drawing(page(textLines))}},
        {u"ZoomPageWidth"_s, {u"zoom-fit-width"_s, drawing(page(textLines, true))}},
        {u"PageBreak"_s, {u"insert-page-break"_s, drawing(page(pageBreak))}},
        {u"RemovePageBreak"_s, {u"edit-delete"_s, ribbon(TRibbonIcon::Delete)}},
        {u"HorizontalLine"_s, {u"insert-horizontal-rule"_s, drawing(page(rule))}},
        {u"InsertTable"_s, {u"insert-table"_s, drawing(grid(-1))}},
        {u"InsertPicture"_s, {u"insert-image"_s, ribbon(TRibbonIcon::Picture)}},
        {u"InsertSymbol"_s, {u"accessories-character-map"_s, drawing(glyph(u"Ω"_s, 24, bold))}},
        {u"TableSelect"_s, {u"edit-select"_s, drawing(grid(0))}},
        {u"TableGrid"_s, {u"view-grid"_s, drawing(grid(-1))}},
        {u"TableProperties"_s, {u"document-properties"_s, drawing(grid(-1))}},
        {u"TableDelete"_s, {u"edit-table-delete-row"_s, ribbon(TRibbonIcon::Delete)}},
        {u"InsertRowAbove"_s, {u"edit-table-insert-row-above"_s, drawing(grid(0))}},
        {u"InsertRowBelow"_s, {u"edit-table-insert-row-below"_s, drawing(grid(2))}},
        {u"InsertColumnLeft"_s, {u"edit-table-insert-column-left"_s, drawing(grid(10))}},
        {u"InsertColumnRight"_s, {u"edit-table-insert-column-right"_s, drawing(grid(12))}},
        {u"SplitCells"_s, {u"edit-table-cell-split"_s, drawing(grid(-1))}},
        {u"MergeCells"_s, {u"edit-table-cell-merge"_s, drawing(grid(20))}},
        {u"SplitTable"_s, {u"edit-table-split"_s, drawing(grid(21))}},
        {u"CellAlign"_s, {u"format-align-vertical-center"_s, drawing(lines(Qt::AlignHCenter))}},
        {u"CellBorders"_s, {u"format-border-set-all"_s, drawing(grid(-1))}},
        {u"CellRotation"_s, {u"object-rotate-right"_s, drawing(glyph(u"⟳"_s, 24, bold))}},
        {u"ViewPrint"_s, {u"view-paged"_s, drawing(page(textLines))}},
        {u"ViewWeb"_s, {u"text-html"_s, ribbon(TRibbonIcon::Globe)}},
        {u"ViewDraft"_s, {u"view-continuous"_s, drawing(lines(Qt::AlignLeft))}},
    };
    return table;
}

} // namespace

// For "Cut" this gives "edit-cut-symbolic". An unknown command gets a default entry from value(),
// so it returns an empty name just like a command without a theme icon, never a bare "-symbolic".
QString CommandThemeIconName(const QString& command)
{
    const QString name = icons().value(command).theme;
    // Symbolic names are what GNOME's theme has; other themes find the plain name when
    // the "-symbolic" ending is taken off, as Qt does for names it cannot find.
    return name.isEmpty() ? name : name + u"-symbolic"_s;
}

// An unknown command yields a null icon, since it has neither a theme name nor a bundled picture.
QIcon CommandIcon(const QString& command)
{
    // Without a desktop session Qt knows no theme; GNOME's (where installed) is then asked
    // before the bundled drawings.
    static const bool themed = [] {
        // The fallback theme applies to the whole program, so one already chosen is left alone
        // unless it is plain hicolor. This runs only on the first call.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor"_s)
            QIcon::setFallbackThemeName(u"Adwaita"_s);
        return true;
    }();
    // The variable exists only to run its initialiser once; its value is never used.
    Q_UNUSED(themed);
    const auto found = icons().find(command);
    // Both tests are needed: the end iterator must not be dereferenced, and an empty function must
    // not be called.
    const QIcon bundled = found != icons().end() && found->bundled ? found->bundled() : QIcon();
    const QString theme = CommandThemeIconName(command);
    // fromTheme() returns the bundled icon when the theme lacks the name. "ParagraphDialog" has no
    // theme name and takes the first branch.
    return theme.isEmpty() ? bundled : QIcon::fromTheme(theme, bundled);
}
