/*
 * Opens an SDL OpenGL window for tests, clears it to black with the program's fixed GL state, and
 * reads the back buffer as RGB bytes; SDL stays up until the window is destroyed.
 */
#include "glwindow.h"

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kelto.h"

GlWindow::GlWindow(int width, int height, bool accumulation) : width_(width), height_(height) {
    // A window as the programs open it: on sdl12-compat, without its scaling.
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    requestGlBuffers(accumulation);
    SDL_Surface* screen = SDL_SetVideoMode(width, height, 0, SDL_OPENGL);
    if (screen == nullptr && accumulation) {
        // As the programs do where no visual has an accumulation buffer.
        withdrawAccumulationRequest();
        screen = SDL_SetVideoMode(width, height, 0, SDL_OPENGL);
    }
    if (screen == nullptr) {
        std::string reason = SDL_GetError();
        // The reason is copied first; the destructor will not run after this throw, so SDL is shut
        // down here.
        SDL_Quit();
        throw std::runtime_error("SDL_SetVideoMode: " + reason);
    }
    resetView();
}

GlWindow::~GlWindow() {
    SDL_Quit();
}

void GlWindow::resetView() const {
    glClearColor(0, 0, 0, 0);
    setUpFixedGlState({0, 0, width_, height_});
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> GlWindow::readPixels() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 3);
    // Rows pack with no padding, so a width of 3 gives 9 bytes per row, matching the vector's
    // size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GlWindow::pixelAt(int x, int y, uint8_t rgb[3]) const {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // GL counts rows from the bottom: with height 480, y 0 reads row 479.
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
