// motionblur: blends several drawn passes into each picture shown. After
// every drawn pass, present() adds the pass to what has been gathered so far;
// once every `frames` passes it shows the result (swaps the buffers) and starts again, so the
// window shows accum x (pass n + mult x pass n-1 + mult^2 x pass n-2 + ...).
//
// Two ways to gather, the same picture within a few levels of each channel:
// - accumulationBuffer: OpenGL's accumulation buffer (glAccum), where the
//   window has one with bits in it.
// - texture: where it has none (many current drivers and virtual displays
//   offer no such visual, and sdl12-compat's scaled framebuffer has none),
//   each pass is blended over the one before with the factors and copied into
//   a texture of the window's size, all within OpenGL 1.1. Each step is kept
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

enum class BlurPath { accumulationBuffer, texture };

struct MotionBlurSettings {
    int32_t frames = 1;
    float accum = 0;
    float mult = 0;
};

// The path for the current window: the accumulation buffer when it was asked
// for and the buffer the window got has bits in it, else the texture. The
// environment variable KELTO_MOTION_BLUR=texture chooses the texture path
// whatever the window has, for tests and measurements of that path.
BlurPath blurPathOfWindow(bool accumulationRequested);

class MotionBlur {
public:
    // show: puts the back buffer on the screen; empty for SDL's buffer swap.
    // The texture path makes its texture here; it lives as long as the GL
    // context.
    MotionBlur(const MotionBlurSettings& settings, BlurPath path, int32_t width, int32_t height,
               std::function<void()> show = {});

    // Gathers the pass just drawn in the back buffer; swaps the buffers when
    // it completes a picture.
    void present(uint32_t pass);

    BlurPath path() const { return path_; }

private:
    void presentThroughAccumulationBuffer(bool show);
    void presentThroughTexture(bool show);
    void blendGatheredUnderPass();
    void keepInTexture();

    MotionBlurSettings settings_;
    std::function<void()> show_;
    BlurPath path_;
    int32_t width_;
    int32_t height_;
    GLuint texture_ = 0;
    float maxS_ = 1;
    float maxT_ = 1;
    bool gatheredAny_ = false;
};
