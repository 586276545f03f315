/*
 * Paces a frame loop on a millisecond clock. tick() moves a target time one interval ahead per
 * frame, then sleeps until that target when waiting is on, or marks the frame dropped when the
 * clock is already past it. start() fixes the schedule's origin and clears the counters. The
 * average rate and the drop percentage come from the counters kept since then.
 */
#include "fpstimer.h"

#include <limits>

namespace {

// Two's complement sum and difference of 32-bit values: the schedule and the
// counters wrap with the clock rather than overflow.
int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

FpsTimer::FpsTimer(bool wait, Clock& clock) : waitEnabled(wait), clock(clock) {}

void FpsTimer::setEnabled(bool on) {
    enabled = on;
}

void FpsTimer::setFps(int32_t f) {
    if (f <= 0) {
        return;
    }
    fps = f;
    // Integer division: 60 fps gives 16 ms, so the loop runs slightly fast, at 62.5 frames a
    // second.
    frameMs = 1000 / f;
}

void FpsTimer::start() {
    const int32_t t = now();
    targetTicks = t;
    startTicks = t;
    drops = 0;
    frames = 0;
}

void FpsTimer::setIntervalShift(int32_t s) {
    intervalShift = s;
}

void FpsTimer::tick() {
    targetTicks = wrapAdd(targetTicks, interval());
    dropFrame = false;
    frames = wrapAdd(frames, 1);
    if (!enabled) {
        return;
    }
    // Taken as signed after a wrapping subtraction, so a target just beyond the clock's wrap still
    // reads as ahead.
    const int32_t ahead = wrapSub(targetTicks, now());
    if (ahead < 0) {
        drops = wrapAdd(drops, 1);
        dropFrame = true;
        return;
    }
    if (waitEnabled) {
        clock.delay(static_cast<uint32_t>(ahead));
    }
}

int32_t FpsTimer::averageFps() {
    // Equal while no frame has been ticked since start() with a non-zero interval.
    if (targetTicks == startTicks) {
        return 0;
    }
    const uint32_t elapsed = static_cast<uint32_t>(wrapSub(now(), startTicks));
    if (elapsed == 0) {
        return 0;
    }
    const uint64_t onTime = static_cast<uint32_t>(wrapSub(frames, drops));
    const uint64_t rate = onTime * 1000 / elapsed;
    const uint64_t cap = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rate < cap ? rate : cap);
}

bool FpsTimer::isDropFrame() {
    return dropFrame;
}

int32_t FpsTimer::frameCount() {
    return frames;
}

int32_t FpsTimer::dropCount() {
    return drops;
}

int32_t FpsTimer::targetFps() {
    return fps;
}

int32_t FpsTimer::scheduledMs() {
    return wrapSub(targetTicks, startTicks);
}

int32_t FpsTimer::scheduledSeconds() {
    return scheduledMs() / 1000;
}

int32_t FpsTimer::dropPercent() {
    if (frames == 0) {
        return 0;
    }
    // Counted as unsigned so the percentage stays right past 2^31 ticks.
    const uint64_t percent =
        uint64_t{static_cast<uint32_t>(drops)} * 100 / static_cast<uint32_t>(frames);
    return static_cast<int32_t>(percent);
}

int32_t FpsTimer::now() {
    return static_cast<int32_t>(clock.ticks());
}

int32_t FpsTimer::interval() const {
    if (intervalShift <= 0 || intervalShift >= 32) {
        return frameMs;
    }
    // Lengthens each interval by a fraction of itself: frameMs 16 with shift 2 gives 16 + 4 = 20
    // ms.
    return frameMs + (frameMs >> intervalShift);
}
