/*
 * Formats picture sizes for refusal reasons: 640 by 480 gives "640x480".
 */
#include "picturerefusal.h"

std::string sizeText(int64_t width, int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}
