/*
 * Works out each axis on its own, so a wide but low screen gets the full width and a reduced
 * height.
 */
#include "mainwindowgeometry.h"

namespace {
constexpr int MaxWidth = 1200;
constexpr int MaxHeight = 800;
constexpr int SmallScreenEdge = 15;
} // namespace

QRect MainWindowInitialGeometry(const QSize& screen)
{
    QRect window;
    if (screen.width() > MaxWidth) {
        // A 1920 wide screen gives 720 / 4 = 180. setLeft moves only the left edge and changes the
        // width, so the width is set after it.
        window.setLeft((screen.width() - MaxWidth) / 4);
        window.setWidth(MaxWidth);
    } else {
        window.setLeft(SmallScreenEdge);
        window.setWidth(screen.width() - 30);
    }
    if (screen.height() >= MaxHeight) {
        window.setTop((screen.height() - MaxHeight) / 4);
        window.setHeight(MaxHeight);
    } else {
        window.setTop(SmallScreenEdge);
        // A 768 high screen gives 728, which leaves 15 above and 25 below.
        window.setHeight(screen.height() - 40);
    }
    return window;
}
