// letterbox: where the picture goes in a drawable that is not the size the
// window asked for. sdl12-compat without its OpenGL scaling may hand a full
// screen window a drawable of the display's size; the picture then fills the
// largest area of the asked shape that the drawable holds, centred, with bars
// on the two other sides.
//
// Edge cases: a drawable of the asked size gives the whole drawable; a
// smaller one shrinks the picture the same way; sizes below 1 give the
// asked size at the origin. Pure: any thread.
#pragma once

#include <cstdint>

// A rectangle of the drawable in GL's window coordinates (origin at the
// bottom left).
struct ScreenArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ScreenArea&) const = default;
};

ScreenArea letterbox(int32_t askedWidth, int32_t askedHeight, int32_t drawableWidth,
                     int32_t drawableHeight);
