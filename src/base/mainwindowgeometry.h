#pragma once

#include <QRect>

// The main window's first size and place on a screen of the given size: at most 1200×800,
// a quarter of the spare room to the left and above; on a smaller screen nearly all of it.
QRect MainWindowInitialGeometry(const QSize& screen);
