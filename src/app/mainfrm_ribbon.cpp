// The ribbon of the main window: its tabs, groups, buttons and sub-menus.
#include "mainfrm.h"

#include "settingspage.h"

#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"
#include "widgets/ribbonicons.h"
#include "widgets/skins.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::Literals::StringLiterals;

namespace {

QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// The menu is a child of the button and takes its name from it: "btnPrint" gives "btnPrintMenu".
// InstantPopup makes a press open the menu at once, so the button's own clicked signal does not
// carry the command; each action needs its own connection.
QMenu* attachMenu(QToolButton* button)
{
    auto* menu = new QMenu(button);
    menu->setObjectName(button->objectName() + u"Menu"_s);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// The text starts empty. The object name is the handle by which other methods find the action, as
// createPrintView and addStatementToGridMenu do.
QAction* addMenuAction(QMenu* menu, const QString& objectName)
{
    auto* action = menu->addAction(QString());
    action->setObjectName(objectName);
    return action;
}

} // namespace

// The four tabs must exist before the create methods fill them. Buttons left unconnected here are
// looked up later by object name, so renaming one means changing each lookup as well;
// bindShortcuts, for one, silently skips a name it cannot find.
void TMainFrm::createRibbon()
{
    rib = new TRibbon(this);
    // The selectors match object names and the ribbonCaption property, so these must agree with
    // what the ribbon's widgets carry. Colours are taken through palette() and so follow the
    // palette in use.
    rib->setStyleSheet(
        u"#ribTabs::tab { padding: 4px 16px; border: 1px solid transparent; margin-right: 2px; }"
        u"#ribTabs::tab:selected { background: palette(base); border-color: palette(mid);"
        u" border-bottom-color: palette(base); border-top-left-radius: 3px;"
        u" border-top-right-radius: 3px; }"
        u"#ribBars { background: palette(base); border-top: 1px solid palette(mid);"
        u" border-bottom: 1px solid palette(mid); }"
        u"QLabel[ribbonCaption=\"true\"] { color: palette(dark); }"_s);
    rib->TabBar()->installEventFilter(this);
    // Puts the ribbon in the main window's menu bar area, above the central widget; the window
    // takes ownership of it.
    setMenuWidget(rib);
    ribList = rib->AddTab(u"ribList"_s);
    ribEdit = rib->AddTab(u"ribEdit"_s);
    ribPrint = rib->AddTab(u"ribPrint"_s);
    ribSet = rib->AddTab(u"ribSet"_s);
    createListTab();
    createEditTab();
    createPrintTab();
    createSetTab();
}

void TMainFrm::createListTab()
{
    TRibbonGroup* close = ribList->AddGroup(u"grpClose"_s);
    connect(close->AddLargeButton(u"btnClose"_s, standardIcon(QStyle::SP_DialogCloseButton)),
            &QToolButton::clicked, this, &TMainFrm::btnCloseClick);

    TRibbonGroup* data = ribList->AddGroup(u"grpData"_s);
    data->AddLargeButton(u"btnNewCert"_s, standardIcon(QStyle::SP_FileIcon));
    data->AddLargeButton(u"btnNewBy"_s, standardIcon(QStyle::SP_FileDialogNewFolder));
    data->AddLargeButton(u"btnEditCert"_s, standardIcon(QStyle::SP_FileDialogDetailedView));
    data->AddLargeButton(u"btnDeleteCert"_s, standardIcon(QStyle::SP_TrashIcon));

    TRibbonGroup* exchange = ribList->AddGroup(u"grpExport"_s);
    QToolButton* print = exchange->AddLargeButton(u"btnPrint"_s, RibbonIcon(TRibbonIcon::Printer));
    // Kept as a member because createPrintView connects the actions and addStatementToGridMenu
    // shares one of them with the grid's menu.
    btnPrintMenu = attachMenu(print);
    // The list's order is the menu's order. createPrintView looks up the same strings,
    // "bntPrintMediterranean" included, so a spelling changed in one place only would leave that
    // item without its command.
    for (const QString& name :
         {u"btnPrintCert"_s, u"btnPrintStatement"_s, u"btnPrintEFTAStatement"_s,
          u"btnPrintEUStatement"_s, u"bntPrintMediterranean"_s})
        addMenuAction(btnPrintMenu, name);
    exchange->AddLargeButton(u"btnIMFX"_s, standardIcon(QStyle::SP_DialogSaveButton));
    exchange->AddLargeButton(u"btnImportIMFX"_s, standardIcon(QStyle::SP_DialogOpenButton));
    exchange->AddLargeButton(u"btnSendMail"_s, RibbonIcon(TRibbonIcon::Envelope));
    exchange->AddLargeButton(u"btnMailList"_s, standardIcon(QStyle::SP_FileDialogContentsView));
    connect(exchange->AddLargeButton(u"btnSettings"_s, standardIcon(QStyle::SP_FileDialogInfoView)),
            &QToolButton::clicked, this, &TMainFrm::btnSettingsClick);

    TRibbonGroup* params = ribList->AddGroup(u"grpParams"_s);
    QToolButton* language =
        params->AddLargeButton(u"btnLanguage"_s, RibbonIcon(TRibbonIcon::Globe));
    QMenu* languageMenu = attachMenu(language);
    // Created without a parent: setDefaultWidget hands it to the widget action, which belongs to
    // the menu. LoadMainSettings selects an entry by findData with the language number, so each
    // item must carry that number as its data.
    cbLanguage = new QComboBox;
    cbLanguage->setObjectName(u"cbLanguage"_s);
    cbLanguage->setMinimumWidth(140);
    auto* languageAction = new QWidgetAction(languageMenu);
    languageAction->setDefaultWidget(cbLanguage);
    languageMenu->addAction(languageAction);

    QToolButton* skinsButton =
        params->AddLargeButton(u"btnSkins"_s, RibbonIcon(TRibbonIcon::Palette));
    btnSkinsMenu = attachMenu(skinsButton);
    // An action group is exclusive by default, so choosing one skin clears the tick of the one
    // before.
    auto* skinGroup = new QActionGroup(btnSkinsMenu);
    for (const QString& name : SkinNames()) {
        QAction* action = addMenuAction(btnSkinsMenu, u"skin"_s + name);
        // The text must stay the plain skin name: the aboutToShow handler compares it with
        // CurrentSkinName() to place the tick.
        action->setText(name);
        action->setCheckable(true);
        action->setChecked(name == CurrentSkinName());
        skinGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, name] { btnSkinsSkinChanged(name); });
    }
    // The skin can also change without a click here, as when LoadMainSettings applies the saved
    // one after the menu was built, so the ticks are set again at each opening.
    connect(btnSkinsMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : btnSkinsMenu->actions())
            action->setChecked(action->text() == CurrentSkinName());
    });
    connect(params->AddLargeButton(u"btnAbout"_s, standardIcon(QStyle::SP_MessageBoxInformation)),
            &QToolButton::clicked, this, &TMainFrm::btnAboutClick);
    ribList->AddStretch();
}

// "btnIMFX" exists on this tab and on the list tab, so a search from the whole ribbon finds two
// buttons. Code that needs one of them has to search from its tab, as bindShortcuts does.
void TMainFrm::createEditTab()
{
    TRibbonGroup* exchange = ribEdit->AddGroup(u"grpEditExport"_s);
    connect(exchange->AddLargeButton(u"btnBack"_s, standardIcon(QStyle::SP_ArrowBack)),
            &QToolButton::clicked, this, &TMainFrm::btnBackClick);
    // bindShortcuts matches "btnSave" and "btnCancel" with the editor page's actions of the same
    // names, and puts the keys of those actions into these buttons' tool tips.
    exchange->AddLargeButton(u"btnSave"_s, standardIcon(QStyle::SP_DialogSaveButton));
    exchange->AddLargeButton(u"btnCancel"_s, standardIcon(QStyle::SP_DialogCancelButton));
    // The list tab's export command again: one command shown on both tabs.
    exchange->AddLargeButton(u"btnIMFX"_s, standardIcon(QStyle::SP_DialogSaveButton));

    TRibbonGroup* editing = ribEdit->AddGroup(u"grpEditing"_s);
    editing->AddLargeButton(u"btnAddImages"_s, RibbonIcon(TRibbonIcon::Picture));
    // The order of this table is the order in which the small buttons are added to the group.
    const std::pair<QString, TRibbonIcon> smallButtons[] = {
        {u"btnEditCopy"_s, TRibbonIcon::Copy},
        {u"btnEditCut"_s, TRibbonIcon::Cut},
        {u"btnEditPaste"_s, TRibbonIcon::Paste},
        {u"btnEditDelete"_s, TRibbonIcon::Delete},
        {u"btnEditSelectAll"_s, TRibbonIcon::SelectAll},
        {u"btnEditDelSelection"_s, TRibbonIcon::Deselect},
        {u"btnEditToLower"_s, TRibbonIcon::LowerCase},
        {u"btnEditToUpper"_s, TRibbonIcon::UpperCase},
        {u"btnFirstUpper"_s, TRibbonIcon::FirstUpper},
    };
    for (const auto& [name, icon] : smallButtons)
        editing->AddSmallButton(name, RibbonIcon(icon));

    TRibbonGroup* navigation = ribEdit->AddGroup(u"grpNavigation"_s);
    navigation->AddLargeButton(u"btnFirstField"_s, standardIcon(QStyle::SP_MediaSkipBackward));
    navigation->AddLargeButton(u"btnNextField"_s, standardIcon(QStyle::SP_ArrowRight));
    navigation->AddLargeButton(u"btnPriorField"_s, standardIcon(QStyle::SP_ArrowLeft));
    ribEdit->AddStretch();
}

void TMainFrm::createPrintTab()
{
    TRibbonGroup* print = ribPrint->AddGroup(u"grpPrint"_s);
    // Has a name of its own, apart from the editor's "btnBack", though both lead to the list;
    // bindShortcuts gives both Alt+Left and enables only the action of the active tab.
    connect(print->AddLargeButton(u"btnPrintBack"_s, standardIcon(QStyle::SP_ArrowBack)),
            &QToolButton::clicked, this, [this] { rib->SetActiveTab(ribList); });
    // createPrintView finds this button and the next two by name and connects them, so they must
    // exist before the pages are created.
    print->AddLargeButton(u"btnCertPrint"_s, RibbonIcon(TRibbonIcon::Printer));
    print->AddLargeButton(u"btnPrinter"_s, RibbonIcon(TRibbonIcon::PrinterSetup));
    print->AddLargeButton(u"btnSavePdf"_s, standardIcon(QStyle::SP_DialogSaveButton));

    TRibbonGroup* blank = ribPrint->AddGroup(u"grpBlank"_s);
    rgPrintBlank = new TRadioGroup(u"rgPrintBlank"_s);
    // The numbers 1, 2 and 3 belong to the three items in order. createPrintView passes Value()
    // straight to ComposePrintPages, so they have to be print modes that method accepts; the
    // captions are still empty at this point.
    rgPrintBlank->SetItems({QString(), QString(), QString()}, {1, 2, 3});
    blank->AddWidget(rgPrintBlank);
    ribPrint->AddStretch();
}

void TMainFrm::createSetTab()
{
    TRibbonGroup* settings = ribSet->AddGroup(u"grpSettings"_s);
    // The page keeps its edits in memory and asks to leave; the file is written at shutdown.
    connect(settings->AddLargeButton(u"btnSaveParams"_s, standardIcon(QStyle::SP_DialogSaveButton)),
            &QToolButton::clicked, this, [this] { SettingsView->btnSaveParamsClick(); });
    // The lambda reads SettingsView at the click. The ribbon is built before createPages creates
    // that page, so connecting to the page directly would use a pointer not yet set.
    connect(
        settings->AddLargeButton(u"btnCancelParams"_s, standardIcon(QStyle::SP_DialogCancelButton)),
        &QToolButton::clicked, this, [this] { SettingsView->btnCancelParamsClick(); });
    ribSet->AddStretch();
}
