#pragma once

// Shows the library's settings window when the calling program has a GUI; false otherwise
// or when the window was cancelled.
bool ShowEUCustomSettingsWindow();
