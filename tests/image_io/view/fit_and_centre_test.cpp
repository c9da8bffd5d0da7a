/*
 * Runs FitAndCentre over a table of picture sizes and compares the factor, position and drawn size
 * with values worked out for one fixed interior. Pictures that fit keep factor 1, larger ones
 * shrink by the side that overshoots most.
 */
#include <gtest/gtest.h>

#include <string>

#include "FitAndCentre.h"

namespace {

struct FitCase {
    int w, h;
    double factor;
    int x, y, drawnWidth, drawnHeight;
};

// A picture box's interior: 382 x 414 pixels at 1, 1.
class FitAndCentreTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitAndCentreTest, MatchesTheBoxRule) {
    const FitCase c = GetParam();
    const ImagePlacement p = FitAndCentre(1, 1, 382, 414, c.w, c.h);
    // Compared without tolerance. The table therefore writes the factor as 1 / (800.0 / 382),
    // because 382 / 800.0 may round to a different last bit.
    EXPECT_EQ(p.factor, c.factor);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.width, c.drawnWidth);
    EXPECT_EQ(p.height, c.drawnHeight);
}

// For 3000 x 4000 the height decides: 3000 * 414 / 4000 = 310.5 is cut to 310, and x = 1 + (382 -
// 310) / 2 = 37.
INSTANTIATE_TEST_SUITE_P(
    Interior382x414, FitAndCentreTest,
    ::testing::Values(FitCase{100, 50, 1.0, 142, 183, 100, 50},
                      FitCase{101, 50, 1.0, 141, 183, 101, 50},
                      FitCase{382, 414, 1.0, 1, 1, 382, 414},  // exactly the interior
                      FitCase{800, 600, 1 / (800.0 / 382), 1, 65, 382, 286},
                      FitCase{3000, 4000, 1 / (4000.0 / 414), 37, 1, 310, 414},
                      FitCase{383, 10, 1 / (383.0 / 382), 1, 203, 381, 9},  // truncation
                      FitCase{10, 415, 1 / (415.0 / 414), 187, 1, 9, 414},  // height decides
                      FitCase{1, 1, 1.0, 191, 207, 1, 1},
                      FitCase{20000, 1, 1 / (20000.0 / 382), 1, 208, 382, 0}),  // below a pixel
    [](const ::testing::TestParamInfo<FitCase>& info) {
        return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

}  // namespace
