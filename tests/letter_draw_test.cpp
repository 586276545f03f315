// The block font drawn in a GL window, read back in feedback mode: where each
// byte's cells land, and the GL state drawing leaves behind.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "glwindow.h"
#include "letter.h"
#include "log.h"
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
        std::filesystem::copy_file(demoPath("moji.txt"), scratch.path() + "/moji.txt");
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
    for (const auto& [number, looksLike] : cases) {
        SCOPED_TRACE(number);
        // A copy for the lambda: clang before 16 cannot capture a structured binding.
        const int32_t n = number;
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
