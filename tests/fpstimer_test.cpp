/*
 * Tests FpsTimer, a frame pacer that on each tick moves a scheduled end forward by a
 * whole-millisecond interval and then sleeps through a Clock until that end, or marks the frame as
 * dropped when the clock is already past it. TestClock only moves when the timer calls delay or
 * the test sets now, so every sleep length and every lateness is exact. The timer counts frames
 * and drops, and from these it derives the average rate, the drop percentage and the scheduled
 * time since the origin that start() sets. The constructor's flag turns the waiting off, and
 * setEnabled(false) turns the pacing off.
 */
#include "fpstimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A clock that only moves when the timer sleeps or the test sets it, so a
// pass "takes no time" unless the test says otherwise.
class TestClock : public Clock {
public:
    // What ticks() returns; delay adds to it, so a timer that sleeps to its target ends exactly on
    // that target.
    uint32_t now = 0;
    // Every delay length, in call order, including a sleep of 0.
    std::vector<uint32_t> sleeps;

    uint32_t ticks() override { return now; }
    void delay(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
};

TEST(FpsTimer, NewTimerAnswersNothingHappenedYet) {
    TestClock clock;
    clock.now = 1234;
    // The clock stands at 1234, yet scheduledMs() is 0, so the schedule counts from the origin
    // rather than from the clock's raw value.
    FpsTimer timer(true, clock);
    EXPECT_FALSE(timer.isDropFrame());
    EXPECT_EQ(timer.frameCount(), 0);
    EXPECT_EQ(timer.dropCount(), 0);
    EXPECT_EQ(timer.averageFps(), 0);
    EXPECT_EQ(timer.dropPercent(), 0);
    EXPECT_EQ(timer.targetFps(), 60);
    EXPECT_EQ(timer.scheduledMs(), 0);
}

// Clock 0: the first target is 16, so the timer sleeps 16 and the clock reaches 16; the next
// target is 32, so it sleeps 16 again.
TEST(FpsTimer, NewTimerSchedulesFromClockZeroAtSixteenMs) {
    TestClock clock;
    FpsTimer timer(true, clock);
    timer.tick();
    timer.tick();
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{16, 16}));
    EXPECT_EQ(timer.scheduledMs(), 32);
}

TEST(FpsTimer, RateSetsWholeMillisecondInterval) {
    struct Case {
        int32_t fps;
        uint32_t frameMs;
    };
    // The interval is 1000 / fps, truncated: 30 gives 33.3, so 33; 7 gives 142.9, so 142.
    for (const Case c : {Case{60, 16}, Case{30, 33}, Case{1000, 1}, Case{7, 142}, Case{1, 1000}}) {
        TestClock clock;
        FpsTimer timer(true, clock);
        timer.setFps(c.fps);
        timer.tick();
        EXPECT_EQ(timer.targetFps(), c.fps);
        EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{c.frameMs}) << "fps " << c.fps;
    }
}

// A rate of zero or below is ignored: the earlier 30 stays, and so does its 33 ms interval.
TEST(FpsTimer, RateOfZeroOrBelowKeepsTheRateAndInterval) {
    for (const int32_t bad : {0, -1, -60, INT32_MIN}) {
        TestClock clock;
        FpsTimer timer(true, clock);
        timer.setFps(30);
        timer.setFps(bad);
        timer.tick();
        EXPECT_EQ(timer.targetFps(), 30) << bad;
        EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{33}) << bad;
    }
}

// With pacing off, the schedule still moves 16 a tick and counts frames, yet it never sleeps or
// drops, even with the clock at 1000, far past every target.
TEST(FpsTimer, PacingOffNeitherSleepsNorDropsButCounts) {
    for (const uint32_t clockAt : {0u, 1000u}) {
        TestClock clock;
        clock.now = clockAt;
        FpsTimer timer(true, clock);
        timer.setFps(60);
        timer.setEnabled(false);
        for (int i = 1; i <= 10; ++i) {
            timer.tick();
            EXPECT_FALSE(timer.isDropFrame());
            EXPECT_EQ(timer.frameCount(), i);
            EXPECT_EQ(timer.scheduledMs(), 16 * i);
        }
        EXPECT_TRUE(clock.sleeps.empty());
        EXPECT_EQ(timer.dropCount(), 0);
    }
}

// With waiting off, an early tick just returns; at clock 50 the target 32 is already past, so the
// frame is marked dropped without any sleep.
TEST(FpsTimer, WaitOffReturnsAtOnceButStillMarksLateFrames) {
    TestClock clock;
    FpsTimer timer(false, clock);
    timer.tick();  // early: target 16, clock 0
    EXPECT_FALSE(timer.isDropFrame());
    clock.now = 50;
    timer.tick();  // late: target 32
    EXPECT_TRUE(timer.isDropFrame());
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(timer.dropCount(), 1);
}

// A clock exactly on the target is on time, and the sleep of 0 is still made.
TEST(FpsTimer, FrameEndingOnItsMillisecondIsOnTime) {
    TestClock clock;
    FpsTimer timer(true, clock);
    clock.now = 16;
    timer.tick();
    EXPECT_FALSE(timer.isDropFrame());
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{0});
}

// At clock 116 the targets 16, 32, up to 112 are all past, which makes seven drops. The eighth
// target, 128, is ahead, so the timer sleeps 12. The average counts only on-time frames: 1 × 1000
// / 128 gives 7.
TEST(FpsTimer, LateTickDropsUntilScheduleCatchesUp) {
    TestClock clock;
    FpsTimer timer(true, clock);
    timer.setFps(60);
    clock.now = 116;  // 100 ms past the first scheduled end, 16
    for (int i = 1; i <= 7; ++i) {
        timer.tick();
        EXPECT_TRUE(timer.isDropFrame()) << "tick " << i;
        EXPECT_TRUE(clock.sleeps.empty()) << "tick " << i;
    }
    timer.tick();
    EXPECT_FALSE(timer.isDropFrame());
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{12});
    EXPECT_EQ(timer.dropCount(), 7);
    EXPECT_EQ(timer.frameCount(), 8);
    // One on-time tick in 128 ms.
    EXPECT_EQ(timer.averageFps(), 7);
}

// The percentage is drops × 100 / frames, truncated: 4 in 200 gives 2, and 1 in 3 gives 33.
TEST(FpsTimer, DropPercentTruncates) {
    struct Case {
        int frames;
        int drops;
        int32_t percent;
    };
    for (const Case c : {Case{200, 4, 2}, Case{3, 1, 33}, Case{5, 0, 0}, Case{3, 3, 100}}) {
        TestClock clock;
        FpsTimer timer(true, clock);
        for (int i = 0; i < c.frames; ++i) {
            if (i < c.drops) {
                // One millisecond past this tick's scheduled end; the next
                // tick is on time again.
                clock.now = static_cast<uint32_t>(timer.scheduledMs() + 16 + 1);
            }
            timer.tick();
        }
        EXPECT_EQ(timer.dropCount(), c.drops);
        EXPECT_EQ(timer.dropPercent(), c.percent) << c.drops << " in " << c.frames;
    }
}

// At clock 100 the first target, 16, is past, so the frame drops. start() at 5000 zeroes the
// counts and the schedule but keeps that mark. Sixty sleeps of 16 then take the clock to 5960, and
// 60 × 1000 / 960 gives 62.
TEST(FpsTimer, StartMovesTheOriginAndClearsCountsButNotTheDropMark) {
    TestClock clock;
    FpsTimer timer(true, clock);
    clock.now = 100;
    timer.tick();
    ASSERT_TRUE(timer.isDropFrame());

    clock.now = 5000;
    timer.start();
    EXPECT_TRUE(timer.isDropFrame());
    EXPECT_EQ(timer.frameCount(), 0);
    EXPECT_EQ(timer.dropCount(), 0);
    EXPECT_EQ(timer.scheduledMs(), 0);

    for (int i = 0; i < 60; ++i) {
        timer.tick();
    }
    EXPECT_EQ(clock.now, 5960u);
    EXPECT_EQ(timer.dropCount(), 0);
    EXPECT_EQ(timer.scheduledMs(), 960);
    EXPECT_EQ(timer.averageFps(), 62);
}

// Pacing is off, so the clock stays at the origin, and with 0 ms elapsed the average is 0 rather
// than a division by zero.
TEST(FpsTimer, AverageIsZeroWhenNoMillisecondHasPassed) {
    TestClock clock;
    clock.now = 700;
    FpsTimer timer(true, clock);
    timer.setEnabled(false);
    timer.start();
    timer.tick();
    ASSERT_EQ(timer.scheduledMs(), 16);
    EXPECT_EQ(timer.averageFps(), 0);
}

// The clock is set only after the loop: 5,000,000 × 1000 / 80,000,000 gives 62, which needs a
// product wider than 32 bits.
TEST(FpsTimer, AverageDoesNotWrapOnLongRuns) {
    TestClock clock;
    FpsTimer timer(true, clock);
    timer.setEnabled(false);
    // 5,000,000 x 1000 does not fit in 32 bits.
    for (int i = 0; i < 5'000'000; ++i) {
        timer.tick();
    }
    clock.now = 80'000'000;
    EXPECT_EQ(timer.averageFps(), 62);
}

TEST(FpsTimer, IntervalShiftLengthensFrames) {
    struct Case {
        int32_t shift;
        uint32_t interval;
    };
    // A shift of 1, 2, 4 or 5 adds 16 >> shift, that is 8, 4, 1 or 0 ms. Zero, a negative shift
    // and 31 or more leave the interval at 16.
    const Case cases[] = {{1, 24},  {2, 20},  {4, 17},  {5, 16},  {0, 16},
                          {-1, 16}, {31, 16}, {32, 16}, {40, 16}, {INT32_MIN, 16}};
    for (const Case c : cases) {
        TestClock clock;
        FpsTimer timer(true, clock);
        timer.setFps(60);
        timer.setIntervalShift(c.shift);
        timer.tick();
        EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{c.interval}) << "shift " << c.shift;
    }
}

// Near 2^31 ms the clock turns negative as a signed value; near 2^32 it wraps
// to 0. Lateness is judged on the difference, so neither edge makes a frame
// late by mistake or sleeps for weeks.
TEST(FpsTimer, ScheduleSurvivesClockWraps) {
    struct Case {
        uint32_t startAt;
        uint32_t clockAtTick;
        bool drop;
        std::vector<uint32_t> sleeps;
    };
    // The first target is origin + 16. For 2147483640 that is 2147483656, so at clock 2147483645
    // the timer sleeps 11. For 2147483630 it is 2147483646, already 4 ms behind a clock at
    // 2147483650. For 4294967290 it wraps to 10, so the timer sleeps 16 from 4294967290, sleeps 6
    // from 4, and drops at 20.
    const Case cases[] = {
        {2147483640u, 2147483645u, false, {11}},  // target past 2^31, clock not
        {2147483630u, 2147483650u, true, {}},     // clock past 2^31, target not
        {4294967290u, 4294967290u, false, {16}},  // target wraps to 10
        {4294967290u, 4u, false, {6}},            // both wrapped
        {4294967290u, 20u, true, {}},
    };
    for (const Case& c : cases) {
        TestClock clock;
        clock.now = c.startAt;
        FpsTimer timer(true, clock);
        timer.start();
        clock.now = c.clockAtTick;
        timer.tick();
        EXPECT_EQ(timer.isDropFrame(), c.drop) << c.startAt << " / " << c.clockAtTick;
        EXPECT_EQ(clock.sleeps, c.sleeps) << c.startAt << " / " << c.clockAtTick;
        EXPECT_EQ(timer.scheduledMs(), 16);
    }
}

// scheduledSeconds() is built on the virtual scheduledMs(), called here through a base reference.
// It divides by 1000 truncating toward zero: -1500 gives -1, and INT32_MIN gives -2147483.
TEST(FpsTimer, ScheduledSecondsFollowsAnOverriddenScheduledMs) {
    class FixedSchedule : public FpsTimer {
    public:
        FixedSchedule(Clock& clock, int32_t ms) : FpsTimer(true, clock), ms(ms) {}
        int32_t scheduledMs() override { return ms; }

    private:
        int32_t ms;
    };
    struct Case {
        int32_t ms;
        int32_t seconds;
    };
    for (const Case c :
         {Case{12345, 12}, Case{999, 0}, Case{-1500, -1}, Case{INT32_MIN, -2147483}}) {
        TestClock clock;
        FixedSchedule timer(clock, c.ms);
        FpsTimer& base = timer;
        EXPECT_EQ(base.scheduledSeconds(), c.seconds) << c.ms;
    }
}

}  // namespace
