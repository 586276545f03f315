// The desktop's side of host.h: the GL and SDL calls themselves, and the
// picture folder followed by LivePictures.
#include "host.h"

#include <GL/glu.h>
#include <SDL.h>

#include "livepictures.h"
#include "screensaverwindow.h"

namespace {

// Adapts LivePictures to PictureProvider. follow always returns false, so on the desktop an
// arrival never makes framePass clear the objects on screen.
class FolderPictures : public PictureProvider {
public:
    FolderPictures(const PictureSource& source, const PictureLimits& limits)
        : live(source, limits) {}
    void loadListing(TextureRegistry& registry) override { live.loadListing(registry); }
    // late is timer->isDropFrame() from framePass: the pass being run is a drop frame.
    bool follow(TextureRegistry& registry, bool late) override {
        live.follow(registry, late);
        return false;
    }

private:
    LivePictures live;
};

}  // namespace

// On the desktop the loop runs on the caller's stack. end() is called exactly once, after the
// first pass that returns false.
int32_t runFrames(std::function<bool()> pass, std::function<int32_t()> end) {
    while (pass()) {
    }
    return end();
}

int32_t displayBitsPerPixel() {
    return SDL_GetVideoInfo()->vfmt->BitsPerPixel;
}

std::optional<WindowSize> drawableSizeNow() {
    return ScreensaverWindow::size();
}

void pauseFor(uint32_t ms) {
    SDL_Delay(ms);
}

void lookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
            float upX, float upY, float upZ) {
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}

void drawQuads(std::span<const uint32_t> indices) {
    // The index count is the span's size, so it should be a multiple of four for whole quads.
    glDrawElements(GL_QUADS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
}

GLint rgbInternalFormat(GLint asked) {
    // The desktop keeps whatever format was asked for, e.g. 3 or GL_RGB8.
    return asked;
}

// The proxy answers for the size and the format together.
bool rgbTextureFits(GLsizei width, GLsizei height) {
    // A proxy query allocates no texture; when GL cannot make one, it reports a width of 0.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
    GLint madeWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    return madeWidth != 0;
}

GLint accumulationRedBits() {
    GLint redBits = 0;
    glGetIntegerv(GL_ACCUM_RED_BITS, &redBits);
    return redBits;
}

std::unique_ptr<PictureProvider> openPictures(const PictureSource& source,
                                              const PictureLimits& limits) {
    // The caller owns the provider.
    return std::make_unique<FolderPictures>(source, limits);
}
