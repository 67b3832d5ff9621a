// Character and paragraph commands of the rich-text window.
#include "textcommands.h"

#include <QImage>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks the lists made by the multi-level command; their indent is their level.
constexpr int MultiLevelProperty = QTextFormat::UserProperty + 1;
// Marks the frames the paragraph border command draws around paragraphs.
constexpr int ParagraphBorderProperty = QTextFormat::UserProperty + 2;
// Levels run from 1 to this bound, and SetListLevel clamps to it.
constexpr int MaxListLevel = 9;

// A list made by ToggleList lacks the property, which then reads as false. The list must not be
// null, so callers check that first.
bool IsMultiLevel(const QTextList* list)
{
    return list->format().boolProperty(MultiLevelProperty);
}

// 1., a., i. and again from the fourth level on.
QTextListFormat::Style LevelStyle(int level)
{
    static constexpr QTextListFormat::Style styles[] = {QTextListFormat::ListDecimal,
                                                        QTextListFormat::ListLowerAlpha,
                                                        QTextListFormat::ListLowerRoman};
    // Level 4 gives index 3 % 3 = 0, decimal again. Levels count from 1; a 0 would index before
    // the array.
    return styles[(level - 1) % 3];
}

// The indent stored here is what SetListLevel and Indent later read back as the item's level.
QTextListFormat LevelFormat(int level)
{
    QTextListFormat format;
    format.setStyle(LevelStyle(level));
    format.setIndent(level);
    format.setProperty(MultiLevelProperty, true);
    // Level 1 keeps Qt's default full stop after the number.
    if (level > 1)
        format.setNumberSuffix(u")"_s);
    return format;
}

// Moves the cursor's paragraph to a level of its multi-level list: into the list an
// earlier item of that level uses (so numbering goes on), or into a new one.
void SetListLevel(QTextCursor cursor, int level)
{
    // Indent passes the present level plus a step, so moving out from level 1 asks for 0, becomes
    // 1 here, and the next check returns with nothing changed.
    level = qBound(1, level, MaxListLevel);
    QTextBlock block = cursor.block();
    QTextList* current = block.textList();
    if (!current || current->format().indent() == level)
        return;
    QTextList* target = nullptr;
    // Walks back over deeper items until one of the wanted level turns up. With 1., a), i) above,
    // an item going to level 2 passes i) and joins the list of a). A shallower item or a paragraph
    // outside a multi-level list ends the search, so numbering starts afresh under a new parent.
    for (QTextBlock earlier = block.previous(); earlier.isValid(); earlier = earlier.previous()) {
        QTextList* list = earlier.textList();
        if (!list || !IsMultiLevel(list) || list->format().indent() < level)
            break;
        if (list->format().indent() == level) {
            target = list;
            break;
        }
    }
    cursor.beginEditBlock();
    current->remove(block);
    // Read after the removal, so the format no longer ties the paragraph to the old list. Qt adds
    // the list's indent to a paragraph it removes; setting 0 keeps that from piling up with the
    // new list's own indent.
    QTextBlockFormat plain = block.blockFormat();
    plain.setIndent(0);
    cursor.setBlockFormat(plain);
    if (target)
        target->add(cursor.block());
    else
        cursor.createList(LevelFormat(level));
    cursor.endEditBlock();
}

} // namespace

void TTextCommands::MergeCharFormat(const QTextCharFormat& format)
{
    // The word is selected on a copy, so the caret in FCursor stays where it is and gains no
    // selection.
    if (!FCursor.hasSelection()) {
        QTextCursor word = FCursor;
        word.select(QTextCursor::WordUnderCursor);
        word.mergeCharFormat(format);
    }
    // With a selection this formats the text; without one it sets the format for what is typed
    // next. A merge touches just the properties set in `format`, which is why the commands below
    // start from an empty one.
    FCursor.mergeCharFormat(format);
}

void TTextCommands::ToggleBold()
{
    QTextCharFormat format;
    // The format at the caret decides for the whole selection, so mixed text ends up uniform.
    // DemiBold and heavier count as bold; a medium weight still turns bold.
    format.setFontWeight(FCursor.charFormat().fontWeight() >= QFont::DemiBold ? QFont::Normal
                                                                              : QFont::Bold);
    MergeCharFormat(format);
}

void TTextCommands::ToggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!FCursor.charFormat().fontItalic());
    MergeCharFormat(format);
}

void TTextCommands::ToggleUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!FCursor.charFormat().fontUnderline());
    MergeCharFormat(format);
}

void TTextCommands::ToggleStrikeOut()
{
    QTextCharFormat format;
    format.setFontStrikeOut(!FCursor.charFormat().fontStrikeOut());
    MergeCharFormat(format);
}

void TTextCommands::ToggleOverline()
{
    QTextCharFormat format;
    format.setFontOverline(!FCursor.charFormat().fontOverline());
    MergeCharFormat(format);
}

void TTextCommands::ToggleSubscript()
{
    QTextCharFormat format;
    // Subscript and superscript share this one property, so switching one on replaces the other.
    format.setVerticalAlignment(FCursor.charFormat().verticalAlignment() ==
                                        QTextCharFormat::AlignSubScript
                                    ? QTextCharFormat::AlignNormal
                                    : QTextCharFormat::AlignSubScript);
    MergeCharFormat(format);
}

void TTextCommands::ToggleSuperscript()
{
    QTextCharFormat format;
    format.setVerticalAlignment(FCursor.charFormat().verticalAlignment() ==
                                        QTextCharFormat::AlignSuperScript
                                    ? QTextCharFormat::AlignNormal
                                    : QTextCharFormat::AlignSuperScript);
    MergeCharFormat(format);
}

void TTextCommands::ToggleAllCaps()
{
    QTextCharFormat format;
    // Changes how the letters are drawn, while the stored text keeps its case, unlike ChangeCase.
    format.setFontCapitalization(FCursor.charFormat().fontCapitalization() == QFont::AllUppercase
                                     ? QFont::MixedCase
                                     : QFont::AllUppercase);
    MergeCharFormat(format);
}

void TTextCommands::ChangeCase()
{
    const QString text = FCursor.selectedText();
    if (text.isEmpty())
        return;
    // Taken before the insertion, which replaces the selection and leaves the caret behind the new
    // text. That end then serves as the anchor, so the reselection fits even if the length
    // changed, as when "ß" becomes "SS".
    const int start = FCursor.selectionStart();
    FCursor.insertText(text == text.toUpper() ? text.toLower() : text.toUpper());
    // The changed text stays selected, so the command can be given again.
    FCursor.setPosition(start, QTextCursor::KeepAnchor);
}

void TTextCommands::GrowFont(qreal points)
{
    qreal size = FCursor.charFormat().fontPointSize();
    // Text without a size of its own reports 0 and is drawn in the document's default font, so
    // growing starts from that size. Without this, 0 + 2 would set 2 points.
    if (size <= 0)
        size = FCursor.document()->defaultFont().pointSizeF();
    QTextCharFormat format;
    // A negative `points` shrinks the text, down to 1 point at the least. The result is one size
    // for the whole selection, based on the text at the caret.
    format.setFontPointSize(qBound(1.0, size + points, 1638.0));
    MergeCharFormat(format);
}

void TTextCommands::SetFontFamily(const QString& family)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    MergeCharFormat(format);
}

void TTextCommands::SetFontSizeText(const QString& text, const QLocale& locale)
{
    bool ok = false;
    double points = locale.toDouble(text.trimmed(), &ok);
    // Zero and negative numbers are treated like text that is no number.
    if (!ok || points <= 0)
        points = 10;
    // Half points, halves to the even one as the banker's rounding of the format.
    const double halfPoints = std::nearbyint(qMin(points, 1638.0) * 2);
    QTextCharFormat format;
    // 10.25 doubles to 20.5, rounds to 20 and gives 10 points; 10.75 doubles to 21.5, rounds to 22
    // and gives 11.
    format.setFontPointSize(halfPoints / 2);
    MergeCharFormat(format);
}

void TTextCommands::SetTextColor(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(color);
    MergeCharFormat(format);
}

void TTextCommands::SetTextBackground(const QColor& color)
{
    QTextCharFormat format;
    format.setBackground(color);
    MergeCharFormat(format);
}

void TTextCommands::ToggleList(QTextListFormat::Style style)
{
    if (QTextList* current = FCursor.currentList(); current && current->format().style() == style) {
        QTextBlockFormat block = FCursor.blockFormat();
        // The format was copied while the paragraph was still in the list and carries the list's
        // index. Without clearing it, setting the format below would put the paragraph back.
        block.setObjectIndex(-1);
        current->remove(FCursor.block());
        block.setIndent(0);
        FCursor.setBlockFormat(block);
        return;
    }
    // A paragraph in a list of another style moves to the new list.
    FCursor.createList(style);
}

void TTextCommands::ToggleMultiLevelList()
{
    QTextList* current = FCursor.currentList();
    // The caret's paragraph decides for the whole selection, whatever the other paragraphs are.
    if (!current || !IsMultiLevel(current)) {
        FCursor.createList(LevelFormat(1));
        return;
    }
    FCursor.beginEditBlock();
    const int first = FCursor.selectionStart();
    const int last = FCursor.selectionEnd();
    // The end is inclusive: a selection that stops at the very start of a paragraph takes that
    // paragraph too.
    for (QTextBlock block = FCursor.document()->findBlock(first);
         block.isValid() && block.position() <= last; block = block.next()) {
        if (QTextList* list = block.textList()) {
            list->remove(block);
            // Fetched after the removal, as in SetListLevel, so it holds no list index and its
            // indent can be reset.
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            // A cursor of its own limits the change to this paragraph; FCursor would spread one
            // format over the selection.
            QTextCursor(block).setBlockFormat(format);
        }
    }
    FCursor.endEditBlock();
}

void TTextCommands::Indent(int step)
{
    if (QTextList* list = FCursor.currentList(); list && IsMultiLevel(list)) {
        SetListLevel(FCursor, list->format().indent() + step);
        return;
    }
    QTextBlockFormat format = FCursor.blockFormat();
    // Stops at 0, so stepping back at the margin changes nothing.
    format.setIndent(qMax(0, format.indent() + step));
    FCursor.setBlockFormat(format);
}

void TTextCommands::SetLineSpacing(int percent)
{
    QTextBlockFormat format;
    // 100 is single spacing, 150 one and a half. Merging leaves the other paragraph properties
    // alone.
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    FCursor.mergeBlockFormat(format);
}

void TTextCommands::SetAlignment(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    FCursor.mergeBlockFormat(format);
}

void TTextCommands::SetParagraphBackground(const QColor& color)
{
    QTextBlockFormat format;
    format.setBackground(color);
    FCursor.mergeBlockFormat(format);
}

void TTextCommands::SetParagraphFormat(const QTextBlockFormat& format)
{
    FCursor.mergeBlockFormat(format);
}

void TTextCommands::DragIndent(IndentMarker marker, qreal position, qreal textWidth, qreal step)
{
    QTextBlockFormat format = FCursor.blockFormat();
    // Indent levels (the indent commands) count before the left margin.
    const qreal levels = format.indent() * FCursor.document()->indentWidth();
    // The three markers become absolute positions from the left margin, since the format stores
    // them relative to each other. With levels 40, left margin 20 and text indent 10, left is 60
    // and first is 70.
    qreal left = levels + format.leftMargin();
    qreal first = left + format.textIndent();
    qreal right = textWidth - format.rightMargin();
    // Rounding comes before the bounds, so a limit wins even when it is no multiple of `step`. A
    // step of 0 turns rounding off.
    if (step > 0)
        position = std::round(position / step) * step;
    switch (marker) {
    case IndentMarker::FirstLine:
        // May lie left of the other lines, which gives a negative text indent, a hanging first
        // line.
        first = qBound(0.0, position, right - MinTextWidth);
        break;
    case IndentMarker::Left:
        // Cannot go below the indent levels, as the left margin would turn negative.
        left = qBound(levels, position, right - MinTextWidth);
        break;
    case IndentMarker::Right:
        // Measured from whichever of the two starts lies further right.
        right = qBound(qMax(left, first) + MinTextWidth, position, textWidth);
        break;
    }
    QTextBlockFormat indents;
    indents.setLeftMargin(left - levels);
    // Dragging left from 60 to 100 with first at 70 stores -30, which holds the first line in
    // place.
    indents.setTextIndent(first - left);
    indents.setRightMargin(textWidth - right);
    FCursor.beginEditBlock();
    FCursor.mergeBlockFormat(indents);
    FCursor.endEditBlock();
}

void TTextCommands::ToggleParagraphBorder()
{
    QTextFrame* frame = FCursor.currentFrame();
    if (frame && frame->frameFormat().boolProperty(ParagraphBorderProperty)) {
        // Pressed again inside a border: the border goes, the paragraphs stay.
        QTextFrameFormat format = frame->frameFormat();
        // The frame itself stays in the document with its mark, so a further press finds it and
        // draws the line again.
        const bool shown = format.border() > 0;
        format.setBorder(shown ? 0 : 1);
        format.setBorderStyle(shown ? QTextFrameFormat::BorderStyle_None
                                    : QTextFrameFormat::BorderStyle_Solid);
        frame->setFrameFormat(format);
        return;
    }
    if (!FCursor.hasSelection()) {
        // insertFrame moves the selection into the new frame, so the caret's paragraph is selected
        // first.
        FCursor.movePosition(QTextCursor::StartOfBlock);
        FCursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    QTextFrameFormat format;
    format.setProperty(ParagraphBorderProperty, true);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(Qt::black);
    format.setPadding(4);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    FCursor.insertFrame(format);
}

void TTextCommands::InsertPageBreak()
{
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The break belongs to the new paragraph, which starts from this format alone and takes the
    // text after the caret.
    FCursor.insertBlock(format);
}

void TTextCommands::RemovePageBreak()
{
    QTextBlockFormat format = FCursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    FCursor.setBlockFormat(format);
}

void TTextCommands::InsertHorizontalLine()
{
    FCursor.insertBlock();
    QTextBlockFormat format;
    format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                       QTextLength(QTextLength::PercentageLength, 100));
    FCursor.insertBlock(format);
    // A plain format is given because insertBlock without one would repeat the ruler. "ab|cd" ends
    // as "ab", an empty paragraph, the line, and "cd".
    FCursor.insertBlock(QTextBlockFormat());
}

void TTextCommands::InsertImage(const QString& name, const QImage& image, qreal maxWidth)
{
    if (image.isNull())
        return;
    // The document keeps the picture under this name and the inserted format refers to it by name
    // alone, so a name used again stands for the newer picture.
    FCursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(qMin<qreal>(image.width(), maxWidth));
    // Keeps the proportions: 800 by 600 with a `maxWidth` of 400 becomes 400 by 300. Smaller
    // pictures keep their size.
    format.setHeight(image.height() * format.width() / qMax(1, image.width()));
    FCursor.insertImage(format);
}

void TTextCommands::InsertText(const QString& text)
{
    FCursor.insertText(text);
}
