#include "motionblur.h"

#include <SDL.h>

#include <bit>
#include <cstdlib>
#include <string_view>
#include <utility>

BlurPath blurPathOfWindow(bool accumulationRequested) {
    const char* chosen = std::getenv("KELTO_MOTION_BLUR");
    if (!accumulationRequested || (chosen != nullptr && std::string_view(chosen) == "texture")) {
        return BlurPath::texture;
    }
    GLint redBits = 0;
    glGetIntegerv(GL_ACCUM_RED_BITS, &redBits);
    return redBits > 0 ? BlurPath::accumulationBuffer : BlurPath::texture;
}

MotionBlur::MotionBlur(const MotionBlurSettings& settings, BlurPath path, int32_t width,
                       int32_t height, std::function<void()> show)
    : settings_(settings),
      show_(show ? std::move(show) : SDL_GL_SwapBuffers),
      path_(path),
      width_(width),
      height_(height) {
    if (path_ != BlurPath::texture) {
        return;
    }
    // OpenGL 1.1 textures have power-of-two sides: the window's pixels fill
    // the corner of one.
    const auto textureWidth = std::bit_ceil(static_cast<uint32_t>(width));
    const auto textureHeight = std::bit_ceil(static_cast<uint32_t>(height));
    maxS_ = static_cast<float>(width) / static_cast<float>(textureWidth);
    maxT_ = static_cast<float>(height) / static_cast<float>(textureHeight);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, static_cast<GLsizei>(textureWidth),
                 static_cast<GLsizei>(textureHeight), 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void MotionBlur::present(uint32_t pass) {
    const int32_t frames = settings_.frames;
    const bool show = static_cast<int32_t>(pass) % frames == frames - 1;
    if (path_ == BlurPath::accumulationBuffer) {
        presentThroughAccumulationBuffer(show);
    } else {
        presentThroughTexture(show);
    }
}

void MotionBlur::presentThroughAccumulationBuffer(bool show) {
    glAccum(GL_ACCUM, settings_.accum);
    if (show) {
        glAccum(GL_RETURN, 1.0f);
        show_();
        glClear(GL_ACCUM_BUFFER_BIT);
    } else {
        glAccum(GL_MULT, settings_.mult);
    }
}

// The back buffer becomes accum x the pass + mult x what was gathered before
// it, which is what the accumulation buffer would hand back at that point; it
// is shown as it is, or kept in the texture for the next pass.
void MotionBlur::presentThroughTexture(bool show) {
    blendGatheredUnderPass();
    if (show) {
        show_();
        gatheredAny_ = false;
    } else {
        keepInTexture();
    }
}

// One quad over the whole window, blended as source x 1 + window x source
// alpha: its colour is the gathered texture scaled by mult (or black before
// the first pass is kept), and its alpha is accum.
void MotionBlur::blendGatheredUnderPass() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    const float mult = gatheredAny_ ? settings_.mult : 0;
    glColor4f(mult, mult, mult, settings_.accum);
    if (gatheredAny_) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(maxS_, 0);
    glVertex2f(1, 0);
    glTexCoord2f(maxS_, maxT_);
    glVertex2f(1, 1);
    glTexCoord2f(0, maxT_);
    glVertex2f(0, 1);
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void MotionBlur::keepInTexture() {
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width_, height_);
    glPopAttrib();
    gatheredAny_ = true;
}
