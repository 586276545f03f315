#include "readygo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "mymath.h"

namespace {

// A texture with a chosen rectangle and no GL texture behind it, so the
// object's own logic runs without a window.
class RectTexture : public Texture {
public:
    explicit RectTexture(std::array<float, 4> rect) : rect(rect) {}
    std::span<const float, 4> texCoords() const override { return rect; }
    void bind() override {}

private:
    std::array<float, 4> rect;
};

const ReadyGoLook spinLook = {spinWarp, true};
const ReadyGoLook swirlLook = {swirlWarp, false};

std::pair<float, float> warped(WarpFunction warp, float t, float u, float v) {
    warp(t, u, v);
    return {u, v};
}

TEST(ReadyGoMeshTest, CellsListTheirCornersRowByRow) {
    const auto texture = std::make_shared<RectTexture>(std::array<float, 4>{0, 0, 0.75f, 0.5f});
    const ReadyGo object(texture, spinLook, makeVector(0, 0, 0), makeVector(0, 0, 0));
    struct Cell {
        size_t q;
        std::array<uint32_t, 4> corners;
    };
    const Cell cells[] = {
        {0, {0, 1, 34, 33}},
        {31, {31, 32, 65, 64}},  // last of row 0: the row's 33rd vertex is 32
        {32, {33, 34, 67, 66}},  // rows of cells start 33 vertices apart
        {1023, {1054, 1055, 1088, 1087}},
    };
    for (const Cell& cell : cells) {
        for (size_t corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(object.meshIndices[4 * cell.q + corner], cell.corners[corner])
                << "cell " << cell.q << " corner " << corner;
        }
    }
}

TEST(ReadyGoMeshTest, TexCoordsSpanThePictureBottomRowFirst) {
    const auto texture = std::make_shared<RectTexture>(std::array<float, 4>{0, 0, 0.75f, 0.5f});
    const ReadyGo object(texture, spinLook, makeVector(0, 0, 0), makeVector(0, 0, 0));
    struct Vertex {
        size_t k;
        float s;
        float t;
    };
    const Vertex vertices[] = {
        {0, 0, 0.5f},        // row 0, column 0: the picture's bottom left
        {32, 0.75f, 0.5f},   // row 0, column 32
        {16, 0.375f, 0.5f},  // the middle of the bottom row
        {1056, 0, 0},        // row 32, column 0: the top left
        {1088, 0.75f, 0},    // row 32, column 32
        {33 * 8 + 4, 0.09375f, 0.375f},
    };
    for (const Vertex& vertex : vertices) {
        EXPECT_FLOAT_EQ(object.meshTexCoords[2 * vertex.k], vertex.s) << "vertex " << vertex.k;
        EXPECT_FLOAT_EQ(object.meshTexCoords[2 * vertex.k + 1], vertex.t) << "vertex " << vertex.k;
    }
}

TEST(ReadyGoWarpTest, BothWarpsLeaveTheFlatSquareAtBirth) {
    for (WarpFunction warp : {spinWarp, swirlWarp}) {
        MeshPairs positions;
        warpMesh(warp, 0, positions);
        for (int row = 0; row <= 32; ++row) {
            for (int col = 0; col <= 32; ++col) {
                const size_t k = static_cast<size_t>(row * 33 + col);
                EXPECT_FLOAT_EQ(positions[2 * k], 140 + 6.25f * col) << row << "," << col;
                EXPECT_FLOAT_EQ(positions[2 * k + 1], 140 + 6.25f * row) << row << "," << col;
            }
        }
    }
}

TEST(ReadyGoWarpTest, SwirlAtTheFirstQuarterIsTheDiscMapping) {
    const auto centre = warped(swirlWarp, 0.25f, -1, -1);
    EXPECT_FLOAT_EQ(centre.first, 0);
    EXPECT_FLOAT_EQ(centre.second, 0);
    const auto rim = warped(swirlWarp, 0.25f, 0, 1);
    EXPECT_NEAR(rim.first, 0, 1e-6);
    EXPECT_FLOAT_EQ(rim.second, -1);
}

// Every quarter adds one application of the disc mapping, which is what
// swirlWarp does at t = 0.25.
TEST(ReadyGoWarpTest, SwirlRepeatsTheDiscMappingOncePerQuarter) {
    for (const auto& start : std::vector<std::pair<float, float>>{
             {-1, -1}, {-0.5f, 0.25f}, {0.3f, -0.8f}, {0.9f, 0.9f}, {1, 0}}) {
        auto expected = start;
        for (float t : {0.25f, 0.5f, 0.75f}) {
            expected = warped(swirlWarp, 0.25f, expected.first, expected.second);
            const auto got = warped(swirlWarp, t, start.first, start.second);
            EXPECT_NEAR(got.first, expected.first, 1e-5) << "t " << t;
            EXPECT_NEAR(got.second, expected.second, 1e-5) << "t " << t;
        }
    }
}

TEST(ReadyGoWarpTest, SwirlIsContinuousAcrossTheQuarterMarks) {
    for (float mark : {0.25f, 0.5f, 0.75f}) {
        MeshPairs before;
        MeshPairs at;
        warpMesh(swirlWarp, std::nextafter(mark, 0.0f), before);
        warpMesh(swirlWarp, mark, at);
        for (size_t n = 0; n < at.size(); ++n) {
            ASSERT_NEAR(before[n], at[n], 1e-3) << "mark " << mark << " float " << n;
        }
    }
}

// At t = 0.1 the blend weight is 0.4: taking 60 % of the flat place away
// leaves 40 % of a point on the disc, whose radius is |v + 1 - t| / 2 and
// whose angle turns by pi when u grows by 1.
TEST(ReadyGoWarpTest, SpinAtATenthIsFortyPercentOfTheWayToTheDisc) {
    const float t = 0.1f;
    for (float v : {-1.0f, -0.5f, 0.0f, 0.625f, 1.0f}) {
        std::pair<float, float> disc[2];
        for (int n = 0; n < 2; ++n) {
            const float u = -1.0f + static_cast<float>(n);
            const auto got = warped(spinWarp, t, u, v);
            disc[n] = {(got.first - 0.6f * u) / 0.4f, (got.second - 0.6f * v) / 0.4f};
            EXPECT_NEAR(std::hypot(disc[n].first, disc[n].second), std::fabs(v + 1 - t) / 2, 1e-5)
                << "u " << u << " v " << v;
        }
        EXPECT_NEAR(disc[1].first, -disc[0].first, 1e-5) << "v " << v;
        EXPECT_NEAR(disc[1].second, -disc[0].second, 1e-5) << "v " << v;
    }
}

// From the first quarter on the picture is all disc: its left and right
// edges meet, and every point lies at radius |v + 1 - t| / 2, crossing the
// centre once that turns negative.
TEST(ReadyGoWarpTest, SpinClosesTheDiscFromTheFirstQuarterOn) {
    for (float t : {0.25f, 0.5f, 0.9f, 299.0f / 300.0f}) {
        for (float v : {-1.0f, -0.3f, 0.0f, 0.5f, 1.0f}) {
            const auto left = warped(spinWarp, t, -1, v);
            const auto right = warped(spinWarp, t, 1, v);
            EXPECT_NEAR(left.first, right.first, 1e-4) << "t " << t << " v " << v;
            EXPECT_NEAR(left.second, right.second, 1e-4) << "t " << t << " v " << v;
            const auto middle = warped(spinWarp, t, 0.25f, v);
            EXPECT_NEAR(std::hypot(middle.first, middle.second), std::fabs(v + 1 - t) / 2, 1e-5)
                << "t " << t << " v " << v;
        }
    }
}

TEST(ReadyGoLookTest, ColourFadesOnlyInTheFadingLook) {
    struct Case {
        const ReadyGoLook* look;
        int32_t frame;
        float level;
    };
    const Case cases[] = {
        {&spinLook, 0, 1.0f},  {&spinLook, 150, 0.5f},  {&spinLook, 299, 1.0f - 299.0f / 300.0f},
        {&swirlLook, 0, 1.0f}, {&swirlLook, 150, 1.0f}, {&swirlLook, 299, 1.0f},
    };
    for (const Case& c : cases) {
        const std::array<float, 4> colour = readyGoColour(*c.look, c.frame);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_FLOAT_EQ(colour[channel], c.level) << "frame " << c.frame;
        }
        EXPECT_EQ(colour[3], 1.0f) << "frame " << c.frame;
    }
}

TEST(ReadyGoLifeTest, LivesThreeHundredMovesAndMovesByItsVelocity) {
    const auto texture = std::make_shared<RectTexture>(std::array<float, 4>{0, 0, 1, 1});
    ReadyGo object(texture, swirlLook, makeVector(10, 10, -200), makeVector(1, -2, 0.5f));
    for (int n = 0; n < 299; ++n) {
        ASSERT_TRUE(object.exists()) << "after " << n << " moves";
        object.move();
    }
    EXPECT_TRUE(object.exists());
    EXPECT_EQ(object.age(), 299);
    object.move();
    EXPECT_FALSE(object.exists());
    object.move();
    EXPECT_FALSE(object.exists());
    const Vector pos = object.position();
    EXPECT_FLOAT_EQ(pos.x, 10 + 301);
    EXPECT_FLOAT_EQ(pos.y, 10 - 602);
    EXPECT_FLOAT_EQ(pos.z, -200 + 150.5f);
}

// Picking the warp from a list of one still makes one draw, so the sequence
// seen by everything after it is the same as in every run of the program.
TEST(ReadyGoLifeTest, PickingTheWarpMakesOneDraw) {
    const auto texture = std::make_shared<RectTexture>(std::array<float, 4>{0, 0, 1, 1});
    const Rand saved = globalRand();
    Rand expected = saved;
    expected.nextUint32();
    const ReadyGo object(texture, spinLook, makeVector(0, 0, 0), makeVector(0, 0, 0));
    EXPECT_EQ(globalRand().nextUint32(), expected.nextUint32());
    globalRand() = saved;
}

}  // namespace
