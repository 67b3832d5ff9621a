#pragma once

#include "settings/mailparams.h"
#include "settings/mainsettings.h"

#include <memory>

class QTextStream;
class TSigningOperations;

// The main settings as the program stored them at its last shutdown, read as it reads them
// at start-up; the mail parameters go into mail.
TMainWindowSettings ReadStoredMainSettings(TMailParams& mail);

// The interface language of the stored settings, so texts read as in the program.
void UseStoredLanguage(const TMainWindowSettings& window);

// The signing library of the stored library folder; a library that cannot be loaded says so
// on err.
std::unique_ptr<TSigningOperations> OpenStoredSigningLibrary(QTextStream& err);
