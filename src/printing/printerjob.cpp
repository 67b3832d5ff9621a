/*
 * Sends a range of composed pages to a QPrinter as one job, and asks the user for the printer and
 * the range. The range is clamped and the sheet set up before the painter starts the job; after
 * that each page is drawn by TPrintPages::paintPage() into the same target rectangle. The dialog
 * can be replaced by a stored answer, which stays in force for later calls until it is set again.
 */
#include "printerjob.h"

#include "printpages.h"

#include <QPainter>
#include <QPrintDialog>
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
    // For three pages, 0 to 99 becomes 1 to 3, while 5 to 9 becomes 5 to 3 and is refused. An
    // empty list gives to = 0 and is refused too, so page(0) below exists.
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
    // The two axes can differ in resolution. At 600 dpi a millimetre is about 23.6 dots, so a 10
    // mm margin takes 236.
    const double perMmX = printer.logicalDpiX() / 25.4;
    const double perMmY = printer.logicalDpiY() / 25.4;
    const QRectF target(paper.left() + marginsMm.left() * perMmX,
                        paper.top() + marginsMm.top() * perMmY,
                        paper.width() - (marginsMm.left() + marginsMm.right()) * perMmX,
                        paper.height() - (marginsMm.top() + marginsMm.bottom()) * perMmY);
    for (int n = from; n <= to; ++n) {
        // Starting the painter already opened the first sheet; a new one here would leave it
        // empty.
        if (n > from)
            printer.newPage();
        pages.paintPage(n - 1, painter, target);
    }
    painter.end();
    return true;
}

namespace {

TPrinterDialogAnswer dialogAnswer;

} // namespace

TPrintChoice RunPrinterDialog(TPrinterDialogKind kind, QPrinter& printer, int pageCount,
                              QWidget* parent)
{
    if (dialogAnswer)
        return dialogAnswer(kind, printer, pageCount);
    QPrintDialog dialog(&printer, parent);
    if (kind == TPrinterDialogKind::Print) {
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
        // The floor of 1 keeps the dialog's range valid for an empty list; the returned choice
        // still ends at pageCount, that is 0.
        dialog.setMinMax(1, qMax(1, pageCount));
        dialog.setFromTo(1, qMax(1, pageCount));
    } else {
        dialog.setOptions({});
    }
    TPrintChoice choice;
    // A cancelled dialog also returns the full range, so callers must look at accepted first.
    choice.accepted = dialog.exec() == QDialog::Accepted;
    choice.from = 1;
    choice.to = pageCount;
    if (choice.accepted && kind == TPrinterDialogKind::Print &&
        printer.printRange() == QPrinter::PageRange) {
        choice.from = printer.fromPage();
        choice.to = printer.toPage();
    }
    return choice;
}

void SetPrinterDialogAnswer(TPrinterDialogAnswer answer)
{
    dialogAnswer = std::move(answer);
}
