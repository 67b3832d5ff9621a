#pragma once

#include <QMarginsF>
#include <QString>

class QPrinter;
class TPrintPages;

// Prints pages `from` to `to` (from 1, both included) on the printer: a new sheet before
// every page but the first printed, the orientation taken from the first page of the list,
// each page stretched into the paper inside the margins (millimetres). False with the
// reason when the printer cannot be started.
bool PrintPagesToPrinter(const TPrintPages& pages, QPrinter& printer, int from, int to,
                         const QMarginsF& marginsMm, QString* error);
