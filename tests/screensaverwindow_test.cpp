// The window id a screensaver names: the forms xscreensaver writes, and text
// that must not be taken for a window.
#include <gtest/gtest.h>

#include "screensaverwindow.h"

namespace {

struct IdCase {
    const char* text;
    std::optional<uint32_t> id;
};

TEST(ParseWindowId, TakesHexAndDecimalAndRefusesTheRest) {
    const IdCase cases[] = {
        {"0x600008", 0x600008u},     {"0X1e00007", 0x1e00007u},    {"6291464", 6291464u},
        {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"0", std::nullopt},
        {"0x", std::nullopt},        {"0x0", std::nullopt},        {"12ab", std::nullopt},
        {"0x60000g", std::nullopt},  {" 12", std::nullopt},        {"-12", std::nullopt},
        {"+12", std::nullopt},       {"0x-12", std::nullopt},      {"", std::nullopt},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(parseWindowId(c.text), c.id) << c.text;
    }
    EXPECT_EQ(parseWindowId(nullptr), std::nullopt);
}

}  // namespace
