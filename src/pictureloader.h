// pictureloader: pictures decoded on worker threads, handed back one by one
// in the order their paths were added.
//
// A queue: add() a path at any time; takeNext() waits for the picture of the
// oldest path not yet taken, tryTakeNext() gives it only when it is ready.
// takeFinished() gives instead whichever picture finished first, so that a
// slow one does not hold back those behind it; each result carries the
// place of its path in the order of adding. Every take gives nothing when
// every added path has been taken. The workers start the paths in the order
// added, but never hold more than a few pictures (aheadLimit(): those being
// decoded and those decoded and not yet taken), so the memory a folder of
// any size needs stays that of a few pictures, and each call costs the same
// however many paths wait.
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

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <list>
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
        size_t order = 0;  // 0 for the first path added, 1 for the next...
    };
    using Deadline = std::chrono::steady_clock::time_point;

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
    // The picture that finished first of those not taken, waiting for one
    // until the deadline; nothing at the deadline or when every added path
    // has been taken.
    std::optional<Loaded> takeFinished(Deadline deadline);
    // Paths added and not yet taken.
    size_t pending() const;
    // From now on the workers, even one in the middle of a picture, run
    // only when the processor has nothing else to do, so that decoding
    // beside the animation never takes the processor from it (nor from the
    // GL driver's threads). Where that cannot be had, they run as they are.
    void runOnlyWhenIdle();
    // From now on only one worker decodes at a time (those decoding now
    // finish first): on a machine of few cores, decoding beside the
    // animation slows its drawing even at the lowest priority, through the
    // memory and caches the cores share.
    void decodeOneAtATime();
    // From now on the workers run as other threads do.
    void runAsUsual();
    // How many pictures may be in decoding or decoded and not taken.
    size_t aheadLimit() const { return aheadLimit_; }

private:
    enum class State { waiting, decoding, done };
    struct Job {
        std::string path;
        size_t order = 0;
        State state = State::waiting;
        std::optional<PictureResult> picture;
        std::exception_ptr failure;
    };
    using Jobs = std::list<Job>;

    void work();
    void setPolicy(int policy);
    // Whether a worker may start the next waiting job. Called with the lock
    // held.
    bool mayStart() const;
    // Takes the job, which is done. Called with the lock held.
    Loaded take(Jobs::iterator job);

    LoadFunction load;
    size_t aheadLimit_;
    mutable std::mutex lock;
    // Wakes the workers (a job added or taken, or the stop) and the taker
    // (a job done).
    std::condition_variable jobsChanged;
    std::condition_variable jobDone;
    // Added and not taken, oldest first; the ones no worker has started are
    // the last ones, from firstWaiting on.
    Jobs jobs;
    Jobs::iterator firstWaiting = jobs.end();
    // The done jobs, in the order they finished.
    std::deque<Jobs::iterator> finished;
    // Jobs being decoded or done, not taken; being decoded, and how many
    // may be.
    size_t started = 0;
    size_t decoding = 0;
    size_t decodingLimit = SIZE_MAX;
    size_t added = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
};

// The number of workers PictureLoader(limits) starts.
unsigned pictureWorkerCount();
