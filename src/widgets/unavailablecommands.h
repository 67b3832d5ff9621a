#pragma once

class QObject;

// Commands shown before the feature behind them is there: disabled, with a tool tip that
// says so, and kept disabled by SetCommandEnabled, so no click goes into silence.
void MarkNotAvailable(QObject* command);
bool IsNotAvailable(const QObject* command);
// Enables a button or action unless it is marked as not available.
void SetCommandEnabled(QObject* command, bool enabled);
// Sets the tool tips of the marked commands under root again, after a language switch.
void RetranslateNotAvailable(QObject* root);
