#pragma once

class QString;
class QWidget;

// Gives every control under root that takes the focus and has no accessible name yet the
// caption a reader sees beside it: its own text, the label whose buddy it is, the title of
// its box or ribbon group, or its tool tip. Names given this way follow the next call (after
// a language switch); names set by hand are kept. A tool tip that says more than the caption
// becomes the control's accessible description.
void NameAccessibly(QWidget* root);

// Names a control by a bilingual caption "Russian|Ukrainian" that follows the interface
// language at every NameAccessibly; for a control whose caption on screen is shared with
// its neighbours (the title of its box).
void SetAccessibleCaption(QWidget* widget, const QString& caption);

// Names the controls of every window as it is shown.
void InstallAccessibleNames();
