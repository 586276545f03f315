/*
 * Checks Rc, a key-to-value table filled from settings files, by writing each file into a
 * ScratchDir, loading it and reading values back with getString, getInt and getFloat. Warnings and
 * errors go to the log, which is read back from out.txt after Log::open in SetUp, so tests also
 * pin the exact log lines. Failures that stop the program arrive as FatalError, whose description
 * fatalMessage returns as text for comparison.
 */
#include "rc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "log.h"
#include "myio.h"
#include "scratch.h"

using namespace std::string_literals;

namespace {

class RcTest : public ::testing::Test {
protected:
    void SetUp() override { Log::open(); }

    // Writes the settings file and loads it into a fresh table.
    Rc& load(const std::string& bytes) {
        // The name is fixed because it appears in the log lines the tests expect.
        scratch.write("kelto.rc", bytes);
        rc.load("kelto.rc");
        return rc;
    }

    std::string log() const { return scratch.read("out.txt"); }

    // The FatalError description thrown by call, or "" if none was thrown.
    template <typename Call>
    static std::string fatalMessage(Call call) {
        // Only FatalError is caught; any other exception still fails the test.
        try {
            call();
        } catch (const FatalError& error) {
            return error.what();
        }
        return "";
    }

    ScratchDir scratch;
    Rc rc;
};

struct ParseCase {
    const char* what;
    std::string file;
    std::vector<std::pair<std::string, std::string>> entries;
};

TEST_F(RcTest, LinesBecomeKeysAndValues) {
    const std::vector<ParseCase> cases = {
        {"equals sign", "screenWidth = 640\n", {{"screenWidth", "640"}}},
        {"no equals sign, no final line end", "screenWidth 640", {{"screenWidth", "640"}}},
        {"runs of white space join with one space", "title \t a  \v\f b \t\n", {{"title", "a b"}}},
        {"white space before the key", "  \tk 1\n", {{"k", "1"}}},
        {"CR LF line ends", "a 1\r\nb = 2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"CR line ends", "a 1\rb 2\r", {{"a", "1"}, {"b", "2"}}},
        {"empty lines of every kind", "\n\r\n\ra 1\n\n\r\r\nb 2", {{"a", "1"}, {"b", "2"}}},
        {"equals sign joined to the value", "screenWidth =640", {{"screenWidth", "=640"}}},
        {"equals sign later is part of the value", "k a = b", {{"k", "a = b"}}},
        {"only word 2 is dropped as the equals sign", "k = = 1", {{"k", "= 1"}}},
        {"hash after white space is a key", "   # note", {{"#", "note"}}},
        {"comment ends at a lone CR", "# k 1\rk 2", {{"k", "2"}}},
        {"comment text is not read", "#k 1\nother 2", {{"other", "2"}}},
        {"later line wins", "fps 30\nfps 60\n", {{"fps", "60"}}},
        {"NUL bytes are ordinary bytes", "k\0x 1\0y\nz 2"s, {{"k\0x"s, "1\0y"s}, {"z", "2"}}},
        {"trailing comment belongs to the value", "fps 60 # comment", {{"fps", "60 # comment"}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table per case keeps one case's keys from answering another's; the log is shared
        // and is checked once after the loop.
        Rc fresh;
        scratch.write("kelto.rc", c.file);
        fresh.load("kelto.rc");
        for (const auto& [key, value] : c.entries) {
            EXPECT_EQ(fresh.getString(key), value) << "key " << key;
        }
    }
    EXPECT_EQ(log(), "") << "no case should have warned";
}

TEST_F(RcTest, CommentLineStoresNothing) {
    // A hash at the very start of a line makes a comment; after white space it would be a key, as
    // in the cases above.
    load("# note\nk 1\n");
    EXPECT_EQ(rc.getString("#"), "");
    EXPECT_EQ(rc.getString("k"), "1");
}

TEST_F(RcTest, BrokenLinesAreWarnedAndSkipped) {
    // fps=60 is one word, the second line is only white space and alone has no value; each is
    // logged with its text and skipped, and the CR after alone ends that line, so ok 1 is still
    // read.
    load("fps=60\r\n   \nalone\rok 1\n");
    EXPECT_EQ(rc.getString("ok"), "1");
    EXPECT_EQ(log(),
              "[WARN] kelto.rc: resource file broken. (fps=60)\r\n"
              "[WARN] kelto.rc: resource file broken. (   )\r\n"
              "[WARN] kelto.rc: resource file broken. (alone)\r\n");
}

TEST_F(RcTest, KeyWithEqualsSignOnlyHasEmptyValue) {
    // The equals sign is dropped as word 2, leaving no value, yet the line is not reported as
    // broken; only the lookup warns.
    load("screenWidth =\n");
    EXPECT_EQ(rc.getString("screenWidth"), "");
    EXPECT_EQ(log(), "[WARN] screenWidth is not in resource\r\n");
}

TEST_F(RcTest, SkippedIntegerSettingWarnsThenStops) {
    load("fps=60\n");
    // getInt of a key that was not stored warns, then tries to convert the empty text, so the
    // description ends right after the space.
    EXPECT_EQ(fatalMessage([&] { rc.getInt("fps"); }), "Error: conversion ");
    EXPECT_EQ(log(),
              "[WARN] kelto.rc: resource file broken. (fps=60)\r\n"
              "[WARN] fps is not in resource\r\n");
}

TEST_F(RcTest, MissingFloatSettingWarnsAndReadsZero) {
    // Unlike getInt, a missing float is not fatal: it reads as 0.
    EXPECT_EQ(rc.getFloat("clearColR"), 0.0);
    EXPECT_EQ(log(), "[WARN] clearColR is not in resource\r\n");
}

TEST_F(RcTest, LaterLoadOverridesKeyByKey) {
    load("a 1\nb 2\n");
    scratch.write("second.rc", "b 3\n");
    // Loading again merges into the table, so keys found only in the first file stay.
    rc.load("second.rc");
    EXPECT_EQ(rc.getString("a"), "1");
    EXPECT_EQ(rc.getString("b"), "3");
}

TEST_F(RcTest, SetReplacesEarlierValue) {
    rc.set("k", "1");
    rc.set("k", "2");
    rc.set("K", "3");
    EXPECT_EQ(rc.getString("k"), "2");
    EXPECT_EQ(rc.getString("K"), "3");
}

TEST_F(RcTest, FileThatCannotBeReadIsFatalAndNotLogged) {
    // A missing file and a directory fail alike when opened, and neither writes a log line, unlike
    // the empty file below.
    EXPECT_EQ(fatalMessage([&] { rc.load("nothing.rc"); }),
              "Cannot open or create file 'nothing.rc'");
    ASSERT_TRUE(std::filesystem::create_directory("dir.rc"));
    EXPECT_EQ(fatalMessage([&] { rc.load("dir.rc"); }), "Cannot open or create file 'dir.rc'");
    EXPECT_EQ(log(), "");
}

TEST_F(RcTest, EmptyFileIsFatalWithErrorLine) {
    // An empty file opens but is fatal after an error line is logged; the wording of its
    // description is not fixed here.
    EXPECT_FALSE(fatalMessage([&] { load(""); }).empty());
    EXPECT_EQ(log(), "[ERROR] kelto.rc: file not found\r\n");
}

TEST_F(RcTest, FileOfOneLineEndIsNotEmpty) {
    // One line end is enough content: there is no error, and its empty line gives no warning.
    load("\n");
    EXPECT_EQ(log(), "");
}

struct IntCase {
    std::string text;
    int32_t value;
    std::string error;  // the FatalError description, or "" when the text converts
};

TEST_F(RcTest, GetIntIsStrict) {
    // Only an optional sign followed by decimal digits converts, with no white space, and the
    // value must fit int32; leading zeros do not count toward overflow, and any other character is
    // a conversion error even when the digits would overflow.
    const std::vector<IntCase> cases = {
        {"640", 640, ""},
        {"+640", 640, ""},
        {"-0", 0, ""},
        {"2147483647", INT32_MAX, ""},
        {"-2147483648", INT32_MIN, ""},
        {"000000000000000000000000042", 42, ""},
        {"2147483648", 0, "Error: overflow 2147483648"},
        {"-2147483649", 0, "Error: overflow -2147483649"},
        {"99999999999999999999999999999", 0, "Error: overflow 99999999999999999999999999999"},
        {"99999999999999999999x", 0, "Error: conversion 99999999999999999999x"},
        {"12.5", 0, "Error: conversion 12.5"},
        {"0x10", 0, "Error: conversion 0x10"},
        {"1e3", 0, "Error: conversion 1e3"},
        {"+", 0, "Error: conversion +"},
        {"-", 0, "Error: conversion -"},
        {"+-1", 0, "Error: conversion +-1"},
        {"1 ", 0, "Error: conversion 1 "},
        {" 1", 0, "Error: conversion  1"},
        {"60 # comment", 0, "Error: conversion 60 # comment"},
        // A description is a C string, so it ends at the NUL byte.
        {"1\0"s, 0, "Error: conversion 1"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        rc.set("k", c.text);
        if (c.error.empty()) {
            EXPECT_EQ(rc.getInt("k"), c.value);
        } else {
            EXPECT_EQ(fatalMessage([&] { rc.getInt("k"); }), c.error);
        }
    }
}

TEST_F(RcTest, GetIntOfMissingKeyWarnsThenFailsConversion) {
    EXPECT_EQ(fatalMessage([&] { rc.getInt("fps"); }), "Error: conversion ");
    EXPECT_EQ(log(), "[WARN] fps is not in resource\r\n");
}

TEST_F(RcTest, GetFloatReadsTheLongestLeadingNumber) {
    const double infinity = std::numeric_limits<double>::infinity();
    // The longest leading decimal number is read after white space, or 0 if there is none;
    // hexadecimal, inf and nan are not numbers here, and out-of-range magnitudes become infinity
    // or 0. For example, 1e+ stops before the e and gives 1.
    const std::vector<std::pair<std::string, double>> cases = {
        {"0.5", 0.5},
        {"0.5abc", 0.5},
        {"abc", 0.0},
        {" \t\v\f\r\n2.5", 2.5},
        {"-1.25e2x", -125.0},
        {"1.5E-1", 0.15},
        {"+3", 3.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5.0},
        {".", 0.0},
        {"-", 0.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2e-x", 2.0},
        {"1,5", 1.0},
        {"0x1p3", 0.0},
        {"inf", 0.0},
        {"-infinity", 0.0},
        {"nan", 0.0},
        {"1e400", infinity},
        {"-1e400", -infinity},
        {"1e-400", 0.0},
        {"3.0\0"
         "9"s,
         3.0},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        rc.set("k", text);
        EXPECT_EQ(rc.getFloat("k"), value);
    }
}

TEST_F(RcTest, MegabyteLineLoadsWhole) {
    const std::string digits(1 << 20, '9');
    // The second value has over a megabyte of zeros before its 7, so leading zeros must neither
    // overflow getInt nor change the float.
    load("big " + digits + "\nsmall 000" + std::string(1 << 20, '0') + "7\n");
    EXPECT_EQ(rc.getString("big"), digits);
    // The overflow description carries the whole megabyte of text.
    EXPECT_EQ(fatalMessage([&] { rc.getInt("big"); }), "Error: overflow " + digits);
    EXPECT_EQ(rc.getFloat("big"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(rc.getInt("small"), 7);
    EXPECT_EQ(rc.getFloat("small"), 7.0);
}

}  // namespace
