#include "printerjob.h"

#include "printpages.h"

#include <QPainter>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

bool PrintPagesToPrinter(const TPrintPages& pages, QPrinter& printer, int from, int to,
                         const QMarginsF& marginsMm, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    from = qMax(1, from);
    to = qMin(to, pages.PageCount());
    if (from > to)
        return fail(u"there is no page to print"_s);
    // Must be set before the job starts: it decides the sheets' orientation.
    printer.setFullPage(true);
    printer.setPageOrientation(pages.page(0).isLandscape() ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(u"the printer %1 cannot start the job"_s.arg(printer.printerName()));
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double perMmX = printer.logicalDpiX() / 25.4;
    const double perMmY = printer.logicalDpiY() / 25.4;
    const QRectF target(paper.left() + marginsMm.left() * perMmX,
                        paper.top() + marginsMm.top() * perMmY,
                        paper.width() - (marginsMm.left() + marginsMm.right()) * perMmX,
                        paper.height() - (marginsMm.top() + marginsMm.bottom()) * perMmY);
    for (int n = from; n <= to; ++n) {
        if (n > from)
            printer.newPage();
        pages.paintPage(n - 1, painter, target);
    }
    painter.end();
    return true;
}
