// The README and the pages of docs/: their links lead somewhere, and the
// settings they and the manual page describe are the ones the demo folder sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "markdowntable.h"

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = KELTO_SOURCE_DIR;

std::vector<std::string> linesOf(const fs::path& path) {
    return linesOfFile(path.string());
}

// The markdown lines outside fenced code blocks, where a "#" or "](" is text.
std::vector<std::string> proseOf(const fs::path& path) {
    std::vector<std::string> prose;
    bool inCode = false;
    for (const std::string& line : linesOf(path)) {
        if (line.rfind("```", 0) == 0) {
            inCode = !inCode;
        } else if (!inCode) {
            prose.push_back(line);
        }
    }
    return prose;
}

// The anchor a heading gets where the pages are read (GitHub's rule):
// lower case, punctuation dropped, spaces made hyphens; a heading met again
// gets "-1", "-2", ... after it.
std::set<std::string> anchorsOf(const fs::path& page) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    for (const std::string& line : proseOf(page)) {
        const size_t text = line.find_first_not_of('#');
        if (text == 0 || text == std::string::npos || line[text] != ' ') {
            continue;
        }
        std::string anchor;
        for (const char c : line.substr(text + 1)) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '-' || c == '_') {
                anchor += static_cast<char>(std::tolower(u));
            } else if (c == ' ') {
                anchor += '-';
            }
        }
        const int count = seen[anchor]++;
        anchors.insert(count == 0 ? anchor : anchor + "-" + std::to_string(count));
    }
    return anchors;
}

std::vector<fs::path> pages() {
    std::vector<fs::path> pages{sourceDir / "README.md"};
    for (const auto& entry : fs::directory_iterator(sourceDir / "docs")) {
        if (entry.path().extension() == ".md") {
            pages.push_back(entry.path());
        }
    }
    return pages;
}

// A link to another site is not checked: only the files and headings of the
// tree, which a move or a renamed heading breaks silently.
TEST(DocsTest, EveryRelativeLinkLeadsToAFileAndHeadingThatExist) {
    const std::regex link(R"(\]\(([^)\s]+)\))");
    const std::regex remote("^[a-z]+:");
    for (const fs::path& page : pages()) {
        const std::string name = fs::relative(page, sourceDir).string();
        for (const std::string& line : proseOf(page)) {
            for (std::sregex_iterator m(line.begin(), line.end(), link), end; m != end; ++m) {
                const std::string target = (*m)[1];
                if (std::regex_search(target, remote)) {
                    continue;
                }
                const size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                const fs::path linked = file.empty() ? page : page.parent_path() / file;
                if (!fs::exists(linked)) {
                    ADD_FAILURE() << name << ": " << target << ": no such file";
                    continue;
                }
                if (hash == std::string::npos) {
                    continue;
                }
                const std::string anchor = target.substr(hash + 1);
                if (linked.extension() != ".md" || anchorsOf(linked).count(anchor) == 0) {
                    ADD_FAILURE() << name << ": " << target << ": no heading makes #" << anchor;
                }
            }
        }
    }
}

// The keys the demo's kelto.rc sets: every key the programs read, as none has
// a default.
std::set<std::string> demoKeys() {
    std::set<std::string> keys;
    for (const std::string& line : linesOf(sourceDir / "demo/kelto.rc")) {
        std::istringstream words(line);
        std::string key;
        if (words >> key && key[0] != '#') {
            keys.insert(key);
        }
    }
    return keys;
}

// The keys named in the first cells of the reference's table of settings.
std::set<std::string> referenceKeys() {
    std::set<std::string> keys;
    const std::regex code("`([A-Za-z]+)`");
    for (const MarkdownRow& row :
         markdownTableRows(proseOf(sourceDir / "docs/reference.md"), "| key |")) {
        const std::string& cell = row.at(0);
        for (std::sregex_iterator m(cell.begin(), cell.end(), code), end; m != end; ++m) {
            keys.insert((*m)[1]);
        }
    }
    return keys;
}

// The keys the manual page's SETTINGS section tags (".B key" or
// ".BR key1 \", \" key2" after ".TP").
std::set<std::string> manualPageKeys() {
    std::set<std::string> keys;
    const std::regex word(R"(^\.BR? (\w+)|" (\w+))");
    bool inSettings = false;
    bool tagNext = false;
    for (const std::string& line : linesOf(sourceDir / "packaging/kelto.6.in")) {
        if (line.rfind(".SH ", 0) == 0) {
            inSettings = line == ".SH SETTINGS";
        } else if (inSettings && line == ".TP") {
            tagNext = true;
        } else if (tagNext) {
            for (std::sregex_iterator m(line.begin(), line.end(), word), end; m != end; ++m) {
                keys.insert((*m)[1].matched ? (*m)[1] : (*m)[2]);
            }
            tagNext = false;
        }
    }
    return keys;
}

// A key added to the programs goes into the demo's kelto.rc (or nothing
// starts); the reference and the manual page must then describe it too.
TEST(DocsTest, TheReferenceAndTheManualPageDescribeEverySettingTheDemoSetsAndTheOptionalOnes) {
    const std::set<std::string> demo = demoKeys();
    // The settings a kelto.rc may leave out, which the demo's leaves out to
    // show that the programs behave as before without them.
    const std::set<std::string> optionalKeys{"imgSubfolders"};
    ASSERT_FALSE(demo.empty());
    const std::map<std::string, std::set<std::string>> described{
        {"docs/reference.md", referenceKeys()}, {"packaging/kelto.6.in", manualPageKeys()}};
    for (const auto& [file, keys] : described) {
        for (const std::string& key : demo) {
            EXPECT_EQ(keys.count(key), 1u) << file << " does not describe " << key;
        }
        for (const std::string& key : keys) {
            EXPECT_TRUE(demo.count(key) == 1 || optionalKeys.count(key) == 1)
                << file << " describes " << key
                << ", which demo/kelto.rc does not set and the programs do not read as optional";
        }
    }
}

}  // namespace
