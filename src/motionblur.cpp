#include "motionblur.h"

#include <SDL.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "host.h"

BlurPath chooseBlurPath(const BlurOffer& offer) {
    if (offer.textureFits && (offer.textureChosen || !offer.accumulationBuffer)) {
        return BlurPath::texture;
    }
    return offer.accumulationBuffer ? BlurPath::accumulationBuffer : BlurPath::none;
}

namespace {

// OpenGL 1.1 textures have power-of-two sides: the drawn area fills the
// corner of one.
uint32_t textureSide(int32_t areaSide) {
    return std::bit_ceil(static_cast<uint32_t>(areaSide));
}

// Whether the driver makes a texture that holds the area.
bool textureHolds(const ScreenArea& area) {
    const auto width = textureSide(area.width);
    const auto height = textureSide(area.height);
    const auto largest = static_cast<uint32_t>(std::numeric_limits<GLsizei>::max());
    if (width > largest || height > largest) {
        return false;
    }
    return rgbTextureFits(static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

}  // namespace

BlurPath blurPathOfWindow(bool accumulationRequested, const ScreenArea& area) {
    const char* chosen = std::getenv("KELTO_MOTION_BLUR");
    return chooseBlurPath({accumulationRequested && accumulationRedBits() > 0,
                           chosen != nullptr && std::string_view(chosen) == "texture",
                           textureHolds(area)});
}

MotionBlur::MotionBlur(const MotionBlurSettings& settings, BlurPath path, const ScreenArea& area,
                       std::function<void()> show)
    : settings_(settings),
      show_(show ? std::move(show) : SDL_GL_SwapBuffers),
      path_(path),
      area_(area) {
    if (path_ != BlurPath::texture) {
        return;
    }
    const auto textureWidth = textureSide(area.width);
    const auto textureHeight = textureSide(area.height);
    maxS_ = static_cast<float>(area.width) / static_cast<float>(textureWidth);
    maxT_ = static_cast<float>(area.height) / static_cast<float>(textureHeight);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, rgbInternalFormat(GL_RGB8), static_cast<GLsizei>(textureWidth),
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
// is shown as it is, or kept in the texture for the next pass. The first pass
// of a picture that is not shown at once is kept as it was drawn, its weight
// applied when the next pass blends it in: one quad fewer a picture, and no
// rounding of the scaled pass to 8 bits.
void MotionBlur::presentThroughTexture(bool show) {
    if (!gatheredAny_ && !show) {
        keepInTexture(settings_.accum);
        return;
    }
    blendGatheredUnderPass();
    if (show) {
        show_();
        gatheredAny_ = false;
    } else {
        keepInTexture(1);
    }
}

// One quad over the drawn area, blended as source x 1 + window x source
// alpha: its colour is the gathered texture scaled by mult and the weight it
// was kept with (or black when nothing is gathered), and its alpha is accum.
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
    const float mult = gatheredAny_ ? settings_.mult * gatheredWeight_ : 0;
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

void MotionBlur::keepInTexture(float weight) {
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area_.x, area_.y, area_.width, area_.height);
    glPopAttrib();
    gatheredAny_ = true;
    gatheredWeight_ = weight;
}
