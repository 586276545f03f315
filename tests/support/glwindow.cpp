#include "glwindow.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "kelto.h"

GlWindow::GlWindow(int width, int height, bool accumulation) : width_(width), height_(height) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    requestGlBuffers(accumulation);
    if (SDL_SetVideoMode(width, height, 0, SDL_OPENGL) == nullptr) {
        std::string reason = SDL_GetError();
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
    setUpFixedGlState(width_, height_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> GlWindow::readPixels() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GlWindow::pixelAt(int x, int y, uint8_t rgb[3]) const {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
