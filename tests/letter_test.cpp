#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "glwindow.h"
#include "letter.h"
#include "log.h"
#include "myio.h"
#include "scratch.h"

namespace {

using Grid = std::vector<std::string>;  // 5 rows of '#' (filled) and ' ' (empty)

Grid gridOf(const Glyph& glyph) {
    Grid grid(5, std::string(5, ' '));
    for (size_t row = 0; row < 5; ++row) {
        for (size_t col = 0; col < 5; ++col) {
            if (glyph[row][col] != ' ') {
                grid[row][col] = '#';
            }
        }
    }
    return grid;
}

Glyph glyphOf(const std::vector<std::string>& rows) {
    Glyph glyph{};
    for (size_t row = 0; row < 5; ++row) {
        for (size_t col = 0; col < 5; ++col) {
            glyph[row][col] = static_cast<uint8_t>(rows[row][col]);
        }
    }
    return glyph;
}

std::string readFile(const std::string& path) {
    try {
        return readWholeFile(path);
    } catch (const FatalError& error) {
        ADD_FAILURE() << error.what();
        return "";
    }
}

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
constexpr float halfH = 1.0f;
constexpr float innerHalfW = halfW * 0.5f;
constexpr float innerHalfH = halfH * 0.5f;

void expectQuad(const Quad& quad, float cx, float cy, float hw, float hh) {
    EXPECT_FLOAT_EQ(quad.x0, cx - hw);
    EXPECT_FLOAT_EQ(quad.x1, cx + hw);
    EXPECT_FLOAT_EQ(quad.y0, cy - hh);
    EXPECT_FLOAT_EQ(quad.y1, cy + hh);
}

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
    return static_cast<uint8_t>(33 + (glyph * 25 + row * 5 + col) % 94);
}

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

Glyph& tableGlyph(size_t index) {
    return index < 10 ? digitGlyphs[index] : letterGlyphs[index - 10];
}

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
        scratch.write("moji.txt", fixtureFont("\n"));
        loadFont();
        Log::open();
        scratch.write("moji.txt", c.bytes);
        EXPECT_EQ(fatalMessageOf(loadFont), c.message);
        EXPECT_EQ(scratch.read("out.txt"), "[ERROR] " + c.message + "\r\n");
        expectTablesHoldFixture();
    }
}

TEST_F(LoadFontTest, MissingFileIsFatal) {
    EXPECT_EQ(fatalMessageOf(loadFont), "Cannot open or create file 'moji.txt'");
}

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
    EXPECT_EQ(glyphs.size(), 36u);
}

// --- Drawing, in GL feedback mode ---------------------------------------------

constexpr int32_t textX = 100;
constexpr int32_t textY = 200;
constexpr float textW = 10.0f;
constexpr float textH = 12.0f;

// What was drawn: character index to the grid of its filled cells.
using Layout = std::map<int, Grid>;

struct Box {
    float x0, y0, x1, y1;
};

Box boxOf(const std::vector<GLfloat>& xyz, Box box) {
    for (size_t i = 0; i < xyz.size(); i += 3) {
        box = {std::min(box.x0, xyz[i]), std::min(box.y0, xyz[i + 1]), std::max(box.x1, xyz[i]),
               std::max(box.y1, xyz[i + 1])};
    }
    return box;
}

// Feedback gives a quad either whole or as two triangles.
std::vector<Box> quadBoxes(const std::vector<FeedbackPolygon>& polygons) {
    const Box none = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    std::vector<Box> boxes;
    for (size_t i = 0; i < polygons.size(); ++i) {
        Box box = boxOf(polygons[i].xyz, none);
        if (polygons[i].xyz.size() == 9 && i + 1 < polygons.size()) {
            box = boxOf(polygons[++i].xyz, box);
        }
        boxes.push_back(box);
    }
    return boxes;
}

bool near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

// Reads the drawn quads back into characters and cells, checking on the way
// that every cell is an outer quad and its inner quad on the cell grid, and
// that cells come character by character in row-major order.
Layout layoutOf(const std::vector<FeedbackPolygon>& polygons) {
    const float hw = textW / 16;
    const float hh = textH / 12;
    const std::vector<Box> boxes = quadBoxes(polygons);
    EXPECT_EQ(boxes.size() % 2, 0u);
    Layout layout;
    std::tuple<int, int, int> previous = {-1, 0, 0};
    for (size_t i = 0; i + 1 < boxes.size(); i += 2) {
        const Box& outer = boxes[i];
        const Box& inner = boxes[i + 1];
        const float cx = (outer.x0 + outer.x1) / 2 - textX;
        const float cy = (outer.y0 + outer.y1) / 2 - textY;
        const int index = static_cast<int>(std::floor(cx / textW));
        const int col = static_cast<int>(std::lround((cx - index * textW - 3.75f) / (2 * hw)));
        const int row = static_cast<int>(std::lround(cy / (2 * hh) + 2));
        const bool sound =
            near(outer.x1 - outer.x0, 2 * hw) && near(outer.y1 - outer.y0, 2 * hh) &&
            near(inner.x1 - inner.x0, hw) && near(inner.y1 - inner.y0, hh) &&
            near(inner.x0 + inner.x1, outer.x0 + outer.x1) &&
            near(inner.y0 + inner.y1, outer.y0 + outer.y1) && col >= 0 && col < 5 && row >= 0 &&
            row < 5 && near(cx, (index + 0.5f) * textW + (col - 1) * 2 * hw) &&
            near(cy, (row - 2) * 2 * hh) && previous < std::make_tuple(index, row, col);
        if (!sound) {
            ADD_FAILURE() << "quad pair " << i / 2 << " is not a cell in order: outer (" << outer.x0
                          << ", " << outer.y0 << ")-(" << outer.x1 << ", " << outer.y1 << ")";
            return layout;
        }
        previous = {index, row, col};
        layout.try_emplace(index, Grid(5, std::string(5, ' '))).first->second[row][col] = '#';
    }
    return layout;
}

const Grid dash = {"     ", "     ", " ### ", "     ", "     "};

// The layout a text should give: capitals and digits from the loaded font,
// '-' the minus dash, anything else an empty advance.
Layout expectedLayout(const std::string& text) {
    Layout layout;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            layout[static_cast<int>(i)] = gridOf(letterGlyphs[c - 'A']);
        } else if (c >= '0' && c <= '9') {
            layout[static_cast<int>(i)] = gridOf(digitGlyphs[c - '0']);
        } else if (c == '-') {
            layout[static_cast<int>(i)] = dash;
        }
    }
    return layout;
}

// The demo font loaded (its glyphs are all distinct, so a wrong glyph shows),
// and a projection that maps scene units one to one onto window pixels.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::open();
        scratch.write("moji.txt", readFile(demoPath("moji.txt")));
        loadFont();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, window.width(), 0, window.height(), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    Layout drawn(const std::function<void()>& draw) {
        const Layout layout = layoutOf(captureFeedback(draw));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return layout;
    }

    ScratchDir scratch;
    GlWindow window;
};

TEST_F(DrawTest, DrawStringPlacesEachByteAtItsAdvance) {
    std::string highBytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        highBytes += static_cast<char>(byte);
    }
    struct Case {
        const char* name;
        std::string text;
        std::string looksLike;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"a space between letters", "A B", "A B"},
        {"every digit", "0123456789", "0123456789"},
        {"every capital", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"lower case as capitals", "kelto az", "KELTO AZ"},
        {"bytes next to the digit and letter ranges", "/:@[`{Q", "      Q"},
        {"control bytes", std::string("\0\t\n\x7f", 4) + "X", "    X"},
        {"bytes 0x80 to 0xFF", highBytes, ""},
        {"bytes 0x80 and up take their advance",
         "\x80\xc1\xff"
         "Z",
         "   Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn([&] { drawString(c.text, textX, textY, textW, textH, 1, 1, 1); }),
                  expectedLayout(c.looksLike));
    }
}

TEST_F(DrawTest, DrawNumDrawsDecimalDigitsAndASignedDash) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0"},
        {7, "7"},
        {1205, "1205"},  // digits at originX 0.5w, 1.5w, 2.5w, 3.5w
        {10, "10"},
        {INT32_MAX, "2147483647"},
        {-7, "-7"},
        {-1205, "-1205"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& [n, looksLike] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(drawn([&] { drawNum(n, textX, textY, textW, textH, 1, 1, 1); }),
                  expectedLayout(looksLike));
    }
}

TEST_F(DrawTest, LeavesTheMatrixStackAndSetsTheColour) {
    glTranslatef(3, -4, 0);
    GLfloat before[16];
    GLint depthBefore = 0;
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

    const std::vector<std::function<void()>> draws = {
        [] { drawString("FPS", -35, 45, 10, 12, 0.25f, 0.5f, 0.75f); },
        [] { drawNum(-42, 30, 45, 10, 12, 0.25f, 0.5f, 0.75f); },
    };
    for (const auto& draw : draws) {
        glColor4f(0, 0, 0, 1);
        draw();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLfloat after[16];
        GLint depthAfter = 0;
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
        EXPECT_EQ(depthAfter, depthBefore);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.25f);
        EXPECT_FLOAT_EQ(colour[1], 0.5f);
        EXPECT_FLOAT_EQ(colour[2], 0.75f);
        EXPECT_FLOAT_EQ(colour[3], 0.4f);
    }
}

}  // namespace
