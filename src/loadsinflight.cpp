/*
 * Counts the loads running per path and whether the file is still there. finished answers true
 * only when the last running load of a path ends with the file present, and it erases the entry
 * then. A path that was never started is not wanted.
 */
#include "loadsinflight.h"

void LoadsInFlight::started(const std::string& path) {
    Loads& loads = byPath[path];
    ++loads.running;
    loads.fileThere = true;
}

void LoadsInFlight::fileWent(const std::string& path) {
    if (const auto found = byPath.find(path); found != byPath.end()) {
        found->second.fileThere = false;
    }
}

bool LoadsInFlight::finished(const std::string& path) {
    const auto found = byPath.find(path);
    if (found == byPath.end()) {
        return false;
    }
    Loads& loads = found->second;
    --loads.running;
    if (loads.running > 0) {
        return false;
    }
    const bool wanted = loads.fileThere;
    byPath.erase(found);
    return wanted;
}
