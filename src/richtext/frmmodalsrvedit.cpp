/*
 * Builds the rich-text editing window: a ribbon, a quick-access toolbar, a paged editor and a
 * status bar, then loads templates into it and saves the text as RTF. Each command is a QAction
 * filed by name in FCommands; buttons, menus and the context menu show these shared actions, so
 * the ribbon must be built before anything looks a command up. A loaded template goes from the
 * stream through ReadRvxml into the editor's document, and SaveAs turns that document into RTF
 * bytes for a file. The document's modified flag links loading, saving and closing: a load or save
 * clears it, and closing asks only while it is set.
 */
#include "frmmodalsrvedit.h"

#include "commandicons.h"
#include "pagedview.h"
#include "rtfwriter.h"
#include "rvxmlreader.h"
#include "tablesizepicker.h"

#include "base/langtext.h"
#include "widgets/formsettings.h"
#include "widgets/keyboardstate.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"
#include "widgets/unavailablecommands.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// One value for all windows, with three states: unset means SaveAs shows the file dialog, an empty
// string acts as a cancelled dialog, and other text is the path to write.
std::optional<QString> nextSaveFileName;

} // namespace

// The order matters: the widgets and FCommands must exist before commands are connected, and FView
// must exist before loadSettings passes it a zoom. The status text comes last, so it describes the
// finished window.
TfrmModalSRVEdit::TfrmModalSRVEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"frmModalSRVEdit"_s);
    setWindowTitle(PickLangText(u"Документ|Документ"));
    setSizeGripEnabled(true);
    resize(1000, 720);
    // Centres the window on the full primary screen: at 1920 by 1080 the 1000 by 720 window moves
    // to (460, 180). With no screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    buildWindow();
    connectCommands();
    FRibbon->SetActiveTab(FHomeTab);
    // Setting up the page and the commands may touch the document; without this a window nobody
    // has typed in could ask about saving when it closes.
    FEditor->document()->setModified(false);
    loadSettings();
    updateStatusBar();
}

TfrmModalSRVEdit::~TfrmModalSRVEdit()
{
    // The view is a child widget and is deleted only after this body, in the base destructors, so
    // Zoom() can still ask it here. loadSettings reads the same CurrentZoom line back.
    SaveFormSettings(this, u"editor"_s, {u"CurrentZoom=%1"_s.arg(Zoom())}, false);
}

// The editor and its view are made before the tabs, and the tabs before the toolbar and the status
// bar. The order on screen is set by the layout calls, not by this sequence alone.
void TfrmModalSRVEdit::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FRibbon = new TRibbon(this);
    FRibbon->setObjectName(u"Ribbon"_s);
    layout->addWidget(FRibbon);

    FEditor = new TPagedTextEdit;
    FEditor->setObjectName(u"SRichViewEdit"_s);
    // The size matches the "10" that buildHomeTab first puts in the size box; change both
    // together.
    FEditor->document()->setDefaultFont(QFont(u"Arial"_s, 10));
    FEditor->ApplyPage();
    FView = new TPagedView(FEditor, this);
    FView->setObjectName(u"PagedView"_s);
    layout->addWidget(FView, 1);

    FHomeTab = FRibbon->AddTab(u"ribHome"_s);
    FHomeTab->SetCaption(PickLangText(u"Главная|Головна"));
    buildHomeTab(FHomeTab);
    TRibbonTab* document = FRibbon->AddTab(u"ribDocument"_s);
    document->SetCaption(PickLangText(u"Документ|Документ"));
    buildDocumentTab(document);
    TRibbonTab* insert = FRibbon->AddTab(u"ribInsert"_s);
    insert->SetCaption(PickLangText(u"Вставка|Вставка"));
    buildInsertTab(insert);
    TRibbonTab* table = FRibbon->AddTab(u"ribTable"_s);
    table->SetCaption(PickLangText(u"Таблица|Таблиця"));
    buildTableTab(table);
    // Must follow the tabs: the toolbar looks up Print and SaveAs, which buildDocumentTab
    // registers, and an unknown name would give a null action.
    buildQuickAccess(layout);
    buildStatusBar(layout);

    FTablePicker = new TTableSizePicker(this);
    // A text edit gets its context menu events on the viewport, not on the outer widget, so the
    // filter goes there.
    FEditor->viewport()->installEventFilter(this);
}

// Undo and Redo are created here because no ribbon tab makes them; Print and SaveAs are the
// ribbon's own actions, so enabling or disabling one changes both places.
void TfrmModalSRVEdit::buildQuickAccess(QVBoxLayout* layout)
{
    // Above the ribbon: print, save as, undo and redo, icons only.
    auto* quick = new QToolBar(this);
    quick->setObjectName(u"QuickAccess"_s);
    quick->setIconSize(QSize(16, 16));
    quick->setToolButtonStyle(Qt::ToolButtonIconOnly);
    command(u"Undo"_s, u"Отменить|Скасувати")->setIcon(CommandIcon(u"Undo"_s));
    command(u"Redo"_s, u"Повторить|Повторити")->setIcon(CommandIcon(u"Redo"_s));
    for (const QString& name : {u"Print"_s, u"SaveAs"_s, u"Undo"_s, u"Redo"_s}) {
        QAction* action = FCommands.value(name);
        quick->addAction(action);
        // The toolbar makes a button for an action only when it is added, so the lookup has to
        // come after addAction. The names read like qatPrint.
        quick->widgetForAction(action)->setObjectName(u"qat"_s + name);
    }
    // Index 0 puts the toolbar above the ribbon, although the ribbon was added to the layout
    // first.
    layout->insertWidget(0, quick);
}

void TfrmModalSRVEdit::buildStatusBar(QVBoxLayout* layout)
{
    auto* status = new QStatusBar(this);
    status->setObjectName(u"StatusBar"_s);
    status->setSizeGripEnabled(false);
    FPageLabel = new QLabel(status);
    FPageLabel->setObjectName(u"StatusPages"_s);
    status->addWidget(FPageLabel);
    // The view layouts: on pages, as a web page, as a draft.
    auto* views = new QActionGroup(this);
    // An action group is exclusive by default, so checking one of these three layouts unchecks the
    // other two.
    for (const auto& [name, caption] :
         {std::pair{u"ViewPrint"_s, u"Разметка страницы|Розмітка сторінки"},
          std::pair{u"ViewWeb"_s, u"Веб-документ|Веб-документ"},
          std::pair{u"ViewDraft"_s, u"Черновик|Чернетка"}}) {
        QAction* action = command(name, caption);
        action->setIcon(CommandIcon(name));
        action->setCheckable(true);
        views->addAction(action);
        auto* button = new QToolButton(status);
        button->setObjectName(u"btn"_s + name);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        // The button takes its icon, tooltip and checked state from the action and follows its
        // later changes, so nothing else has to keep the two in step.
        button->setDefaultAction(action);
        status->addPermanentWidget(button);
    }
    // Done while the window is still being built, before connectCommands runs, so it only sets the
    // first checked state and starts no command.
    FCommands.value(u"ViewPrint"_s)->setChecked(true);
    auto* keys = new QLabel(status);
    keys->setObjectName(u"StatusKeyboard"_s);
    auto* keyboard = new TKeyboardState(this);
    // The connection below brings only later changes, so the label needs its first text from here.
    keys->setText(keyboard->text());
    // Reserves room for the text with every key state on, plus 8 pixels, so the panel keeps its
    // width when keys are toggled.
    keys->setMinimumWidth(
        keys->fontMetrics().horizontalAdvance(KeyStateText({true, true, true}, true)) + 8);
    connect(keyboard, &TKeyboardState::changed, keys, &QLabel::setText);
    // Insert switches the editor between inserting and overwriting, as the panel says.
    connect(keyboard, &TKeyboardState::changed, FEditor,
            [this, keyboard] { FEditor->setOverwriteMode(keyboard->overwrite()); });
    status->addPermanentWidget(keys);
    layout->addWidget(status);
}

// Returning true stops the event, so the editor does not open its standard menu as well; other
// events go on to QDialog.
bool TfrmModalSRVEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEditor->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        showEditorMenu(menuEvent->pos(), menuEvent->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Extends the editor's standard menu, which Qt hands over to the caller to delete. The menu is
// shown with popup, which returns at once, so it must live on the heap and delete itself when
// closed.
void TfrmModalSRVEdit::showEditorMenu(const QPoint& pos, const QPoint& globalPos)
{
    QMenu* menu = FEditor->createStandardContextMenu(pos);
    // Setting a parent without flags would clear the popup window type and turn the menu into a
    // plain child widget, so its own flags are passed along.
    menu->setParent(this, menu->windowFlags());
    menu->setObjectName(u"EditorMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // currentTable is null when the caret is outside a table. The caret decides here, while pos
    // only serves to build the standard menu.
    if (FEditor->textCursor().currentTable()) {
        // In a table: its properties, then the cell alignment and cell border commands.
        menu->addSeparator();
        menu->addAction(FCommands.value(u"TableProperties"_s));
        for (QMenu* source : {FCellAlignMenu, FCellBordersMenu}) {
            // addMenuButton makes each menu a child of its button, so the parent gives the submenu
            // its title. A different parent there would leave the title empty.
            auto* button = qobject_cast<QToolButton*>(source->parentWidget());
            QMenu* sub = menu->addMenu(button ? button->text() : QString());
            sub->setObjectName(source->objectName());
            // The submenu shows the same QAction objects as the ribbon, with the same state and
            // handlers. The window owns them, so they outlive this temporary menu.
            sub->addActions(source->actions());
        }
    }
    menu->popup(globalPos);
}

// The one place where actions are made and filed. The caption holds the Russian and Ukrainian
// texts divided by a bar. Names must be unique: a second use would replace the FCommands entry and
// leave the first action out of reach by name. Adding the action to the window lets a shortcut
// work even when its ribbon tab is hidden.
QAction* TfrmModalSRVEdit::command(const QString& name, QStringView caption)
{
    auto* action = new QAction(PickLangText(caption), this);
    action->setObjectName(u"act"_s + name);
    FCommands.insert(name, action);
    addAction(action);
    return action;
}

QAction* TfrmModalSRVEdit::addButton(TRibbonGroup* group, const QString& name, QStringView caption,
                                     bool large)
{
    QAction* action = command(name, caption);
    action->setIcon(CommandIcon(name));
    TRibbonButton* button = large ? group->AddLargeButton(u"btn"_s + name, action->icon())
                                  : group->AddSmallButton(u"btn"_s + name, action->icon());
    // Setting the default action overwrites the button's text with the action's, so SetCaption has
    // to come after it.
    button->setDefaultAction(action);
    button->SetCaption(action->text());
    return action;
}

QAction* TfrmModalSRVEdit::addRowButton(TRibbonGroup* group, const QString& name,
                                        QStringView caption)
{
    QAction* action = command(name, caption);
    action->setIcon(CommandIcon(name));
    TRibbonButton* button = group->AddRowButton(u"btn"_s + name, action->icon());
    button->setDefaultAction(action);
    button->SetCaption(action->text());
    return action;
}

// Every launcher gets the same ParagraphDialog icon, whatever its command. The button is named
// with its own prefix, so FontDialog gives btnLaunchFontDialog.
QAction* TfrmModalSRVEdit::addLauncher(TRibbonGroup* group, const QString& name,
                                       QStringView caption)
{
    QAction* action = command(name, caption);
    action->setIcon(CommandIcon(u"ParagraphDialog"_s));
    TRibbonButton* button = group->AddLauncher(u"btnLaunch"_s + name, action->icon());
    button->setDefaultAction(action);
    button->SetCaption(action->text());
    return action;
}

// Makes a button that only opens a menu: it has no action, so its name never enters FCommands and
// its tooltip must be set by hand. Only the entries added by addMenuCommand are commands.
QMenu* TfrmModalSRVEdit::addMenuButton(TRibbonGroup* group, const QString& name,
                                       QStringView caption, bool row)
{
    TRibbonButton* button = row ? group->AddRowButton(u"btn"_s + name, CommandIcon(name))
                                : group->AddSmallButton(u"btn"_s + name, CommandIcon(name));
    button->setToolTip(PickLangText(caption));
    button->SetCaption(PickLangText(caption));
    // The button must stay the parent, since showEditorMenu finds the caption through it.
    auto* menu = new QMenu(button);
    menu->setObjectName(u"btn"_s + name + u"Menu"_s);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// Sets no icon, unlike addButton; the entry shows its text alone.
QAction* TfrmModalSRVEdit::addMenuCommand(QMenu* menu, const QString& name, QStringView caption)
{
    QAction* action = command(name, caption);
    menu->addAction(action);
    return action;
}

// The names must already be registered, so call this after the buttons or menu entries are made;
// an unknown name would pass a null action on.
void TfrmModalSRVEdit::notAvailable(const QStringList& names)
{
    for (const QString& name : names)
        MarkNotAvailable(FCommands.value(name));
}

// Groups, rows and buttons appear in the order of the calls, and NextRow starts the next row of
// icons. Moving a call moves the button.
void TfrmModalSRVEdit::buildHomeTab(TRibbonTab* tab)
{
    TRibbonGroup* clipboard = tab->AddGroup(u"grpClipboard"_s);
    clipboard->SetCaption(PickLangText(u"Буфер обмена|Буфер обміну"));
    addButton(clipboard, u"Paste"_s, u"Вставить|Вставити", true);
    addButton(clipboard, u"Cut"_s, u"Вырезать|Вирізати");
    addButton(clipboard, u"Copy"_s, u"Копировать|Копіювати");
    addButton(clipboard, u"SelectAll"_s, u"Выделить все|Виділити все");

    // Font and paragraph commands are icons in rows, their names in the tooltips.
    TRibbonGroup* font = tab->AddGroup(u"grpFont"_s);
    font->SetCaption(PickLangText(u"Шрифт|Шрифт"));
    FFontName = new QFontComboBox;
    FFontName->setObjectName(u"cbFontName"_s);
    FFontName->setMaximumWidth(170);
    FFontName->setToolTip(PickLangText(u"Название шрифта|Назва шрифту"));
    font->AddRowWidget(FFontName);
    FFontSize = new QComboBox;
    FFontSize->setObjectName(u"cbFontSize"_s);
    FFontSize->setToolTip(PickLangText(u"Размер шрифта|Розмір шрифту"));
    // Editable, so a size that is missing from the list, such as 13, can be typed in.
    FFontSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FFontSize->addItem(QString::number(size));
    // Set before any handler is connected, so showing the starting size does not format the text.
    FFontSize->setCurrentText(u"10"_s);
    font->AddRowWidget(FFontSize);
    addRowButton(font, u"FontGrow"_s, u"Увеличить шрифт|Збільшити шрифт");
    addRowButton(font, u"FontShrink"_s, u"Уменьшить шрифт|Зменшити шрифт");
    font->NextRow();
    addRowButton(font, u"Bold"_s, u"Полужирный|Напівжирний");
    addRowButton(font, u"Italic"_s, u"Курсив|Курсив");
    addRowButton(font, u"Underline"_s, u"Подчеркнутый|Підкреслений");
    QMenu* fontCase = addMenuButton(font, u"FontCase"_s, u"Регистр|Регістр", true);
    addMenuCommand(fontCase, u"Strikeout"_s, u"Зачеркнутый|Закреслений");
    addMenuCommand(fontCase, u"Overline"_s, u"Надчеркнутый|Надкреслений");
    addMenuCommand(fontCase, u"Subscript"_s, u"Подстрочный|Підрядковий");
    addMenuCommand(fontCase, u"Superscript"_s, u"Надстрочный|Надрядковий");
    addMenuCommand(fontCase, u"AllCaps"_s, u"Все прописные|Усі великі");
    addMenuCommand(fontCase, u"ChangeCase"_s, u"Сменить регистр|Змінити регістр");
    addRowButton(font, u"TextBackColor"_s, u"Цвет выделения|Колір виділення");
    addRowButton(font, u"TextColor"_s, u"Цвет текста|Колір тексту");
    addLauncher(font, u"FontDialog"_s, u"Шрифт...|Шрифт...");

    TRibbonGroup* para = tab->AddGroup(u"grpParagraph"_s);
    para->SetCaption(PickLangText(u"Абзац|Абзац"));
    addRowButton(para, u"Bullets"_s, u"Маркеры|Маркери");
    addRowButton(para, u"Numbering"_s, u"Нумерация|Нумерація");
    addRowButton(para, u"MultiLevel"_s, u"Многоуровневый список|Багаторівневий список");
    addRowButton(para, u"IndentDec"_s, u"Уменьшить отступ|Зменшити відступ");
    addRowButton(para, u"IndentInc"_s, u"Увеличить отступ|Збільшити відступ");
    QMenu* spacing = addMenuButton(para, u"LineSpacing"_s, u"Интервал|Інтервал", true);
    addMenuCommand(spacing, u"LineSpacing100"_s, u"Одинарный|Одинарний");
    addMenuCommand(spacing, u"LineSpacing150"_s, u"Полуторный|Півторний");
    addMenuCommand(spacing, u"LineSpacing200"_s, u"Двойной|Подвійний");
    addRowButton(para, u"ShowSpecialCharacters"_s, u"Все знаки|Усі знаки");
    para->NextRow();
    addRowButton(para, u"AlignLeft"_s, u"По левому краю|За лівим краєм");
    addRowButton(para, u"AlignCenter"_s, u"По центру|По центру");
    addRowButton(para, u"AlignRight"_s, u"По правому краю|За правим краєм");
    addRowButton(para, u"AlignJustify"_s, u"По ширине|За шириною");
    addRowButton(para, u"ParaColor"_s, u"Заливка абзаца|Заливка абзацу");
    addRowButton(para, u"ParaBorder"_s, u"Границы и заливка|Межі та заливка");
    addLauncher(para, u"ParagraphDialog"_s, u"Абзац...|Абзац...");
    tab->AddStretch();
}

void TfrmModalSRVEdit::buildDocumentTab(TRibbonTab* tab)
{
    TRibbonGroup* document = tab->AddGroup(u"grpDocument"_s);
    document->SetCaption(PickLangText(u"Документ|Документ"));
    addButton(document, u"New"_s, u"Создать|Створити", true);
    addButton(document, u"SaveAs"_s, u"Сохранить как|Зберегти як", true);
    addButton(document, u"Print"_s, u"Печать|Друк", true);
    addButton(document, u"Preview"_s, u"Предварительный просмотр|Попередній перегляд", true);

    TRibbonGroup* page = tab->AddGroup(u"grpPageSettings"_s);
    page->SetCaption(PickLangText(u"Параметры страницы|Параметри сторінки"));
    addButton(page, u"PageNumbers"_s, u"Номер страницы|Номер сторінки");
    addButton(page, u"PageSetup"_s, u"Параметры страницы|Параметри сторінки");
    addButton(page, u"Margins"_s, u"Поля страницы|Поля сторінки");
    // Built by hand rather than with addLauncher, which would register a second PageSetup action
    // in place of the first. The launcher shares the existing action, so the PageSetup button must
    // be added before it.
    TRibbonButton* launcher =
        page->AddLauncher(u"btnLaunchPageSetup"_s, CommandIcon(u"ParagraphDialog"_s));
    launcher->setDefaultAction(FCommands.value(u"PageSetup"_s));
    QMenu* orientation = addMenuButton(page, u"Orientation"_s, u"Ориентация|Орієнтація");
    addMenuCommand(orientation, u"Portrait"_s, u"Книжная|Книжкова");
    addMenuCommand(orientation, u"Landscape"_s, u"Альбомная|Альбомна");

    TRibbonGroup* zoom = tab->AddGroup(u"grpZoom"_s);
    zoom->SetCaption(PickLangText(u"Масштаб|Масштаб"));
    addButton(zoom, u"Zoom100"_s, u"100 %|100 %", true);
    addButton(zoom, u"ZoomFullPage"_s, u"Страница целиком|Сторінка повністю", true);
    addButton(zoom, u"ZoomPageWidth"_s, u"По ширине страницы|За шириною сторінки", true);
    tab->AddStretch();
}

// Commands that place something in the text; the object commands get large buttons and the page
// commands small ones.
void TfrmModalSRVEdit::buildInsertTab(TRibbonTab* tab)
{
    TRibbonGroup* pages = tab->AddGroup(u"grpPages"_s);
    pages->SetCaption(PickLangText(u"Страницы|Сторінки"));
    addButton(pages, u"PageBreak"_s, u"Разрыв страницы|Розрив сторінки");
    addButton(pages, u"RemovePageBreak"_s, u"Удалить разрыв|Видалити розрив");
    addButton(pages, u"HorizontalLine"_s, u"Горизонтальная линия|Горизонтальна лінія");

    TRibbonGroup* objects = tab->AddGroup(u"grpObjects"_s);
    objects->SetCaption(PickLangText(u"Объекты|Об'єкти"));
    addButton(objects, u"InsertTable"_s, u"Таблица|Таблиця", true);
    addButton(objects, u"InsertPicture"_s, u"Рисунок|Малюнок", true);
    addButton(objects, u"InsertSymbol"_s, u"Символ|Символ", true);
    tab->AddStretch();
}

void TfrmModalSRVEdit::buildTableTab(TRibbonTab* tab)
{
    TRibbonGroup* table = tab->AddGroup(u"grpTable"_s);
    table->SetCaption(PickLangText(u"Таблица|Таблиця"));
    QMenu* select = addMenuButton(table, u"TableSelect"_s, u"Выделить|Виділити");
    addMenuCommand(select, u"SelectColumns"_s, u"Столбцы|Стовпці");
    addMenuCommand(select, u"SelectRows"_s, u"Строки|Рядки");
    addMenuCommand(select, u"SelectCell"_s, u"Ячейку|Комірку");
    addMenuCommand(select, u"SelectTable"_s, u"Таблицу|Таблицю");
    addButton(table, u"TableGrid"_s, u"Сетка|Сітка");
    addButton(table, u"TableProperties"_s, u"Свойства таблицы|Властивості таблиці");

    TRibbonGroup* rows = tab->AddGroup(u"grpRowsColumns"_s);
    rows->SetCaption(PickLangText(u"Строки и столбцы|Рядки та колонки"));
    QMenu* remove = addMenuButton(rows, u"TableDelete"_s, u"Удалить|Видалити");
    addMenuCommand(remove, u"DeleteRows"_s, u"Строки|Рядки");
    addMenuCommand(remove, u"DeleteColumns"_s, u"Столбцы|Стовпці");
    addMenuCommand(remove, u"DeleteTable"_s, u"Таблицу|Таблицю");
    addButton(rows, u"InsertRowAbove"_s, u"Вставить сверху|Вставити зверху");
    addButton(rows, u"InsertRowBelow"_s, u"Вставить снизу|Вставити знизу");
    addButton(rows, u"InsertColumnLeft"_s, u"Вставить слева|Вставити ліворуч");
    addButton(rows, u"InsertColumnRight"_s, u"Вставить справа|Вставити праворуч");

    TRibbonGroup* merging = tab->AddGroup(u"grpMerging"_s);
    merging->SetCaption(PickLangText(u"Объединение|Об'єднання"));
    addButton(merging, u"SplitCells"_s, u"Разделить ячейки|Розділити комірки");
    addButton(merging, u"MergeCells"_s, u"Объединить ячейки|Об'єднати комірки");
    addButton(merging, u"SplitTable"_s, u"Разделить таблицу|Розділити таблицю");

    TRibbonGroup* cells = tab->AddGroup(u"grpCells"_s);
    cells->SetCaption(PickLangText(u"Ячейки|Комірки"));
    // The alignment and border menus are kept in members because showEditorMenu lists their
    // actions again when the caret is in a table.
    QMenu* align = FCellAlignMenu =
        addMenuButton(cells, u"CellAlign"_s, u"Выравнивание|Вирівнювання");
    addMenuCommand(align, u"CellAlignTop"_s, u"По верхнему краю|За верхнім краєм");
    addMenuCommand(align, u"CellAlignMiddle"_s, u"По центру|По центру");
    addMenuCommand(align, u"CellAlignBottom"_s, u"По нижнему краю|За нижнім краєм");
    addMenuCommand(align, u"CellAlignDefault"_s, u"По умолчанию|За замовчуванням");
    QMenu* borders = FCellBordersMenu = addMenuButton(cells, u"CellBorders"_s, u"Границы|Межі");
    // The command name is put together from the prefix and the side: "Left" gives CellBorderLeft,
    // and its action is named actCellBorderLeft. Code that looks these up must use the joined
    // name.
    for (const auto& [side, caption] : {std::pair{u"Left"_s, u"Левая граница|Ліва межа"},
                                        std::pair{u"Right"_s, u"Правая граница|Права межа"},
                                        std::pair{u"Top"_s, u"Верхняя граница|Верхня межа"},
                                        std::pair{u"Bottom"_s, u"Нижняя граница|Нижня межа"},
                                        std::pair{u"All"_s, u"Все границы|Усі межі"},
                                        std::pair{u"None"_s, u"Без границ|Без меж"}})
        addMenuCommand(borders, u"CellBorder"_s + side, caption);
    QMenu* rotation = addMenuButton(cells, u"CellRotation"_s, u"Поворот|Поворот");
    // Names are joined in the same way, so "90" gives CellRotate90 with the caption 90°. The list
    // passed to notAvailable below must match these angles.
    for (const QString& angle : {u"0"_s, u"90"_s, u"180"_s, u"270"_s})
        addMenuCommand(rotation, u"CellRotate"_s + angle, angle + u"°"_s);
    // A QTextDocument lays no text out turned.
    notAvailable({u"CellRotate0"_s, u"CellRotate90"_s, u"CellRotate180"_s, u"CellRotate270"_s});
    tab->AddStretch();
}

// A missing or empty stream counts as success and leaves the text, title and modified flag as they
// were. On a false result the stream is not cleared, and error is filled only when the template
// could not be read, not when the buffer would not open.
bool TfrmModalSRVEdit::LoadFromStream(QBuffer* stream, const QString& ADocName, QString* error)
{
    if (!stream || stream->size() == 0)
        return true;
    // A buffer that is already open is read from its current position, so one left at its end
    // yields no data and also returns true.
    if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = stream->readAll();
    if (data.isEmpty())
        return true;
    QString problem;
    // The reader works directly on the editor's document, not on a copy. The title and the
    // document name change only after it succeeds.
    if (!ReadRvxml(data, *FEditor->document(), &problem)) {
        if (error)
            *error = problem;
        return false;
    }
    // The margins go back on the pages as the template's own state, not as an edit.
    FEditor->document()->setUndoRedoEnabled(false);
    // Turning undo off also empties the undo history, so once it is on again the user cannot undo
    // back past the loaded template.
    FEditor->ApplyPage();
    FEditor->document()->setUndoRedoEnabled(true);
    // QBuffer ignores setData while it is open, so close comes first. The flag starts as true: by
    // default the caller gets the buffer back closed and empty, and a second load from it changes
    // nothing.
    if (FClearExtenalOnLoad) {
        stream->close();
        stream->setData(QByteArray());
    }
    DocumentFileChange(ADocName, false);
    updateStatusBar();
    return true;
}

// Called after a load or a save to make the given name current and mark the text as unchanged.
// When isNew is set, name is ignored and Untitled.xml is used. The title shows only the file part:
// docs/letter.rtf ends it with "letter.rtf".
void TfrmModalSRVEdit::DocumentFileChange(const QString& name, bool isNew)
{
    FDocName = isNew ? u"Untitled.xml"_s : name;
    setWindowTitle(PickLangText(u"Документ - %s|Документ - %s")
                       .replace(u"%s"_s, QFileInfo(FDocName).fileName()));
    FEditor->document()->setModified(false);
}

int TfrmModalSRVEdit::Zoom() const
{
    return FView->Zoom();
}

void TfrmModalSRVEdit::SetZoom(int percent)
{
    FView->SetZoom(percent);
}

// The label's text carries two leading spaces as padding, which are trimmed here; the result is
// empty in the web and draft layouts.
QString TfrmModalSRVEdit::PageText() const
{
    return FPageLabel->text().trimmed();
}

void TfrmModalSRVEdit::SetNextSaveFileName(std::optional<QString> name)
{
    nextSaveFileName = std::move(name);
}

// Reads lines of the form name=value and skips those with no name or no equals sign. For
// "CurrentZoom=120" equals is 11, so the name is the first 11 characters and the value starts at
// 12. If the line occurs twice, the later one wins.
void TfrmModalSRVEdit::loadSettings()
{
    const QStringList lines = LoadFormSettings(this, u"editor"_s, true);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).compare(u"CurrentZoom"_s, Qt::CaseInsensitive) == 0)
            SetZoom(line.mid(equals + 1).trimmed().toInt());
    }
}

void TfrmModalSRVEdit::updateStatusBar()
{
    // Shown without pages, there is no page to count.
    if (FView->Layout() != TViewLayout::Print) {
        FPageLabel->setText(u"  "_s);
        return;
    }
    const QString format = PickLangText(u"Стр %d из %d|Стор %d з %d");
    const qsizetype first = format.indexOf(u"%d"_s);
    QString text = format;
    text.replace(first, 2, QString::number(FView->CurrentPage()));
    // The second mark is searched for again because the first number may change the length: with
    // page 3 it moves from index 10 to 9. On page 3 of 12 the Russian text becomes "Стр 3 из 12".
    text.replace(text.indexOf(u"%d"_s), 2, QString::number(FEditor->PageCount()));
    FPageLabel->setText(u"  "_s + text);
}

// Returns true only when the file has been written, which askToClose relies on. The RTF is built
// before a name is asked for, so the user hears what will be lost first and can stop there.
bool TfrmModalSRVEdit::SaveAs()
{
    TRtfPage page = FEditor->Page();
    // The editor holds the page number switch apart from its page settings, so it is copied in for
    // the writer.
    page.pageNumbers = FEditor->ShowPageNumbers();
    QStringList losses;
    const QByteArray rtf = WriteRtf(*FEditor->document(), page, &losses);
    if (!losses.isEmpty()) {
        const QString text =
            PickLangText(u"В файле RTF не сохранится:|У файлі RTF не збережеться:") + u"\r\n- "_s +
            losses.join(u"\r\n- "_s) + u"\r\n\r\n"_s +
            PickLangText(u"Сохранить остальное?|Зберегти решту?");
        // The answer can carry NeverShowBit besides the button code; it is masked off, or the
        // comparison with IDOK could fail.
        const int answer = ShowMessageDlg(text, PickLangText(u"Предупреждение|Попередження"), 0,
                                          false, MB_OKCANCEL | MB_ICONWARNING) &
                           ~NeverShowBit;
        if (answer != IDOK)
            return false;
    }
    QString name;
    if (nextSaveFileName) {
        name = *nextSaveFileName;
        // Cleared after one use, so the next save shows the dialog again. If the user stops at the
        // warning above, the name is not used up and waits for the next call.
        nextSaveFileName.reset();
    } else {
        // Only the last extension is replaced: Untitled.xml suggests Untitled.rtf, and
        // report.v2.xml suggests report.v2.rtf.
        const QString suggested = QFileInfo(FDocName).completeBaseName() + u".rtf"_s;
        name = QFileDialog::getSaveFileName(this, PickLangText(u"Сохранить как|Зберегти як"),
                                            suggested,
                                            PickLangText(u"Файл RTF|Файл RTF") + u" (*.rtf)"_s);
    }
    // Both a cancelled dialog and an empty preset name end here, with the document still marked as
    // it was.
    if (name.isEmpty())
        return false;
    QSaveFile file(name);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) < 0 || !file.commit()) {
        ShowMessageDlg(
            PickLangText(u"Не удалось записать файл %1|Не вдалося записати файл %1").arg(name) +
                u"\r\n"_s + file.errorString(),
            PickLangText(u"Предупреждение|Попередження"), 0, false, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The saved RTF path becomes the current document name, so the next save suggests it and
    // closing no longer asks until the text changes again.
    DocumentFileChange(name, false);
    return true;
}

// Returns true when the window may close: nothing has changed, the user chose No, or chose Yes and
// the save succeeded. Cancelling the file dialog after Yes therefore keeps the window open.
bool TfrmModalSRVEdit::askToClose()
{
    if (!FEditor->document()->isModified())
        return true;
    // FDocName is empty until a document is loaded, created or saved; until then the window title
    // stands in for it in the question.
    const QString text =
        PickLangText(u"Сохранить изменения в документе \"%1\"?|Зберегти зміни в документі \"%1\"?")
            .arg(QFileInfo(FDocName.isEmpty() ? windowTitle() : FDocName).fileName());
    const int answer =
        ShowMessageDlg(text, windowTitle(), 0, false, MB_YESNOCANCEL | MB_ICONQUESTION) &
        ~NeverShowBit;
    if (answer == IDYES)
        return SaveAs();
    return answer == IDNO;
}

// QDialog sends both Esc and the close button through reject, so one check covers both. When the
// base call is skipped the dialog stays visible, and QDialog then ignores the close event.
void TfrmModalSRVEdit::reject()
{
    if (askToClose())
        QDialog::reject();
}
