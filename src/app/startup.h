#pragma once

#include <QString>

class TMainFrm;

// Start-up: the shared data module, the main window, the database and its structure, the
// settings, the captions and the tables, then the splash. False when the database could not
// be reached: the user was told and the window closed again (the program then ends).
bool RunStartup();

// The way out: closes and frees the main window (its settings are written), frees the shared
// data module (writing "common"), the database session and the embedded server.
void ShutdownApplication();

// The main window between RunStartup and ShutdownApplication, none otherwise.
TMainFrm* MainFrm();

// Brings the main window to the front (a second start asked for it).
void RaiseMainWindow();
// Brings the main window forward and opens a package file there (TMainFrm::OpenPackageFile).
void OpenPackageInMainWindow(const QString& path);
