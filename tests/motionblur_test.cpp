// Which way motion blur gathers its passes, from what the window offers.
#include "motionblur.h"

#include <gtest/gtest.h>

namespace {

// The three flags of BlurOffer are given by position, followed by the path chooseBlurPath should
// pick.
struct OfferCase {
    const char* name;
    BlurOffer offer;
    BlurPath expected;
};

void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << c.name;
}

class BlurPathChoiceTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(BlurPathChoiceTest, TakesWhatTheWindowCanHold) {
    EXPECT_EQ(chooseBlurPath(GetParam().offer), GetParam().expected);
}

// Read from the names, the flags say: there is an accumulation buffer, the texture is preferred,
// and the texture fits. The texture is taken when it fits and is preferred, or when there is no
// buffer. Otherwise the buffer is used, and none when neither serves.
INSTANTIATE_TEST_SUITE_P(
    Offers, BlurPathChoiceTest,
    ::testing::Values(
        OfferCase{"AccumulationBufferFirst", {true, false, true}, BlurPath::accumulationBuffer},
        OfferCase{"TextureWithoutOne", {false, false, true}, BlurPath::texture},
        OfferCase{"TextureWhereChosen", {true, true, true}, BlurPath::texture},
        OfferCase{
            "ChosenTextureTooSmallFallsBack", {true, true, false}, BlurPath::accumulationBuffer},
        OfferCase{"NeitherMeansNoBlur", {false, false, false}, BlurPath::none},
        OfferCase{"ChosenTextureTooSmallAndNoBuffer", {false, true, false}, BlurPath::none}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
