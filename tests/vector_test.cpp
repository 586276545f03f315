#include "vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(VectorTest, ArgumentsAreComponentsInOrder) {
    const Vector v = makeVector(10, 20, -200);
    EXPECT_EQ(v.x, 10.0f);
    EXPECT_EQ(v.y, 20.0f);
    EXPECT_EQ(v.z, -200.0f);
}

TEST(VectorTest, AddIsComponentWise) {
    Vector position = makeVector(10, 10, -200);
    position.add(makeVector(0, 0, 0));
    EXPECT_EQ(position.x, 10.0f);
    EXPECT_EQ(position.y, 10.0f);
    EXPECT_EQ(position.z, -200.0f);
    position.add(makeVector(1.5f, -2, 0.25f));
    EXPECT_EQ(position.x, 11.5f);
    EXPECT_EQ(position.y, 8.0f);
    EXPECT_EQ(position.z, -199.75f);
}

// Each step is rounded to single precision, so steps below half a unit in the
// last place are lost every time instead of adding up.
TEST(VectorTest, EveryStepIsRoundedToSinglePrecision) {
    Vector position = makeVector(1, 16777216, 0);
    for (int step = 0; step < 1000; step++) {
        position.add(makeVector(1e-8f, 1, 0));
    }
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.y, 16777216.0f);
}

TEST(VectorTest, NotANumberStays) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector v = makeVector(nan, 0, 1);
    v.add(makeVector(1, nan, 0));
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_TRUE(std::isnan(v.y));
    EXPECT_EQ(v.z, 1.0f);
}

}  // namespace
