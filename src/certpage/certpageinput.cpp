// Keyboard, mouse, zoom and picker handling of the certificate page.

#include "certeditpage.h"

#include "certlanguage.h"
#include "fieldrules.h"
#include "goodsgrid.h"
#include "importedgoods.h"

#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "storage/dbtable.h"
#include "storage/identitycrc.h"
#include "widgets/messageboxdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns keys, mouse, wheel and directory picks on the certificate page into moves between boxes,
// changed values and scrolling. eventFilter sorts the events of the watched widgets and hands them
// to the key and drag handlers, which step through the shared list FTabOrder. A pick takes two
// steps: openPicker notes the asking widget in ObjectButton, and later event receives WM_DIRRESULT
// and applyDirResult uses that note to choose the boxes to fill. Zooming recomputes each recorded
// widget from its geometry at 100 % and then centres the page.
const QString FirstField = u"col1_cor_cli_code"_s;
const QString LastField = u"ed_order_issued"_s;
constexpr int WheelStep = 90;
// Directory number that marks goods from the import window; event compares the ticket and sender
// of such a message before applyDirResult takes the lines.
constexpr int DirImportedGoods = 500;

bool isEnter(int key)
{
    // Qt reports the main Return key and the keypad Enter key under different codes.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Field navigation.

bool TCertEditPage::focusNeighbour(QWidget* from, bool forward)
{
    // A widget outside the tab order has no neighbours, so focus stays where it is.
    qsizetype i = FTabOrder.indexOf(from);
    if (i < 0)
        return false;
    // Steps over boxes that are disabled or take no Tab focus: from index 3, with 4 disabled, it
    // lands on 5. The walk does not wrap; past either end the result is false.
    for (i += forward ? 1 : -1; i >= 0 && i < FTabOrder.size(); i += forward ? 1 : -1) {
        QWidget* next = FTabOrder[i];
        if (next->isEnabled() && next->focusPolicy() & Qt::TabFocus) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            PageScroll->ensureWidgetVisible(next);
            return true;
        }
    }
    return false;
}

// Focus may sit in a child of an editor, such as a cell editor inside the goods grid, so an editor
// also matches as an ancestor of the focused widget. No focus gives null.
static QWidget* pageEditorOf(const QList<QWidget*>& order, QWidget* focused)
{
    for (QWidget* editor : order)
        if (focused && (editor == focused || editor->isAncestorOf(focused)))
            return editor;
    return nullptr;
}

void TCertEditPage::btnFirstFieldClick()
{
    if (QWidget* first = FEditors.value(FirstField))
        first->setFocus();
    // Scrolling comes last, so the page ends at its top whatever the focus change did to it.
    PageScroll->verticalScrollBar()->setValue(0);
}

void TCertEditPage::btnNextFieldClick()
{
    // When the focus is not in an editor of the page, pageEditorOf gives null and focusNeighbour
    // does nothing.
    focusNeighbour(pageEditorOf(FTabOrder, QApplication::focusWidget()), true);
}

void TCertEditPage::btnPriorFieldClick()
{
    focusNeighbour(pageEditorOf(FTabOrder, QApplication::focusWidget()), false);
}

// True means the key is used up: eventFilter returns this result as its own. False lets the editor
// handle the key.
bool TCertEditPage::EditKeyDown(QWidget* editor, QKeyEvent* key)
{
    const QString name = editor->objectName();
    // While the list is open, arrows and Enter must reach it to choose an item.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (name == LastField)
            return false;
        focusNeighbour(editor, true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        // The key is used up even when there is no move, so Up and Down do not change the choice
        // in a closed combo box.
        if (name != FirstField)
            focusNeighbour(editor, false);
        return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        if (name != LastField)
            focusNeighbour(editor, true);
        return true;
    default:
        return false;
    }
}

bool TCertEditPage::MemoKeyDown(QWidget* editor, QKeyEvent* key)
{
    // The cast relies on eventFilter, which sends only plain-text editors here.
    auto* memo = static_cast<QPlainTextEdit*>(editor);
    const QTextCursor cursor = memo->textCursor();
    // Enter on a line with text breaks the line; on an empty line it leaves the box. After "ABC",
    // the first Enter opens an empty line and the second moves on.
    if (isEnter(key->key()) && key->modifiers() == Qt::NoModifier) {
        if (!cursor.block().text().isEmpty())
            return false; // a line break
        focusNeighbour(editor, true);
        return true;
    }
    if (key->key() == Qt::Key_Down && cursor.block() == memo->document()->lastBlock()) {
        focusNeighbour(editor, true);
        return true;
    }
    // With text selected, Up stays with the memo, which then handles the selection itself.
    if (key->key() == Qt::Key_Up && cursor.block() == memo->document()->firstBlock() &&
        !cursor.hasSelection()) {
        focusNeighbour(editor, false);
        return true;
    }
    return false;
}

// Validation of codes.

QString TCertEditPage::certLanguage() const
{
    // The key of the language box, not its shown name.
    auto* combo = qobject_cast<QComboBox*>(FEditors.value(u"ed_cor_lang"_s));
    // Empty until a language is chosen, because fillLanguages leaves the box without a selection.
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toString() : QString();
}

void TCertEditPage::setInvalid(QWidget* editor, bool invalid)
{
    // The dynamic property "invalid" holds the state and reads as false until first set, so a
    // repeated call does not apply the style sheet again. A null editor is accepted.
    if (!editor || editor->property("invalid").toBool() == invalid)
        return;
    editor->setProperty("invalid", invalid);
    editor->setStyleSheet(invalid ? u"border: 1px solid red;"_s : QString());
    editor->setToolTip(invalid ? PickLangText(u"Неверное значение|Невірне значення") : QString());
}

// Checks a country code and, when it is known, writes the country's name in the certificate
// language into the paired box. An empty code counts as valid; an unknown one is marked and leaves
// the name as it was.
bool TCertEditPage::EditValidate(QWidget* codeEditor)
{
    auto* line = qobject_cast<QLineEdit*>(codeEditor);
    if (!line)
        return true;
    const QString code = line->text().trimmed();
    if (code.isEmpty()) {
        setInvalid(line, false);
        return true;
    }
    const std::optional<QString> name = CountryName(code, certLanguage());
    setInvalid(line, !name);
    // The "tag" property, set by createEditor, links a code box to its name box.
    if (name)
        if (QWidget* nameEditor = FEditors.value(CountryNameEditor(line->property("tag").toInt())))
            setEditorValue(nameEditor, *name);
    return name.has_value();
}

void TCertEditPage::col1_edrpouPropertiesValidate()
{
    auto* line = qobject_cast<QLineEdit*>(FEditors.value(FirstField));
    const QString code = line->text().trimmed();
    // The code is optional, so an empty box is not marked.
    setInvalid(line, !code.isEmpty() && !IsValidEdrpou(code));
}

// Pickers.

void TCertEditPage::openPicker(QWidget* asking, int dirId, const QString& search, bool shortView)
{
    // Noted before the directory opens, because the answer comes back as a separate message that
    // does not say which box asked.
    ObjectButton = asking;
    if (FOpenDir)
        FOpenDir(FZoomPercent, dirId, this, search, shortView);
}

void TCertEditPage::applyPickedCountry(const QHash<QString, QString>& record)
{
    // A country goes only into a line editor; with another asker, or none, the pick is dropped.
    auto* code = qobject_cast<QLineEdit*>(ObjectButton.data());
    if (!code)
        return;
    // A language other than UK or RU, including no choice at all, takes the English name.
    const QString language = certLanguage();
    const QString name = record.value(language == u"UK"   ? u"NAME_UK"_s
                                      : language == u"RU" ? u"NAME_RU"_s
                                                          : u"NAME_EN"_s);
    code->setText(record.value(u"A2CODE"_s));
    if (QWidget* nameEditor = FEditors.value(CountryNameEditor(code->property("tag").toInt())))
        setEditorValue(nameEditor, name);
    // setText does not emit editingFinished, so the check is run by hand. It also replaces the
    // name just set when CountryName knows the code.
    EditValidate(code);
}

void TCertEditPage::applyPickedClient(const QHash<QString, QString>& record)
{
    // Any asker but the exporter's code box, such as the button of box 3, means the consignee.
    const bool exporter = ObjectButton && ObjectButton->objectName() == FirstField;
    const QString prefix = exporter ? u"col1_"_s : u"col3_"_s;
    QStringList fields = {u"cor_cli_name"_s, u"cor_cli_adr"_s, u"cor_cli_cnt"_s,
                          u"cor_cli_cnt_name"_s};
    if (exporter)
        fields.prepend(u"cor_cli_code"_s);
    // Record keys are the field names in capitals: box col1_cor_cli_name takes COR_CLI_NAME. A key
    // missing from the record gives an empty string.
    for (const QString& field : fields)
        setEditorValue(FEditors.value(prefix + field), record.value(field.toUpper()));
    if (exporter)
        col1_edrpouPropertiesValidate();
    EditValidate(FEditors.value(prefix + u"cor_cli_cnt"_s));
}

void TCertEditPage::applyDirResult(int dirId, const QString& xml)
{
    // An import brings many lines, so it branches off before the code that reads a single record.
    if (dirId == 500) {
        QList<QVariantList> lines = GoodsGrid->lines();
        // Works on a copy of the lines; when nothing is appended the grid is left untouched.
        if (AppendImportedGoods(xml, lines)) {
            GoodsGrid->setLines(lines);
            GridChange();
        }
        return;
    }
    const QHash<QString, QString> record = FirstPickedRecord(xml);
    if (record.isEmpty())
        return;
    switch (dirId) {
    case 100:
        applyPickedCountry(record);
        break;
    case 200:
        applyPickedClient(record);
        break;
    case 300:
        // The unit goes to the current row, which the grid's unit button made current before the
        // picker opened.
        GoodsGrid->setPickedUnit(GoodsGrid->currentRow(), record.value(u"CODE"_s),
                                 record.value(u"LATCODE"_s));
        break;
    case 400: {
        // The values stand in column order: name, an empty second column, unit code, unit name.
        // btnGoodToClick reads columns 0, 2 and 3 back.
        const int row =
            GoodsGrid->appendLine({record.value(u"G_NAME"_s), QVariant(),
                                   record.value(u"G_UNIT_CODE"_s), record.value(u"G_UNIT_NAME"_s)});
        GoodsGrid->setCurrentCell(row, 0);
        break;
    }
    default:
        break;
    }
}

// Goods commands.

void TCertEditPage::btnGoodAddClick()
{
    GoodsGrid->addLine();
}

void TCertEditPage::btnGoodDblClick()
{
    GoodsGrid->duplicateLine();
}

void TCertEditPage::btnGoodDelClick()
{
    // An untouched new line, or one whose first cell is null, goes without a question.
    if (!GoodsGrid->hasUntouchedNewLine()) {
        const int row = GoodsGrid->currentRow();
        if (row < 0)
            return;
        if (!GoodsGrid->cellValue(row, 0).isNull() &&
            ShowMessageDlg(PickLangText(u"Удалить данные о товаре?|Вилучити дані про товар ?"),
                           PickLangText(u"Предупреждение|Попередження"), 0, false,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    GoodsGrid->deleteLine();
}

void TCertEditPage::btnGoodFromClick()
{
    openPicker(GoodsGrid, 400, {});
}

void TCertEditPage::btnGoodToClick()
{
    GoodsGrid->setCurrentItem(GoodsGrid->currentItem()); // posts a pending edit
    const int row = GoodsGrid->currentRow();
    if (GoodsGrid->rowCount() == 0 || row < 0)
        return;
    QStringList parts;
    for (int column : {0, 2, 3})
        parts << GoodsGrid->cellValue(row, column).toString();
    // The check value over name, unit code and unit name serves as the key, so a product already
    // in the directory is found by locate and not added twice.
    const qint32 crc = IdentityCrc(parts);
    TDbTable goods(&FDb);
    if (!goods.open(u"goods"_s, u"crc"_s) || goods.locate({crc}) || !goods.append())
        return;
    bool ok = goods.setField(u"crc", crc);
    const QStringList fields = {u"g_name"_s, u"g_unit_code"_s, u"g_unit_name"_s};
    // Follows the order of parts: index 1 is column 2 of the grid and field g_unit_code. Blank
    // parts are not written.
    for (int i = 0; i < fields.size() && ok; ++i)
        if (!parts[i].trimmed().isEmpty())
            ok = goods.setField(fields[i], parts[i]);
    if (!ok || !goods.post())
        goods.cancel(); // storing in the directory is a convenience: it fails silently
}

// Zoom and page movement.

void TCertEditPage::ZoomTrackBarChange(int position)
{
    const int oldPercent = FZoomPercent;
    // Slider position 50 means 100 %, 75 means 125 % and 150 means 200 %.
    FZoomPercent = position + 50;
    SetDocsZoom(FZoomPercent);
    ZoomLabel->setText(u"%1%"_s.arg(FZoomPercent));
    applyZoom(oldPercent, FZoomPercent);
}

void TCertEditPage::applyZoom(int oldPercent, int newPercent)
{
    if (oldPercent == newPercent)
        return;
    setUpdatesEnabled(false);
    PageScroll->verticalScrollBar()->setValue(0);
    const qreal scale = newPercent / 100.0;
    // Sizes come from the geometry at 100 %, not from the present one, so rounding does not add up
    // over many zoom steps: a width of 371 at 125 % is 463.75, set as 464.
    for (auto it = FBaseGeometry.cbegin(); it != FBaseGeometry.cend(); ++it) {
        const QRect& base = it.value();
        it.key()->setGeometry(qRound(base.x() * scale), qRound(base.y() * scale),
                              qRound(base.width() * scale), qRound(base.height() * scale));
        // Qt gives a point size of -1 for a font set in pixels; such fonts are not scaled.
        if (const qreal size = FBaseFont.value(it.key()); size > 0) {
            QFont font = it.key()->font();
            font.setPointSizeF(size * scale);
            it.key()->setFont(font);
        }
    }
    // The loop also put the page back at its scaled base position, so it has to be centred again.
    centrePage();
    setUpdatesEnabled(true);
}

void TCertEditPage::centrePage()
{
    const int viewportWidth = PageScroll->viewport()->width();
    // In a viewport 1000 wide, a page 822 wide starts at (1000 - 822) / 2 = 89; a page at least as
    // wide as the viewport starts at 20.
    const int left = Page->width() < viewportWidth ? (viewportWidth - Page->width()) / 2 : 20;
    Page->move(left, 20);
    // The scroll area does not resize its widget, so the scroll range depends on this size: the
    // page plus 20 on each side.
    PageScroll->widget()->resize(std::max(viewportWidth, Page->width() + 40), Page->height() + 40);
}

bool TCertEditPage::pageMouseEvent(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove &&
        event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press with Shift is recorded apart, and the move handler then does not drag the page.
        MouseState = mouse->modifiers() & Qt::ShiftModifier ? ms_ShiftDown : ms_Down;
        PointDown = mouse->globalPosition().toPoint();
        Page->setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        if (MouseState != ms_Down) {
            Page->unsetCursor();
            return false;
        }
        // Global positions are needed because the page itself moves under the pointer while it is
        // dragged.
        Current = mouse->globalPosition().toPoint();
        QScrollBar* vertical = PageScroll->verticalScrollBar();
        QScrollBar* horizontal = PageScroll->horizontalScrollBar();
        // The page follows the hand: moving the pointer up from 500 to 480 adds 20 to the scroll
        // value.
        vertical->setValue(vertical->value() + PointDown.y() - Current.y());
        horizontal->setValue(horizontal->value() + PointDown.x() - Current.x());
        PointDown = Current;
        return true;
    }
    case QEvent::MouseButtonRelease:
        MouseState = ms_Up;
        Page->unsetCursor();
        return false;
    default:
        return false;
    }
}

// Events.

bool TCertEditPage::event(QEvent* event)
{
    const int type = int(event->type());
    if (type != WM_DIRRESULT && type != WM_SETDOCSTEXT && type != WM_DOCSCHANGED &&
        type != WM_FOCUSFIELD && type != WM_FOCUSCONTROL)
        return QWidget::event(event);
    // The cast is valid only because the test above let through just the page's own message types.
    auto* message = static_cast<TWindowMessage*>(event);
    switch (type) {
    case WM_DIRRESULT:
        // Imported goods belong to the certificate their window was opened for.
        if (message->wParam == DirImportedGoods &&
            (message->lParam != FCertificateTicket || !FImportWindow ||
             message->control != FImportWindow.data()))
            return true;
        if (message->wParam != 0 && !message->text.isEmpty())
            applyDirResult(int(message->wParam), message->text);
        // The asker is forgotten after each accepted answer. A refused import returns earlier and
        // leaves it in place for a picker still open.
        ObjectButton = nullptr;
        return true;
    case WM_SETDOCSTEXT:
        if (auto* docs = qobject_cast<QPlainTextEdit*>(FEditors.value(u"ed_order_docs"_s))) {
            docs->setPlainText(message->text);
            docs->moveCursor(QTextCursor::Start);
            docs->ensureCursorVisible();
        }
        return true;
    case WM_DOCSCHANGED:
        FDocImgChanged = message->wParam == 1;
        // The message can raise the changed mark but not clear it, since other edits may have set
        // it.
        SetDataChanged(FDataChanged || message->wParam == 1);
        return true;
    case WM_FOCUSFIELD:
    case WM_FOCUSCONTROL:
        // The control may be gone or belong to another page, so it must exist, lie inside this
        // page and be enabled.
        if (auto* control = qobject_cast<QWidget*>(message->control.data());
            control && isAncestorOf(control) && control->isEnabled()) {
            control->setFocus();
            PageScroll->ensureWidgetVisible(control);
        }
        return true;
    default:
        return QWidget::event(event);
    }
}

bool TCertEditPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PageScroll->viewport()) {
        if (event->type() == QEvent::Resize)
            centrePage();
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // With Shift held, the wheel is left to the scroll area's own handling.
            if (!(wheel->modifiers() & Qt::ShiftModifier)) {
                QScrollBar* bar = PageScroll->verticalScrollBar();
                // One wheel notch is 120 units: a delta of 240 is two notches and moves the page
                // up by 180.
                bar->setValue(bar->value() - wheel->angleDelta().y() / 120 * WheelStep);
                return true;
            }
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // The bare page and its boxes act alike as handles for dragging.
    if (widget == Page || (widget && FPanels.value(widget->objectName()) == widget))
        return pageMouseEvent(event);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(watched ? watched->parent() : nullptr);
        memo && watched == memo->viewport() && event->type() == QEvent::Wheel)
        return false;
    QWidget* editor = pageEditorOf(FTabOrder, widget);
    // Events of an editor's children are not treated as events of the editor itself.
    if (!editor || editor != widget)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (editor != GoodsGrid)
            EditEnter(editor);
        break;
    case QEvent::FocusOut:
        if (editor != GoodsGrid)
            EditExit(editor);
        break;
    case QEvent::Wheel:
        if (qobject_cast<QComboBox*>(editor)) {
            event->accept();
            return true; // the wheel never changes a combo box
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // PageUp and PageDown leave the grid unless a cell is being edited. At an end of the tab
        // order focusNeighbour returns false and the grid handles the key.
        if (editor == GoodsGrid)
            return !GoodsGrid->isEditing() &&
                   (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) &&
                   focusNeighbour(editor, key->key() == Qt::Key_PageDown);
        if (qobject_cast<QPlainTextEdit*>(editor))
            return MemoKeyDown(editor, key);
        return EditKeyDown(editor, key);
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
