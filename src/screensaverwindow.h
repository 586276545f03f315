// screensaverwindow: the window a screensaver makes for the program to draw
// into. xscreensaver, and MATE's screensaver, which runs the same hacks, name
// it in XSCREENSAVER_WINDOW (hex "0x600008" or decimal) and stop the program
// with SIGTERM, destroying the window at about the same moment.
//
// adopt() runs before SDL starts: it has SDL draw into that window instead of
// opening one (SDL_WINDOWID; sdl12-compat also needs
// SDL_VIDEO_FOREIGN_WINDOW_OPENGL to make an OpenGL context there) and opens
// a connection of its own to read the window's size. No resize event reaches
// a window SDL did not make, so the size is asked for instead (size()).
//
// Once a window is adopted, an X error about it (BadWindow, BadDrawable, or
// any error naming it) means it has gone: the error is not reported, which
// would end the program with status 1, and gone() turns true, so the program
// ends normally. Other X errors are reported as Xlib always does.
//
// Edge cases:
// - No XSCREENSAVER_WINDOW, or an empty one: adopt() returns false and
//   changes nothing; the program opens its own window.
// - Text that is no window id ("0x", "12ab", "0"): a warning in the log, and
//   the program opens its own window.
// - size() of a window that has gone is std::nullopt.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

struct WindowSize {
    int32_t width;
    int32_t height;
    bool operator==(const WindowSize&) const = default;
};

// A window id as XSCREENSAVER_WINDOW gives it: decimal, or hex after "0x" or
// "0X"; the whole text, not zero, at most 32 bits (X ids have 29).
std::optional<uint32_t> parseWindowId(const char* text);

namespace ScreensaverWindow {

// Whether a screensaver started the program (XSCREENSAVER_WINDOW is set).
bool named();
// True when the program draws into a screensaver's window from now on.
bool adopt();
// The adopted window's size now; nothing without one.
std::optional<WindowSize> size();
// Whether an X error has said the adopted window is no more.
bool gone();

}  // namespace ScreensaverWindow
