// loadsinflight: which of the pictures handed to the decoding workers are
// still wanted when they come back, as the folder may change while they
// decode.
//
// A finished load is wanted only when it is the latest one started for its
// path and the file has not gone since it was started: a file written again
// meanwhile is loaded again, and only that load counts; a file removed
// meanwhile is not loaded at all, unless it came back after (which starts a
// new load). Loads finish in the order they were started.
#pragma once

#include <map>
#include <string>

class LoadsInFlight {
public:
    void started(const std::string& path);
    void fileWent(const std::string& path);
    // The oldest load of the path has finished: whether to use it.
    bool finished(const std::string& path);

private:
    struct Loads {
        int running = 0;
        bool fileThere = true;
    };
    std::map<std::string, Loads> byPath;
};
