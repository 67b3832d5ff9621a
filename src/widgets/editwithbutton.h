#pragma once

class QLineEdit;
class QToolButton;
class QWidget;

// A line edit with a small "…" button at its right (a picker, a folder dialog), as one widget
// for a form's cell. The button is clicked, never tabbed to, like an edit's own button.
QWidget* EditWithButton(QLineEdit* edit, QToolButton* button);
