/*
 * Keeps the state of an adopted screensaver window in file-level variables that adopt, size and
 * gone share. adopt parses the id, opens a display connection of its own, records the window and
 * installs its X error handler in front of the previous one. size queries the window over that
 * connection, and the handler marks the window gone whenever an error concerns it.
 */
#include "screensaverwindow.h"

#include <X11/Xlib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "log.h"

namespace {

const char* const windowVariable = "XSCREENSAVER_WINDOW";
Display* ownConnection = nullptr;
Window adoptedWindow = 0;
bool windowGone = false;
XErrorHandler reportError = nullptr;

bool isAboutTheWindow(const XErrorEvent& error) {
    // BadWindow and BadDrawable count whatever resource they name, so such an error about any
    // window also marks this one gone.
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           error.resourceid == adoptedWindow;
}

// Xlib calls this on the thread that made the failing request, the main one.
int onXError(Display* display, XErrorEvent* error) {
    if (isAboutTheWindow(*error)) {
        windowGone = true;
        return 0;
    }
    // Every other error goes to the handler that was installed before adopt.
    return reportError(display, error);
}

}  // namespace

std::optional<uint32_t> parseWindowId(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    // text[1] is read only when text[0] is '0', so a one-character text is read no further than
    // its terminator.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    // strtoull itself would take white space and a sign before the digits.
    const unsigned char first = static_cast<unsigned char>(*digits);
    if (hex ? std::isxdigit(first) == 0 : std::isdigit(first) == 0) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(digits, &end, hex ? 16 : 10);
    // The whole text must be used up: "12ab" stops at "a" and is refused, and "0" is refused as
    // zero.
    if (errno != 0 || *end != '\0' || id == 0 || id > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(id);
}

namespace ScreensaverWindow {

bool named() {
    const char* given = std::getenv(windowVariable);
    return given != nullptr && *given != '\0';
}

bool adopt() {
    if (!named()) {
        return false;
    }
    const char* given = std::getenv(windowVariable);
    const std::optional<uint32_t> id = parseWindowId(given);
    if (!id) {
        Log::warn(std::string("XSCREENSAVER_WINDOW is no window id: ") + given +
                  ", so a window of its own is opened");
        return false;
    }
    ownConnection = XOpenDisplay(nullptr);
    if (ownConnection == nullptr) {
        // Failing here returns before anything is recorded or exported, so SDL goes on to open its
        // own window.
        return false;
    }
    adoptedWindow = *id;
    reportError = XSetErrorHandler(onXError);
    setenv("SDL_WINDOWID", std::to_string(*id).c_str(), 1);
    setenv("SDL_VIDEO_FOREIGN_WINDOW_OPENGL", "1", 1);
    return true;
}

std::optional<WindowSize> size() {
    if (adoptedWindow == 0 || windowGone) {
        return std::nullopt;
    }
    XWindowAttributes attributes;
    // The handler may run during this request, so windowGone is checked again after it returns.
    if (XGetWindowAttributes(ownConnection, adoptedWindow, &attributes) == 0 || windowGone) {
        windowGone = true;
        return std::nullopt;
    }
    return WindowSize{attributes.width, attributes.height};
}

bool gone() {
    return windowGone;
}

}  // namespace ScreensaverWindow
