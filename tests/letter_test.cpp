/*
 * Tests the block font without a window. glyphQuads turns a 5 × 5 Glyph into an outer and an inner
 * Quad for each non-space cell, in row-major order, placed around a character origin. loadFont
 * reads the file moji.txt into the ten digit and twenty-six letter tables. The font tests write
 * fixture files that give cells distinct bytes, in LF and CR LF forms, and check that every cell
 * lands in its table slot. They also check that a short file throws FatalError, logs the same
 * message and leaves the tables as they were, and that the demo font file has its expected shape.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "letter.h"
#include "log.h"
#include "myio.h"
#include "scratch.h"

namespace {

// Reads only the first five bytes of the first five rows, so each of rows must hold at least that
// much.
Glyph glyphOf(const std::vector<std::string>& rows) {
    Glyph glyph{};
    for (size_t row = 0; row < 5; ++row) {
        for (size_t col = 0; col < 5; ++col) {
            glyph[row][col] = static_cast<uint8_t>(rows[row][col]);
        }
    }
    return glyph;
}

// Turns a FatalError into one failed check, so a missing file fails the test without aborting it.
std::string readFile(const std::string& path) {
    try {
        return readWholeFile(path);
    } catch (const FatalError& error) {
        ADD_FAILURE() << error.what();
        return "";
    }
}

// Returns the error's text, or a marker when nothing was thrown, so that one EXPECT_EQ shows both
// outcomes.
std::string fatalMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "(no FatalError)";
}

// --- Geometry, without a window -------------------------------------------

// The overlay's size: w = 10, h = 12.
constexpr float halfW = 10.0f / 16;
// With h = 12, the outer half-height is h / 12, which is 1, and the outer half-width is w / 16,
// which is 0.625.
constexpr float halfH = 1.0f;
// Inner quads have half the outer half-sizes and share their centres.
constexpr float innerHalfW = halfW * 0.5f;
constexpr float innerHalfH = halfH * 0.5f;

void expectQuad(const Quad& quad, float cx, float cy, float hw, float hh) {
    EXPECT_FLOAT_EQ(quad.x0, cx - hw);
    EXPECT_FLOAT_EQ(quad.x1, cx + hw);
    EXPECT_FLOAT_EQ(quad.y0, cy - hh);
    EXPECT_FLOAT_EQ(quad.y1, cy + hh);
}

// With originX 5, the cell centres are at originX + (col − 1) × 1.25, so column 0 is at 3.75 and
// column 4 at 8.75, and at y = (row − 2) × 2, from −4 to 4. Twenty-five cells give 50 quads.
TEST(GlyphQuadsTest, FullGlyphOfTheFirstCharacterTilesItsCellsAroundTheOrigin) {
    const Glyph full = glyphOf({"#####", "#####", "#####", "#####", "#####"});
    const std::vector<Quad> quads = glyphQuads(full, 5.0f, halfW, halfH, innerHalfW, innerHalfH);
    ASSERT_EQ(quads.size(), 50u);

    // Row-major, outer then inner per cell; first cell (0,0), last cell (4,4).
    expectQuad(quads[0], 3.75f, -4.0f, halfW, halfH);
    expectQuad(quads[1], 3.75f, -4.0f, innerHalfW, innerHalfH);
    expectQuad(quads[2], 5.0f, -4.0f, halfW, halfH);    // (0,1): column 1 on the origin
    expectQuad(quads[10], 3.75f, -2.0f, halfW, halfH);  // (1,0)
    expectQuad(quads[24], 6.25f, 0.0f, halfW, halfH);   // (2,2): row 2 on y 0
    expectQuad(quads[48], 8.75f, 4.0f, halfW, halfH);
    expectQuad(quads[49], 8.75f, 4.0f, innerHalfW, innerHalfH);

    // Neighbouring outer quads share their edges: no gaps, no overlaps.
    for (size_t row = 0; row < 5; ++row) {
        for (size_t col = 0; col < 5; ++col) {
            const Quad& cell = quads[2 * (row * 5 + col)];
            if (col < 4) {
                EXPECT_FLOAT_EQ(cell.x1, quads[2 * (row * 5 + col + 1)].x0);
            }
            if (row < 4) {
                EXPECT_FLOAT_EQ(cell.y1, quads[2 * ((row + 1) * 5 + col)].y0);
            }
        }
    }
    // The glyph spans 5w/16 to 15w/16 of its advance and 5h/6 centred on y 0.
    EXPECT_FLOAT_EQ(quads[0].x0, 3.125f);
    EXPECT_FLOAT_EQ(quads[48].x1, 9.375f);
    EXPECT_FLOAT_EQ(quads[0].y0, -5.0f);
    EXPECT_FLOAT_EQ(quads[48].y1, 5.0f);
}

// Any byte but a space fills its cell, even NUL, LF or 0xFF. Space bytes make no quads, and they
// leave no gaps in the order.
TEST(GlyphQuadsTest, OnlyNonSpaceBytesMakeCells) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::pair<int, int>> cells;  // (row, col) in drawing order
    };
    const std::vector<Case> cases = {
        {"all spaces", {"     ", "     ", "     ", "     ", "     "}, {}},
        {"a row of five odd non-space bytes",
         {"     ", "     ", "     ", std::string("\0\n\xff.#", 5), "     "},
         {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"a row of spaces among filled rows",
         {"#   #", "#   #", "     ", "#   #", "  #  "},
         {{0, 0}, {0, 4}, {1, 0}, {1, 4}, {3, 0}, {3, 4}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float originX = 25.0f;
        const std::vector<Quad> quads =
            glyphQuads(glyphOf(c.rows), originX, halfW, halfH, innerHalfW, innerHalfH);
        ASSERT_EQ(quads.size(), 2 * c.cells.size());
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const auto [row, col] = c.cells[i];
            // The same placement as in the full-glyph test, moved to originX 25.
            const float cx = originX + static_cast<float>(col - 1) * 2 * halfW;
            const float cy = static_cast<float>(row - 2) * 2 * halfH;
            expectQuad(quads[2 * i], cx, cy, halfW, halfH);
            expectQuad(quads[2 * i + 1], cx, cy, innerHalfW, innerHalfH);
        }
    }
}

// --- Font file --------------------------------------------------------------

// A different byte for every cell of the font, so a cell read from the wrong
// place shows.
uint8_t cellByte(size_t glyph, size_t row, size_t col) {
    // Maps the cell's index, from 0 to 899, into the range 33 to 126, so no cell is ever a space,
    // CR, LF or 0xFF, and neighbouring cells always differ.
    return static_cast<uint8_t>(33 + (glyph * 25 + row * 5 + col) % 94);
}

// There are 36 glyphs of 5 rows, and each row has 5 cell bytes plus lineEnd: with LF that is 36 ×
// 5 × 6 = 1080 bytes, and with CR LF 36 × 5 × 7 = 1260.
std::string fixtureFont(const std::string& lineEnd) {
    std::string font;
    for (size_t glyph = 0; glyph < 36; ++glyph) {
        for (size_t row = 0; row < 5; ++row) {
            for (size_t col = 0; col < 5; ++col) {
                font += static_cast<char>(cellByte(glyph, row, col));
            }
            font += lineEnd;
        }
    }
    return font;
}

// Index 0 to 9 is a digit and 10 to 35 a letter from A to Z, which is also the order of the glyphs
// in the file.
Glyph& tableGlyph(size_t index) {
    return index < 10 ? digitGlyphs[index] : letterGlyphs[index - 10];
}

// 0xFF is a byte cellByte never gives, so any cell that loadFont left unwritten fails the check.
void clearTables() {
    for (size_t index = 0; index < 36; ++index) {
        for (auto& row : tableGlyph(index)) {
            row.fill(0xFF);
        }
    }
}

void expectTablesHoldFixture() {
    for (size_t index = 0; index < 36; ++index) {
        for (size_t row = 0; row < 5; ++row) {
            for (size_t col = 0; col < 5; ++col) {
                ASSERT_EQ(tableGlyph(index)[row][col], cellByte(index, row, col))
                    << "glyph " << index << " row " << row << " col " << col;
            }
        }
    }
}

class LoadFontTest : public ::testing::Test {
protected:
    void SetUp() override { Log::open(); }
    ScratchDir scratch;
};

TEST_F(LoadFontTest, ReadsEveryCellFromLfAndCrLfFiles) {
    const std::string lf = fixtureFont("\n");
    const std::string crlf = fixtureFont("\r\n");
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 1079 is 1080 less the final LF, and 1258 is 1260 less the final CR LF, so the last row's
    // line end is not needed.
    const std::vector<Case> cases = {
        {"LF", lf},
        {"LF without the last line end", lf.substr(0, 1079)},
        {"LF with bytes after the last glyph", lf + "trailing bytes\n"},
        {"CR LF", crlf},
        {"CR LF without the last line end", crlf.substr(0, 1258)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        scratch.write("moji.txt", c.bytes);
        loadFont();
        expectTablesHoldFixture();
    }
}

TEST_F(LoadFontTest, RefusesAShortFileAndKeepsTheTables) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The shortest size allowed is the full file less its final line end. The CR LF case cut to
    // 1080 bytes still needs 1258, because the first row decides the line end.
    const std::vector<Case> cases = {
        {"empty", "", "moji.txt: font file too short: 0 bytes, needs at least 1079"},
        {"LF one byte short", fixtureFont("\n").substr(0, 1078),
         "moji.txt: font file too short: 1078 bytes, needs at least 1079"},
        {"CR LF one byte short", fixtureFont("\r\n").substr(0, 1257),
         "moji.txt: font file too short: 1257 bytes, needs at least 1258"},
        // Long enough for LF rows, but its first row says CR LF.
        {"CR LF cut to the LF size", fixtureFont("\r\n").substr(0, 1080),
         "moji.txt: font file too short: 1080 bytes, needs at least 1258"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads a good font first, so that the check after the refusal shows the tables kept the
        // fixture's bytes.
        scratch.write("moji.txt", fixtureFont("\n"));
        loadFont();
        Log::open();
        scratch.write("moji.txt", c.bytes);
        EXPECT_EQ(fatalMessageOf(loadFont), c.message);
        // The expected text assumes out.txt holds only this case's line, ended with CR LF.
        EXPECT_EQ(scratch.read("out.txt"), "[ERROR] " + c.message + "\r\n");
        expectTablesHoldFixture();
    }
}

TEST_F(LoadFontTest, MissingFileIsFatal) {
    // The scratch folder has no moji.txt, and the message names that file.
    EXPECT_EQ(fatalMessageOf(loadFont), "Cannot open or create file 'moji.txt'");
}

// The demo font holds 36 glyphs of 5 LF-ended rows of 5 bytes each, which is 1080 bytes, so row r
// of glyph g starts at (g × 5 + r) × 6.
TEST(DemoFontTest, HoldsThirtySixDistinctGlyphsWithLfRows) {
    const std::string font = readFile(demoPath("moji.txt"));
    ASSERT_EQ(font.size(), 1080u);
    std::set<std::string> glyphs;
    for (size_t glyph = 0; glyph < 36; ++glyph) {
        std::string cells;
        for (size_t row = 0; row < 5; ++row) {
            const size_t start = (glyph * 5 + row) * 6;
            EXPECT_EQ(font[start + 5], '\n') << "glyph " << glyph << " row " << row;
            cells += font.substr(start, 5);
        }
        EXPECT_EQ(cells.find_first_not_of("# "), std::string::npos) << "glyph " << glyph;
        EXPECT_NE(cells.find('#'), std::string::npos) << "glyph " << glyph << " is empty";
        glyphs.insert(cells);
    }
    // The set has fewer than 36 members if any two glyphs are the same.
    EXPECT_EQ(glyphs.size(), 36u);
}

}  // namespace
