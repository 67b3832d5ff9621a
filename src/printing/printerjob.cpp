/*
 * Prints a range of composed pages, tells which part of the paper a printer can reach, and runs
 * the printer dialog. The dialog fills in the QPrinter and returns the chosen range, which is then
 * meant for PrintPagesToPrinter(). Page numbers count from 1 here, while TPrintPages is indexed
 * from 0.
 */
#include "printerjob.h"

#include "printpages.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

bool PrintPagesToPrinter(const TPrintPages& pages, QPrinter& printer, int from, int to,
                         QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // For three pages, 0 to 99 becomes 1 to 3, while 5 to 9 becomes 5 to 3 and is refused. Past
    // this check there is at least one page, so page(0) exists.
    from = qMax(1, from);
    to = qMin(to, pages.PageCount());
    if (from > to)
        return fail(u"there is no page to print"_s);
    // Set before the job starts: the sheets' size and orientation. The device's origin is
    // then the paper's corner, so a page goes exactly where its millimetres say.
    const TPrintPage& first = pages.page(0);
    // The size is given upright and the turn separately, so a landscape 297 by 210 mm goes in as
    // 210 by 297. The first page of the set decides for the whole job, even when printing starts
    // further on.
    const QSizeF portrait = first.isLandscape() ? first.paperMm.transposed() : first.paperMm;
    printer.setFullPage(true);
    printer.setPageSize(
        QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch));
    printer.setPageOrientation(first.isLandscape() ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(u"the printer %1 cannot start the job"_s.arg(printer.printerName()));
    // A printer's resolution can differ between its two axes, so each has its own scale.
    const double perMmX = printer.logicalDpiX() / 25.4;
    const double perMmY = printer.logicalDpiY() / 25.4;
    for (int n = from; n <= to; ++n) {
        // begin() has already opened the first sheet; calling newPage() for it too would put out
        // an empty one.
        if (n > from && !printer.newPage()) {
            painter.end();
            return fail(u"the printer %1 did not take page %2"_s.arg(printer.printerName()).arg(n));
        }
        pages.paintPage(n - 1, painter, PagePlaceOnDevice(pages.page(n - 1), perMmX, perMmY));
    }
    // Some failures show only when the job is closed, so the state is read after end().
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return fail(u"the printer %1 did not finish the job"_s.arg(printer.printerName()));
    return true;
}

QRectF PrintableAreaMm(const QPrinter& printer)
{
    QPageLayout layout = printer.pageLayout();
    // minimumMargins() answers in the layout's own units, so these must be millimetres first.
    // Margins of 5 mm on A4 give a rectangle at (5, 5) of 200 by 287.
    layout.setUnits(QPageLayout::Millimeter);
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    return QRectF(QPointF(0, 0), paper.size()).marginsRemoved(layout.minimumMargins());
}

namespace {

// While set, it answers in place of the dialog for every call; an empty function brings the dialog
// back.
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
        // Keeps the range valid, 1 to 1, when there are no pages.
        dialog.setMinMax(1, qMax(1, pageCount));
        dialog.setFromTo(1, qMax(1, pageCount));
    } else {
        dialog.setOptions({});
    }
    TPrintChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    choice.from = 1;
    choice.to = pageCount;
    // The printer's own range is read only if the user chose one; otherwise the choice stays at
    // all pages.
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
