// The pages the ribbon switches and the status bar.
#include "mainfrm.h"

#include "base/langtext.h"
#include "printview.h"
#include "settingspage.h"
#include "storage/connectdatabase.h"
#include "widgets/accessiblenames.h"
#include "widgets/keyboardstate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The stack owns the page. The layout set here is what newScrollBox later adds its box to, so a
// page must come from here, or have a layout of its own, before it gets a scroll box.
QWidget* newPage(const QString& objectName, QStackedWidget* pages)
{
    auto* page = new QWidget(pages);
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(page);
    return page;
}

QScrollArea* newScrollBox(const QString& objectName, QWidget* page)
{
    auto* box = new QScrollArea(page);
    box->setObjectName(objectName);
    // Lets the inner widget grow to the width of the view; without it the stretches in createPages
    // would have no spare width to centre the settings page with.
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setBackgroundRole(QPalette::Dark);
    page->layout()->addWidget(box);
    return box;
}

// Returns the pointer with its own type, so a widget can be created, named and stored in a typed
// field in one expression.
template <typename Widget> Widget* named(Widget* widget, const QString& objectName)
{
    widget->setObjectName(objectName);
    return widget;
}

} // namespace

// Runs after createRibbon, because createPrintView looks up buttons in rib and uses rgPrintBlank
// and btnPrintMenu. The order in which pages are added fixes their indexes: list 0, editor 1,
// print 2, settings 3. pagesChange shows the zoom for 0 and 1 only and clears the second status
// panel for every index above 0, so a page inserted earlier would shift those tests.
void TMainFrm::createPages()
{
    pages = named(new QStackedWidget(this), u"pages"_s);
    setCentralWidget(pages);
    ListPage = newPage(u"ListPage"_s, pages);
    EditPage = newPage(u"EditPage"_s, pages);
    sbEdit = newScrollBox(u"sbEdit"_s, EditPage);
    PrintPage = createPrintView();
    // Being a child of the stack does not make the view one of its pages; this call does, and
    // gives it index 2.
    pages->addWidget(PrintPage);
    SettingsPage = newPage(u"SettingsPage"_s, pages);
    sbSet = newScrollBox(u"sbSet"_s, SettingsPage);
    // The page keeps its own width and stays centred in the scroll box, like a sheet.
    auto* sheet = new QWidget;
    auto* centring = new QHBoxLayout(sheet);
    centring->setContentsMargins(20, 20, 20, 20);
    SettingsView = new TSettingsPage(sheet);
    SettingsView->setAutoFillBackground(true);
    SettingsView->setBackgroundRole(QPalette::Window);
    // Fixed keeps the page at its size hint, so the two equal stretches share what is left. In a
    // view 1000 wide the margins leave 960, and a page 600 wide gets about 180 on each side.
    SettingsView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    centring->addStretch(1);
    centring->addWidget(SettingsView, 0, Qt::AlignTop);
    centring->addStretch(1);
    sbSet->setWidget(sheet);
    connect(SettingsView, &TSettingsPage::saveRequested, this, &TMainFrm::leaveSettings);
    connect(SettingsView, &TSettingsPage::cancelRequested, this, &TMainFrm::leaveSettings);
    pages->setCurrentWidget(ListPage);
}

void TMainFrm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(u"StatusBar"_s);
    StatusPanel0 = named(new QLabel(bar), u"StatusPanel0"_s);
    StatusPanel0->setMinimumWidth(170); // wider when a font needs it
    StatusPanel1 = named(new QLabel(bar), u"StatusPanel1"_s);
    StatusPanel1->setMinimumWidth(200);
    // Slider and percentage share one container so that pagesChange can show or hide both with a
    // single call.
    ZoomContainer = named(new QWidget(bar), u"ZoomContainer"_s);
    auto* zoom = new QHBoxLayout(ZoomContainer);
    zoom->setContentsMargins(0, 0, 0, 0);
    ZoomBar = named(new QSlider(Qt::Horizontal, ZoomContainer), u"ZoomBar"_s);
    ZoomBar->setFixedWidth(160);
    ZoomBar->setTickPosition(QSlider::TicksBelow);
    ZoomBar->setTickInterval(25);
    // Not named after the percentage beside it, which changes as it moves.
    SetAccessibleCaption(ZoomBar, u"Масштаб|Масштаб"_s);
    ZoomLabel = named(new QLabel(u"100%"_s, ZoomContainer), u"ZoomLabel"_s);
    ZoomLabel->setMinimumWidth(40);
    zoom->addWidget(ZoomBar);
    zoom->addWidget(ZoomLabel);
    auto* keyboard = new TKeyboardState(this);
    KeyStatePanel = named(new QLabel(keyboard->text(), bar), u"KeyStatePanel"_s);
    connect(keyboard, &TKeyboardState::changed, KeyStatePanel, &QLabel::setText);
    // Measured with every flag set, plus 12 pixels to spare, so the panel does not change width as
    // keys are switched on and off.
    KeyStatePanel->setMinimumWidth(
        KeyStatePanel->fontMetrics().horizontalAdvance(KeyStateText({true, true, true}, true)) +
        12);
    KeyStatePanel->setAlignment(Qt::AlignCenter);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1);
    bar->addWidget(ZoomContainer);
    UnsharedPanel = named(new QLabel(bar), u"UnsharedPanel"_s);
    UnsharedPanel->setStyleSheet(u"QLabel { color: #b00020; font-weight: bold; }"_s);
    UnsharedPanel->hide();
    // Permanent widgets stay visible while the status bar shows a temporary message, which may
    // cover those added with addWidget.
    bar->addPermanentWidget(UnsharedPanel);
    bar->addPermanentWidget(KeyStatePanel);
}

void TMainFrm::ShowWorkingUnshared(const QString& connection)
{
    // Stored before the caption is built, since captionUnsharedPanel reads it; keeping it also
    // lets the caption be built again in another language.
    FUnsharedServer = connection;
    captionUnsharedPanel();
    UnsharedPanel->show();
}

void TMainFrm::captionUnsharedPanel()
{
    // Empty until ShowWorkingUnshared has been given a connection, so there is nothing to caption.
    if (FUnsharedServer.isEmpty())
        return;
    UnsharedPanel->setText(PickLangText(u"База данных этого компьютера: сертификаты не общие|"
                                        u"База даних цього комп'ютера: сертифікати не спільні"));
    UnsharedPanel->setToolTip(SharedServerDownText(FUnsharedServer, CurrentLanguage()));
}
