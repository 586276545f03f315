/*
 * A fixed pool of worker threads serves a list of jobs guarded by one mutex. add appends a job; a
 * worker claims the job at firstWaiting, decodes it with the lock released, then marks it done and
 * queues it in finished. The takes remove a done job, either from the front of the list or from
 * the front of finished. The counters started and decoding, checked in mayStart, bound how far
 * ahead the workers run and how many decode at once.
 */
#include "pictureloader.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <iterator>
#include <utility>

unsigned pictureWorkerCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void PictureLoader::runOnlyWhenIdle() {
    setPolicy(SCHED_IDLE);
}

void PictureLoader::decodeOneAtATime() {
    const std::lock_guard held(lock);
    decodingLimit = 1;
}

void PictureLoader::runAsUsual() {
    setPolicy(SCHED_OTHER);
}

// The priority must be 0 for both policies used here; a failing call is ignored, leaving that
// worker as it was.
void PictureLoader::setPolicy(int policy) {
    const sched_param priority{};
    for (std::thread& worker : workers) {
        pthread_setschedparam(worker.native_handle(), policy, &priority);
    }
}

PictureLoader::PictureLoader(const PictureLimits& limits)
    : PictureLoader([limits](const std::string& path) { return loadPicture(path, limits); },
                    pictureWorkerCount()) {}

PictureLoader::PictureLoader(LoadFunction load, unsigned workerCount) : load(std::move(load)) {
    workerCount = std::max(1u, workerCount);
    // Every worker busy, and two pictures ready for the taker to go on
    // with while they finish.
    aheadLimit_ = workerCount + 2;
    workers.reserve(workerCount);
    for (unsigned n = 0; n < workerCount; ++n) {
        workers.emplace_back([this] { work(); });
    }
}

PictureLoader::~PictureLoader() {
    {
        const std::lock_guard held(lock);
        stopping = true;
    }
    jobsChanged.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void PictureLoader::add(const std::string& path) {
    {
        const std::lock_guard held(lock);
        Job& job = jobs.emplace_back();
        job.path = path;
        job.order = added++;
        // firstWaiting is at the end when every job has been started, so the new job becomes the
        // first waiting one; list iterators stay valid as other jobs are added or erased.
        if (firstWaiting == jobs.end()) {
            firstWaiting = std::prev(jobs.end());
        }
    }
    jobsChanged.notify_one();
}

std::optional<PictureLoader::Loaded> PictureLoader::takeNext() {
    std::unique_lock held(lock);
    // Checked before waiting, because the predicate reads front().
    if (jobs.empty()) {
        return std::nullopt;
    }
    jobDone.wait(held, [this] { return jobs.front().state == State::done; });
    return take(jobs.begin());
}

std::optional<PictureLoader::Loaded> PictureLoader::tryTakeNext() {
    const std::lock_guard held(lock);
    if (jobs.empty() || jobs.front().state != State::done) {
        return std::nullopt;
    }
    return take(jobs.begin());
}

std::optional<PictureLoader::Loaded> PictureLoader::takeFinished(Deadline deadline) {
    std::unique_lock held(lock);
    // The predicate also ends the wait on an empty list. A non-empty finished implies a non-empty
    // list, so nothing comes back only at the deadline or when every job has been taken.
    if (!jobDone.wait_until(held, deadline, [this] { return !finished.empty() || jobs.empty(); }) ||
        jobs.empty()) {
        return std::nullopt;
    }
    return take(finished.front());
}

size_t PictureLoader::pending() const {
    const std::lock_guard held(lock);
    return jobs.size();
}

void PictureLoader::work() {
    std::unique_lock held(lock);
    for (;;) {
        jobsChanged.wait(held, [&] { return stopping || mayStart(); });
        if (stopping) {
            return;
        }
        const Jobs::iterator job = firstWaiting++;
        job->state = State::decoding;
        ++started;
        ++decoding;
        // The path is copied because the job is touched only with the lock held.
        const std::string path = job->path;
        held.unlock();
        std::optional<PictureResult> picture;
        std::exception_ptr failure;
        try {
            picture = load(path);
        } catch (...) {
            failure = std::current_exception();
        }
        held.lock();
        // The job is still there: only a done job is taken, and the
        // destructor waits for this worker before the jobs go.
        job->picture = std::move(picture);
        job->failure = failure;
        job->state = State::done;
        --decoding;
        finished.push_back(job);
        jobDone.notify_all();
        // A worker held back by the limit of decoding at once may start.
        jobsChanged.notify_one();
    }
}

bool PictureLoader::mayStart() const {
    // started counts jobs being decoded or done and not taken, so the workers wait once
    // aheadLimit_ pictures are ahead of the taker.
    return firstWaiting != jobs.end() && started < aheadLimit_ && decoding < decodingLimit;
}

PictureLoader::Loaded PictureLoader::take(Jobs::iterator job) {
    // At most aheadLimit jobs are done: the search is short.
    finished.erase(std::find(finished.begin(), finished.end(), job));
    Job taken = std::move(*job);
    jobs.erase(job);
    --started;
    // A place within the ahead limit has come free.
    jobsChanged.notify_all();
    // The job is erased before the rethrow, so the next take moves past a failed picture.
    if (taken.failure) {
        std::rethrow_exception(taken.failure);
    }
    return Loaded{std::move(taken.path), std::move(*taken.picture), taken.order};
}
