// The settings reader on a "kelto.rc" of the fuzz bytes, then every getter
// on the keys the program reads. A FatalError is the expected way out for a
// file it refuses or a value it cannot convert; anything else is a finding.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "log.h"
#include "myio.h"
#include "rc.h"
#include "scratch.h"

namespace {

const char* const keys[] = {
    "screenBpp",        "motionBlurEnable", "screenWidth", "screenHeight", "screenFull",
    "clearColR",        "clearColG",        "clearColB",   "reverseColor", "bgLineWidth",
    "enableSystemInfo", "cameraId",         "frameSkip",   "fps",          "motionBlurFrames",
    "motionBlurAccum",  "motionBlurMult",   "#",
};

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A stored value is words joined by single spaces: no white space at either
// end, none but single spaces inside.
bool isJoinedWords(const std::string& value) {
    for (size_t i = 0; i < value.size(); ++i) {
        const bool space = isWhiteSpace(value[i]);
        if (space && (value[i] != ' ' || i == 0 || i + 1 == value.size() || value[i + 1] == ' ')) {
            return false;
        }
    }
    return true;
}

// The strict integer must agree with the standard conversion of the same
// text (which takes no "+").
void checkInt(Rc& rc, const std::string& key, const std::string& text) {
    int32_t value;
    try {
        value = rc.getInt(key);
    } catch (const FatalError& error) {
        // what() is C text: a value holding a NUL byte shows up to it.
        const auto describes = [&](const std::string& message) {
            return std::string(error.what()) == message.c_str();
        };
        require(describes("Error: conversion " + text) || describes("Error: overflow " + text),
                "getInt fails with the conversion or the overflow error for its text");
        return;
    }
    const std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    int32_t expected = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    require(error == std::errc() && end == digits.data() + digits.size() && value == expected,
            "getInt gives the value of a whole decimal number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterScratchDirectory();
    writeFile("kelto.rc", data, size);
    Log::open();
    Rc rc;
    try {
        rc.load("kelto.rc");
    } catch (const FatalError&) {
        require(size == 0, "only an empty file is refused");
        return 0;
    }
    for (const std::string key : keys) {
        const std::string text = rc.getString(key);
        require(isJoinedWords(text), "values are words joined by single spaces");
        checkInt(rc, key, text);
        require(!std::isnan(rc.getFloat(key)), "getFloat never gives NaN");
    }
    return 0;
}
