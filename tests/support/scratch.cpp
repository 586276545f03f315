/*
 * Creates a uniquely named directory under /tmp and makes it the current directory, keeping the
 * previous one. The destructor switches back before removing the tree and ignores removal errors.
 * write and read reach files by full path, so they do not depend on the current directory.
 */
#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/kelto-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = made;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string demoPath(const std::string& name) {
    return std::string(KELTO_SOURCE_DIR) + "/demo/" + name;
}
