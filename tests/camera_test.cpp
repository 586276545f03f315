/*
 * Tests each camera kind move by move against values worked out outside the code, then tests the
 * Camera that switches between kinds. Views are compared field by field through a table of
 * pointers to View members. Random draws are predicted by a second generator seeded like the
 * process one. Comparing the next value of both generators shows no extra draw was made. Log
 * output is read back from out.txt in a scratch directory after Log::open.
 */
#include "camera.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <typeinfo>

#include "log.h"
#include "myio.h"
#include "mymath.h"
#include "rand.h"
#include "scratch.h"

namespace {

// A View member with its name for failure messages, so that every check can loop over the nine
// floats.
struct Field {
    const char* name;
    float View::*value;
};

const Field fields[] = {
    {"eyeX", &View::eyeX},       {"eyeY", &View::eyeY},       {"eyeZ", &View::eyeZ},
    {"centerX", &View::centerX}, {"centerY", &View::centerY}, {"centerZ", &View::centerZ},
    {"upX", &View::upX},         {"upY", &View::upY},         {"upZ", &View::upZ}};

// Each move rewrites v's nine fields in place, since the checks after it read v.
void moveTimes(CameraImpl& kind, View& v, int times) {
    for (int i = 0; i < times; ++i) {
        kind.move(v.eyeX, v.eyeY, v.eyeZ, v.centerX, v.centerY, v.centerZ, v.upX, v.upY, v.upZ);
    }
}

void advanceTimes(Camera& camera, int times) {
    for (int i = 0; i < times; ++i) {
        camera.advance();
    }
}

// The glide's end after 99 steps of a hundredth, to within the rounding of
// 99 single-precision additions.
void expectNinetyNineHundredths(const View& start, const View& target, const View& actual,
                                const std::string& what) {
    for (const Field& f : fields) {
        const float s = start.*f.value;
        const float t = target.*f.value;
        // The tolerance grows with the sizes involved. For example, s = 100 and t = 320 expect 100
        // + 0.99 × 220 = 317.8 within 1e-4 × 420 + 1e-5 ≈ 0.042.
        const float tolerance = 1e-4f * (std::fabs(s) + std::fabs(t)) + 1e-5f;
        EXPECT_NEAR(s + 0.99f * (t - s), actual.*f.value, tolerance) << what << " " << f.name;
    }
}

void expectSameView(const View& expected, const View& actual, const std::string& what) {
    for (const Field& f : fields) {
        // Exact equality, used where nothing should move or only whole-number steps are added.
        EXPECT_EQ(expected.*f.value, actual.*f.value) << what << " " << f.name;
    }
}

void expectNearView(const View& expected, const View& actual, float tolerance,
                    const std::string& what) {
    for (const Field& f : fields) {
        EXPECT_NEAR(expected.*f.value, actual.*f.value, tolerance) << what << " " << f.name;
    }
}

template <class Kind>
std::unique_ptr<CameraImpl> make() {
    return std::make_unique<Kind>();
}

// The kinds by camera number.
std::unique_ptr<CameraImpl> (*const makeKind[])() = {
    make<NormalCamera>, make<UpRollCamera>,      make<PlayerCamera>,    make<RandomCamera>,
    make<SideCamera>,   make<GrazeUpRollCamera>, make<RandomLineCamera>};
// Parallel to makeKind: the type each camera number's kind must have.
const std::type_info* const kindType[] = {&typeid(NormalCamera),    &typeid(UpRollCamera),
                                          &typeid(PlayerCamera),    &typeid(RandomCamera),
                                          &typeid(SideCamera),      &typeid(GrazeUpRollCamera),
                                          &typeid(RandomLineCamera)};

std::string kindName(const CameraImpl& kind) {
    // typeid of a reference to a polymorphic class gives the dynamic type, so this names the
    // derived kind. Its text is only compared with other typeid names.
    return typeid(kind).name();
}

// A view away from every target, so each glide has something to do.
const View someView = {100, 50, -300, 300, 200, 10, 0.5f, -1, 0.25f};

std::string changeLine(int32_t index) {
    // The log line written for each camera change, ended with CRLF.
    return "[INFO] camera change to " + std::to_string(index) + "\r\n";
}

// Seeds the process generator and returns a second generator that gives the
// same numbers, to predict the draws.
Rand seedBoth(uint32_t seed) {
    globalRand().initBySeed(seed);
    Rand reference;
    reference.initBySeed(seed);
    return reference;
}

// No draws were made beyond those the reference has made.
void expectInStep(Rand& reference) {
    // A different next value shows the process generator made more or fewer draws than the
    // reference.
    EXPECT_EQ(reference.nextInt(1 << 30), globalRand().nextInt(1 << 30));
}

// For each gliding kind, the first move only aims and leaves the view unchanged. Each of the next
// 99 moves adds a hundredth of the start-to-target distance, so move 100 ends 99 hundredths along.
TEST(GlidingCameraTest, AimsOnFirstMoveThenStepsNinetyNineHundredths) {
    struct Case {
        const char* name;
        std::unique_ptr<CameraImpl> (*make)();
        View target;
        bool rolls;  // changes the view again from the 101st move on
    };
    const Case cases[] = {
        {"NormalCamera", make<NormalCamera>, defaultView, false},
        {"UpRollCamera", make<UpRollCamera>, defaultView, true},
        {"PlayerCamera", make<PlayerCamera>, {320, 580, 0, 320, 340, 20, 0, -20, -240}, false},
        {"SideCamera", make<SideCamera>, {650, 240, -50, 320, 240, 0, 50, 0, -330}, false},
        {"GrazeUpRollCamera",
         make<GrazeUpRollCamera>,
         {320, 480, 240, 320, 240, 0, 0, -1, 1},
         true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CameraImpl> kind = c.make();
        View v = someView;

        moveTimes(*kind, v, 1);
        expectSameView(someView, v, std::string(c.name) + " first move");

        moveTimes(*kind, v, 1);
        for (const Field& f : fields) {
            const float s = someView.*f.value;
            // Taking PlayerCamera's eyeX as an example: 100 + (320 − 100) / 100 = 102.2.
            EXPECT_FLOAT_EQ(s + (c.target.*f.value - s) / 100, v.*f.value)
                << c.name << " second move " << f.name;
        }

        moveTimes(*kind, v, 98);
        expectNinetyNineHundredths(someView, c.target, v, std::string(c.name) + " glide end");

        if (!c.rolls) {
            const View glideEnd = v;
            // Moves 101 to 601 leave a non-rolling view exactly where its glide ended.
            moveTimes(*kind, v, 501);
            expectSameView(glideEnd, v, std::string(c.name) + " rest of the run");
        }
    }
}

TEST(PlayerCameraTest, RunFromDefaultViewAndAgainFromWhereItStopped) {
    PlayerCamera kind;
    View v = defaultView;
    moveTimes(kind, v, 601);
    expectNinetyNineHundredths(defaultView, {320, 580, 0, 320, 340, 20, 0, -20, -240}, v,
                               "first run");
    // These fix the start values: eyeZ is −500 + 0.99 × 500 = −5, and centerY is 240 + 0.99 × 100
    // = 339.
    EXPECT_NEAR(-5, v.eyeZ, 1e-3);
    EXPECT_NEAR(339, v.centerY, 1e-3);

    // Chosen again, the kind glides from where it stopped, not from where it
    // first started.
    const View firstEnd = v;
    // reset restarts the count but keeps the view, so the second glide starts from eyeZ −5.
    kind.reset();
    moveTimes(kind, v, 100);
    expectNinetyNineHundredths(firstEnd, {320, 580, 0, 320, 340, 20, 0, -20, -240}, v,
                               "second run");
    // −5 + 0.99 × 5 = −0.05.
    EXPECT_NEAR(-0.05, v.eyeZ, 1e-3);
}

TEST(NormalCameraTest, RunFromDefaultViewLeavesItUnchanged) {
    NormalCamera kind;
    View v = defaultView;
    moveTimes(kind, v, 601);
    // NormalCamera's target is defaultView itself, so every step adds zero.
    expectSameView(defaultView, v, "NormalCamera");
}

TEST(RollingCameraTest, UpRollTurnsTheUpDirectionByOneHundredthRadianPerMove) {
    UpRollCamera kind;
    View v = someView;
    moveTimes(kind, v, 100);
    const View glideEnd = v;
    for (int count = 100; count <= 600; ++count) {
        moveTimes(kind, v, 1);
        // count is the number of moves made before this one. Move 101 sets angle 0, which gives up
        // (0, −1), and move 601 reaches 5 radians; all other fields keep their glide-end values.
        const double a = 0.01 * (count - 100);
        View expected = glideEnd;
        expected.upX = static_cast<float>(std::sin(a));
        expected.upY = static_cast<float>(-std::cos(a));
        expectNearView(expected, v, 1e-6f, "count " + std::to_string(count));
    }
    EXPECT_NEAR(std::sin(5.0), v.upX, 1e-6);
}

TEST(RollingCameraTest, GrazeUpRollCirclesTheCentreLineWithThePictureTurning) {
    GrazeUpRollCamera kind;
    View v = someView;
    moveTimes(kind, v, 100);
    const View glideEnd = v;
    for (int count = 100; count <= 600; ++count) {
        moveTimes(kind, v, 1);
        // The angle is negative, so sin drops below zero on move 102 and eye x falls under 320.
        const double a = -0.01 * (count - 100);
        View expected = glideEnd;
        // The eye circles (320, 240) at radius 240 in x and y, and up is (−sin a, −cos a), which
        // points from the eye back to that centre.
        expected.eyeX = static_cast<float>(320 + 240 * std::sin(a));
        expected.eyeY = static_cast<float>(240 + 240 * std::cos(a));
        expected.upX = static_cast<float>(-std::sin(a));
        expected.upY = static_cast<float>(-std::cos(a));
        expectNearView(expected, v, 1e-4f, "count " + std::to_string(count));
        if (count == 100) {
            EXPECT_FLOAT_EQ(320, v.eyeX);
            EXPECT_FLOAT_EQ(480, v.eyeY);
        }
        if (count == 101) {
            EXPECT_LT(v.eyeX, 320) << "the eye sets off towards smaller x";
        }
    }
}

TEST(RandomCameraTest, SetsSevenTargetsFromDrawsInOrder) {
    Rand reference = seedBoth(2024);
    RandomCamera kind;
    View v = defaultView;
    View previousTarget = defaultView;
    // Six targets of 100 moves each fill moves 1 to 600, and the seventh target is set on move
    // 601.
    for (int target = 0; target < 7; ++target) {
        // Eye x, y, z, then up x, y, z.
        View expected = {0, 0, 0, 320, 240, 0, 0, 0, 0};
        expected.eyeX = static_cast<float>(reference.nextInt(640));
        expected.eyeY = static_cast<float>(reference.nextInt(480));
        expected.eyeZ = static_cast<float>(reference.nextInt(50) - 25);
        expected.upX = static_cast<float>(reference.nextInt(3) - 1);
        expected.upY = static_cast<float>(reference.nextInt(3) - 1);
        expected.upZ = static_cast<float>(reference.nextInt(3) - 1);
        if (target < 6) {
            moveTimes(kind, v, 100);
            // Each target is set and stepped on the same move, so 100 moves reach it, to within
            // 0.01 for rounding.
            expectNearView(expected, v, 0.01f, "target " + std::to_string(target));
            // The next glide starts from the view actually reached, not from the exact target.
            previousTarget = v;
        } else {
            // The last target, set on the run's final move, gets a single step.
            moveTimes(kind, v, 1);
            View oneStep = previousTarget;
            for (const Field& f : fields) {
                // One hundredth of the way from the reached view to the new target.
                oneStep.*f.value += (expected.*f.value - previousTarget.*f.value) / 100;
            }
            expectNearView(oneStep, v, 1e-4f, "last target");
        }
    }
    EXPECT_TRUE(kind.isFinished());
    // The run made exactly 42 draws, six per target.
    expectInStep(reference);
}

TEST(RandomLineCameraTest, DriftsAtTheDrawnVelocityLookingAtTheCentre) {
    // Several seeds, so each component meets each of -1, 0 and 1.
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        Rand reference = seedBoth(seed);
        // The velocity is drawn once, each component as nextInt(3) − 1.
        const float dx = static_cast<float>(reference.nextInt(3) - 1);
        const float dy = static_cast<float>(reference.nextInt(3) - 1);
        const float dz = static_cast<float>(reference.nextInt(3) - 1);

        RandomLineCamera kind;
        const View start = {100, 50, -300, 0, 0, 0, 1, 2, 3};
        View v = start;
        moveTimes(kind, v, 1);
        // The first move already adds the velocity and aims at (320, 240, 0), leaving up as it was
        // given.
        expectSameView({100 + dx, 50 + dy, -300 + dz, 320, 240, 0, 1, 2, 3}, v,
                       "first move, seed " + std::to_string(seed));
        moveTimes(kind, v, 600);
        // 601 whole-number steps are exact in float, so eyeX is 100 + 601 dx, for example 701 when
        // dx = 1.
        expectSameView({100 + 601 * dx, 50 + 601 * dy, -300 + 601 * dz, 320, 240, 0, 1, 2, 3}, v,
                       "end of run, seed " + std::to_string(seed));
        expectInStep(reference);
    }
}

TEST(RandomLineCameraTest, DrawsOfOneKeepTheEyeStill) {
    uint32_t seed = 0;
    for (;; ++seed) {
        Rand probe;
        probe.initBySeed(seed);
        // Stops at the first seed whose three draws are all 1, which gives a velocity of zero on
        // every axis.
        if (probe.nextInt(3) == 1 && probe.nextInt(3) == 1 && probe.nextInt(3) == 1) {
            break;
        }
    }
    seedBoth(seed);
    RandomLineCamera kind;
    View v = someView;
    moveTimes(kind, v, 601);
    expectSameView({someView.eyeX, someView.eyeY, someView.eyeZ, 320, 240, 0, someView.upX,
                    someView.upY, someView.upZ},
                   v, "still");
}

// 600 moves are not enough to finish; the 601st finishes every kind, and reset clears both the
// count and the finished state.
TEST(CameraImplTest, EveryKindFinishesRightAfterItsSixHundredFirstMove) {
    for (int index = 0; index < 7; ++index) {
        const std::unique_ptr<CameraImpl> kind = makeKind[index]();
        View v = defaultView;
        moveTimes(*kind, v, 600);
        EXPECT_FALSE(kind->isFinished()) << index;
        moveTimes(*kind, v, 1);
        EXPECT_TRUE(kind->isFinished()) << index;
        EXPECT_EQ(601, kind->moveCount()) << index;
        kind->reset();
        EXPECT_FALSE(kind->isFinished()) << index;
        EXPECT_EQ(0, kind->moveCount()) << index;
    }
}

TEST(CameraImplTest, GlideOverFewerThanOneMoveIsFatal) {
    class ShortGlide : public CameraImpl {
    public:
        explicit ShortGlide(int32_t frames) : frames(frames) {}

    protected:
        // setTarget with fewer than one frame must refuse with a FatalError.
        void update() override { setTarget(0, 0, 0, 0, 0, 0, 0, 0, 0, frames); }

    private:
        int32_t frames;
    };
    for (int32_t frames : {0, -1, INT_MIN}) {
        ShortGlide kind(frames);
        View v = someView;
        try {
            moveTimes(kind, v, 1);
            ADD_FAILURE() << "frames " << frames << " accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ("a camera glide must last at least 1 move, not " + intToString(frames),
                      e.what());
        }
        // The refusal comes before any field of v changes.
        expectSameView(someView, v, "after the refusal");
    }
}

// The default constructor makes one nextInt(7) draw, logs it, and starts the drawn kind at count 0
// from defaultView.
TEST(CameraTest, DefaultConstructorDrawsOneOfSevenKindsAndLogsIt) {
    ScratchDir dir;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // Log::open starts out.txt afresh, since each seed expects only its own lines.
        Log::open();
        Rand reference = seedBoth(seed);
        const int32_t index = reference.nextInt(7);
        Camera camera;
        EXPECT_EQ(changeLine(index), dir.read("out.txt"));
        EXPECT_EQ(kindType[index]->name(), kindName(camera.currentKind()));
        EXPECT_EQ(0, camera.currentKind().moveCount());
        EXPECT_FALSE(camera.stopped);
        expectSameView(defaultView, camera.view(), "start");
        expectInStep(reference);
    }
}

TEST(CameraTest, FixedCameraDrawsAndLogsTwiceThenKeepsItsKind) {
    ScratchDir dir;
    for (int32_t cameraId = 0; cameraId < 7; ++cameraId) {
        Log::open();
        Rand reference = seedBoth(100 + cameraId);
        const int32_t firstIndex = reference.nextInt(7);
        // The fixed camera's second draw is over a single choice and so is always 0. The second
        // log line therefore reads 0 whatever the fixed kind.
        reference.nextInt(1);
        Camera camera(cameraId);
        EXPECT_EQ(changeLine(firstIndex) + changeLine(0), dir.read("out.txt"));
        EXPECT_EQ(kindType[cameraId]->name(), kindName(camera.currentKind()));
        expectInStep(reference);

        // change() keeps a fixed camera's kind.
        camera.change();
        EXPECT_EQ(kindType[cameraId]->name(), kindName(camera.currentKind()));
    }
}

TEST(CameraTest, CameraNumberOutsideTheKindsIsRefusedBeforeAnyDraw) {
    ScratchDir dir;
    // Numbers outside −1 and 0 to 6, including the int extremes.
    for (int32_t cameraId : {-1, -5, 7, 9, INT_MIN, INT_MAX}) {
        Log::open();
        Rand reference = seedBoth(5);
        const std::string message =
            "cameraId must be -1 (a random choice) or 0 to 6 (a fixed kind), not " +
            intToString(cameraId);
        try {
            Camera camera(cameraId);
            ADD_FAILURE() << "cameraId " << cameraId << " accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(message, e.what());
        }
        // The refusal is logged as an error line, and expectInStep shows that no draw was made.
        EXPECT_EQ("[ERROR] " + message + "\r\n", dir.read("out.txt"));
        expectInStep(reference);
    }
}

TEST(CameraTest, FinishedKindIsSwitchedAfterTheFrameShowingItsLastView) {
    ScratchDir dir;
    Log::open();
    // Camera(2) is the fixed PlayerCamera.
    Camera camera(2);
    const std::string startLog = dir.read("out.txt");

    advanceTimes(camera, 600);
    EXPECT_EQ(600, camera.currentKind().moveCount());
    // After 600 advances the kind is not finished, so no change has been logged.
    EXPECT_EQ(startLog, dir.read("out.txt"));

    // The 601st advance finishes the kind and switches at once: the change is logged and the new
    // run's count is 0, while the view is still the old run's end.
    advanceTimes(camera, 1);
    EXPECT_EQ(startLog + changeLine(0), dir.read("out.txt"));
    EXPECT_EQ(0, camera.currentKind().moveCount());
    const View lastView = camera.view();
    expectNinetyNineHundredths(defaultView, {320, 580, 0, 320, 340, 20, 0, -20, -240}, lastView,
                               "last view");

    // The new run starts from the view the old one left.
    advanceTimes(camera, 1);
    // The new run's first move only aims, so the view does not change.
    expectSameView(lastView, camera.view(), "new run's first move");
    advanceTimes(camera, 1);
    // Its second move steps eyeZ from −5 towards 0.
    EXPECT_NE(lastView.eyeZ, camera.view().eyeZ);
}

TEST(CameraTest, StoppedCameraFreezesViewAndCountButStillChangesOnRequest) {
    ScratchDir dir;
    Log::open();
    // Camera(3) is the fixed RandomCamera.
    Camera camera(3);
    advanceTimes(camera, 10);
    camera.stopped = true;
    const View frozen = camera.view();
    const std::string logBefore = dir.read("out.txt");

    // While stopped, advance neither moves, counts nor logs.
    advanceTimes(camera, 1000);
    expectSameView(frozen, camera.view(), "stopped");
    EXPECT_EQ(10, camera.currentKind().moveCount());
    EXPECT_EQ(logBefore, dir.read("out.txt"));

    // change still runs, logs and resets the count, but the view stays frozen while the camera is
    // stopped.
    camera.change();
    EXPECT_EQ(logBefore + changeLine(0), dir.read("out.txt"));
    EXPECT_EQ(0, camera.currentKind().moveCount());
    advanceTimes(camera, 5);
    expectSameView(frozen, camera.view(), "changed while stopped");

    camera.stopped = false;
    advanceTimes(camera, 1);
    EXPECT_EQ(1, camera.currentKind().moveCount());
    // RandomCamera steps on its first move, so one advance moves the eye.
    EXPECT_NE(frozen.eyeX, camera.view().eyeX);
}

}  // namespace
