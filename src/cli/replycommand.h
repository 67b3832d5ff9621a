#pragma once

#include <QStringList>

class QTextStream;
class TDbDatabase;

// What the reply commands return besides 0 (all verified) and 1 (could not be read).
inline constexpr int ReplyNotVerified = 2; // a reply is unsigned or its signature invalid
inline constexpr int ReplyUsage = -1;      // wrong arguments: the caller prints the usage

// plemoctl replies: reads the mailbox with the stored settings, archives every reply whose
// signature the signing library accepts, and prints
// "key<TAB>status<TAB>file<TAB>signature state" per rendered document; a reply that is not
// verified is listed, not archived, and makes the exit status ReplyNotVerified.
int RepliesCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err);

// plemoctl reply FILE: one reply file (a package or a ".p7s") shown as lines
// "signature<TAB>state<TAB>text", "certificate<TAB>key", "document<TAB>status"; archives
// nothing.
int ReplyFileCommand(const QStringList& args, QTextStream& out, QTextStream& err);
