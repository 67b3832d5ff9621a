// The editing commands of the page's ribbon: they act on the focused text field only.

#include "certeditpage.h"

#include "textcase.h"

#include "base/langtext.h"
#include "widgets/namedactions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

using TCaseCommand = QString (*)(const QString&, qsizetype, qsizetype);

// The command gets the whole text plus the selection start and length, and the result is written
// back only if it differs, so an unchanged text sends no change signal. The selection is restored
// by the old offsets, which relies on the command keeping the text's length.
void applyCase(TCaseCommand command)
{
    QWidget* focused = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        // Read before setText(), which drops the selection. With nothing selected the start is -1
        // and the length 0, so a command has to accept that pair.
        const qsizetype start = line->selectionStart();
        const qsizetype length = line->selectedText().size();
        const QString text = command(line->text(), start, length);
        if (text != line->text()) {
            line->setText(text);
            if (length > 0)
                line->setSelection(int(start), int(length));
        }
        return;
    }
    auto* memo = qobject_cast<QPlainTextEdit*>(focused);
    if (!memo)
        return;
    QTextCursor cursor = memo->textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype length = cursor.selectionEnd() - start;
    // Each paragraph break is one newline here, so cursor positions serve directly as indexes into
    // this string.
    const QString before = memo->toPlainText();
    const QString text = command(before, start, length);
    if (text == before)
        return;
    memo->setPlainText(text);
    // The replaced text needs a new cursor. The first setPosition() moves both ends and the second
    // only the moving end: start 3 and length 4 select positions 3 to 7.
    cursor = memo->textCursor();
    cursor.setPosition(int(start));
    cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

// The two editor classes share no base with these slots, so each command brings one handler per
// class. With the focus elsewhere neither runs.
template <typename LineAction, typename MemoAction>
void onFocusedText(LineAction onLine, MemoAction onMemo)
{
    QWidget* focused = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused))
        onLine(line);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused))
        onMemo(memo);
}

} // namespace

// The focus is looked up when an action is triggered, not here, so one set of actions serves all
// fields.
void TCertEditPage::buildEditActions()
{
    const TNamedCommand commands[] = {
        {u"btnEditCopy", u"Копировать|Копіювати",
         [] {
             onFocusedText([](QLineEdit* e) { e->copy(); }, [](QPlainTextEdit* e) { e->copy(); });
         }},
        {u"btnEditCut", u"Вырезать|Вирізати",
         [] {
             onFocusedText([](QLineEdit* e) { e->cut(); }, [](QPlainTextEdit* e) { e->cut(); });
         }},
        {u"btnEditPaste", u"Вставить|Вставити",
         [] {
             onFocusedText([](QLineEdit* e) { e->paste(); }, [](QPlainTextEdit* e) { e->paste(); });
         }},
        {u"btnEditDelete", u"Удалить|Вилучити",
         [] {
             onFocusedText([](QLineEdit* e) { e->del(); },
                           [](QPlainTextEdit* e) { e->textCursor().deleteChar(); });
         }},
        {u"btnEditSelectAll", u"Выделить|Виділити",
         [] {
             onFocusedText([](QLineEdit* e) { e->selectAll(); },
                           [](QPlainTextEdit* e) { e->selectAll(); });
         }},
        {u"btnEditDelSelection", u"Удалить выделение|Скасувати виділення",
         [] {
             onFocusedText([](QLineEdit* e) { e->deselect(); },
                           [](QPlainTextEdit* e) {
                               // textCursor() returns a copy, so the cleared selection shows only
                               // after the cursor is set back.
                               QTextCursor cursor = e->textCursor();
                               cursor.clearSelection();
                               e->setTextCursor(cursor);
                           });
         }},
        {u"btnEditToLower", u"В нижний регистр|У нижній регістр", [] { applyCase(&ToLowerCase); }},
        {u"btnEditToUpper", u"В верхний регистр|У верхній регістр",
         [] { applyCase(&ToUpperCase); }},
        {u"btnFirstUpper", u"Первая заглавная|Перша заголовна", [] { applyCase(&FirstCapital); }},
    };
    addActions(MakeNamedActions(this, commands));
}
