// letter: the block font. Text is drawn as 5 x 5 grids of cells, each filled
// cell as two concentric quads (outer, then inner), in one GL_QUADS block per
// call. The 36 glyphs, digits 0 to 9 then capitals A to Z, come from the font
// file "moji.txt" in the current directory.
//
// Font file: 36 glyphs of 5 rows, top row first; a row is 5 cell bytes (left
// to right) and a line end. A space is an empty cell, any other byte a filled
// one. Line ends are LF or CR LF: the file is taken as CR LF when its first
// row ends with CR LF, and all its rows are then read 7 bytes apart instead
// of 6. Bytes after the last glyph are ignored.
//
// Edge cases:
// - Until loadFont has run every cell is 0xFF, so every cell counts as filled.
// - A missing or unreadable "moji.txt" is a FatalError
//   "Cannot open or create file 'moji.txt'"; a file too short to hold all 36
//   glyphs is refused through Log::error, naming the size it needs, and the
//   tables keep what they held.
// - drawString draws a lower-case letter as its capital; any other byte
//   without a glyph (space, punctuation, control bytes, 0x80 to 0xFF) draws
//   nothing but still takes its advance.
// - drawNum draws a negative number as a dash (the middle row, three cells
//   wide) followed by the digits of its magnitude; the smallest integer
//   included. No leading zeros, no filling to a width.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// glyph[row][col], row 0 at the top (the smallest y).
using Glyph = std::array<std::array<uint8_t, 5>, 5>;

extern std::array<Glyph, 10> digitGlyphs;
extern std::array<Glyph, 26> letterGlyphs;

// One quad as drawLetter emits it: (x0, y0), (x1, y0), (x1, y1), (x0, y1),
// where x0 = centre - half width and x1 = centre + half width (likewise y).
struct Quad {
    float x0;
    float y0;
    float x1;
    float y1;
};

// The quads of one glyph whose character origin is originX, y 0: per filled
// cell in row-major order its outer quad (halfW, halfH) then its inner quad
// (innerHalfW, innerHalfH), both centred on the cell. Cells are 2 halfW wide
// and 2 halfH high and tile without gaps; column 1 is centred on originX and
// row 2 on y 0.
std::vector<Quad> glyphQuads(const Glyph& glyph, float originX, float halfW, float halfH,
                             float innerHalfW, float innerHalfH);

// Emits glyphQuads as glVertex3f calls (z 0) into the caller's
// glBegin(GL_QUADS) block; touches no other GL state.
void drawLetter(const Glyph& glyph, float originX, float halfW, float halfH, float innerHalfW,
                float innerHalfH);

// Reads the font from "moji.txt", or from the file named.
void loadFont();
void loadFontFrom(const std::string& fileName);

// Character i of the text has its origin at x + (i + 0.5) w; y is the
// vertical centre of the glyphs, which are 5h/6 high. Leaves the matrix stack
// as it was and the current colour at (r, g, b, 0.4).
void drawString(const std::string& text, int32_t x, int32_t y, float w, float h, float r, float g,
                float b);
void drawNum(int32_t n, int32_t x, int32_t y, float w, float h, float r, float g, float b);
