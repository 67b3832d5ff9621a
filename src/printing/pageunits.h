#pragma once

#include <QPoint>

#include <cmath>

// Template millimetres in the pixels of the composing device: round(dpi × mm / 25.4),
// halves to even. Page pictures are composed at 96 pixels per inch and scaled on output.
struct TPageUnits
{
    int dpi = 96;

    int px(double mm) const { return int(std::nearbyint(dpi * mm / 25.4)); }
    // A Windows font height in pixels for a size in points.
    int fontPixels(int points) const { return int(std::lround(points * dpi / 72.0)); }
};

inline constexpr int PageDpi = 96;
