// The pages the ribbon switches, the print page's controls and the status bar.
#include "mainfrm.h"

#include "base/langtext.h"
#include "printing/pagepreview.h"
#include "printing/printpages.h"
#include "settingspage.h"
#include "storage/connectdatabase.h"
#include "widgets/accessiblenames.h"
#include "widgets/keyboardstate.h"
#include "widgets/previewcursors.h"
#include "widgets/radiogroup.h"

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
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setBackgroundRole(QPalette::Dark);
    page->layout()->addWidget(box);
    return box;
}

template <typename Widget> Widget* named(Widget* widget, const QString& objectName)
{
    widget->setObjectName(objectName);
    return widget;
}

QSpinBox* marginEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = named(new QSpinBox(parent), objectName);
    edit->setRange(0, 50);
    edit->setFixedWidth(90);
    return edit;
}

QToolButton* pageButton(const QString& objectName, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* button = named(new QToolButton(parent), objectName);
    button->setIcon(QApplication::style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

void TMainFrm::createPages()
{
    pages = named(new QStackedWidget(this), u"pages"_s);
    setCentralWidget(pages);
    ListPage = newPage(u"ListPage"_s, pages);
    EditPage = newPage(u"EditPage"_s, pages);
    sbEdit = newScrollBox(u"sbEdit"_s, EditPage);
    PrintPage = newPage(u"PrintPage"_s, pages);
    createPrintPage();
    SettingsPage = newPage(u"SettingsPage"_s, pages);
    sbSet = newScrollBox(u"sbSet"_s, SettingsPage);
    // The page keeps its own width and stays centred in the scroll box, like a sheet.
    auto* sheet = new QWidget;
    auto* centring = new QHBoxLayout(sheet);
    centring->setContentsMargins(20, 20, 20, 20);
    SettingsView = new TSettingsPage(sheet);
    SettingsView->setAutoFillBackground(true);
    SettingsView->setBackgroundRole(QPalette::Window);
    SettingsView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    centring->addStretch(1);
    centring->addWidget(SettingsView, 0, Qt::AlignTop);
    centring->addStretch(1);
    sbSet->setWidget(sheet);
    connect(SettingsView, &TSettingsPage::saveRequested, this, &TMainFrm::leaveSettings);
    connect(SettingsView, &TSettingsPage::cancelRequested, this, &TMainFrm::leaveSettings);
    pages->setCurrentWidget(ListPage);
}

void TMainFrm::createPrintPage()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 6, 6, 6);
    static_cast<QVBoxLayout*>(PrintPage->layout())->addLayout(row, 1);

    auto* side = named(new QWidget(PrintPage), u"PrintPanel"_s);
    side->setFixedWidth(230);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);

    auto* zoomBox = named(new QGroupBox(side), u"gbZoom"_s);
    auto* zoom = new QVBoxLayout(zoomBox);
    auto* lblPageZoom = named(new QLabel(zoomBox), u"lblPageZoom"_s);
    cbZoom = named(new QComboBox(zoomBox), u"cbZoom"_s);
    rbFitPage = named(new QRadioButton(zoomBox), u"rbFitPage"_s);
    rbFitWidth = named(new QRadioButton(zoomBox), u"rbFitWidth"_s);
    auto* fitGroup = new QButtonGroup(zoomBox);
    fitGroup->addButton(rbFitPage);
    fitGroup->addButton(rbFitWidth);
    rbFitPage->setChecked(true);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{lblPageZoom, cbZoom, rbFitPage, rbFitWidth})
        zoom->addWidget(widget);
    column->addWidget(zoomBox);

    auto* viewBox = named(new QGroupBox(side), u"gbProp"_s);
    auto* view = new QVBoxLayout(viewBox);
    view->addWidget(named(new QLabel(viewBox), u"lblProp"_s));
    rbOnePage = named(new QRadioButton(u"1"_s, viewBox), u"rbOnePage"_s);
    rbTwoPages = named(new QRadioButton(u"2"_s, viewBox), u"rbTwoPages"_s);
    auto* pagesGroup = new QButtonGroup(viewBox);
    pagesGroup->addButton(rbOnePage);
    pagesGroup->addButton(rbTwoPages);
    rbOnePage->setChecked(true);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(rbOnePage);
    pagesRow->addWidget(rbTwoPages);
    pagesRow->addStretch();
    view->addLayout(pagesRow);
    cbGrid = named(new QCheckBox(viewBox), u"cbGrid"_s);
    view->addWidget(cbGrid);
    rbZoomCursor = named(new QRadioButton(viewBox), u"rbZoomCursor"_s);
    rbHandCursor = named(new QRadioButton(viewBox), u"rbHandCursor"_s);
    auto* cursorGroup = new QButtonGroup(viewBox);
    cursorGroup->addButton(rbZoomCursor);
    cursorGroup->addButton(rbHandCursor);
    view->addWidget(rbZoomCursor);
    view->addWidget(rbHandCursor);
    view->addWidget(named(new QLabel(viewBox), u"lbBrowse"_s));
    auto* browse = new QHBoxLayout;
    browse->addWidget(pageButton(u"btnFirstPage"_s, QStyle::SP_MediaSkipBackward, viewBox));
    browse->addWidget(pageButton(u"btnPrevPage"_s, QStyle::SP_MediaSeekBackward, viewBox));
    browse->addWidget(pageButton(u"btnNextPage"_s, QStyle::SP_MediaSeekForward, viewBox));
    browse->addWidget(pageButton(u"btnLastPage"_s, QStyle::SP_MediaSkipForward, viewBox));
    browse->addStretch();
    view->addLayout(browse);
    column->addWidget(viewBox);

    auto* marginBox = named(new QGroupBox(side), u"gbMargins"_s);
    auto* margins = new QGridLayout(marginBox);
    margins->addWidget(named(new QLabel(marginBox), u"lblMargins"_s), 0, 0, 1, 2);
    edTopMargin = marginEdit(u"edTopMargin"_s, marginBox);
    edBotMargin = marginEdit(u"edBotMargin"_s, marginBox);
    edLeftMargin = marginEdit(u"edLeftMargin"_s, marginBox);
    edRightMargin = marginEdit(u"edRightMargin"_s, marginBox);
    margins->addWidget(edTopMargin, 1, 0, 1, 2, Qt::AlignHCenter);
    margins->addWidget(edLeftMargin, 2, 0);
    margins->addWidget(edRightMargin, 2, 1);
    margins->addWidget(edBotMargin, 3, 0, 1, 2, Qt::AlignHCenter);
    column->addWidget(marginBox);
    column->addStretch();
    row->addWidget(side);

    sbPrint = named(new QScrollArea(PrintPage), u"sbPrint"_s);
    sbPrint->setBackgroundRole(QPalette::Dark);
    sbPrint->setWidgetResizable(true);
    PrintPages = std::make_shared<TPrintPages>();
    PagePreview = new TPagePreview(sbPrint);
    sbPrint->setWidget(PagePreview);
    row->addWidget(sbPrint, 1);
    sbPrint->viewport()->setCursor(PreviewCursorShape(ZoomCursorNumber));
    const auto cursorChosen = [this] {
        PreviewCursor = rbHandCursor->isChecked() ? HandCursorNumber : ZoomCursorNumber;
        sbPrint->viewport()->setCursor(PreviewCursorShape(PreviewCursor));
    };
    connect(rbZoomCursor, &QRadioButton::toggled, this, cursorChosen);
    connect(rbHandCursor, &QRadioButton::toggled, this, cursorChosen);
    bindPrintPage();
}

void TMainFrm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(u"StatusBar"_s);
    StatusPanel0 = named(new QLabel(bar), u"StatusPanel0"_s);
    StatusPanel0->setMinimumWidth(170); // wider when a font needs it
    StatusPanel1 = named(new QLabel(bar), u"StatusPanel1"_s);
    StatusPanel1->setMinimumWidth(200);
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
    bar->addPermanentWidget(UnsharedPanel);
    bar->addPermanentWidget(KeyStatePanel);
}

void TMainFrm::ShowWorkingUnshared(const QString& connection)
{
    FUnsharedServer = connection;
    captionUnsharedPanel();
    UnsharedPanel->show();
}

void TMainFrm::captionUnsharedPanel()
{
    if (FUnsharedServer.isEmpty())
        return;
    UnsharedPanel->setText(PickLangText(u"База данных этого компьютера: сертификаты не общие|"
                                        u"База даних цього комп'ютера: сертифікати не спільні"));
    UnsharedPanel->setToolTip(SharedServerDownText(FUnsharedServer, CurrentLanguage()));
}
