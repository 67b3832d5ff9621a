#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;
class TPrintPages;

// Prints pages `from` to `to` (from 1, both included) on the printer: a new sheet before
// every page but the first printed, the paper and orientation taken from the first page of
// the list, each page at its true size and place on the paper (the printer's unprintable
// margins never scale it). False with the reason when the job could not be started or
// finished.
bool PrintPagesToPrinter(const TPrintPages& pages, QPrinter& printer, int from, int to,
                         QString* error);

// The part of the paper the printer can print on, in millimetres from the paper's corner.
QRectF PrintableAreaMm(const QPrinter& printer);

// What a printer dialog gave: whether the user went on, and the pages chosen (from 1).
struct TPrintChoice
{
    bool accepted = false;
    int from = 1;
    int to = 1;
};

enum class TPrinterDialogKind
{
    Print, // the printer, print to file, a page range
    Setup, // the printer and its paper only
};

// Shows the printer dialog for the pages 1 to pageCount; the chosen printer is set on
// `printer`. With no page numbers chosen, the range is all the pages.
TPrintChoice RunPrinterDialog(TPrinterDialogKind kind, QPrinter& printer, int pageCount,
                              QWidget* parent);

// For tests: answers in place of the user (with the printer and the page count), so no
// dialog waits; none shows the dialog again.
using TPrinterDialogAnswer = std::function<TPrintChoice(TPrinterDialogKind, QPrinter&, int)>;
void SetPrinterDialogAnswer(TPrinterDialogAnswer answer);
