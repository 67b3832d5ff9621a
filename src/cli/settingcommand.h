#pragma once

#include <QStringList>

class QTextStream;

// plemoctl setting list | get SECTION KEY | set SECTION KEY VALUE | set SECTION KEY
// --password-file FILE: the settings by their own names, also those the program keeps packed
// in one line list (the mail and web service settings of "main"). 2 for wrong arguments.
int SettingCommand(const QStringList& args, QTextStream& out, QTextStream& err);
