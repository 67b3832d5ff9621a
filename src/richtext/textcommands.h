#pragma once

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>

class QImage;
class QLocale;
class QTextTable;

// The text commands of the rich-text window, on a caret and selection of a document: the
// window hands in its editor's cursor and takes it back afterwards, so the same code runs
// without a window. Character formats apply to the selection, else to the word under the
// caret and to what is typed next. Table commands do nothing outside a table.
class TTextCommands
{
public:
    explicit TTextCommands(QTextCursor& cursor) : FCursor(cursor) {}

    // Characters.
    void MergeCharFormat(const QTextCharFormat& format);
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void ToggleStrikeOut();
    void ToggleOverline();
    void ToggleSubscript();
    void ToggleSuperscript();
    void ToggleAllCaps();
    // The selection in capitals, or in small letters when it is all capitals already.
    void ChangeCase();
    void GrowFont(qreal points);
    void SetFontFamily(const QString& family);
    // A size typed into the size box: a decimal number in `locale` (10 when it is none),
    // applied in whole half points, halves rounded to the even one.
    void SetFontSizeText(const QString& text, const QLocale& locale);
    void SetTextColor(const QColor& color);
    void SetTextBackground(const QColor& color);

    // Paragraphs.
    void ToggleList(QTextListFormat::Style style);
    // A list numbered 1., a), i) by level; pressed again, the paragraphs leave it.
    void ToggleMultiLevelList();
    // In a multi-level list the item moves between levels, elsewhere the indent changes.
    void Indent(int step);
    void SetLineSpacing(int percent);
    void SetAlignment(Qt::Alignment alignment);
    void SetParagraphBackground(const QColor& color);
    // The properties `format` sets, merged into the selected paragraphs.
    void SetParagraphFormat(const QTextBlockFormat& format);
    // The markers of the ruler: the first line's start, the other lines' start, their end.
    enum class IndentMarker
    {
        FirstLine,
        Left,
        Right
    };
    // A ruler marker of the caret's paragraph dragged to `position` (pixels from the left
    // margin, rounded to a multiple of `step`), on a text `textWidth` pixels wide: the
    // selected paragraphs take the caret paragraph's indents with that one moved, in one
    // step to undo. Moving the left indent leaves the first line where it is. The markers
    // stay within the text and keep `MinTextWidth` of it between them.
    void DragIndent(IndentMarker marker, qreal position, qreal textWidth, qreal step);
    static constexpr qreal MinTextWidth = 38;
    // A frame with a line around the selected paragraphs; pressed again, the line goes.
    void ToggleParagraphBorder();
    void InsertPageBreak();
    void RemovePageBreak();
    void InsertHorizontalLine();
    // The picture under `name` in the document's resources, at most `maxWidth` wide.
    void InsertImage(const QString& name, const QImage& image, qreal maxWidth);
    void InsertText(const QString& text);

    // Tables.
    // The whole text width, one line shared between neighbouring cells.
    QTextTable* InsertTable(int rows, int columns);
    bool InTable() const;
    void SelectCell();
    void SelectTable();
    void SelectRows();
    void SelectColumns();
    void DeleteRows();
    void DeleteColumns();
    void DeleteTable();
    void InsertRowAbove();
    void InsertRowBelow();
    void InsertColumnLeft();
    void InsertColumnRight();
    void MergeCells();
    void SplitCell();
    // The rows from the caret's row on become a table of their own below.
    void SplitTable();
    void SetCellAlignment(QTextCharFormat::VerticalAlignment alignment);
    enum Side : unsigned
    {
        Left = 1,
        Right = 2,
        Top = 4,
        Bottom = 8,
        AllSides = 15
    };
    // Lines on `sides` of the selected cells (else the caret's cell), or none there.
    void SetCellBorders(unsigned sides, bool shown);

private:
    QTextCursor& FCursor;
};
