// Where the picture goes in a drawable of another size than the one asked.
#include "letterbox.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the size the picture was asked for, the drawable's real size, and the area
// letterbox should return, given as x, y, width, height.
struct LetterboxCase {
    const char* name;
    int32_t askedWidth, askedHeight, drawableWidth, drawableHeight;
    ScreenArea expected;
};

// Gives each generated test its case name in names and failure messages.
void PrintTo(const LetterboxCase& c, std::ostream* out) {
    *out << c.name;
}

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxTest, FillsTheDrawableInTheAskedShapeCentred) {
    const LetterboxCase& c = GetParam();
    EXPECT_EQ(letterbox(c.askedWidth, c.askedHeight, c.drawableWidth, c.drawableHeight),
              c.expected);
}

// Worked cases: 640x480 in 1920x1080 scales by 1080/480 to 1440 wide, leaving (1920-1440)/2 = 240
// on each side. 800x600 in 640x400 is 800*400/600 = 533.33 wide, cut to 533, with x = (640-533)/2
// = 53. 60000*40000 passes INT32_MAX. A zero drawable gives back the asked area at the origin.
INSTANTIATE_TEST_SUITE_P(
    Drawables, LetterboxTest,
    ::testing::Values(
        LetterboxCase{"AsAsked", 640, 480, 640, 480, {0, 0, 640, 480}},
        LetterboxCase{"SameShapeLarger", 640, 480, 1024, 768, {0, 0, 1024, 768}},
        LetterboxCase{"WiderScreenBarsLeftAndRight", 640, 480, 1920, 1080, {240, 0, 1440, 1080}},
        LetterboxCase{"TallerScreenBarsAboveAndBelow", 640, 480, 1280, 1024, {0, 32, 1280, 960}},
        LetterboxCase{"SmallerScreen", 800, 600, 640, 400, {53, 0, 533, 400}},
        LetterboxCase{
            "SidesWhoseProductsPass32Bits", 60000, 40000, 90000, 40000, {15000, 0, 60000, 40000}},
        LetterboxCase{"NoDrawableSize", 640, 480, 0, 0, {0, 0, 640, 480}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
