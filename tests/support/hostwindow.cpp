/*
 * Holds one X display connection and one plain window on its root, made and mapped in the
 * constructor; the destructor destroys the window unless that was done already, then closes the
 * connection. Each change ends with XSync, so the server has handled it before the call returns.
 * desktopSize opens its own short-lived connection just to read the default screen's size.
 */
#include "hostwindow.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <stdexcept>

namespace {

Display* asDisplay(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

HostWindow::HostWindow(int width, int height) : display(XOpenDisplay(nullptr)) {
    if (display == nullptr) {
        throw std::runtime_error("no X display");
    }
    Display* x = asDisplay(display);
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, width, height, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
}

HostWindow::~HostWindow() {
    destroy();
    XCloseDisplay(asDisplay(display));
}

std::string HostWindow::id() const {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

void HostWindow::resize(int width, int height) {
    XResizeWindow(asDisplay(display), window, width, height);
    XSync(asDisplay(display), False);
}

void HostWindow::destroy() {
    if (window != 0) {
        XDestroyWindow(asDisplay(display), window);
        XSync(asDisplay(display), False);
        // Zero marks the window as gone, so the destroy in the destructor does nothing after an
        // explicit call.
        window = 0;
    }
}

std::pair<int, int> desktopSize() {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        throw std::runtime_error("no X display");
    }
    const std::pair<int, int> size = {DisplayWidth(x, DefaultScreen(x)),
                                      DisplayHeight(x, DefaultScreen(x))};
    XCloseDisplay(x);
    return size;
}
