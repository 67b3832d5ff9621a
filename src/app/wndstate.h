#pragma once

// Mode of the main window; the ribbon tab follows it.
enum TWndState
{
    wsList,
    wsNew,
    wsEdit,
    wsPrint,
    wsSettings,
};
