// readygo: ReadyGo, the scene's one kind of object. It shows a picture of
// the texture registry as a flat mesh of 32 x 32 cells and, over a life of
// 300 moves, warps the mesh vertex by vertex into a disc.
//
// The two programs differ only by their ReadyGoLook: the warp (spinWarp: a
// blend into a disc that spins faster and shrinks; swirlWarp: the disc
// mapping applied once more every quarter of the life) and whether the colour
// fades from white to black over the life or stays white.
//
// The mesh indices and texture coordinates are built once per object; every
// draw computes the 33 x 33 warped positions afresh into a stack array, so
// nothing is allocated per frame. The positions and the colour are pure
// functions (warpMesh, readyGoColour) that draw() hands to GL.
//
// Edge cases:
// - exists() is true for 299 moves and false from the 300th on; draw() with
//   300 moves or more sets up the matrix and the texture and draws no cells.
// - The warps take t from 0 (identity: the flat 200 x 200 square from
//   (140, 140) to (340, 340)) up to below 1, as draw() passes them.
// - Unwarped, the picture's bottom row lies at y = 140 and its top row at
//   y = 340.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "texture.h"
#include "vector.h"

// Replaces u and v (each from -1 to 1 before the warp) in place, for the
// life fraction t.
using WarpFunction = void (*)(float t, float& u, float& v);

void spinWarp(float t, float& u, float& v);
void swirlWarp(float t, float& u, float& v);

struct ReadyGoLook {
    WarpFunction warp;  // the program's warp
    bool fades;  // true: colour fades from white to black over the life; false: white throughout
};

constexpr int32_t readyGoLife = 300;

// Two floats per vertex, vertex k = row * 33 + column.
using MeshPairs = std::array<float, 33 * 33 * 2>;
// Four vertex numbers per cell, cell q = row * 32 + column.
using MeshIndices = std::array<uint32_t, 32 * 32 * 4>;

// frame / 300 as a 32-bit float.
float lifeFraction(int32_t frame);

// The RGBA drawing colour after `frame` moves.
std::array<float, 4> readyGoColour(const ReadyGoLook& look, int32_t frame);

// Cell corners (row, col), (row, col + 1), (row + 1, col + 1), (row + 1, col)
// of every cell.
MeshIndices buildMeshIndices();

// The s, t of every vertex over the rectangle (minS, minT, maxS, maxT):
// column 0 the picture's left edge, row 0 its bottom row.
MeshPairs buildMeshTexCoords(std::span<const float, 4> rect);

// One indexed draw of the 1024 cells from client-side arrays, with the
// current texture, colour and matrices.
void drawMesh(const MeshPairs& positions, const MeshPairs& texCoords, const MeshIndices& indices);

// The drawn x, y of every vertex: 240 + 100 u and 240 + 100 v after the warp,
// u = column / 16 - 1 and v = row / 16 - 1 before it.
void warpMesh(WarpFunction warp, float t, MeshPairs& positions);

class ReadyGo {
public:
    // Takes randomTexture() first (one draw), then as below.
    ReadyGo(const ReadyGoLook& look, Vector pos, Vector vel);
    // Builds the mesh for the texture, then picks the warp (one draw). The
    // object keeps the texture alive for as long as it exists.
    ReadyGo(std::shared_ptr<Texture> texture, const ReadyGoLook& look, Vector pos, Vector vel);
    virtual ~ReadyGo() = default;

    virtual bool exists();
    virtual void move();
    virtual void draw();

    // Moves since creation.
    int32_t age() const { return frame; }
    Vector position() const { return pos; }

    // The s, t of every vertex: column 0 the picture's left edge, row 0 its
    // bottom row.
    const MeshPairs meshTexCoords;
    // Cell corners (row, col), (row, col + 1), (row + 1, col + 1), (row + 1, col).
    const MeshIndices meshIndices;

private:
    std::shared_ptr<Texture> texture;
    int32_t frame = 0;
    ReadyGoLook look;
    WarpFunction warp;
    Vector pos;
    Vector vel;
};
