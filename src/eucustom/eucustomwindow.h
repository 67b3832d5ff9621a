#pragma once

// Shows the library's settings window when the calling program has a GUI: the key file, its
// password, the CA certificates and a check of the key. True when new settings were kept.
bool ShowEUCustomSettingsWindow();
