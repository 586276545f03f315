// motionblur: blends several drawn passes into each picture shown. After
// every drawn pass, present() adds the pass to what has been gathered so far;
// once every `frames` passes it shows the result (swaps the buffers) and starts again, so the
// window shows accum x (pass n + mult x pass n-1 + mult^2 x pass n-2 + ...).
//
// Two ways to gather, the same picture within a few levels of each channel:
// - accumulationBuffer: OpenGL's accumulation buffer (glAccum), where the
//   window has one with bits in it.
// - texture: where it has none (many current drivers and virtual displays
//   offer no such visual), each pass is blended over the one before with the
//   factors and copied into a texture of the drawn area's size, all within
//   OpenGL 1.1. Each step is kept
//   in the window's own 8 bits a channel and clamped to 0..1, so weights
//   outside 0..1 (which the accumulation buffer carries through) give a
//   different picture; a weight below 0 counts as 0.
//
// Edge cases: frames of 1 shows every pass, scaled by accum. The pass number
// decides when a picture is shown: pass % frames == frames - 1. frames must
// be 1 or more (the caller refuses the rest).
//
// Main thread only, with the window's GL context current. present() leaves
// the GL state it found (the model-view matrix current, blending off).
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <functional>

#include "letterbox.h"

// none: the window has no accumulation buffer and is larger than the
// largest texture the driver makes, so there is nothing to gather in; the
// caller shows the passes as they are.
enum class BlurPath { accumulationBuffer, texture, none };

struct MotionBlurSettings {
    int32_t frames = 1;
    float accum = 0;
    float mult = 0;
};

// What a window offers motion blur, in plain values.
struct BlurOffer {
    bool accumulationBuffer = false;  // asked for, and the buffer has bits
    bool textureChosen = false;       // KELTO_MOTION_BLUR=texture
    bool textureFits = false;         // a texture can hold the drawn area
};

// The accumulation buffer where there is one, else the texture; the texture
// first where it was chosen; the other one where the first cannot be had;
// none where neither can.
BlurPath chooseBlurPath(const BlurOffer& offer);

// The path for the current window and the area it draws in. The environment
// variable KELTO_MOTION_BLUR=texture chooses the texture path whatever the
// window has, for tests and measurements of that path.
BlurPath blurPathOfWindow(bool accumulationRequested, const ScreenArea& area);

class MotionBlur {
public:
    // area: where the passes are drawn (the viewport). show: puts the back
    // buffer on the screen; empty for SDL's buffer swap. The texture path
    // makes its texture here; it lives as long as the GL context. path must
    // not be none.
    MotionBlur(const MotionBlurSettings& settings, BlurPath path, const ScreenArea& area,
               std::function<void()> show = {});

    // Gathers the pass just drawn in the back buffer; swaps the buffers when
    // it completes a picture.
    void present(uint32_t pass);

    BlurPath path() const { return path_; }

private:
    void presentThroughAccumulationBuffer(bool show);
    void presentThroughTexture(bool show);
    void blendGatheredUnderPass();
    // weight: what the texture's values are to be multiplied by to give
    // what was gathered.
    void keepInTexture(float weight);

    MotionBlurSettings settings_;
    std::function<void()> show_;
    BlurPath path_;
    ScreenArea area_;
    GLuint texture_ = 0;
    float maxS_ = 1;
    float maxT_ = 1;
    bool gatheredAny_ = false;
    float gatheredWeight_ = 1;
};
