#pragma once

#include <QStringList>

class TDbDatabase;
class QTextStream;

// plemoctl load-goods COR_ID WORKBOOK [--sheet N] (--scheme NAME | --rows FIRST-LAST
// --description COL [--weight COL] [--unit-code COL] [--unit-name COL]
// [--invoice-number CELL] [--invoice-date CELL]) [--replace]: the goods import window's
// load from the command line. 0 when the lines were added, 1 when the load was refused
// (nothing changed), 2 when the arguments are wrong.
int LoadGoodsCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err);
