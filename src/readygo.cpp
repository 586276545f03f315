/*
 * Builds and draws the warped picture mesh of a ReadyGo. The constructor computes the index and
 * texture coordinate tables once. Each draw asks warpMesh for the 33 x 33 vertex positions at the
 * current life fraction and hands all three arrays to drawMesh. The constructor's random draws
 * come in a fixed order, the texture's before the warp's, and move only advances the frame count
 * and position that draw and exists read.
 */
#include "readygo.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "host.h"
#include "mymath.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr int cellsPerSide = 32;
constexpr int verticesPerSide = cellsPerSide + 1;

// Blends (u, v) a fraction m of the way towards its place on the disc: angle
// a, radius r.
void blendTowardsDisc(float m, float r, float a, float& u, float& v) {
    const float s = std::sin(a);
    const float c = std::cos(a);
    // At m = 0 the point is unchanged, at m = 1 it sits on the disc, and at m = 0.5 it lies
    // halfway between.
    u = m * r * s + (1.0f - m) * u;
    v = m * r * c + (1.0f - m) * v;
}

// One candidate only, but the pick still makes its draw: the programs'
// sequences of random numbers depend on it.
WarpFunction pickWarp(WarpFunction programWarp) {
    const std::array<WarpFunction, 1> warps = {programWarp};
    return warps[static_cast<size_t>(randInt(static_cast<int32_t>(warps.size())))];
}

}  // namespace

void spinWarp(float t, float& u, float& v) {
    // The angle grows with (t + 1) squared, so the disc turns faster over the life, and the radius
    // falls as t rises.
    const float a = (u + 1.0f) * pi + 30.0f * (t + 1.0f) * (t + 1.0f);
    const float r = (v + 1.0f - t) * 0.5f;
    // m climbs from 0 to 1 over the first quarter of the life (t = 0.1 gives 0.4) and stays 1
    // after that.
    const float m = 4.0f * std::min(t, 0.25f);
    blendTowardsDisc(m, r, a, u, v);
}

void swirlWarp(float t, float& u, float& v) {
    // Each quarter past the first applies the disc mapping once more: at t = 0.6 the loop runs
    // twice and the blend below runs with m = 0.4.
    while (t > 0.25f) {
        const float r = (v + 1.0f) * 0.5f;
        const float a = (u + 1.0f) * pi;
        u = r * std::sin(a);
        v = r * std::cos(a);
        t = t - 0.25f;
    }
    // The loop stops one application early at a quarter mark, where this
    // blend then runs with m = 1: the motion is continuous across the marks.
    const float m = 4.0f * t;
    blendTowardsDisc(m, (v + 1.0f) * 0.5f, (u + 1.0f) * pi, u, v);
}

float lifeFraction(int32_t frame) {
    return static_cast<float>(frame) / static_cast<float>(readyGoLife);
}

std::array<float, 4> readyGoColour(const ReadyGoLook& look, int32_t frame) {
    if (!look.fades) {
        return {1, 1, 1, 1};
    }
    // At frame 150 the level is 0.5, and alpha stays 1 throughout.
    const float level = 1.0f - lifeFraction(frame);
    return {level, level, level, 1};
}

MeshIndices buildMeshIndices() {
    MeshIndices indices{};
    for (uint32_t row = 0; row < cellsPerSide; ++row) {
        for (uint32_t col = 0; col < cellsPerSide; ++col) {
            // Vertices are numbered row by row, 33 to a row, so cell (1, 0) uses vertices 33, 34,
            // 67 and 66.
            const uint32_t first = row * verticesPerSide + col;
            const size_t q = row * cellsPerSide + col;
            indices[4 * q] = first;
            indices[4 * q + 1] = first + 1;
            indices[4 * q + 2] = first + verticesPerSide + 1;
            indices[4 * q + 3] = first + verticesPerSide;
        }
    }
    return indices;
}

MeshPairs buildMeshTexCoords(std::span<const float, 4> rect) {
    const float minS = rect[0];
    const float minT = rect[1];
    const float maxS = rect[2];
    const float maxT = rect[3];
    MeshPairs coords{};
    for (int row = 0; row < verticesPerSide; ++row) {
        for (int col = 0; col < verticesPerSide; ++col) {
            const size_t k = static_cast<size_t>(row * verticesPerSide + col);
            // The two weights add up to 32/32, so column 0 gives minS and column 32 gives maxS. t
            // runs the other way, from maxT at row 0 down to minT at row 32.
            coords[2 * k] = minS * static_cast<float>(cellsPerSide - col) / 32.0f +
                            maxS * static_cast<float>(col) / 32.0f;
            coords[2 * k + 1] = maxT * static_cast<float>(cellsPerSide - row) / 32.0f +
                                minT * static_cast<float>(row) / 32.0f;
        }
    }
    return coords;
}

void drawMesh(const MeshPairs& positions, const MeshPairs& texCoords, const MeshIndices& indices) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    drawQuads(indices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void warpMesh(WarpFunction warp, float t, MeshPairs& positions) {
    const int half = cellsPerSide / 2;
    for (int i = -half; i <= half; ++i) {
        for (int j = -half; j <= half; ++j) {
            // i is the column and j the row, each from -16 to 16, so u and v start in [-1, 1] and
            // unwarped positions run from 140 to 340.
            float u = static_cast<float>(i) / 16.0f;
            float v = static_cast<float>(j) / 16.0f;
            warp(t, u, v);
            // This k is the same row-major vertex number that buildMeshIndices and
            // buildMeshTexCoords use.
            const size_t k = static_cast<size_t>((i + half) + verticesPerSide * (j + half));
            positions[2 * k] = 240.0f + 100.0f * u;
            positions[2 * k + 1] = 240.0f + 100.0f * v;
        }
    }
}

ReadyGo::ReadyGo(const ReadyGoLook& look, Vector pos, Vector vel)
    : ReadyGo(randomTexture(), look, pos, vel) {}

// meshTexCoords is declared before the texture member, so it is built from the parameter before
// that parameter is moved into the member.
ReadyGo::ReadyGo(std::shared_ptr<Texture> texture, const ReadyGoLook& look, Vector pos, Vector vel)
    : meshTexCoords(buildMeshTexCoords(texture->texCoords())),
      meshIndices(buildMeshIndices()),
      texture(std::move(texture)),
      look(look),
      warp(pickWarp(look.warp)),
      pos(pos),
      vel(vel) {}

bool ReadyGo::exists() {
    return frame < readyGoLife;
}

void ReadyGo::move() {
    ++frame;
    pos.add(vel);
}

void ReadyGo::draw() {
    glEnable(GL_TEXTURE_2D);
    texture->bind();
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    // This check keeps the t passed to the warps below 1.
    if (frame < readyGoLife) {
        const std::array<float, 4> colour = readyGoColour(look, frame);
        glColor4f(colour[0], colour[1], colour[2], colour[3]);
        // This sets magnification on the texture bound just above, so enlarged texels are not
        // smoothed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        MeshPairs positions;
        warpMesh(warp, lifeFraction(frame), positions);
        drawMesh(positions, meshTexCoords, meshIndices);
    }
    glPopMatrix();
}
