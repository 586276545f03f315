// Screenshot: what the display shows in the top-left 640 x 480 pixels, where
// a program's window opens when there is no window manager. Tests that take
// one must run alone on the display, or another window may cover it.
#pragma once

#include <string>
#include <vector>

#include "rgb.h"

class Screenshot {
public:
    // Saves the picture under directory and reads it back.
    explicit Screenshot(const std::string& directory);
    // The content of the window (an X id) instead, which must be 640 x 480;
    // it must still be the top window where it lies.
    Screenshot(const std::string& directory, const std::string& window);

    Rgb at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width + x]; }

    // How many pixels of the rectangle match the test.
    template <typename Test>
    int count(int x0, int y0, int x1, int y1, Test test) const {
        int matching = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                matching += test(at(x, y)) ? 1 : 0;
            }
        }
        return matching;
    }

    static constexpr int width = 640;
    static constexpr int height = 480;

private:
    std::vector<Rgb> pixels_;
};
