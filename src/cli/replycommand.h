#pragma once

#include <QStringList>

class QTextStream;
class TDbDatabase;

// plemoctl replies: reads the mailbox with the stored settings, archives every reply file
// and prints "key<TAB>status<TAB>file" per rendered document. 1 when the mailbox could not
// be read.
int RepliesCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err);
