#pragma once

#include <QIcon>

// Icons of the ribbon that Qt's own set lacks, drawn in code so they scale cleanly.
enum class TRibbonIcon
{
    Printer,
    PrinterSetup,
    Envelope,
    Globe,
    Palette,
    Picture,
    Copy,
    Cut,
    Paste,
    Delete,
    SelectAll,
    Deselect,
    LowerCase,
    UpperCase,
    FirstUpper,
};

QIcon RibbonIcon(TRibbonIcon icon);
