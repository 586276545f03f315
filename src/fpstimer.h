// fpstimer: holds the frame loop to a fixed rate in whole milliseconds.
//
// The timer keeps a schedule, the clock time at which the current frame
// should end, advanced by one frame interval per tick. A pass that ends early
// sleeps until the scheduled time; a pass that ends late does not sleep and
// marks the next pass as a drop frame (moved, not drawn). The schedule is not
// moved forward to the clock, so the loop catches up by dropping draws.
//
// The clock is handed in (the program adapts SDL's tick counter and sleep), so
// the timer has no platform calls of its own. Clock values are unsigned 32-bit
// milliseconds taken as signed 32-bit; all sums wrap instead of overflowing.
//
// Edge cases:
// - A new timer runs at 60 fps with a 16 ms interval (62.5 frames a second);
//   its schedule counts from clock 0 until start() is called.
// - A frame that ends exactly on its scheduled millisecond is on time.
// - Late means the clock is past the schedule by their signed 32-bit
//   difference, so the comparison stays right when the clock passes 2^31 ms
//   (24.8 days), where comparing the raw values would sleep for weeks.
// - setFps with a rate of 0 or below is ignored: the timer keeps its rate and
//   interval (there is no interval for such a rate). A rate above 1000 gives an
//   interval of 0 ms, where every tick past the schedule is late.
// - setIntervalShift with a shift of 0, below 0 or of 32 and more lengthens
//   nothing; a shift s of 1..31 makes each frame frameMs + (frameMs >> s).
// - averageFps is 0 until the schedule has advanced and until a millisecond
//   has passed since the origin; it counts in 64 bits, so long runs do not
//   wrap, and caps at the largest 32-bit value.
// - dropPercent is 0 before the first tick.
#pragma once

#include <cstdint>

// Milliseconds since video start, and a sleep of whole milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t ticks() = 0;
    virtual void delay(uint32_t ms) = 0;
};

class FpsTimer {
public:
    FpsTimer(bool wait, Clock& clock);
    virtual ~FpsTimer() = default;

    virtual void setEnabled(bool on);
    virtual void setFps(int32_t f);
    virtual void start();
    virtual void setIntervalShift(int32_t s);
    // End of a pass: advances the schedule, then sleeps or marks a drop frame.
    virtual void tick();
    virtual int32_t averageFps();
    // Whether the coming pass is a drop frame; answers for the pass after the tick that set it.
    virtual bool isDropFrame();
    virtual int32_t frameCount();
    virtual int32_t dropCount();
    virtual int32_t targetFps();
    // How far the schedule has advanced since the origin.
    virtual int32_t scheduledMs();
    virtual int32_t scheduledSeconds();
    virtual int32_t dropPercent();

private:
    int32_t now();
    int32_t interval() const;

    int32_t startTicks = 0;
    int32_t fps = 60;
    int32_t frameMs = 16;
    int32_t targetTicks = 0;
    bool dropFrame = false;
    int32_t frames = 0;
    int32_t drops = 0;
    bool waitEnabled;
    int32_t intervalShift = 0;
    bool enabled = true;
    Clock& clock;
};
