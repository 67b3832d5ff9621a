#pragma once

#include <functional>

// What asking the system for its default printer gave.
enum class TDefaultPrinterState
{
    Present,
    NotSet,      // no default printer is set
    QueryFailed, // the printers could not be listed
};

// True when the system has a default printer; otherwise, with showMessage, warns the user.
bool CheckDefaultPrinter(bool showMessage);

// For tests: where CheckDefaultPrinter asks; none restores the system's printers.
void SetDefaultPrinterProbe(std::function<TDefaultPrinterState()> probe);
