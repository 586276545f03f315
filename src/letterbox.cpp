/*
 * Fits the largest rectangle of the asked aspect ratio into the drawable and centres it, leaving
 * bars on the other axis.
 */
#include "letterbox.h"

ScreenArea letterbox(int32_t askedWidth, int32_t askedHeight, int32_t drawableWidth,
                     int32_t drawableHeight) {
    if (askedWidth < 1 || askedHeight < 1 || drawableWidth < 1 || drawableHeight < 1) {
        return {0, 0, askedWidth, askedHeight};
    }
    // Compared in 64 bits: the products of two sides overflow 32.
    const int64_t wide = int64_t{drawableWidth} * askedHeight;
    const int64_t tall = int64_t{drawableHeight} * askedWidth;
    ScreenArea area{0, 0, drawableWidth, drawableHeight};
    // The ratios are compared by cross-multiplying. Asked 640x480 in 1920x1080: wide 921600 > tall
    // 691200, so width = 691200 / 480 = 1440 and x = 240.
    if (wide > tall) {
        area.width = static_cast<int32_t>(tall / askedHeight);
    } else {
        area.height = static_cast<int32_t>(wide / askedWidth);
    }
    area.x = (drawableWidth - area.width) / 2;
    area.y = (drawableHeight - area.height) / 2;
    return area;
}
