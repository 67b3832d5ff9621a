#include "pagepreview.h"

#include "printpages.h"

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
    FPages = pages;
    FPageNo = pages && pages->PageCount() > 0 ? 1 : 0;
    updateGeometry();
    update();
}

void TPagePreview::setPageNo(int pageNo)
{
    if (!FPages || pageNo == FPageNo || pageNo < 1 || pageNo > FPages->PageCount())
        return;
    FPageNo = pageNo;
    update();
}

void TPagePreview::setZoom(double zoom)
{
    FZoom = qBound(0.05, zoom, 20.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

void TPagePreview::setMargins(const QMarginsF& marginsMm)
{
    FMargins = marginsMm;
    update();
}

void TPagePreview::setGrid(bool on)
{
    FGrid = on;
    update();
}

void TPagePreview::setTwoPages(bool on)
{
    FTwoPages = on;
    updateGeometry();
    resize(sizeHint());
    update();
}

QSizeF TPagePreview::paperMm() const
{
    if (!FPages || FPageNo < 1)
        return QSizeF(210, 297);
    return FPages->page(FPageNo - 1).paperMm;
}

bool TPagePreview::showsTwo() const
{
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
    const double byWidth = (area.width() - Gap) / (paperMm().width() * perMm);
    const double byHeight = (area.height() - Gap) / (paperMm().height() * perMm);
    return widthOnly ? byWidth : qMin(byWidth, byHeight);
}

QSize TPagePreview::sizeHint() const
{
    const QSize page = pageSize();
    const int pagesWide = showsTwo() ? 2 : 1;
    return QSize(pagesWide * page.width() + (pagesWide + 1) * Gap, page.height() + 2 * Gap);
}

void TPagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    if (!FPages || FPageNo < 1)
        return;
    const QSize page = pageSize();
    const int count = showsTwo() ? 2 : 1;
    const int total = count * page.width() + (count - 1) * Gap;
    int left = qMax(Gap, (width() - total) / 2);
    const int top = qMax(Gap, (height() - page.height()) / 2);
    const double perMm = page.width() / paperMm().width();
    for (int i = 0; i < count; ++i) {
        const QRect sheet(QPoint(left, top), page);
        painter.fillRect(sheet, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(sheet.adjusted(0, 0, -1, -1));
        if (FGrid) {
            painter.setPen(QColor(206, 225, 222));
            for (double x = perMm * 10; x < page.width(); x += perMm * 10)
                painter.drawLine(QPointF(sheet.left() + x, sheet.top()),
                                 QPointF(sheet.left() + x, sheet.bottom()));
            for (double y = perMm * 10; y < page.height(); y += perMm * 10)
                painter.drawLine(QPointF(sheet.left(), sheet.top() + y),
                                 QPointF(sheet.right(), sheet.top() + y));
        }
        const QRectF inside(sheet.left() + FMargins.left() * perMm,
                            sheet.top() + FMargins.top() * perMm,
                            sheet.width() - (FMargins.left() + FMargins.right()) * perMm,
                            sheet.height() - (FMargins.top() + FMargins.bottom()) * perMm);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        FPages->paintPage(FPageNo - 1 + i, painter, inside);
        left += page.width() + Gap;
    }
}
