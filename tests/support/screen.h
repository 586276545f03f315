// Screenshot: what a program's 640 x 480 window shows, taken by its window
// id wherever the window is (classic SDL opens it in the top-left corner,
// sdl12-compat in the middle of the screen). Tests that take one must run
// alone on the display, or another window may cover it.
#pragma once

#include <string>
#include <vector>

#include "program.h"
#include "rgb.h"

class Screenshot {
public:
    // Saves the picture of the run's window under directory and reads it
    // back.
    Screenshot(const ProgramRun& run, const std::string& directory);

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
