/*
 * Loads a 5 by 5 block font from a text file into the digit and letter tables, and draws text and
 * integers with it in immediate-mode GL. loadFontFrom reads the whole file and works out the row
 * stride from its line ends. It checks the length, then copies every cell, walking the glyphs
 * through fontGlyph in file order. drawString and drawNum turn their input into a list of glyph
 * pointers. drawGlyphs then sets the translation and colour, opens one GL_QUADS block and calls
 * drawLetter per entry, which emits the quads that glyphQuads computes.
 */
#include "letter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>

#include "log.h"
#include "myio.h"

namespace {

const char* const fontFileName = "moji.txt";
constexpr size_t glyphRows = 5;
constexpr size_t glyphCols = 5;
// 36 is the 10 digits followed by the 26 letters, the order fontGlyph maps file indices to.
constexpr size_t fontGlyphCount = 36;

// constexpr so the tables below can be constinit; every cell is 0xFF, which is not a space, so
// glyphQuads draws each cell as filled.
template <size_t N>
constexpr std::array<Glyph, N> unloadedGlyphs() {
    std::array<Glyph, N> glyphs{};
    for (Glyph& glyph : glyphs) {
        for (auto& row : glyph) {
            row.fill(0xFF);
        }
    }
    return glyphs;
}

// The font file holds only digits and letters; a negative number still needs
// its sign, or it would read as a positive one.
constexpr Glyph minusGlyph = {{
    {' ', ' ', ' ', ' ', ' '},
    {' ', ' ', ' ', ' ', ' '},
    {' ', '#', '#', '#', ' '},
    {' ', ' ', ' ', ' ', ' '},
    {' ', ' ', ' ', ' ', ' '},
}};

// Example: a first row "#####\r\n" has '\r' at index 5 and '\n' at 6, giving stride 7; anything
// else, including a file of 6 bytes or fewer, gives 6.
size_t rowStrideOf(const std::string& font) {
    // A font saved with CR LF line ends shows it at the end of its first row.
    return font.size() > glyphCols + 1 && font[glyphCols] == '\r' && font[glyphCols + 1] == '\n'
               ? glyphCols + 2
               : glyphCols + 1;
}

// glyph times 5 plus row is the line number in the file; times the stride plus col is the byte.
// Example: glyph 35, row 4, col 4, stride 6 gives 179 * 6 + 4 = 1078.
size_t cellOffset(size_t glyph, size_t row, size_t col, size_t rowStride) {
    return (glyph * glyphRows + row) * rowStride + col;
}

// Glyphs in file order: the digits, then the letters.
Glyph& fontGlyph(size_t index) {
    // Index 0 to 9 picks a digit; 10 to 35 picks letter index - 10.
    return index < digitGlyphs.size() ? digitGlyphs[index]
                                      : letterGlyphs[index - digitGlyphs.size()];
}

// Lower case folds onto the same capital glyph; null means draw nothing but keep the advance.
const Glyph* glyphForByte(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
        return &letterGlyphs[byte - 'A'];
    }
    if (byte >= 'a' && byte <= 'z') {
        return &letterGlyphs[byte - 'a'];
    }
    if (byte >= '0' && byte <= '9') {
        return &digitGlyphs[byte - '0'];
    }
    return nullptr;
}

std::vector<const Glyph*> numberGlyphs(int32_t n) {
    // The magnitude as unsigned, so that the smallest integer has one.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    std::vector<const Glyph*> glyphs;
    // do-while so that 0 still yields one digit. Digits are collected lowest first, then reversed
    // with the sign: -45 collects 5, 4, minus and draws minus, 4, 5.
    do {
        glyphs.push_back(&digitGlyphs[magnitude % 10]);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) {
        glyphs.push_back(&minusGlyph);
    }
    std::reverse(glyphs.begin(), glyphs.end());
    return glyphs;
}

// A null glyph draws nothing but still takes its advance.
void drawGlyphs(const std::vector<const Glyph*>& glyphs, int32_t x, int32_t y, float w, float h,
                float r, float g, float b) {
    // The push/pop pair leaves the caller's matrix as it was. A cell is 2 * w/16 = w/8 wide, so 5
    // cells span 5w/8 of the w advance. It is 2 * h/12 = h/6 high, so 5 rows give 5h/6. The inner
    // quads are half the outer size.
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    glColor4f(r, g, b, 0.4f);
    const float halfW = w / 16;
    const float halfH = h / 12;
    glBegin(GL_QUADS);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i] != nullptr) {
            // Glyph i's origin is (i + 0.5) * w to the right of x, even when earlier entries were
            // null.
            drawLetter(*glyphs[i], (static_cast<float>(i) + 0.5f) * w, halfW, halfH, halfW * 0.5f,
                       halfH * 0.5f);
        }
    }
    glEnd();
    glPopMatrix();
}

}  // namespace

constinit std::array<Glyph, 10> digitGlyphs = unloadedGlyphs<10>();
constinit std::array<Glyph, 26> letterGlyphs = unloadedGlyphs<26>();

std::vector<Quad> glyphQuads(const Glyph& glyph, float originX, float halfW, float halfH,
                             float innerHalfW, float innerHalfH) {
    std::vector<Quad> quads;
    for (size_t row = 0; row < glyphRows; ++row) {
        for (size_t col = 0; col < glyphCols; ++col) {
            if (glyph[row][col] == ' ') {
                continue;
            }
            // col - 1 puts column 1 on originX: with halfW 2 and originX 10, column 0 is centred
            // at 6 and column 4 at 22. row - 2 centres row 2 on y 0.
            const float cx = (static_cast<float>(col) - 1) * halfW * 2 + originX;
            const float cy = (static_cast<float>(row) - 2) * halfH * 2;
            quads.push_back({cx - halfW, cy - halfH, cx + halfW, cy + halfH});
            quads.push_back({cx - innerHalfW, cy - innerHalfH, cx + innerHalfW, cy + innerHalfH});
        }
    }
    return quads;
}

void drawLetter(const Glyph& glyph, float originX, float halfW, float halfH, float innerHalfW,
                float innerHalfH) {
    // Corners go in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1), one quad per four vertices of
    // the caller's block.
    for (const Quad& quad : glyphQuads(glyph, originX, halfW, halfH, innerHalfW, innerHalfH)) {
        glVertex3f(quad.x0, quad.y0, 0.0f);
        glVertex3f(quad.x1, quad.y0, 0.0f);
        glVertex3f(quad.x1, quad.y1, 0.0f);
        glVertex3f(quad.x0, quad.y1, 0.0f);
    }
}

void loadFont() {
    loadFontFrom(fontFileName);
}

void loadFontFrom(const std::string& fileName) {
    const std::string font = readWholeFile(fileName);
    const size_t rowStride = rowStrideOf(font);
    // The last byte read is the last cell of glyph 35: 1079 bytes for LF rows, (179 * 7 + 4) + 1 =
    // 1258 for CR LF rows.
    const size_t needed =
        cellOffset(fontGlyphCount - 1, glyphRows - 1, glyphCols - 1, rowStride) + 1;
    // Checked before any cell is taken, so a refused file leaves the tables whole.
    if (font.size() < needed) {
        // Log::error throws FatalError after logging, so the copy loop below never runs on a short
        // file.
        Log::error(fileName +
                   ": font file too short: " + intToString(static_cast<int32_t>(font.size())) +
                   " bytes, needs at least " + intToString(static_cast<int32_t>(needed)));
    }
    for (size_t index = 0; index < fontGlyphCount; ++index) {
        Glyph& glyph = fontGlyph(index);
        for (size_t row = 0; row < glyphRows; ++row) {
            for (size_t col = 0; col < glyphCols; ++col) {
                // Bytes are copied as they are; glyphQuads treats only a space as empty.
                glyph[row][col] =
                    static_cast<uint8_t>(font[cellOffset(index, row, col, rowStride)]);
            }
        }
    }
}

void drawString(const std::string& text, int32_t x, int32_t y, float w, float h, float r, float g,
                float b) {
    std::vector<const Glyph*> glyphs;
    // One entry per byte, nulls included, so the advance matches the text length.
    glyphs.reserve(text.size());
    for (const char byte : text) {
        glyphs.push_back(glyphForByte(static_cast<unsigned char>(byte)));
    }
    drawGlyphs(glyphs, x, y, w, h, r, g, b);
}

void drawNum(int32_t n, int32_t x, int32_t y, float w, float h, float r, float g, float b) {
    drawGlyphs(numberGlyphs(n), x, y, w, h, r, g, b);
}
