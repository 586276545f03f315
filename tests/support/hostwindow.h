// HostWindow: a plain X window on the tests' display, as a screensaver makes
// one for its hack to draw into; it is destroyed with the object at the
// latest. desktopSize: the display's size.
#pragma once

#include <string>
#include <utility>

class HostWindow {
public:
    HostWindow(int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // In hex, as xscreensaver writes it.
    std::string id() const;
    void resize(int width, int height);
    void destroy();

private:
    void* display;
    unsigned long window = 0;
};

std::pair<int, int> desktopSize();
