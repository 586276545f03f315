// The page's side of host.h: the frame loop run from the browser's
// animation frames, the GL calls that Emscripten's emulation of OpenGL 1.1
// gets wrong made another way, the pictures the page hands in (see
// webpictures.h), and the canvas's size followed.
#include "host.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "kelto.h"
#include "webpictures.h"

namespace {

struct FrameLoop {
    std::function<bool()> pass;
    std::function<int32_t()> end;
};

FrameLoop frameLoop;

void runOnePass() {
    try {
        if (!frameLoop.pass()) {
            emscripten_cancel_main_loop();
            frameLoop.end();
        }
    } catch (const std::exception& error) {
        emscripten_cancel_main_loop();
        reportFatalError(error);
    }
}

// The page tells the canvas's size in pixels (Module.keltoCanvasSize), as it
// told it at start in kelto.rc. Emscripten's own setter, the one SDL's video
// mode uses, keeps its idea of the canvas's size with the canvas's; with
// noUpdates it queues no resize event, as the program follows the size
// itself. Setting a canvas's size clears it, even to the same size.
EM_JS(void, followCanvasSize, (int32_t * size), {
    const pixels = Module.keltoCanvasSize();
    if (Module.canvas.width != pixels[0] || Module.canvas.height != pixels[1]) {
        Module.setCanvasSize(pixels[0], pixels[1], true);
    }
    HEAP32[size >> 2] = pixels[0];
    HEAP32[(size >> 2) + 1] = pixels[1];
});

std::array<float, 3> normalised(std::array<float, 3> v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) {
        return v;
    }
    return {v[0] / length, v[1] / length, v[2] / length};
}

std::array<float, 3> cross(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

int32_t runFrames(std::function<bool()> pass, std::function<int32_t()> end) {
    frameLoop = {std::move(pass), std::move(end)};
    // 0: at the browser's animation frames. Simulating an endless loop
    // leaves run() at once; its caller's code after it never runs.
    emscripten_set_main_loop(runOnePass, 0, true);
    return 0;
}

int32_t displayBitsPerPixel() {
    return 32;
}

std::optional<WindowSize> drawableSizeNow() {
    int32_t size[2] = {};
    followCanvasSize(size);
    return WindowSize{size[0], size[1]};
}

void pauseFor(uint32_t) {}

// The emulation's gluLookAt leaves the matrix as it was: the same matrix as
// GLU's, multiplied in.
void lookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
            float upX, float upY, float upZ) {
    const auto forward = normalised({centreX - eyeX, centreY - eyeY, centreZ - eyeZ});
    const auto side = normalised(cross(forward, {upX, upY, upZ}));
    const auto up = cross(side, forward);
    const GLfloat matrix[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                                side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    glMultMatrixf(matrix);
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

// The emulation draws no GL_QUADS from indices and reads 32-bit indices as
// 16-bit ones: each quad goes as two triangles of 16-bit indices.
void drawQuads(std::span<const uint32_t> indices) {
    static std::vector<GLushort> triangles;
    triangles.clear();
    for (size_t quad = 0; quad + 3 < indices.size(); quad += 4) {
        for (const size_t corner : {0, 1, 2, 0, 2, 3}) {
            triangles.push_back(static_cast<GLushort>(indices[quad + corner]));
        }
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.size()), GL_UNSIGNED_SHORT,
                   triangles.data());
}

// WebGL makes a texture only where the internal format is the format.
GLint rgbInternalFormat(GLint) {
    return GL_RGB;
}

// The emulation has no proxy textures.
bool rgbTextureFits(GLsizei width, GLsizei height) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return width <= largest && height <= largest;
}

// A page's canvas has no accumulation buffer.
GLint accumulationRedBits() {
    return 0;
}

std::unique_ptr<PictureProvider> openPictures(const PictureSource& source,
                                              const PictureLimits& limits) {
    return std::make_unique<PagePictures>(source.folder, limits);
}
