#include "pictureloader.h"

#include <algorithm>
#include <utility>

unsigned pictureWorkerCount() {
    return std::max(1u, std::thread::hardware_concurrency());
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
        jobs.emplace_back().path = path;
    }
    jobsChanged.notify_one();
}

std::optional<PictureLoader::Loaded> PictureLoader::takeNext() {
    std::unique_lock held(lock);
    if (jobs.empty()) {
        return std::nullopt;
    }
    jobDone.wait(held, [this] { return jobs.front().state == State::done; });
    return takeFront();
}

std::optional<PictureLoader::Loaded> PictureLoader::tryTakeNext() {
    const std::lock_guard held(lock);
    if (jobs.empty() || jobs.front().state != State::done) {
        return std::nullopt;
    }
    return takeFront();
}

size_t PictureLoader::pending() const {
    const std::lock_guard held(lock);
    return jobs.size();
}

void PictureLoader::work() {
    std::unique_lock held(lock);
    for (;;) {
        Job* job = nullptr;
        jobsChanged.wait(held, [&] { return stopping || (job = nextJobToStart()) != nullptr; });
        if (stopping) {
            return;
        }
        job->state = State::decoding;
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
        jobDone.notify_all();
    }
}

PictureLoader::Job* PictureLoader::nextJobToStart() {
    const size_t within = std::min(jobs.size(), aheadLimit_);
    for (size_t n = 0; n < within; ++n) {
        if (jobs[n].state == State::waiting) {
            return &jobs[n];
        }
    }
    return nullptr;
}

PictureLoader::Loaded PictureLoader::takeFront() {
    Job job = std::move(jobs.front());
    jobs.pop_front();
    // A place within the ahead limit has come free.
    jobsChanged.notify_all();
    if (job.failure) {
        std::rethrow_exception(job.failure);
    }
    return Loaded{std::move(job.path), std::move(*job.picture)};
}
