// What the commands of the document window do; each is connected here, once.
#include "frmmodalsrvedit.h"

#include "pagedview.h"
#include "tablesizepicker.h"

#include "base/langtext.h"
#include "widgets/ribbon.h"
#include "widgets/unavailablecommands.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QImageReader>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks the lists made by the multi-level command; their indent is their level.
constexpr int MultiLevelProperty = QTextFormat::UserProperty + 1;
// Marks the frames the paragraph border command draws around paragraphs.
constexpr int ParagraphBorderProperty = QTextFormat::UserProperty + 2;
// Levels count from 1. SetListLevel clamps to this bound, so the indent command on an item already
// at level 9 asks for 10, gets 9 and changes nothing.
constexpr int MaxListLevel = 9;

// A list without the property reads as false, so lists made by Bullets and Numbering count as
// plain ones.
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
    // Level must be at least 1, since 0 would index before the array. Level 4 gives 3 % 3 = 0,
    // decimal again, and level 5 gives 1, lower alpha.
    return styles[(level - 1) % 3];
}

// The format of one level. Indent doubles as the level number that SetListLevel compares, so
// changing it for looks would also change how items are grouped.
QTextListFormat LevelFormat(int level)
{
    QTextListFormat format;
    format.setStyle(LevelStyle(level));
    format.setIndent(level);
    format.setProperty(MultiLevelProperty, true);
    // The first level keeps Qt's default suffix, a full stop, so the levels read 1. then a) then
    // i) and then 4) style decimals from the fourth on.
    if (level > 1)
        format.setNumberSuffix(u")"_s);
    return format;
}

// Moves the cursor's paragraph to a level of its multi-level list: into the list an
// earlier item of that level uses (so numbering goes on), or into a new one.
void SetListLevel(QTextCursor cursor, int level)
{
    // Clamping comes before the comparison with the current level, so lowering a level 1 item asks
    // for 0, becomes 1 and returns early: the item stays in its list.
    level = qBound(1, level, MaxListLevel);
    QTextBlock block = cursor.block();
    QTextList* current = block.textList();
    if (!current || current->format().indent() == level)
        return;
    QTextList* target = nullptr;
    // Walks upwards over deeper items and stops at a plain paragraph, another kind of list or a
    // shallower item, because numbering must not run on past a parent. With levels 1, 2, 1, moving
    // the last item to 2 meets the level 2 item first and joins its list as b). With levels 1, 1
    // the walk stops at once and a new list starts at a).
    for (QTextBlock earlier = block.previous(); earlier.isValid(); earlier = earlier.previous()) {
        QTextList* list = earlier.textList();
        if (!list || !IsMultiLevel(list) || list->format().indent() < level)
            break;
        if (list->format().indent() == level) {
            target = list;
            break;
        }
    }
    // Leaving the old list, resetting the indent and joining the new list become a single undo
    // step.
    cursor.beginEditBlock();
    // QTextList::remove adds the list's indent to the paragraph's own to keep it in place. The
    // format is therefore read after this call and its indent set to 0; otherwise an item going
    // from level 2 to 3 would be drawn at 2 + 3 = 5.
    current->remove(block);
    QTextBlockFormat plain = block.blockFormat();
    plain.setIndent(0);
    cursor.setBlockFormat(plain);
    if (target)
        target->add(cursor.block());
    else
        cursor.createList(LevelFormat(level));
    cursor.endEditBlock();
}

// The action must be checkable before its check mark can take effect. Callers use this before
// connecting to toggled, so setting the first state does not call the setter back.
void setChecked(QAction* action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
}

} // namespace

// Wires the general commands, then hands over to the four group methods. The actions, the editor,
// the view, the font boxes and the table picker must exist by now, because they are used here
// without a null check. The last call gives the table commands their first state.
void TfrmModalSRVEdit::connectCommands()
{
    // Handlers hang on triggered, which a user's press emits but setChecked does not. This lets
    // currentCharFormatChanged update the check marks without applying the format again. With this
    // as context, the connections end with the window.
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    QTextEdit* edit = FEditor;
    on(u"Paste"_s, [edit] { edit->paste(); });
    on(u"Cut"_s, [edit] { edit->cut(); });
    on(u"Copy"_s, [edit] { edit->copy(); });
    on(u"SelectAll"_s, [edit] { edit->selectAll(); });
    on(u"Undo"_s, [edit] { edit->undo(); });
    on(u"Redo"_s, [edit] { edit->redo(); });
    FCommands.value(u"Undo"_s)->setShortcut(QKeySequence::Undo);
    FCommands.value(u"Redo"_s)->setShortcut(QKeySequence::Redo);

    QAction* newDocument = FCommands.value(u"New"_s);
    newDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newDocument->setShortcutContext(Qt::WindowShortcut);
    on(u"New"_s, [this] {
        // A false answer leaves the document untouched, so the question has to come before the
        // clearing.
        if (!askToClose())
            return;
        FEditor->document()->clear();
        FEditor->ApplyPage();
        DocumentFileChange(QString(), true);
        // Runs last because it resets the modified flag, which the clearing and page setup before
        // it may have touched.
        OnNewDocument();
    });
    on(u"SaveAs"_s, [this] { SaveAs(); });
    FCommands.value(u"SaveAs"_s)->setShortcut(QKeySequence::SaveAs);
    on(u"Print"_s, [this] { printDocument(); });
    FCommands.value(u"Print"_s)->setShortcut(QKeySequence::Print);
    on(u"Preview"_s, [this] { previewDocument(); });
    on(u"PageSetup"_s, [this] { pageSetup(); });
    QAction* margins = FCommands.value(u"Margins"_s);
    // The editor's present state is copied to the action first and the connection made afterwards.
    // It uses toggled, so the editor follows a change of the check mark whether it comes from a
    // press or from code.
    setChecked(margins, FEditor->ShowMargins());
    connect(margins, &QAction::toggled, FEditor, &TPagedTextEdit::SetShowMargins);
    // Turns the page only when its shape differs from the one asked for, so pressing the same
    // command twice is harmless. A 210 x 297 page becomes 297 x 210 for landscape; the margins
    // keep their sides.
    auto orient = [this](bool landscape) {
        TRtfPage page = FEditor->Page();
        const QSizeF size = page.size;
        if ((size.width() > size.height()) != landscape)
            page.size.transpose();
        FEditor->SetPage(page);
        updateStatusBar();
    };
    on(u"Portrait"_s, [orient] { orient(false); });
    on(u"Landscape"_s, [orient] { orient(true); });
    on(u"Zoom100"_s, [this] { SetZoom(100); });
    on(u"ZoomFullPage"_s, [this] { FView->ZoomFullPage(); });
    on(u"ZoomPageWidth"_s, [this] { FView->ZoomPageWidth(); });

    connect(FView, &TPagedView::pageShown, this, &TfrmModalSRVEdit::updateStatusBar);
    connect(FEditor, &QTextEdit::cursorPositionChanged, this,
            &TfrmModalSRVEdit::updateTableCommands);
    connectFormatCommands();
    connectListAndBorderCommands();
    connectTableCommands();
    connectTableLayoutCommands();
    updateTableCommands();
}

void TfrmModalSRVEdit::connectFormatCommands()
{
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    // Wraps a change into a handler. The change reads the format at the cursor to decide which way
    // to toggle, but writes into an empty format, so merging it touches one property and leaves
    // font, colour and the rest of a mixed selection alone.
    auto charFormat = [this](auto change) {
        return [this, change] {
            QTextCharFormat format;
            change(format, FEditor->currentCharFormat());
            mergeCharFormat(format);
        };
    };
    for (const auto& [name, key] :
         {std::pair{u"Bold"_s, QKeySequence::Bold}, std::pair{u"Italic"_s, QKeySequence::Italic},
          std::pair{u"Underline"_s, QKeySequence::Underline}})
        FCommands.value(name)->setShortcut(key);
    for (const QString& name :
         {u"Bold"_s, u"Italic"_s, u"Underline"_s, u"Strikeout"_s, u"Overline"_s, u"Subscript"_s,
          u"Superscript"_s, u"AllCaps"_s, u"ShowSpecialCharacters"_s})
        setChecked(FCommands.value(name), false);
    on(u"Bold"_s, charFormat([](QTextCharFormat& f, const QTextCharFormat& now) {
           // Any weight from DemiBold up counts as bold, the same test that sets the button's
           // check mark in currentCharFormatChanged. Both must agree, or the button would show one
           // state and toggle from another.
           f.setFontWeight(now.fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
       }));
    on(u"Italic"_s, charFormat([](QTextCharFormat& f, const QTextCharFormat& now) {
           f.setFontItalic(!now.fontItalic());
       }));
    on(u"Underline"_s, charFormat([](QTextCharFormat& f, const QTextCharFormat& now) {
           f.setFontUnderline(!now.fontUnderline());
       }));
    on(u"Strikeout"_s, charFormat([](QTextCharFormat& f, const QTextCharFormat& now) {
           f.setFontStrikeOut(!now.fontStrikeOut());
       }));
    on(u"Overline"_s, charFormat([](QTextCharFormat& f, const QTextCharFormat& now) {
           f.setFontOverline(!now.fontOverline());
       }));
    // Subscript and superscript share one property, so choosing one replaces the other directly,
    // and choosing the active one returns to normal.
    auto shift = [](QTextCharFormat::VerticalAlignment to) {
        return [to](QTextCharFormat& f, const QTextCharFormat& now) {
            f.setVerticalAlignment(now.verticalAlignment() == to ? QTextCharFormat::AlignNormal
                                                                 : to);
        };
    };
    on(u"Subscript"_s, charFormat(shift(QTextCharFormat::AlignSubScript)));
    on(u"Superscript"_s, charFormat(shift(QTextCharFormat::AlignSuperScript)));
    // This changes how the letters are shown and keeps the stored text, unlike ChangeCase below,
    // which rewrites the characters.
    on(u"AllCaps"_s, charFormat([](QTextCharFormat& f, const QTextCharFormat& now) {
           f.setFontCapitalization(now.fontCapitalization() == QFont::AllUppercase
                                       ? QFont::MixedCase
                                       : QFont::AllUppercase);
       }));
    on(u"ChangeCase"_s, [this] {
        QTextCursor cursor = FEditor->textCursor();
        const QString text = cursor.selectedText();
        if (text.isEmpty())
            return;
        // Text that already equals its upper case goes to lower case, anything else to upper: Abc
        // becomes ABC, then abc. The paragraph separators in selectedText are turned back into
        // paragraphs by insertText.
        const bool lower = text == text.toUpper();
        cursor.insertText(lower ? text.toLower() : text.toUpper());
    });
    auto grow = [this](qreal step) {
        // A format without an explicit size reports 0, so the step starts from the document's
        // default font. The result is held to 1 to 1638: shrinking from 1.5 gives 1, not 0.5.
        qreal size = FEditor->currentCharFormat().fontPointSize();
        if (size <= 0)
            size = FEditor->document()->defaultFont().pointSizeF();
        QTextCharFormat format;
        format.setFontPointSize(qBound(1.0, size + step, 1638.0));
        mergeCharFormat(format);
    };
    on(u"FontGrow"_s, [grow] { grow(1); });
    on(u"FontShrink"_s, [grow] { grow(-1); });
    on(u"TextColor"_s, [this] {
        const QColor color = QColorDialog::getColor(FEditor->textColor(), this);
        // A cancelled colour dialog returns an invalid colour, and the text then keeps its own.
        if (color.isValid())
            FEditor->setTextColor(color);
    });
    on(u"TextBackColor"_s, [this] {
        const QColor color = QColorDialog::getColor(Qt::yellow, this);
        if (color.isValid())
            FEditor->setTextBackgroundColor(color);
    });
    on(u"FontDialog"_s, [this] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, FEditor->currentFont(), this);
        if (ok)
            FEditor->setCurrentFont(font);
    });
    connect(FFontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        // currentCharFormatChanged sets this box while holding the lock. Without this check,
        // moving the cursor could write the displayed family back into the word under it.
        if (FLockUpdate)
            return;
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        mergeCharFormat(format);
    });
    connect(FFontSize, &QComboBox::textActivated, this, &TfrmModalSRVEdit::cbFontSizeChange);
    // Queued: a size applied from the box's Return must not see the box refreshed (and
    // activated again with the refreshed text) before the box has finished with the key.
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this,
            &TfrmModalSRVEdit::currentCharFormatChanged, Qt::QueuedConnection);

    // Toggles a list of the given style. If the cursor's list already has it, that one paragraph
    // leaves; otherwise a new list is made. Levels 1, 4 and 7 of a multi-level list are decimal
    // too, so Numbering takes such an item out.
    auto list = [this](QTextListFormat::Style style) {
        QTextCursor cursor = FEditor->textCursor();
        if (QTextList* current = cursor.currentList();
            current && current->format().style() == style) {
            QTextBlockFormat block = cursor.blockFormat();
            // This copy was taken while the paragraph was still in the list and carries the list's
            // object index. Applied unchanged after the removal, it would put the paragraph back.
            block.setObjectIndex(-1);
            current->remove(cursor.block());
            block.setIndent(0);
            cursor.setBlockFormat(block);
            return;
        }
        cursor.createList(style);
    };
    on(u"Bullets"_s, [list] { list(QTextListFormat::ListDisc); });
    on(u"Numbering"_s, [list] { list(QTextListFormat::ListDecimal); });
    auto indent = [this](int step) {
        QTextCursor cursor = FEditor->textCursor();
        // In a multi-level list the indent commands move the item between levels.
        if (QTextList* list = cursor.currentList(); list && IsMultiLevel(list)) {
            SetListLevel(cursor, list->format().indent() + step);
            return;
        }
        QTextBlockFormat format = cursor.blockFormat();
        // Outside multi-level lists the paragraph's own indent moves by one step and stops at 0.
        format.setIndent(qMax(0, format.indent() + step));
        cursor.setBlockFormat(format);
    };
    on(u"IndentInc"_s, [indent] { indent(1); });
    on(u"IndentDec"_s, [indent] { indent(-1); });
    for (int percent : {100, 150, 200}) {
        on(u"LineSpacing%1"_s.arg(percent), [this, percent] {
            QTextBlockFormat format;
            // The value is a percentage of the normal line height, so 150 gives one and a half
            // lines. Merging leaves the paragraph's alignment and indent as they were.
            format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
            FEditor->textCursor().mergeBlockFormat(format);
        });
    }
    // The option is copied, changed and set back, so alignment, wrapping and tab settings survive.
    // Its flags are replaced as a whole: switching off clears every flag, not just these two.
    on(u"ShowSpecialCharacters"_s, [this](bool shown) {
        QTextOption option = FEditor->document()->defaultTextOption();
        option.setFlags(shown ? QTextOption::ShowTabsAndSpaces |
                                    QTextOption::ShowLineAndParagraphSeparators
                              : QTextOption::Flags());
        FEditor->document()->setDefaultTextOption(option);
    });
    for (const auto& [name, align] :
         {std::pair{u"AlignLeft"_s, Qt::AlignLeft}, std::pair{u"AlignCenter"_s, Qt::AlignHCenter},
          std::pair{u"AlignRight"_s, Qt::AlignRight},
          std::pair{u"AlignJustify"_s, Qt::AlignJustify}}) {
        // The lambda needs an ordinary variable, as a structured binding cannot be captured before
        // C++20.
        const Qt::Alignment alignment = align;
        on(name, [this, alignment] { FEditor->setAlignment(alignment); });
    }
    on(u"ParaColor"_s, [this] {
        const QColor color = QColorDialog::getColor(Qt::white, this);
        if (!color.isValid())
            return;
        QTextBlockFormat format;
        format.setBackground(color);
        FEditor->textCursor().mergeBlockFormat(format);
    });
}

void TfrmModalSRVEdit::connectListAndBorderCommands()
{
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    on(u"MultiLevel"_s, [this] {
        QTextCursor cursor = FEditor->textCursor();
        if (QTextList* current = cursor.currentList(); current && IsMultiLevel(current)) {
            // Pressed again: the paragraphs leave the list.
            cursor.beginEditBlock();
            const int first = cursor.selectionStart();
            const int last = cursor.selectionEnd();
            // Without a selection both ends are equal and one paragraph is handled. A paragraph
            // whose start is exactly the selection's end is included. Format changes do not move
            // text, so the positions taken before the loop stay valid.
            for (QTextBlock block = FEditor->document()->findBlock(first);
                 block.isValid() && block.position() <= last; block = block.next()) {
                if (QTextList* list = block.textList()) {
                    // A paragraph in the range leaves whatever list it is in, plain lists
                    // included. As in SetListLevel, the indent that remove adds is then taken
                    // away.
                    list->remove(block);
                    QTextBlockFormat format = block.blockFormat();
                    format.setIndent(0);
                    QTextCursor(block).setBlockFormat(format);
                }
            }
            cursor.endEditBlock();
            return;
        }
        cursor.createList(LevelFormat(1));
    });
    on(u"ParaBorder"_s, [this] {
        QTextCursor cursor = FEditor->textCursor();
        QTextFrame* frame = cursor.currentFrame();
        if (frame && frame->frameFormat().boolProperty(ParagraphBorderProperty)) {
            // Pressed again inside a border: the border goes, the paragraphs stay.
            QTextFrameFormat format = frame->frameFormat();
            // The frame and its mark stay in the document and just the line is switched, border 1
            // to 0 and back. The next press inside therefore finds the same frame instead of
            // nesting a new one.
            const bool shown = format.border() > 0;
            format.setBorder(shown ? 0 : 1);
            format.setBorderStyle(shown ? QTextFrameFormat::BorderStyle_None
                                        : QTextFrameFormat::BorderStyle_Solid);
            frame->setFrameFormat(format);
            return;
        }
        // insertFrame encloses the selected text, so without a selection the whole current
        // paragraph is selected first; otherwise the frame would be empty.
        if (!cursor.hasSelection()) {
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        QTextFrameFormat format;
        format.setProperty(ParagraphBorderProperty, true);
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(Qt::black);
        format.setPadding(4);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        cursor.insertFrame(format);
        FEditor->setTextCursor(cursor);
    });
    QAction* numbers = FCommands.value(u"PageNumbers"_s);
    setChecked(numbers, FEditor->ShowPageNumbers());
    connect(numbers, &QAction::toggled, FEditor, &TPagedTextEdit::SetShowPageNumbers);
    on(u"InsertSymbol"_s, [this] { insertSymbol(); });
    QAction* grid = FCommands.value(u"TableGrid"_s);
    setChecked(grid, FEditor->ShowTableGrid());
    connect(grid, &QAction::toggled, FEditor, &TPagedTextEdit::SetShowTableGrid);
}

void TfrmModalSRVEdit::connectTableCommands()
{
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    // Wraps a table change into a handler that does nothing outside a table. The cell is the one
    // at the cursor position. The command states are refreshed afterwards because the change may
    // have removed the table, so the pointer is not used again.
    auto withTable = [this](auto change) {
        return [this, change] {
            QTextCursor cursor = FEditor->textCursor();
            if (QTextTable* table = cursor.currentTable())
                change(cursor, table, table->cellAt(cursor));
            updateTableCommands();
        };
    };
    on(u"InsertTable"_s, [this] {
        auto* button = findChild<QToolButton*>(u"btnInsertTable"_s);
        // The size picker opens under its ribbon button, or at the window's corner when no such
        // button is found. The table is made later, when picked calls insertTable.
        const QPoint at =
            button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, 0));
        FTablePicker->move(at);
        FTablePicker->show();
    });
    connect(FTablePicker, &TTableSizePicker::picked, this, &TfrmModalSRVEdit::insertTable);
    on(u"InsertPicture"_s, [this] {
        const QString name = QFileDialog::getOpenFileName(
            this, PickLangText(u"Рисунок|Малюнок"), QString(),
            PickLangText(u"Рисунки|Малюнки") + u" (*.png *.jpg *.jpeg *.bmp *.gif)"_s);
        if (name.isEmpty())
            return;
        QImageReader reader(name);
        const QImage image = reader.read();
        if (image.isNull())
            return;
        // The image is stored under the same URL that the image format names below; the two must
        // match for the document to find the decoded picture.
        FEditor->document()->addResource(QTextDocument::ImageResource, QUrl::fromLocalFile(name),
                                         image);
        QTextImageFormat format;
        format.setName(QUrl::fromLocalFile(name).toString());
        // Pictures wider than 80 percent of the page are scaled down in proportion, smaller ones
        // keep their size. On a page 1000 pixels wide, a 1600 x 1200 picture becomes 800 x 600.
        const qreal room = FEditor->PagePixels().width() * 0.8;
        format.setWidth(qMin<qreal>(image.width(), room));
        format.setHeight(image.height() * format.width() / qMax(1, image.width()));
        FEditor->textCursor().insertImage(format);
    });
    on(u"PageBreak"_s, [this] {
        // The break is a property of the new paragraph, not a character in the text.
        // RemovePageBreak therefore works when the cursor is in the paragraph that follows the
        // break.
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        FEditor->textCursor().insertBlock(format);
    });
    on(u"RemovePageBreak"_s, [this] {
        QTextCursor cursor = FEditor->textCursor();
        QTextBlockFormat format = cursor.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        cursor.setBlockFormat(format);
    });
    on(u"HorizontalLine"_s, [this] {
        QTextCursor cursor = FEditor->textCursor();
        // Three paragraphs are started: one in the current format, one that carries the line, and
        // one with a plain format. Without the last, text typed next would belong to the paragraph
        // with the line.
        cursor.insertBlock();
        QTextBlockFormat format;
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        cursor.insertBlock(format);
        cursor.insertBlock(QTextBlockFormat());
    });
    on(u"SelectCell"_s, withTable([this](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           QTextCursor select = cell.firstCursorPosition();
           select.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
           FEditor->setTextCursor(select);
           Q_UNUSED(table);
       }));
    on(u"SelectTable"_s, withTable([this](QTextCursor&, QTextTable* table, QTextTableCell) {
           QTextCursor select = table->firstCursorPosition();
           select.setPosition(table->lastCursorPosition().position(), QTextCursor::KeepAnchor);
           FEditor->setTextCursor(select);
       }));
    on(u"DeleteRows"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           table->removeRows(cell.row(), 1);
       }));
    on(u"DeleteColumns"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           table->removeColumns(cell.column(), 1);
       }));
    on(u"DeleteTable"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell) {
           // QTextTable deletes itself when its whole row range is removed. In the same way,
           // DeleteRows on a table with one row removes the table.
           table->removeRows(0, table->rows());
       }));
    on(u"InsertRowAbove"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           table->insertRows(cell.row(), 1);
       }));
    on(u"InsertRowBelow"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           // The span is added so that the new row lands below a merged cell and not through it: a
           // cell at row 1 spanning 2 rows inserts at row 3. InsertColumnRight does the same with
           // columns.
           table->insertRows(cell.row() + cell.rowSpan(), 1);
       }));
    on(u"InsertColumnLeft"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           table->insertColumns(cell.column(), 1);
       }));
    on(u"InsertColumnRight"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           table->insertColumns(cell.column() + cell.columnSpan(), 1);
       }));
    on(u"MergeCells"_s, withTable([](QTextCursor& cursor, QTextTable* table, QTextTableCell) {
           // Merging takes the cells covered by the selection; a selection inside one cell changes
           // nothing.
           table->mergeCells(cursor);
       }));
    on(u"SplitCells"_s, withTable([](QTextCursor&, QTextTable* table, QTextTableCell cell) {
           // Splitting works on cells merged earlier and brings the first one back to a single row
           // and column.
           table->splitCell(cell.row(), cell.column(), 1, 1);
       }));
    for (const auto& [name, align] :
         {std::pair{u"CellAlignTop"_s, QTextCharFormat::AlignTop},
          std::pair{u"CellAlignMiddle"_s, QTextCharFormat::AlignMiddle},
          std::pair{u"CellAlignBottom"_s, QTextCharFormat::AlignBottom},
          std::pair{u"CellAlignDefault"_s, QTextCharFormat::AlignNormal}}) {
        const QTextCharFormat::VerticalAlignment alignment = align;
        on(name, withTable([alignment](QTextCursor&, QTextTable*, QTextTableCell cell) {
               // Starts from the cell's present format, so its borders, padding and background
               // survive the new alignment.
               QTextTableCellFormat format = cell.format().toTableCellFormat();
               format.setVerticalAlignment(alignment);
               cell.setFormat(format);
           }));
    }
}

// Runs on each cursor move and after table changes. A new command that needs a table must be added
// to this list too, or it keeps its state outside tables. InsertTable is absent because it works
// anywhere.
void TfrmModalSRVEdit::updateTableCommands()
{
    const bool inTable = FEditor->textCursor().currentTable() != nullptr;
    for (const QString& name : {u"SelectCell"_s,      u"SelectTable"_s,      u"DeleteRows"_s,
                                u"DeleteColumns"_s,   u"DeleteTable"_s,      u"InsertRowAbove"_s,
                                u"InsertRowBelow"_s,  u"InsertColumnLeft"_s, u"InsertColumnRight"_s,
                                u"MergeCells"_s,      u"SplitCells"_s,       u"CellAlignTop"_s,
                                u"CellAlignMiddle"_s, u"CellAlignBottom"_s,  u"CellAlignDefault"_s,
                                u"SelectRows"_s,      u"SelectColumns"_s,    u"TableProperties"_s,
                                u"SplitTable"_s,      u"CellBorderLeft"_s,   u"CellBorderRight"_s,
                                u"CellBorderTop"_s,   u"CellBorderBottom"_s, u"CellBorderAll"_s,
                                u"CellBorderNone"_s})
        SetCommandEnabled(FCommands.value(name), inTable);
}

void TfrmModalSRVEdit::insertTable(int rows, int columns)
{
    // New tables take the whole text width and share one border line between cells.
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(2);
    QTextCursor cursor = FEditor->textCursor();
    cursor.insertTable(rows, columns, format);
    // textCursor returned a copy, which insertTable left in the first cell. Setting it back moves
    // the visible cursor there, ready for typing.
    FEditor->setTextCursor(cursor);
    FEditor->setFocus();
    updateTableCommands();
}

// The common way for the format commands to reach the text. Without a selection the word under the
// cursor is formatted through a copy of the cursor, so nothing appears selected. The second merge
// sets the format for text typed next, which matters where there is no word.
void TfrmModalSRVEdit::mergeCharFormat(const QTextCharFormat& format)
{
    QTextCursor cursor = FEditor->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    FEditor->mergeCurrentCharFormat(format);
}

void TfrmModalSRVEdit::currentCharFormatChanged(const QTextCharFormat& format)
{
    // The lock covers the font boxes, whose signals would otherwise apply the displayed values to
    // the text. The check marks below need no lock, since their handlers listen to triggered.
    FLockUpdate = true;
    FFontName->setCurrentFont(format.font());
    qreal size = format.fontPointSize();
    if (size <= 0)
        size = FEditor->document()->defaultFont().pointSizeF();
    FFontSize->setEditText(QString::number(int(size * 2) / 2));
    FCommands.value(u"Bold"_s)->setChecked(format.fontWeight() >= QFont::DemiBold);
    FCommands.value(u"Italic"_s)->setChecked(format.fontItalic());
    FCommands.value(u"Underline"_s)->setChecked(format.fontUnderline());
    FLockUpdate = false;
}

void TfrmModalSRVEdit::cbFontSizeChange(const QString& text)
{
    if (FLockUpdate)
        return;
    bool ok = false;
    // Reads the number by the system's locale, so a decimal comma works where the system uses one.
    // Text that is no number, zero or a negative value gives 10 points.
    double points = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok || points <= 0)
        points = 10;
    // Half points, halves to the even one as the banker's rounding of the format.
    const double halfPoints = std::nearbyint(qMin(points, 1638.0) * 2);
    QTextCharFormat format;
    // 11.3 doubles to 22.6, rounds to 23 and gives 11.5 points; 10.25 doubles to 20.5, rounds to
    // the even 20 and gives 10. Larger entries stop at 1638.
    format.setFontPointSize(halfPoints / 2);
    mergeCharFormat(format);
}

// Brings the window to its starting state: zoom 100, home tab, fresh status bar. While the window
// is hidden, focus and the modified flag are left alone.
void TfrmModalSRVEdit::OnNewDocument()
{
    if (isVisible()) {
        FEditor->setFocus();
        FEditor->document()->setModified(false);
    }
    SetZoom(100);
    FRibbon->SetActiveTab(FHomeTab);
    updateStatusBar();
}

namespace {

void setUpPrinter(QPrinter& printer, const TRtfPage& page, const QString& title)
{
    printer.setDocName(title);
    printer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
    // The page size already has its real width and height, 297 x 210 for landscape, so the
    // orientation stays portrait; landscape here would turn the page a second time.
    printer.setPageOrientation(QPageLayout::Portrait);
    // The document's own pages carry the margins.
    printer.setFullPage(true);
    // Zero margins come after full-page mode, because in standard mode Qt holds margins to the
    // printer's minimum.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void TfrmModalSRVEdit::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer is set up before the dialog opens, so the dialog starts with the document's
    // page. The title is the file name without its folder.
    setUpPrinter(printer, FEditor->Page(), QFileInfo(FDocName).fileName());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        FEditor->PrintPages(&printer);
}

void TfrmModalSRVEdit::previewDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, FEditor->Page(), QFileInfo(FDocName).fileName());
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for painting when it opens and again when its page settings change, so the
    // pages are drawn from the editor each time. The local printer outlives the dialog because
    // exec blocks.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { FEditor->PrintPages(target); });
    preview.exec();
}

void TfrmModalSRVEdit::pageSetup()
{
    // This printer just carries the page layout into the dialog and back; nothing is printed on
    // it.
    QPrinter printer;
    TRtfPage page = FEditor->Page();
    const bool landscape = page.size.width() > page.size.height();
    // QPageLayout wants the upright size plus an orientation, while the editor stores the turned
    // size. A 297 x 210 page goes in as 210 x 297 landscape, and fullRect returns it as 297 x 210,
    // so the round trip keeps its shape.
    printer.setPageLayout(QPageLayout(
        QPageSize(landscape ? page.size.transposed() : page.size, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, page.margins,
        QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    page.size = layout.fullRect(QPageLayout::Millimeter).size();
    page.margins = layout.margins(QPageLayout::Millimeter);
    FEditor->SetPage(page);
    updateStatusBar();
}
