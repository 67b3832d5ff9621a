#pragma once

#include <QString>

// Name of the database folder below the program folder; the settings file lives there too.
inline const QString DatabaseFolder = QStringLiteral("database");

// The program folder: the folder named by PLEMO_HOME when set, else the executable's folder.
QString ProgramFolder();

// The program file whose name the settings file takes: the main program's file in the
// program folder, whichever of the program's executables asks.
QString ProgramFilePath();

// The database folder's full path.
QString DatabaseFolderPath();
