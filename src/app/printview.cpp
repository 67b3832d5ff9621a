// The print page: its controls, the composition of the pages, the preview's zoom, view and
// navigation, the margins, the printer with its calibration, printing and PDF.
#include "printview.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "captiontable.h"
#include "printing/goodstable.h"
#include "printing/pagepreview.h"
#include "printing/printerjob.h"
#include "printing/printpages.h"
#include "printing/printrecord.h"
#include "settings/mainsettings.h"
#include "settings/printeroffsets.h"
#include "widgets/filechoice.h"
#include "widgets/messageboxdlg.h"
#include "widgets/previewcursors.h"
#include "widgets/printercheck.h"
#include "widgets/radiogroup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A magnifier click multiplies or divides the zoom by this: two clicks in from 1.0 give 2.25.
constexpr double ZoomStep = 1.5;
// The limits are tested before a step, not applied to its result. From 1.0, seven steps in reach
// about 17.1, which is still below 20, so an eighth goes to about 25.6 and the ninth is refused.
constexpr double MaxZoom = 20;
constexpr double MinZoom = 0.1;

// Zoom choices 3 to 11 of the zoom combo; 0 and 1 fit, 2 keeps the free zoom.
double fixedZoom(int index)
{
    // The table starts at choice 3, so choice 6 reads zooms[3], which is 1.0. An index outside 3
    // to 11 also gives 1.0, which keeps the lookup inside the array.
    static constexpr double zooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    return index >= 3 && index <= 11 ? zooms[index - 3] : 1.0;
}

// An edit for one axis of the printer calibration, in millimetres: composeOptions passes the value
// on as dataOffsetMm. With one decimal the box rounds finer input, while the arrows move by half a
// millimetre.
QDoubleSpinBox* offsetEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(objectName);
    edit->setRange(-20, 20);
    edit->setDecimals(1);
    edit->setSingleStep(0.5);
    return edit;
}

// Calls back when the watched widget changes its size.
class TResizeWatcher : public QObject
{
public:
    TResizeWatcher(std::function<void()> resized, QObject* parent)
        : QObject(parent), FResized(std::move(resized))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            FResized();
        // The event is only observed; returning true would keep the resize from the watched widget
        // itself.
        return false;
    }

private:
    std::function<void()> FResized;
};

// Hands the key presses of the watched widgets to a callback that may take them.
class TKeyWatcher : public QObject
{
public:
    TKeyWatcher(std::function<bool(QWidget*, const QKeyEvent&)> pressed, QObject* parent)
        : QObject(parent), FPressed(std::move(pressed))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The callback's answer becomes the filter's: true stops the key here, false lets the
        // widget handle it as usual. Events other than key presses, and objects that are not
        // widgets, pass through.
        return event->type() == QEvent::KeyPress && widget &&
               FPressed(widget, *static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QWidget*, const QKeyEvent&)> FPressed;
};

// The control before or after `from` in the focus chain that can take the focus now.
QWidget* focusNeighbour(QWidget* from, bool forward)
{
    QWidget* widget = from;
    // The focus chain is a ring, so the walk ends either at a suitable control or back at the
    // start, which gives null. Controls that are hidden, disabled, outside the Tab order or that
    // hand their focus to a proxy are stepped over.
    for (;;) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == from)
            return nullptr;
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
            widget->isVisible() && widget->isEnabled())
            return widget;
    }
}

// Returns the widget in its own type, so that it can be created, named and stored in one
// expression. The names matter: bindControls, updateNavigation and updatePrinterCommands find
// several controls by them.
template <typename Widget> Widget* named(Widget* widget, const QString& objectName)
{
    widget->setObjectName(objectName);
    return widget;
}

QSpinBox* marginEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = named(new QSpinBox(parent), objectName);
    // Holds only while the controls are being built; bindControls replaces it with -100 to 100.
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

TPrintView::TPrintView(THost host, TRibbonControls ribbon, QWidget* parent)
    : QWidget(parent), FHost(std::move(host)), FRibbon(ribbon),
      PrintPages(std::make_shared<TPrintPages>())
{
    setObjectName(u"PrintPage"_s);
    // The order matters: bindControls connects the controls made here and looks some up by name.
    // The margins get their starting 10 in between, before their signals are connected, so setting
    // them composes nothing.
    createControls();
    for (QSpinBox* margin : {edTopMargin, edBotMargin, edLeftMargin, edRightMargin})
        margin->setValue(10);
    bindControls();
}

TPrintView::~TPrintView() = default;

int TPrintView::mode() const
{
    return FRibbon.mode->Value();
}

void TPrintView::warnUnfitGoods(qint64 corId)
{
    TDbDatabase* db = FHost.database();
    // Without a database the line is 0, which counts as nothing to warn about.
    const int line = db ? FirstUnfitGoodsLine(*db, corId) : 0;
    if (line > 0)
        ShowMessageDlg(PickLangText(GoodsCapacityWarning(line)), u"Предупреждение|Попередження"_s,
                       0, false, MB_OK | MB_ICONWARNING);
}

QWidget* TPrintView::firstControl() const
{
    return cbZoom;
}

void TPrintView::createControls()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 6, 6, 6);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row, 1);

    auto* side = named(new QWidget(this), u"PrintPanel"_s);
    side->setFixedWidth(230);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);

    auto* zoomBox = named(new QGroupBox(side), u"gbZoom"_s);
    auto* zoom = new QVBoxLayout(zoomBox);
    auto* lblPageZoom = named(new QLabel(zoomBox), u"lblPageZoom"_s);
    cbZoom = named(new QComboBox(zoomBox), u"cbZoom"_s);
    rbFitPage = named(new QRadioButton(zoomBox), u"rbFitPage"_s);
    rbFitWidth = named(new QRadioButton(zoomBox), u"rbFitWidth"_s);
    // FitPreview lifts the exclusivity of this group for a moment, to show neither fit choice, so
    // the two buttons need a group object of their own.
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
    rbOnePage = named(new QRadioButton(viewBox), u"rbOnePage"_s);
    rbTwoPages = named(new QRadioButton(viewBox), u"rbTwoPages"_s);
    // Radio buttons with the same parent exclude one another by default. This box holds two
    // independent pairs, so each pair gets its own group; otherwise choosing a cursor would clear
    // the choice of one or two pages.
    auto* pagesGroup = new QButtonGroup(viewBox);
    pagesGroup->addButton(rbOnePage);
    pagesGroup->addButton(rbTwoPages);
    rbOnePage->setChecked(true);
    view->addWidget(rbOnePage);
    view->addWidget(rbTwoPages);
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

    sbPrint = named(new QScrollArea(this), u"sbPrint"_s);
    sbPrint->setBackgroundRole(QPalette::Dark);
    // The preview grows to fill the view but is not made smaller than its minimum size, so a page
    // larger than the view scrolls. previewClicked relies on that minimum size.
    sbPrint->setWidgetResizable(true);
    PagePreview = new TPagePreview(sbPrint);
    sbPrint->setWidget(PagePreview);
    row->addWidget(sbPrint, 1);
    sbPrint->viewport()->setCursor(PreviewCursorShape(ZoomCursorNumber));
    // A switch toggles both buttons and so runs this for each of them. It reads the state of the
    // buttons rather than the signal's argument, so the last run leaves the right cursor whichever
    // button reported it.
    const auto cursorChosen = [this] {
        PreviewCursor = rbHandCursor->isChecked() ? HandCursorNumber : ZoomCursorNumber;
        sbPrint->viewport()->setCursor(PreviewCursorShape(PreviewCursor));
    };
    connect(rbZoomCursor, &QRadioButton::toggled, this, cursorChosen);
    connect(rbHandCursor, &QRadioButton::toggled, this, cursorChosen);
    lbPrintCert = new QLabel(side);
    lbPrintCert->setObjectName(u"lbPrintCert"_s);
    lbPrintCert->setWordWrap(true);
    // The column is already filled, so the two labels are inserted at its top: the certificate at
    // 0, the printer note at 1.
    column->insertWidget(0, lbPrintCert);
    lbPrinterNote = new QLabel(side);
    lbPrinterNote->setObjectName(u"lbPrinterNote"_s);
    lbPrinterNote->setWordWrap(true);
    lbPrinterNote->setEnabled(false); // a quiet note, greyed
    column->insertWidget(1, lbPrinterNote);

    auto* calibration = new QGroupBox(side);
    calibration->setObjectName(u"gbCalibration"_s);
    auto* calibrationRows = new QGridLayout(calibration);
    edOffsetX = offsetEdit(u"edOffsetX"_s, calibration);
    edOffsetY = offsetEdit(u"edOffsetY"_s, calibration);
    calibrationRows->addWidget(new QLabel(u"X"_s, calibration), 0, 0);
    calibrationRows->addWidget(edOffsetX, 0, 1);
    calibrationRows->addWidget(new QLabel(u"Y"_s, calibration), 1, 0);
    calibrationRows->addWidget(edOffsetY, 1, 1);
    auto* alignment = new QPushButton(calibration);
    alignment->setObjectName(u"btnAlignmentPage"_s);
    calibrationRows->addWidget(alignment, 2, 0, 1, 2);
    // The last item of the column is the stretch, so count() - 1 puts the box just above it. With
    // two labels, three boxes and the stretch there are six items, and the calibration goes in at
    // index 5, below the margins.
    column->insertWidget(column->count() - 1, calibration);
}

void TPrintView::bindControls()
{
    for (QSpinBox* margin : {edTopMargin, edBotMargin, edLeftMargin, edRightMargin}) {
        // Takes the place of the range from marginEdit, so negative margins can be entered and
        // restored from the settings.
        margin->setRange(-100, 100);
        // Only statement text pages sit inside the margins; the certificate never moves.
        connect(margin, &QSpinBox::valueChanged, this, [this] {
            if (FMarginsPlacePages && FRecompose)
                FRecompose();
        });
    }
    connect(cbGrid, &QCheckBox::toggled, PagePreview, &TPagePreview::setGrid);
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] { FitPreview(); });
    // The fit buttons only move the combo, whose change signal then calls FitPreview. They listen
    // to clicked, not toggled, because FitPreview sets the buttons itself and must not be called
    // back by that.
    connect(rbFitPage, &QRadioButton::clicked, this, [this] { cbZoom->setCurrentIndex(0); });
    connect(rbFitWidth, &QRadioButton::clicked, this, [this] { cbZoom->setCurrentIndex(1); });
    const auto pagesChosen = [this] {
        // A second page is needed for the two-page view. With fewer the choice falls back to one
        // page; setChecked does not emit clicked, so this handler is not entered again.
        if (rbTwoPages->isChecked() && PrintPages->PageCount() < 2) {
            rbOnePage->setChecked(true);
            return;
        }
        PagePreview->setTwoPages(rbTwoPages->isChecked());
        // A change of view returns to the whole-page fit. Moving the combo to 0 already runs
        // FitPreview through its signal; when it stands at 0 there is no signal, and the call is
        // made directly.
        if (cbZoom->currentIndex() != 0)
            cbZoom->setCurrentIndex(0);
        else
            FitPreview();
    };
    connect(rbOnePage, &QRadioButton::clicked, this, pagesChosen);
    connect(rbTwoPages, &QRadioButton::clicked, this, pagesChosen);
    connect(PagePreview, &TPagePreview::pageClicked, this, &TPrintView::previewClicked);
    connect(PagePreview, &TPagePreview::dragged, this, [this](QPoint delta) {
        if (PreviewCursor != HandCursorNumber)
            return;
        sbPrint->horizontalScrollBar()->setValue(sbPrint->horizontalScrollBar()->value() +
                                                 delta.x());
        sbPrint->verticalScrollBar()->setValue(sbPrint->verticalScrollBar()->value() + delta.y());
    });
    sbPrint->viewport()->installEventFilter(new TResizeWatcher(
        [this] {
            // Only the two fits depend on the size of the view; a free or fixed zoom stays as it
            // is. An index of -1, the combo without a choice, is included because FitPreview
            // treats it as 0.
            if (cbZoom->currentIndex() <= 1)
                FitPreview();
        },
        sbPrint->viewport()));

    // The targets are functions because the current page and the page count must be read at the
    // click, not when the buttons are connected.
    const std::pair<QString, std::function<int()>> browse[] = {
        {u"btnFirstPage"_s, [] { return 1; }},
        {u"btnPrevPage"_s, [this] { return PagePreview->pageNo() - 1; }},
        {u"btnNextPage"_s, [this] { return PagePreview->pageNo() + 1; }},
        {u"btnLastPage"_s, [this] { return PrintPages->PageCount(); }},
    };
    for (const auto& button : browse) {
        // Copied into the connection, since the array is gone once bindControls returns.
        const std::function<int()> target = button.second;
        connect(findChild<QToolButton*>(button.first), &QToolButton::clicked, this,
                [this, target] { SetPageNo(target()); });
    }

    const auto offsetChanged = [this] {
        // The flag is tested first: while loadPrinterOffset fills the two edits, nothing may be
        // written or composed. Without a printer there is no name to store an offset under.
        if (FLoadingOffset || !previewPrinter())
            return;
        TXmlIniFile ini;
        WritePrinterOffset(ini, previewPrinter()->printerName(),
                           QPointF(edOffsetX->value(), edOffsetY->value()));
        // The offset is part of how pages are composed, so whatever was composed last is made
        // again with the new value.
        if (FRecompose)
            FRecompose();
    };
    connect(edOffsetX, &QDoubleSpinBox::valueChanged, this, offsetChanged);
    connect(edOffsetY, &QDoubleSpinBox::valueChanged, this, offsetChanged);
    connect(findChild<QPushButton*>(u"btnAlignmentPage"_s), &QPushButton::clicked, this,
            &TPrintView::showAlignmentPage);

    auto* keys = new TKeyWatcher(
        [this](QWidget* widget, const QKeyEvent& key) { return printPageKey(widget, key); }, this);
    // Only controls with a rule in printPageKey are watched; a new rule there needs its control
    // added here.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{cbZoom, edTopMargin, edBotMargin, edLeftMargin,
                                         edRightMargin, rbFitWidth, rbOnePage, rbHandCursor})
        widget->installEventFilter(keys);
    // No pages exist yet, so this starts with forward browsing and the two-page choice disabled.
    updateNavigation();
}

// The print page's keyboard: Enter and the arrows move between the controls, as in the
// editor, by a posted focus message. True when the key was taken.
bool TPrintView::printPageKey(QWidget* widget, const QKeyEvent& key)
{
    // The keypad flag is ignored so that Enter and the arrows of the numeric keypad work too. With
    // any other modifier, such as Shift or Ctrl, the key is left to the control.
    if ((key.modifiers() & ~Qt::KeypadModifier).toInt() != 0)
        return false;
    const int code = key.key();
    const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
    const bool margin = widget == edTopMargin || widget == edBotMargin || widget == edLeftMargin ||
                        widget == edRightMargin;
    QWidget* target = nullptr;
    if (widget == cbZoom) {
        // With its list open the keys choose a zoom.
        if (cbZoom->view()->isVisible())
            return false;
        if (enter || code == Qt::Key_Down)
            target = focusNeighbour(cbZoom, true);
        else if (code == Qt::Key_Up)
            target = focusNeighbour(cbZoom, false);
    } else if (margin && enter) {
        // Enter runs through the margins by the focus chain and from the right one returns to the
        // zoom combo. The arrows are not taken here, so they still step the value of a margin.
        target = widget == edRightMargin ? cbZoom : focusNeighbour(widget, true);
    } else if (widget == rbFitWidth && code == Qt::Key_Down) {
        // The last three rules bridge the groups: Down from the width fit enters the view box and
        // Up returns, while Down from the hand cursor goes on to the top margin.
        target = rbOnePage;
    } else if (widget == rbOnePage && code == Qt::Key_Up) {
        target = rbFitWidth;
    } else if (widget == rbHandCursor && code == Qt::Key_Down) {
        target = edTopMargin;
    }
    // No rule matched or no neighbour can take the focus: the control gets the key itself.
    if (!target)
        return false;
    PostWindowMessage(window(), WM_FOCUSCONTROL, target);
    return true;
}

// The printer the pages are previewed and printed for: the system's default at first, then
// the one last chosen. None while the system has no printer.
QPrinter* TPrintView::previewPrinter()
{
    // Asked each time: a printer removed since is no printer any more.
    if (!CheckDefaultPrinter(false)) {
        // This drops the chosen printer too, so once a printer is available again the choice
        // restarts from the system's default. A pointer returned earlier is no longer valid after
        // this, so callers ask again instead of storing it.
        FPrinter.reset();
        return nullptr;
    }
    if (!FPrinter) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return nullptr;
        FPrinter = std::make_shared<QPrinter>(info, QPrinter::HighResolution);
        // FPrinter must be set first, because the stored offset is looked up by its name.
        loadPrinterOffset();
    }
    return FPrinter.get();
}

void TPrintView::loadPrinterOffset()
{
    // Without a printer both edits go to 0.
    const QPointF offset =
        FPrinter ? ReadPrinterOffset(TXmlIniFile(), FPrinter->printerName()) : QPointF();
    // Setting X would otherwise fire offsetChanged at once and store the new X together with the
    // previous printer's Y under this printer's name. Callers that need the pages to follow the
    // new offset compose them again themselves.
    FLoadingOffset = true;
    edOffsetX->setValue(offset.x());
    edOffsetY->setValue(offset.y());
    FLoadingOffset = false;
}

QMarginsF TPrintView::printMargins() const
{
    // QMarginsF takes left, top, right, bottom, which is not the order of the edits on the page.
    return QMarginsF(edLeftMargin->value(), edTopMargin->value(), edRightMargin->value(),
                     edBotMargin->value());
}

TComposeOptions TPrintView::composeOptions()
{
    TComposeOptions options;
    // The call comes before the edits are read for a reason: when it creates the printer it also
    // loads that printer's offset into them. Without a printer the options keep their default
    // offset.
    if (previewPrinter())
        options.dataOffsetMm = QPointF(edOffsetX->value(), edOffsetY->value());
    return options;
}

// Composes the certificate's pages for one print mode and shows them. The mode and its data are
// remembered in FRecompose, so a calibration step or a change of printer can repeat the work; such
// repeats pass asked as false and stay silent about overflowing goods.
void TPrintView::ComposePrintPages(int mode, bool asked)
{
    // A mode outside the known range is replaced before it is shown in the ribbon or captured for
    // a repeat, so both hold a valid one.
    if (mode < pmDataOnly || mode > pmDataOnBlank)
        mode = pmDataOnBlank;
    {
        // The ribbon is set to match the pages, not to request them: its signals are held back so
        // that showing the mode does not act as a new choice.
        const QSignalBlocker blocker(FRibbon.mode);
        FRibbon.mode->SetValue(mode);
    }
    FRecompose = [this, mode] { ComposePrintPages(mode, false); };
    // Must be false for certificate pages, or a margin change would compose them again for
    // nothing.
    FMarginsPlacePages = false;
    PrintPages->clear();
    const qint64 corId = FHost.currentCorId();
    // Without a database the list stays empty, and afterComposition still runs, so the preview and
    // the commands do not keep showing the former pages.
    if (TDbDatabase* db = FHost.database())
        PrintPages->MakePrintablePage(*db, corId, mode, tkCertificate, composeOptions());
    afterComposition(corId);
    // Once per composition the user asked for, never on a repaint or a calibration step.
    if (asked && PrintPages->goodsOverflow())
        ShowMessageDlg(PickLangText(GoodsOverflowWarning()), u"Предупреждение|Попередження"_s, 0,
                       false, MB_OK | MB_ICONSTOP);
}

void TPrintView::ComposeStatementPages(int kind)
{
    {
        const QSignalBlocker blocker(FRibbon.mode);
        FRibbon.mode->SetValue(pmDataOnBlank);
    }
    FRecompose = [this, kind] { ComposeStatementPages(kind); };
    // From here on a margin change composes these pages again, until a certificate or an alignment
    // page takes their place.
    FMarginsPlacePages = true;
    PrintPages->clear();
    const qint64 corId = FHost.currentCorId();
    QPrinter* printer = previewPrinter();
    // The text is laid out for the full sheet of the chosen printer, in millimetres. Without a
    // printer an A4 sheet of 210 by 297 is assumed, so the preview and PDF still work.
    const QSizeF paper =
        printer ? printer->pageLayout().fullRect(QPageLayout::Millimeter).size() : QSizeF(210, 297);
    if (TDbDatabase* db = FHost.database())
        PrintPages->ComposeStatementPages(*db, corId, kind, paper, printMargins(),
                                          composeOptions());
    afterComposition(corId);
}

void TPrintView::showAlignmentPage()
{
    // Registered like the other compositions, so each step of the calibration edits redraws the
    // alignment page with the new offset.
    FRecompose = [this] { showAlignmentPage(); };
    FMarginsPlacePages = false;
    PrintPages->clear();
    const qint64 corId = FHost.currentCorId();
    if (TDbDatabase* db = FHost.database())
        PrintPages->MakeAlignmentPage(*db, corId, composeOptions().dataOffsetMm);
    afterComposition(corId);
}

// After any composition: the window prints now, from the first page, and says which
// certificate the pages were composed from (the stored one, not unsaved edits).
void TPrintView::afterComposition(qint64 corId)
{
    // The preview gets a plain pointer while this view keeps the pages. This comes first because
    // updateNavigation reads the page number from the preview and FitPreview asks it for a zoom
    // that fits.
    PagePreview->setPages(PrintPages.get());
    PagePreview->setTwoPages(rbTwoPages->isChecked());
    QString number;
    if (TDbDatabase* db = FHost.database()) {
        if (const auto cert = LoadCertRow(*db, corId, nullptr))
            number = cert->value(u"cor_number"_s).toString();
    }
    // Set even when no certificate row was found: an empty number means composed without a known
    // number, shown as a dash, while an unset one means nothing has been composed.
    FComposedNumber = number;
    captionPrintCert();
    updateNavigation();
    FitPreview();
    Q_EMIT pagesComposed();
}

// Names the certificate the pages were composed from, in the interface language; empty
// until pages are composed.
void TPrintView::captionPrintCert()
{
    // Comes before the early return, so the commands and the printer note are brought up to date
    // even when nothing has been composed yet, for instance on a change of language.
    updatePrinterCommands();
    if (!FComposedNumber) {
        lbPrintCert->clear();
        return;
    }
    QString text =
        PrintPages->PageCount() == 0
            ? PickLangText(u"Страницы не составлены: %1|Сторінки не складено: %1")
                  .arg(PrintPages->lastError())
            : PickLangText(u"Сертификат № %1 (сохраненные данные)|Сертифікат № %1 (збережені дані)")
                  .arg(FComposedNumber->isEmpty() ? u"—"_s : *FComposedNumber);
    // Some pages, not all: the statement's text pages could not be made.
    if (PrintPages->PageCount() > 0 && !PrintPages->lastError().isEmpty())
        text +=
            u"\n"_s + PickLangText(u"Не все страницы составлены: %1|Не всі сторінки складено: %1")
                          .arg(PrintPages->lastError());
    lbPrintCert->setText(text);
}

// Without a printer the pages are still previewed and saved as PDF; the print commands
// wait for one, and the page says so quietly instead of a warning box.
void TPrintView::updatePrinterCommands()
{
    const bool printer = previewPrinter() != nullptr;
    for (QToolButton* button : {FRibbon.print, FRibbon.printer}) {
        // Printing needs a printer and at least one page; choosing a printer needs only the
        // printer.
        button->setEnabled(printer && (button == FRibbon.printer || PrintPages->PageCount() > 0));
        button->setToolTip(printer ? QString()
                                   : PickLangText(u"Принтер не установлен|Принтер не встановлено"));
    }
    // PDF does not depend on a printer, only on there being pages.
    FRibbon.savePdf->setEnabled(PrintPages->PageCount() > 0);
    findChild<QWidget*>(u"gbCalibration"_s)->setEnabled(printer);
    lbPrinterNote->setVisible(!printer);
    lbPrinterNote->setText(
        PickLangText(u"Принтер не установлен: страницы можно просмотреть и сохранить в PDF.|"
                     u"Принтер не встановлено: сторінки можна переглянути та зберегти в PDF."));
    // Sent on each update, not only when the state has changed, so receivers must accept repeats.
    Q_EMIT printCommandsChanged(printer);
}

void TPrintView::btnSavePdfClick()
{
    if (PrintPages->PageCount() == 0)
        return;
    TFileChoice choice;
    choice.caption = PickLangText(u"Сохранить в PDF|Зберегти в PDF");
    // The number may hold characters a file name cannot ("UA/AA 1").
    QString name =
        FComposedNumber && !FComposedNumber->isEmpty() ? *FComposedNumber : u"certificate"_s;
    static const QRegularExpression unsafe(uR"([\\/:*?"<>|\x00-\x1f])"_s);
    // For the number "UA/AA 1" this suggests "UA_AA 1.pdf".
    choice.fileName = name.replace(unsafe, u"_"_s) + u".pdf"_s;
    choice.filter = u"PDF (*.pdf)"_s;
    choice.defaultSuffix = u"pdf"_s;
    // Without a folder the dialog starts nowhere and a bare name lands in the root folder.
    choice.folder = !FPdfFolder.isEmpty()
                        ? FPdfFolder
                        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = ChooseSaveFile(this, choice);
    if (file.isEmpty())
        return;
    // The folder is remembered for the next save as soon as a file is chosen, whether or not
    // writing it succeeds. A cancelled dialog returns above and leaves it alone.
    FPdfFolder = QFileInfo(file).absolutePath();
    QString error;
    if (!WritePagesToPdf(*PrintPages, file, &error))
        ShowMessageDlg(
            PickLangText(u"Не удалось сохранить PDF: %1|Не вдалося зберегти PDF: %1").arg(error),
            u"Ошибка|Помилка"_s, 0, false, MB_OK | MB_ICONSTOP);
}

void TPrintView::SetPageNo(int pageNo)
{
    // The number is handed over as it is. The browse buttons stay in range because
    // updateNavigation disables them at the first and last page, so it has to run after each
    // change of page.
    PagePreview->setPageNo(pageNo);
    updateNavigation();
}

void TPrintView::updateNavigation()
{
    const int pageNo = PagePreview->pageNo();
    const int count = PrintPages->PageCount();
    findChild<QToolButton*>(u"btnFirstPage"_s)->setEnabled(pageNo > 1);
    findChild<QToolButton*>(u"btnPrevPage"_s)->setEnabled(pageNo > 1);
    findChild<QToolButton*>(u"btnNextPage"_s)->setEnabled(pageNo < count);
    findChild<QToolButton*>(u"btnLastPage"_s)->setEnabled(pageNo < count);
    rbTwoPages->setEnabled(count > 1);
    auto* label = findChild<QLabel*>(u"lbBrowse"_s);
    const QString caption = PickLangText(u"Листать|Гортати");
    // On page 2 of 5 the label ends in "(2/5)"; without pages it is the bare caption.
    label->setText(count > 0 ? u"%1 (%2/%3)"_s.arg(caption).arg(pageNo).arg(count) : caption);
}

// Applies the choice of the zoom combo to the preview and to the two fit buttons. Choices 0 and 1
// are worked out from the size of the view, 2 keeps FZoom, and the rest are fixed factors. It runs
// after a zoom choice, a composition and, for the fits, a resize.
void TPrintView::FitPreview()
{
    int index = cbZoom->currentIndex();
    if (index < 0)
        index = 0;
    // In an exclusive group the checked button cannot be cleared directly. For choice 1 this line
    // may do nothing, and checking the width button on the next line clears it.
    rbFitPage->setChecked(index == 0);
    rbFitWidth->setChecked(index == 1);
    if (index > 1) {
        // Neither fit choice: both off, which an exclusive group would not allow.
        rbFitPage->group()->setExclusive(false);
        rbFitPage->setChecked(false);
        rbFitWidth->setChecked(false);
        rbFitPage->group()->setExclusive(true);
    }
    const QSize area = sbPrint->viewport()->size();
    double zoom = index == 2 ? FZoom : fixedZoom(index);
    // The second argument tells the preview whether to fit the width, as choice 1 does, or the
    // whole page.
    if (index == 0 || index == 1)
        zoom = PagePreview->fitZoom(area, index == 1);
    // Kept for every choice, so the magnifier and choice 2 go on from the zoom now on screen
    // instead of jumping to an older free one.
    FZoom = zoom;
    PagePreview->setZoom(zoom);
}

// The magnifier: the left button zooms in, the right one out, keeping the clicked point in
// the middle of the view.
void TPrintView::previewClicked(QPoint pos, bool zoomIn)
{
    if (PreviewCursor == HandCursorNumber)
        return;
    // Taken before the zoom changes: the click position belongs to the old size and is turned into
    // a fraction of it below.
    const QSize before = PagePreview->size();
    if (zoomIn && FZoom < MaxZoom)
        FZoom *= ZoomStep;
    else if (!zoomIn && FZoom > MinZoom)
        FZoom /= ZoomStep;
    else
        return;
    // Choice 2 makes FitPreview use the new FZoom. Moving the combo there calls it through the
    // signal; if the combo already stands there, it has to be called directly.
    if (cbZoom->currentIndex() != 2)
        cbZoom->setCurrentIndex(2);
    else
        FitPreview();
    // The new size is read from the minimum size, because the widget itself may not have been laid
    // out again yet. For the same reason the scroll ranges are set by hand; with the old ranges
    // the values below could be cut off.
    const QSize after = PagePreview->minimumSize();
    const QSize view = sbPrint->viewport()->size();
    sbPrint->horizontalScrollBar()->setRange(0, qMax(0, after.width() - view.width()));
    sbPrint->verticalScrollBar()->setRange(0, qMax(0, after.height() - view.height()));
    // The clicked fraction of the page, scaled to its new width, less half the view. A click at
    // 400 of 800, with a new width of 1200 and a view of 600, gives 1200 * 0.5 - 300 = 300, the
    // middle of the range 0 to 600. The qMax guards against dividing by zero.
    sbPrint->horizontalScrollBar()->setValue(
        int(after.width() * (pos.x() / double(qMax(1, before.width()))) - view.width() / 2));
    sbPrint->verticalScrollBar()->setValue(
        int(after.height() * (pos.y() / double(qMax(1, before.height()))) - view.height() / 2));
}

void TPrintView::btnCertPrintClick()
{
    QPrinter* printer = previewPrinter();
    if (!printer || PrintPages->PageCount() == 0)
        return;
    // The dialog works on this same printer object and may switch it, so the name is kept to
    // notice the change.
    const QString composedFor = printer->printerName();
    const TPrintChoice choice =
        RunPrinterDialog(TPrinterDialogKind::Print, *printer, PrintPages->PageCount(), this);
    if (!choice.accepted)
        return;
    // Another printer has its own calibration: the data move with it.
    if (printer->printerName() != composedFor) {
        // Loading sends no offset change of its own, so the pages are composed again explicitly.
        // This has to precede the check of the printable area, which must see the data where they
        // will be printed.
        loadPrinterOffset();
        if (FRecompose)
            FRecompose();
    }
    // The page keeps its true size: what the printer cannot reach is said before printing.
    const QStringList outside =
        ValuesOutsideArea(*PrintPages, choice.from, choice.to, PrintableAreaMm(*printer));
    // Printing goes on without a question when everything fits; otherwise only an explicit Yes
    // continues, and any other answer cancels the job.
    if (!outside.isEmpty() &&
        ShowMessageDlg(PickLangText(u"Принтер %1 не печатает у края листа, эти данные не будут "
                                    u"напечатаны полностью:\r\n%2\r\nПечатать?|Принтер %1 не "
                                    u"друкує біля краю аркуша, ці дані не буде надруковано "
                                    u"повністю:\r\n%2\r\nДрукувати?")
                           .arg(printer->printerName(), outside.join(u"\r\n"_s)),
                       u"Предупреждение|Попередження"_s, 0, false,
                       MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    QString error;
    if (!PrintPagesToPrinter(*PrintPages, *printer, choice.from, choice.to, &error))
        ShowMessageDlg(
            PickLangText(u"Не удалось напечатать: %1|Не вдалося надрукувати: %1").arg(error),
            u"Ошибка|Помилка"_s, 0, false, MB_OK | MB_ICONSTOP);
}

void TPrintView::btnPrinterClick()
{
    QPrinter* printer = previewPrinter();
    if (!printer)
        return;
    // As in printing, only a changed name brings in another calibration and a new composition; the
    // preview is fitted again in either case.
    const QString before = printer->printerName();
    if (!RunPrinterDialog(TPrinterDialogKind::Setup, *printer, PrintPages->PageCount(), this)
             .accepted)
        return;
    if (printer->printerName() != before) {
        loadPrinterOffset();
        if (FRecompose)
            FRecompose();
    }
    FitPreview();
}

void TPrintView::loadFirstStartSettings()
{
    rbZoomCursor->setChecked(true);
    // Set directly as well, because the button sends no toggled signal if it was already checked.
    PreviewCursor = ZoomCursorNumber;
    FRibbon.mode->SetValue(3);
}

void TPrintView::loadSettings(const TMainWindowSettings& window)
{
    // SetValue reports whether the stored value is one of the ribbon's choices; an unknown one
    // falls back to 3.
    if (!FRibbon.mode->SetValue(window.printBlank))
        FRibbon.mode->SetValue(3);
    if (window.zoomPage == 0)
        rbFitPage->setChecked(true);
    else if (window.zoomPage == 1)
        rbFitWidth->setChecked(true);
    // The combo must have its items by now, since an index cannot be selected in an empty one. The
    // buttons above are set separately because an unchanged index sends no signal, and FitPreview
    // would not run to set them.
    cbZoom->setCurrentIndex(window.zoomPage);
    // setChecked does not emit clicked, so the preview itself takes over the one- or two-page view
    // in the next afterComposition.
    if (window.pages == 1)
        rbOnePage->setChecked(true);
    else if (window.pages == 2)
        rbTwoPages->setChecked(true);
    cbGrid->setChecked(window.grid == 1);
    // Anything but 2 counts as the magnifier. The number is then shifted to start at
    // ZoomCursorNumber: 1 gives that number itself and 2 the one after it.
    const int cursor = window.cursor == 2 ? 2 : 1;
    (cursor == 1 ? rbZoomCursor : rbHandCursor)->setChecked(true);
    PreviewCursor = cursor + ZoomCursorNumber - 1;
    // While statement pages are shown, each margin that changes here composes them again.
    edTopMargin->setValue(window.marginTop);
    edRightMargin->setValue(window.marginRight);
    edBotMargin->setValue(window.marginBottom);
    edLeftMargin->setValue(window.marginLeft);
}

void TPrintView::saveSettings(TMainWindowSettings& window) const
{
    // A ribbon without a choice reads as 0 and is stored as 3, the same fallback as in loading.
    window.printBlank = FRibbon.mode->Value() ? FRibbon.mode->Value() : 3;
    // The combo's index is stored, with -1 as 0. For the free zoom, index 2, the factor in FZoom
    // is not part of the settings.
    window.zoomPage = qMax(0, cbZoom->currentIndex());
    window.pages = rbOnePage->isChecked() ? 1 : 2;
    window.grid = cbGrid->isChecked() ? 1 : 0;
    window.cursor = rbZoomCursor->isChecked() ? 1 : 2;
    window.marginTop = edTopMargin->value();
    window.marginRight = edRightMargin->value();
    window.marginBottom = edBotMargin->value();
    window.marginLeft = edLeftMargin->value();
}

// The texts the page makes itself; the fixed captions come from the window's caption table.
void TPrintView::retranslate()
{
    // Captions are built in the current language when they are set, so a change of language has to
    // set them all again; the pages themselves are not composed anew.
    rebuildZoomCombo();
    FRibbon.mode->SetCaptions(PrintBlankItems());
    captionPrintCert();
    updateNavigation();
}

void TPrintView::rebuildZoomCombo()
{
    const int index = cbZoom->currentIndex();
    // Clearing and refilling moves the index to -1 and then to 0. Unblocked, those changes would
    // run FitPreview and overwrite the free zoom with a fit.
    const QSignalBlocker blocker(cbZoom);
    cbZoom->clear();
    cbZoom->addItems(ZoomComboItems());
    // The choice is kept by position, so the items must come in the same order in each language.
    // On the first filling the index is -1 and becomes 0, the whole-page fit.
    cbZoom->setCurrentIndex(qMax(0, index));
}
