#pragma once

#include <QString>

class TXmlIniFile;

// The folder offered for IMFX files; empty until the "common" settings name one.
QString ImfxFilesDir();
void SetImfxFilesDir(const QString& folder);

// Section "common" of the settings file: interface language, IMFX folder and the documents
// zoom. A first start (no lines stored yet) reads nothing, so the language stays Ukrainian
// and the IMFX folder empty; otherwise a missing IMFX folder becomes "imfxfiles" in the
// program folder, created when needed.
void ReadCommonSettings(const TXmlIniFile& ini);
void WriteCommonSettings(TXmlIniFile& ini);

// The same on the program's settings file.
void ReadCommonSettings();
void WriteCommonSettings();
