// The page's side of screensaverwindow.h: no screensaver starts a page, so
// the program always draws into the page's own canvas.
#include "screensaverwindow.h"

namespace ScreensaverWindow {

bool named() {
    return false;
}

bool adopt() {
    return false;
}

std::optional<WindowSize> size() {
    return std::nullopt;
}

bool gone() {
    return false;
}

}  // namespace ScreensaverWindow
