#pragma once

#include <QCursor>

// The print preview's two cursors by their numbers: 40 the magnifier, 41 the hand.
inline constexpr int ZoomCursorNumber = 40;
inline constexpr int HandCursorNumber = 41;

// The cursor of a number; the arrow for any other number.
QCursor PreviewCursorShape(int number);
