/*
 * Checks the main window's first size and place for several screen sizes, where a capped side
 * leaves a quarter of the spare space before the window.
 */
#include "base/mainwindowgeometry.h"

#include <gtest/gtest.h>

namespace {

struct GeometryCase
{
    QSize screen;
    QRect window;
};

class MainWindowGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(MainWindowGeometry, FollowsTheScreen)
{
    // For 1280 by 1024, x is (1280 - 1200) / 4 = 20 and y is (1024 - 800) / 4 = 56. An uncapped
    // side starts at 15 and gives up 30 in width or 40 in height.
    EXPECT_EQ(MainWindowInitialGeometry(GetParam().screen), GetParam().window);
}

// Width is capped only above 1200, height from 800 up.
INSTANTIATE_TEST_SUITE_P(Screens, MainWindowGeometry,
                         ::testing::Values(GeometryCase{{1280, 1024}, {20, 56, 1200, 800}},
                                           GeometryCase{{1024, 768}, {15, 15, 994, 728}},
                                           GeometryCase{{1920, 1080}, {180, 70, 1200, 800}},
                                           GeometryCase{{1200, 800}, {15, 0, 1170, 800}},
                                           GeometryCase{{1201, 799}, {0, 15, 1200, 759}},
                                           GeometryCase{{1203, 803}, {0, 0, 1200, 800}}));

} // namespace
