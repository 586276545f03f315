// ScratchDir: a fresh temporary directory that a test works in. It becomes
// the current directory for the object's life (the program reads and writes
// its files there) and is removed with everything in it afterwards.
#pragma once

#include <string>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }

    // Writes a file under the directory (parents must exist).
    void write(const std::string& name, const std::string& bytes) const;
    // Reads a file under the directory; empty when it does not exist.
    std::string read(const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

// The source tree's demo folder, for the font and settings the tests start from.
std::string demoPath(const std::string& name);
