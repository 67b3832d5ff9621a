#pragma once

#include <QString>

// The signing library's file name on this platform.
QString EdsLibraryFileName();

// The folder of the signing library, the first rule that gives one: the settings value when
// it names an existing folder; the system-wide value EDS/EDSDLLPath joined with
// EDS/Manufacturer (organisation "Tarvo", application "Moxta"); the settings value as
// written; the folder "EDS" beside the program.
QString FindEdsLibraryFolder(const QString& settingsValue);

// The settings value: LibraryPath of section EdsSettings of the settings file.
QString EdsLibraryPathSetting();

// The system-wide folder of the second rule; empty when there is none.
QString SystemEdsLibraryFolder();
