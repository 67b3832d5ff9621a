/*
 * Shows composed pages on screen and reports clicks and drags on them. All geometry comes from the
 * zoom and the current page's paper: pageSize() gives the sheet in pixels and sheetRect() its
 * place, and both painting and hit testing use that place. The widget does no zooming or scrolling
 * of its own on mouse input; it only emits signals for its user to act on.
 */
#include "pagepreview.h"

#include "printpages.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int Gap = 20;
constexpr double MmPerInch = 25.4;

} // namespace

TPagePreview::TPagePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PagePreview"));
}

void TPagePreview::setPages(const TPrintPages* pages)
{
    // The pages are not owned: they must stay alive until another set or null is given. Page
    // number 0 stands for having nothing to show.
    FPages = pages;
    FPageNo = pages && pages->PageCount() > 0 ? 1 : 0;
    sizeChanged();
}

void TPagePreview::setPageNo(int pageNo)
{
    // A number outside 1 to PageCount() is ignored and the current page stays.
    if (!FPages || pageNo == FPageNo || pageNo < 1 || pageNo > FPages->PageCount())
        return;
    FPageNo = pageNo;
    update();
}

void TPagePreview::setZoom(double zoom)
{
    // zoom() returns the bounded value, which may differ from the one asked for. The lower bound
    // also keeps the sheet from shrinking to nothing.
    FZoom = qBound(0.05, zoom, 30.0);
    sizeChanged();
}

void TPagePreview::setGrid(bool on)
{
    FGrid = on;
    update();
}

void TPagePreview::setTwoPages(bool on)
{
    FTwoPages = on;
    sizeChanged();
}

// A scroll area that resizes its widget keeps it at least this large, so it scrolls.
void TPagePreview::sizeChanged()
{
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

QSizeF TPagePreview::paperMm() const
{
    // Without pages an A4 sheet is assumed, so the size hint and fitZoom() still have a paper to
    // work with.
    if (!FPages || FPageNo < 1)
        return QSizeF(210, 297);
    return FPages->page(FPageNo - 1).paperMm;
}

bool TPagePreview::showsTwo() const
{
    // The last page has no neighbour, so it is shown alone even in two-page mode.
    return FTwoPages && FPages && FPageNo >= 1 && FPageNo < FPages->PageCount();
}

QSize TPagePreview::pageSize() const
{
    const double perMm = logicalDpiX() / MmPerInch * FZoom;
    return QSize(int(paperMm().width() * perMm), int(paperMm().height() * perMm));
}

double TPagePreview::fitZoom(const QSize& area, bool widthOnly) const
{
    const double perMm = logicalDpiX() / MmPerInch;
    const int pagesWide = showsTwo() ? 2 : 1;
    // There is a gap on both sides of every sheet. At 96 dpi, A4 is about 793.7 pixels wide, so an
    // area of 1000 gives (1000 - 40) / 793.7, about 1.21, for one page and (1000 - 60) / 1587.4,
    // about 0.59, for two. An area smaller than the gaps gives a negative zoom, which setZoom()
    // raises to its minimum.
    const double byWidth =
        (area.width() - (pagesWide + 1) * Gap) / (pagesWide * paperMm().width() * perMm);
    const double byHeight = (area.height() - 2 * Gap) / (paperMm().height() * perMm);
    return widthOnly ? byWidth : qMin(byWidth, byHeight);
}

QSize TPagePreview::sizeHint() const
{
    const QSize page = pageSize();
    const int pagesWide = showsTwo() ? 2 : 1;
    return QSize(pagesWide * page.width() + (pagesWide + 1) * Gap, page.height() + 2 * Gap);
}

QRect TPagePreview::sheetRect(int pageNo) const
{
    if (!FPages || FPageNo < 1 || pageNo < FPageNo || pageNo > FPageNo + (showsTwo() ? 1 : 0))
        return {};
    const QSize page = pageSize();
    const int count = showsTwo() ? 2 : 1;
    const int total = count * page.width() + (count - 1) * Gap;
    // Centred while there is room, otherwise one gap from the edge. Two sheets of 300 in a width
    // of 1000 take 620, so they start at 190 and 510.
    const int left = qMax(Gap, (width() - total) / 2) + (pageNo - FPageNo) * (page.width() + Gap);
    const int top = qMax(Gap, (height() - page.height()) / 2);
    return QRect(QPoint(left, top), page);
}

void TPagePreview::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        FDragFrom = event->globalPosition().toPoint();
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        (sheetRect(FPageNo).contains(pos) || sheetRect(FPageNo + 1).contains(pos)))
        Q_EMIT pageClicked(pos, event->button() == Qt::LeftButton);
}

void TPagePreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragFrom || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->globalPosition().toPoint();
    // Old minus new: moving the pointer 10 pixels left gives +10, the amount to add to a scroll
    // position so that the page follows the hand.
    const QPoint delta = *FDragFrom - now;
    FDragFrom = now;
    if (!delta.isNull())
        Q_EMIT dragged(delta);
}

void TPagePreview::mouseReleaseEvent(QMouseEvent*)
{
    FDragFrom.reset();
}

void TPagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    if (!FPages || FPageNo < 1)
        return;
    const QSize page = pageSize();
    const int count = showsTwo() ? 2 : 1;
    // Worked out from the whole-pixel width, not from the zoom, so that grid and picture match the
    // sheet as painted: 793 / 210 instead of 793.7 / 210.
    const double perMm = page.width() / paperMm().width();
    for (int i = 0; i < count; ++i) {
        const QRect sheet = sheetRect(FPageNo + i);
        painter.fillRect(sheet, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(sheet.adjusted(0, 0, -1, -1));
        if (FGrid) {
            painter.setPen(QColor(206, 225, 222));
            // The grid starts 10 mm in from the edge and is painted before the page, so the page's
            // content lies on top of it.
            for (double x = perMm * 10; x < page.width(); x += perMm * 10)
                painter.drawLine(QPointF(sheet.left() + x, sheet.top()),
                                 QPointF(sheet.left() + x, sheet.bottom()));
            for (double y = perMm * 10; y < page.height(); y += perMm * 10)
                painter.drawLine(QPointF(sheet.left(), sheet.top() + y),
                                 QPointF(sheet.right(), sheet.top() + y));
        }
        const TPrintPage& shown = FPages->page(FPageNo - 1 + i);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        FPages->paintPage(FPageNo - 1 + i, painter,
                          PagePlaceOnDevice(shown, perMm, perMm).translated(sheet.topLeft()));
    }
}
