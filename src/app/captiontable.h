#pragma once

#include <QString>
#include <QStringList>

#include <span>

// How a caption reaches its control.
enum class TCaptionKind
{
    Caption, // the control's text (button, label, group, ribbon tab)
    AsIs,    // the control's text, shown without picking a language
    Hint,    // the control's tool tip
    Column,  // a register column heading, handed to the register's model
};

// One caption of the main window: the object it belongs to and its "Russian|Ukrainian" text.
struct TCaptionEntry
{
    QStringView name;
    QStringView text;
    TCaptionKind kind = TCaptionKind::Caption;
};

// Every caption the language switch sets on the main window and its pages.
std::span<const TCaptionEntry> MainWindowCaptions();

// The caption of a named object in the interface language; empty for an unknown name.
QString LanguageCaption(QStringView name);

// Items of the preview zoom combo and the print mode radio group, in the interface language.
QStringList ZoomComboItems();
QStringList PrintBlankItems();

// The main window's own caption in the interface language.
QString MainWindowTitle();
