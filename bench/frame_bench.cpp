// The GL work of one drawn frame, piece by piece, in one process so that the
// pieces are timed under the same conditions: the clear alone, the clear and
// the ready-go mesh, and those with the statistics overlay on top. Each
// iteration ends with glFinish, so the rasterizer's share is counted, but not
// the copy of the frame to the window. The difference of the last two is
// what the overlay costs a frame.
//
// Run on an X display (Xvfb) from anywhere: the font is read from the demo.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "letter.h"
#include "readygo.h"
#include "texture.h"
#include "vector.h"

namespace {

// A picture of the size the benchmarks' pictures have, made in memory, in
// the corner of its power-of-two texture.
TextureImage syntheticImage(int width, int height) {
    TextureImage image;
    image.width = 1024;
    image.height = 1024;
    image.usedWidth = image.fileWidth = width;
    image.usedHeight = image.fileHeight = height;
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * 3; ++i) {
            const int at = y * image.width * 3 + i;
            image.rgb[static_cast<size_t>(at)] = static_cast<uint8_t>(at * 7 + at / 4096);
        }
    }
    return image;
}

struct Scene {
    std::shared_ptr<Texture> texture;
    std::unique_ptr<ReadyGo> object;
};

// The programs' window, projection and font, made once for all benchmarks.
Scene& scene() {
    static Scene* made = [] {
        setenv("SDL_VIDEODRIVER", "x11", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            throw std::runtime_error(SDL_GetError());
        }
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        if (SDL_SetVideoMode(640, 480, 0, SDL_OPENGL) == nullptr) {
            throw std::runtime_error(SDL_GetError());
        }
        glClearColor(0, 0, 0.2f, 0);
        glViewport(0, 0, 640, 480);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 640.0 / 480.0, 0.1, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_DEPTH_TEST);
        if (chdir(KELTO_SOURCE_DIR "/demo") != 0) {
            throw std::runtime_error("no demo directory");
        }
        loadFont();
        auto* built = new Scene;
        built->texture = std::make_shared<Texture>(syntheticImage(1024, 768));
        built->object = std::make_unique<ReadyGo>(built->texture, ReadyGoLook{spinWarp, true},
                                                  makeVector(10, 10, -200), makeVector(0, 0, 0));
        return built;
    }();
    return *made;
}

void clearAndLook() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(240, 240, -500, 240, 240, 0, 0, -1, 0);
}

// The four lines of the statistics overlay, with values of a typical run.
void drawOverlay() {
    glLoadIdentity();
    gluLookAt(240, 240, -500, 240, 240, 0, 0, -1, 0);
    glDisable(GL_TEXTURE_2D);
    drawString("FPS", -35, 45, 10, 12, 1, 1, 1);
    drawNum(287, 30, 45, 10, 12, 1, 1, 1);
    drawString("FRAMES", -35, 60, 10, 12, 1, 1, 1);
    drawNum(12345, 30, 60, 10, 12, 1, 1, 1);
    drawString("DROPS", -35, 75, 10, 12, 1, 1, 1);
    drawNum(0, 30, 75, 10, 12, 1, 1, 1);
    drawString("OBJS", -35, 90, 10, 12, 1, 1, 1);
    drawNum(1, 30, 90, 10, 12, 1, 1, 1);
}

// The object ages 1 to 299 over the iterations, as on screen.
void drawMesh(Scene& drawn) {
    drawn.object->move();
    if (!drawn.object->exists()) {
        drawn.object = std::make_unique<ReadyGo>(drawn.texture, ReadyGoLook{spinWarp, true},
                                                 makeVector(10, 10, -200), makeVector(0, 0, 0));
        drawn.object->move();
    }
    drawn.object->draw();
}

void clearOnly(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        clearAndLook();
        glFinish();
    }
}

void meshFrame(benchmark::State& state) {
    Scene& drawn = scene();
    for (auto _ : state) {
        clearAndLook();
        drawMesh(drawn);
        glFinish();
    }
}

void meshFrameWithOverlay(benchmark::State& state) {
    Scene& drawn = scene();
    for (auto _ : state) {
        clearAndLook();
        drawMesh(drawn);
        drawOverlay();
        glFinish();
    }
}

void overlayOnly(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        clearAndLook();
        drawOverlay();
        glFinish();
    }
}

BENCHMARK(clearOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(meshFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(meshFrameWithOverlay)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(overlayOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
