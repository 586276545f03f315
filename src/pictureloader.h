// pictureloader: pictures decoded on worker threads, handed back one by one
// in the order their paths were added.
//
// A queue: add() a path at any time; takeNext() waits for the picture of the
// oldest path not yet taken, tryTakeNext() gives it only when it is ready.
// Both give nothing when every added path has been taken. The workers decode
// ahead of the taker, but never more than a few pictures (aheadLimit()
// counted from the oldest one not taken, those being decoded included), so
// the memory a folder of any size needs stays that of a few pictures.
//
// Thread rules:
// - One thread owns the loader: it makes it, adds, takes and destroys it
//   (in the program, the main thread, which then logs each result and
//   uploads it). None of the calls may be made from two threads at once.
// - The workers run only the load function (loadPicture, or a test's own),
//   which must be safe to run on several threads at once and must neither
//   log, draw random numbers, end the program nor call GL. An exception it
//   throws (std::bad_alloc, say) is not lost: it is thrown again on the
//   owner's thread by the take that reaches its picture.
// - The destructor stops the workers: pictures already being decoded are
//   finished and dropped, those not started never are, and every worker has
//   ended (joined) when it returns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "picture.h"

class PictureLoader {
public:
    using LoadFunction = std::function<PictureResult(const std::string& path)>;

    struct Loaded {
        std::string path;
        PictureResult picture;
    };

    // Decodes with loadPicture within the limits, on as many workers as the
    // machine has hardware threads (at least one).
    explicit PictureLoader(const PictureLimits& limits);
    // Decodes with load on the given number of workers (at least one).
    PictureLoader(LoadFunction load, unsigned workerCount);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    void add(const std::string& path);
    // The picture of the oldest path not yet taken, waiting for it to be
    // decoded; nothing when every added path has been taken.
    std::optional<Loaded> takeNext();
    // As takeNext, but nothing as well while that picture is not ready yet.
    std::optional<Loaded> tryTakeNext();
    // Paths added and not yet taken.
    size_t pending() const;
    // How many pictures may be in decoding or decoded ahead of the taker.
    size_t aheadLimit() const { return aheadLimit_; }

private:
    enum class State { waiting, decoding, done };
    struct Job {
        std::string path;
        State state = State::waiting;
        std::optional<PictureResult> picture;
        std::exception_ptr failure;
    };

    void work();
    // The first job within the ahead limit that no worker has started;
    // nullptr when there is none. Called with the lock held.
    Job* nextJobToStart();
    // Takes the front job, which is done. Called with the lock held.
    Loaded takeFront();

    LoadFunction load;
    size_t aheadLimit_;
    mutable std::mutex lock;
    // Wakes the workers (a job added or taken, or the stop) and the taker
    // (a job done).
    std::condition_variable jobsChanged;
    std::condition_variable jobDone;
    // Added and not taken, oldest first.
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> workers;
};

// The number of workers PictureLoader(limits) starts.
unsigned pictureWorkerCount();
