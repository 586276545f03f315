// Refusals of the picture library in tests: whether some bytes are refused,
// and for what reason. Header only, as the picture library's tests link the
// library alone.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "picture.h"

// The reason the bytes are refused for. Where they are decoded instead, or
// refused without a reason, the test fails, naming the case.
inline std::optional<std::string> refusalOf(const std::string& name, const std::string& bytes,
                                            const PictureLimits& limits) {
    const PictureResult result = pictureFromBytes(bytes, limits);
    const auto* refusal = std::get_if<std::string>(&result);
    if (!refusal) {
        ADD_FAILURE() << name << " was decoded";
        return std::nullopt;
    }
    EXPECT_FALSE(refusal->empty()) << name << " was refused without a reason";
    return *refusal;
}

// That the bytes are refused for a reason that starts as given: the
// libraries' own words may follow.
inline void expectRefusedFor(const std::string& name, const std::string& bytes,
                             const PictureLimits& limits, const std::string& reasonStart) {
    if (const auto refusal = refusalOf(name, bytes, limits)) {
        EXPECT_TRUE(refusal->starts_with(reasonStart))
            << name << ": " << *refusal << "; expected a reason starting " << reasonStart;
    }
}
