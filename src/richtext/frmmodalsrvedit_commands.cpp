// What the commands of the document window do; each is connected here, once.
#include "frmmodalsrvedit.h"

#include "pagedview.h"
#include "paragraphdialog.h"
#include "tablesizepicker.h"
#include "textcommands.h"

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

// The checkable flag goes first, because a checked state means something only on a checkable
// action.
void setChecked(QAction* action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
}

} // namespace

// Needs FCommands filled and the editor, view, font boxes and table picker built, since it
// connects to them and dereferences several looked-up actions. A second call would make handlers
// run twice for one trigger.
void TfrmModalSRVEdit::connectCommands()
{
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
        // A refusal leaves the document, its file name and the view as they are, so the question
        // has to come before clear().
        if (!askToClose())
            return;
        // clear() also throws away the root frame, and with it the margins kept in its format;
        // ApplyPage writes them back from the editor's stored page.
        FEditor->document()->clear();
        FEditor->ApplyPage();
        DocumentFileChange(QString(), true);
        OnNewDocument();
    });
    on(u"SaveAs"_s, [this] { SaveAs(); });
    FCommands.value(u"SaveAs"_s)->setShortcut(QKeySequence::SaveAs);
    on(u"Print"_s, [this] { printDocument(); });
    FCommands.value(u"Print"_s)->setShortcut(QKeySequence::Print);
    on(u"Preview"_s, [this] { previewDocument(); });
    on(u"PageSetup"_s, [this] { pageSetup(); });
    QAction* margins = FCommands.value(u"Margins"_s);
    // The state is copied from the editor before toggled is connected, so setting it here does not
    // call SetShowMargins.
    setChecked(margins, FEditor->ShowMargins());
    connect(margins, &QAction::toggled, FEditor, &TPagedTextEdit::SetShowMargins);
    // Turns the page only when it does not lie the wanted way already: for landscape, a 210 by 297
    // page has 210 > 297 false, which differs from true, and becomes 297 by 210. The margins stay
    // with their own sides.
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
    for (const auto& [name, view] :
         {std::pair{u"ViewPrint"_s, TViewLayout::Print}, std::pair{u"ViewWeb"_s, TViewLayout::Web},
          std::pair{u"ViewDraft"_s, TViewLayout::Draft}})
        on(name, [this, layout = view] {
            FView->SetLayout(layout);
            updateStatusBar();
        });

    // pageShown comes on scrolling, zooming, a change of layout and a new page count, so the
    // status bar follows them all through this one connection.
    connect(FView, &TPagedView::pageShown, this, &TfrmModalSRVEdit::updateStatusBar);
    // Ruler markers move in quarter centimetres, the ruler's ticks.
    connect(FView, &TPagedView::indentDragged, this,
            [this](TTextCommands::IndentMarker marker, qreal position) {
                // Pixels per quarter centimetre at the editor's resolution: at 96 dpi, 96 / 2.54 /
                // 4 gives about 9.45.
                const qreal step = FEditor->logicalDpiX() / 2.54 / 4;
                runText([&](TTextCommands& text) {
                    text.DragIndent(marker, position, FEditor->TextWidth(), step);
                });
            });
    // Moving the caret into or out of a table switches the table commands; runText covers changes
    // that happen without a move.
    connect(FEditor, &QTextEdit::cursorPositionChanged, this,
            &TfrmModalSRVEdit::updateTableCommands);
    connectFormatCommands();
    connectListAndBorderCommands();
    connectTableCommands();
    // No caret move has been handled yet, so the first state of the table commands is set by hand.
    updateTableCommands();
}

void TfrmModalSRVEdit::connectFormatCommands()
{
    for (const auto& [name, key] :
         {std::pair{u"Bold"_s, QKeySequence::Bold}, std::pair{u"Italic"_s, QKeySequence::Italic},
          std::pair{u"Underline"_s, QKeySequence::Underline}})
        FCommands.value(name)->setShortcut(key);
    for (const QString& name :
         {u"Bold"_s, u"Italic"_s, u"Underline"_s, u"Strikeout"_s, u"Overline"_s, u"Subscript"_s,
          u"Superscript"_s, u"AllCaps"_s, u"ShowSpecialCharacters"_s})
        setChecked(FCommands.value(name), false);
    onText(u"Bold"_s, &TTextCommands::ToggleBold);
    onText(u"Italic"_s, &TTextCommands::ToggleItalic);
    onText(u"Underline"_s, &TTextCommands::ToggleUnderline);
    onText(u"Strikeout"_s, &TTextCommands::ToggleStrikeOut);
    onText(u"Overline"_s, &TTextCommands::ToggleOverline);
    onText(u"Subscript"_s, &TTextCommands::ToggleSubscript);
    onText(u"Superscript"_s, &TTextCommands::ToggleSuperscript);
    onText(u"AllCaps"_s, &TTextCommands::ToggleAllCaps);
    onText(u"ChangeCase"_s, &TTextCommands::ChangeCase);
    onText(u"FontGrow"_s, [](TTextCommands& text) { text.GrowFont(1); });
    onText(u"FontShrink"_s, [](TTextCommands& text) { text.GrowFont(-1); });
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    on(u"TextColor"_s, [this] {
        // The dialog opens on the colour at the caret; cancelling returns an invalid colour, and
        // then nothing is changed.
        const QColor color = QColorDialog::getColor(FEditor->textColor(), this);
        if (color.isValid())
            runText([color](TTextCommands& text) { text.SetTextColor(color); });
    });
    on(u"TextBackColor"_s, [this] {
        const QColor color = QColorDialog::getColor(Qt::yellow, this);
        if (color.isValid())
            runText([color](TTextCommands& text) { text.SetTextBackground(color); });
    });
    on(u"FontDialog"_s, [this] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, FEditor->currentFont(), this);
        if (ok) {
            // The format starts empty and gets only font properties, so no colour is carried
            // along. setFont fills in all of them, even those the user did not touch.
            QTextCharFormat format;
            format.setFont(font);
            runText([format](TTextCommands& text) { text.MergeCharFormat(format); });
        }
    });
    // setCurrentFont in currentCharFormatChanged fires this signal too. Without the lock, just
    // moving the caret would write the shown family back into the text.
    connect(FFontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        if (!FLockUpdate)
            runText([&font](TTextCommands& text) { text.SetFontFamily(font.family()); });
    });
    connect(FFontSize, &QComboBox::textActivated, this, &TfrmModalSRVEdit::cbFontSizeChange);
    // Queued: a size applied from the box's Return must not see the box refreshed (and
    // activated again with the refreshed text) before the box has finished with the key.
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this,
            &TfrmModalSRVEdit::currentCharFormatChanged, Qt::QueuedConnection);

    onText(u"Bullets"_s, [](TTextCommands& text) { text.ToggleList(QTextListFormat::ListDisc); });
    onText(u"Numbering"_s,
           [](TTextCommands& text) { text.ToggleList(QTextListFormat::ListDecimal); });
    onText(u"IndentInc"_s, [](TTextCommands& text) { text.Indent(1); });
    onText(u"IndentDec"_s, [](TTextCommands& text) { text.Indent(-1); });
    for (int percent : {100, 150, 200})
        onText(u"LineSpacing%1"_s.arg(percent),
               [percent](TTextCommands& text) { text.SetLineSpacing(percent); });
    // The option is a copy, so it has to be set back on the document to have an effect. setFlags
    // replaces the whole set of flags, and hiding the marks leaves none, while wrapping and tab
    // settings stay.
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
        const Qt::Alignment alignment = align;
        onText(name, [alignment](TTextCommands& text) { text.SetAlignment(alignment); });
    }
    on(u"ParagraphDialog"_s, [this] { showParagraphDialog(); });
    on(u"ParaColor"_s, [this] {
        const QColor color = QColorDialog::getColor(Qt::white, this);
        if (color.isValid())
            runText([color](TTextCommands& text) { text.SetParagraphBackground(color); });
    });
}

// Both check marks here hang on toggled, not triggered, so a change made by code through
// setChecked reaches the editor as well.
void TfrmModalSRVEdit::connectListAndBorderCommands()
{
    auto on = [this](const QString& name, auto handler) {
        connect(FCommands.value(name), &QAction::triggered, this, handler);
    };
    onText(u"MultiLevel"_s, &TTextCommands::ToggleMultiLevelList);
    onText(u"ParaBorder"_s, &TTextCommands::ToggleParagraphBorder);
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
    // Opens the picker just under the command's button, or at the window's top left corner if no
    // button has that object name. The table itself is made later, when the picker emits picked.
    on(u"InsertTable"_s, [this] {
        auto* button = findChild<QToolButton*>(u"btnInsertTable"_s);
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
        // An unreadable or unsupported file gives a null image, and the command ends before the
        // text is touched.
        const QImage image = reader.read();
        if (image.isNull())
            return;
        // Four fifths of the full page width, margins included: an A4 page is about 794 pixels
        // wide at 96 dpi, which gives about 635.
        const qreal room = FEditor->PagePixels().width() * 0.8;
        runText([&](TTextCommands& text) {
            text.InsertImage(QUrl::fromLocalFile(name).toString(), image, room);
        });
    });
    onText(u"PageBreak"_s, &TTextCommands::InsertPageBreak);
    onText(u"RemovePageBreak"_s, &TTextCommands::RemovePageBreak);
    onText(u"HorizontalLine"_s, &TTextCommands::InsertHorizontalLine);
    onText(u"SelectCell"_s, &TTextCommands::SelectCell);
    onText(u"SelectTable"_s, &TTextCommands::SelectTable);
    onText(u"SelectRows"_s, &TTextCommands::SelectRows);
    onText(u"SelectColumns"_s, &TTextCommands::SelectColumns);
    onText(u"DeleteRows"_s, &TTextCommands::DeleteRows);
    onText(u"DeleteColumns"_s, &TTextCommands::DeleteColumns);
    onText(u"DeleteTable"_s, &TTextCommands::DeleteTable);
    onText(u"InsertRowAbove"_s, &TTextCommands::InsertRowAbove);
    onText(u"InsertRowBelow"_s, &TTextCommands::InsertRowBelow);
    onText(u"InsertColumnLeft"_s, &TTextCommands::InsertColumnLeft);
    onText(u"InsertColumnRight"_s, &TTextCommands::InsertColumnRight);
    onText(u"MergeCells"_s, &TTextCommands::MergeCells);
    onText(u"SplitCells"_s, &TTextCommands::SplitCell);
    onText(u"SplitTable"_s, &TTextCommands::SplitTable);
    for (const auto& [name, align] :
         {std::pair{u"CellAlignTop"_s, QTextCharFormat::AlignTop},
          std::pair{u"CellAlignMiddle"_s, QTextCharFormat::AlignMiddle},
          std::pair{u"CellAlignBottom"_s, QTextCharFormat::AlignBottom},
          std::pair{u"CellAlignDefault"_s, QTextCharFormat::AlignNormal}}) {
        const QTextCharFormat::VerticalAlignment alignment = align;
        onText(name, [alignment](TTextCommands& text) { text.SetCellAlignment(alignment); });
    }
    // One setter serves all six commands: CellBorderTop passes Top with true, while CellBorderAll
    // and CellBorderNone both pass AllSides and differ only in the flag.
    for (const auto& [name, sides, shown] :
         {std::tuple{u"CellBorderLeft"_s, unsigned(TTextCommands::Left), true},
          std::tuple{u"CellBorderRight"_s, unsigned(TTextCommands::Right), true},
          std::tuple{u"CellBorderTop"_s, unsigned(TTextCommands::Top), true},
          std::tuple{u"CellBorderBottom"_s, unsigned(TTextCommands::Bottom), true},
          std::tuple{u"CellBorderAll"_s, unsigned(TTextCommands::AllSides), true},
          std::tuple{u"CellBorderNone"_s, unsigned(TTextCommands::AllSides), false}}) {
        const unsigned which = sides;
        const bool show = shown;
        onText(name, [which, show](TTextCommands& text) { text.SetCellBorders(which, show); });
    }
    on(u"TableProperties"_s, [this] { showTableProperties(); });
}

// The dialog starts from the format of the paragraph at the caret, even when several are selected.
// Cancelling leaves the text alone.
void TfrmModalSRVEdit::showParagraphDialog()
{
    TParagraphDialog dialog(FEditor->textCursor().blockFormat(), this);
    if (dialog.exec() == QDialog::Accepted) {
        const QTextBlockFormat format = dialog.Format();
        runText([&format](TTextCommands& text) { text.SetParagraphFormat(format); });
    }
}

// Takes a lambda or a member function such as &TTextCommands::ToggleBold, which std::function
// calls on the object it is given. The checked flag of triggered is ignored, so a toggling command
// is not told the state of its check mark.
void TfrmModalSRVEdit::onText(const QString& name, std::function<void(TTextCommands&)> command)
{
    connect(FCommands.value(name), &QAction::triggered, this,
            [this, command = std::move(command)] { runText(command); });
}

// Runs the command at once, so callers may capture locals by reference. textCursor() returns a
// copy: edits made through it reach the document straight away, but a moved position or new
// selection shows in the editor only after setTextCursor.
void TfrmModalSRVEdit::runText(const std::function<void(TTextCommands&)>& command)
{
    QTextCursor cursor = FEditor->textCursor();
    TTextCommands text(cursor);
    command(text);
    FEditor->setTextCursor(cursor);
    // Refreshed even if the editor reported no caret move, since a command may add or delete the
    // table around the caret.
    updateTableCommands();
}

// Commands that need a table around the caret are enabled only inside one; InsertTable is not in
// the list. A new command of this kind must be added here as well as connected.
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
    runText([rows, columns](TTextCommands& text) { text.InsertTable(rows, columns); });
    FEditor->setFocus();
}

// Shows the format at the caret without changing the text. There must be no early return between
// setting and clearing FLockUpdate: a lock left on would make the font boxes ignore the user.
void TfrmModalSRVEdit::currentCharFormatChanged(const QTextCharFormat& format)
{
    FLockUpdate = true;
    FFontName->setCurrentFont(format.font());
    qreal size = format.fontPointSize();
    // A format without a point size of its own reports 0; the document's default font then
    // supplies the number to show.
    if (size <= 0)
        size = FEditor->document()->defaultFont().pointSizeF();
    FFontSize->setEditText(QString::number(int(size * 2) / 2));
    // setChecked emits toggled but not triggered, and the commands are connected to triggered, so
    // showing the state does not toggle the text. DemiBold is 600: a weight of 600 or 700 counts
    // as bold, 500 does not.
    FCommands.value(u"Bold"_s)->setChecked(format.fontWeight() >= QFont::DemiBold);
    FCommands.value(u"Italic"_s)->setChecked(format.fontItalic());
    FCommands.value(u"Underline"_s)->setChecked(format.fontUnderline());
    FLockUpdate = false;
}

void TfrmModalSRVEdit::cbFontSizeChange(const QString& text)
{
    if (!FLockUpdate)
        runText([&text](TTextCommands& commands) {
            commands.SetFontSizeText(text, QLocale::system());
        });
}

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
    // The size already carries the orientation: a landscape page comes as 297 by 210 and is set as
    // a sheet of that width. The orientation therefore stays Portrait, since Landscape would swap
    // the sides again.
    printer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
    printer.setPageOrientation(QPageLayout::Portrait);
    // The document's own pages carry the margins.
    printer.setFullPage(true);
    // With zero margins and full page painting, the painter's origin is the corner of the paper,
    // which PrintPages counts on when it scales whole pages.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void TfrmModalSRVEdit::printDocument()
{
    // The high resolution does not alter the layout, as PrintPages scales page pixels to whatever
    // size the device has.
    QPrinter printer(QPrinter::HighResolution);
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
    // Emitted whenever the preview needs its pages drawn again, for instance after a change of its
    // settings, so the whole document is painted each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { FEditor->PrintPages(target); });
    preview.exec();
}

void TfrmModalSRVEdit::pageSetup()
{
    // This printer only carries a page layout into and out of the dialog; nothing is printed with
    // it.
    QPrinter printer;
    TRtfPage page = FEditor->Page();
    const bool landscape = page.size.width() > page.size.height();
    // QPageLayout wants the upright size plus an orientation, while the editor keeps the size as
    // the page lies. A page of 297 by 210 is handed over as 210 by 297 with Landscape.
    printer.setPageLayout(QPageLayout(
        QPageSize(landscape ? page.size.transposed() : page.size, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, page.margins,
        QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    // fullRect has the orientation applied, so a landscape choice gives 297 by 210 again, the form
    // SetPage and setUpPrinter work with.
    page.size = layout.fullRect(QPageLayout::Millimeter).size();
    page.margins = layout.margins(QPageLayout::Millimeter);
    FEditor->SetPage(page);
    updateStatusBar();
}
