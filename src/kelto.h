// kelto: the application. Main_ runs the whole life of a program: it opens the
// log, reads "kelto.rc", starts video, GL and the pad, builds the camera, the
// frame timer and the font, loads the pictures of "img" until all are in or
// a short wait has passed with one in (livepictures.h), then starts the
// frame timer's schedule and runs the frame loop until pad button 9 (or
// 10,000,000 passes) and prints "<n> FPS.". Every pass of the loop first
// brings the pictures in step with "img": the rest of the listing, the
// folder's changes, the picture chosen ahead.
//
// The two programs differ only in the Variant they hand to keltoEntry: the
// ready-go look (warp and colour) and the spawn rule.
//
// Fatal errors are FatalError exceptions that nothing catches on the way to
// keltoEntry, which prints "Error: " + the description on standard output and
// returns 1 (no "FPS." line, no SDL_Quit).
//
// "screenWidth" or "screenHeight" 0 is the desktop's size, in a window or full
// screen. Started by a screensaver (screensaverwindow.h), the program draws
// into the screensaver's window at its real size, following it when it is
// resized, and ends when the window goes; SIGTERM ends it normally at any
// moment (termination.h).
//
// Settings refused at start-up with a clear log line: "screenWidth" or
// "screenHeight" below 0, "motionBlurFrames" below 1 with motion blur on,
// "fps" outside 1 to 1000 while pacing stays on ("frameSkip" on, motion blur
// off, no command-line argument), "cameraId" outside -1 to 6.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "fpstimer.h"
#include "letterbox.h"
#include "motionblur.h"
#include "rc.h"
#include "readygo.h"
#include "screensaverwindow.h"

struct Variant {
    ReadyGoLook look;
    // 0: spawn as soon as the scene is empty. n > 0: randInt(n) is drawn on
    // every pass, and an empty scene gets a new object only when it drew 0.
    int32_t spawnOneIn;
};

// The GL buffers the programs ask SDL for, before the video mode is set:
// 5 bits a colour, a 16-bit depth buffer, double buffering and, for motion
// blur, an accumulation buffer of 5 bits a colour.
void requestGlBuffers(bool accumulation);

// Takes back the request for an accumulation buffer, for a second try at a
// video mode where no visual has one.
void withdrawAccumulationRequest();

// The GL state every drawn pass starts from: the viewport, a 45-degree
// perspective for its shape, the model-view matrix current, and no
// lighting, culling, depth test or texturing.
void setUpFixedGlState(const ScreenArea& viewport);

// SDL's millisecond clock and sleep, for the frame timer.
class SdlClock : public Clock {
public:
    uint32_t ticks() override;
    void delay(uint32_t ms) override;
};

class Camera;
class PictureProvider;

class Main_ {
public:
    virtual ~Main_();
    virtual void initVideo();
    virtual void initGl();
    virtual int32_t run(const std::vector<std::string>& args);
    virtual void drawSystemInfo();

    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<FpsTimer> timer;
    std::unique_ptr<Rc> rc;
    std::vector<std::unique_ptr<ReadyGo>> objects;
    const Variant* variant = nullptr;

private:
    // The settings the frame loop keeps for the whole run.
    struct LoopSettings {
        int32_t enableSystemInfo = 0;
        int32_t cameraId = 0;
        int32_t motionBlurEnable = 0;
        int32_t motionBlurFrames = 0;
        float motionBlurAccum = 0;
        float motionBlurMult = 0;
    };

    WindowSize sizeToAsk(const WindowSize& desktop);
    void fillTheDrawable();
    void chooseBlurPath(bool accumulationRequested);
    int32_t setUpPacing(bool unpacedByArgument);
    void readMotionBlur(LoopSettings& settings, int32_t frameSkip);
    // One pass of the frame loop; false once the loop is to end.
    bool framePass();
    int32_t endRun();
    void makeMotionBlur(const LoopSettings& settings);
    void followWindowSize(const LoopSettings& settings);
    bool handleButtons(Camera& camera);
    void spawnWhenEmpty();
    void moveAndExpire();
    void drawPass(uint32_t pass, const LoopSettings& settings, Camera& camera);
    void present(uint32_t pass);

    SdlClock clock;
    // Where the passes are drawn in the window's drawable.
    ScreenArea viewport;
    // How motion blur gathers its passes in the window that was opened.
    BlurPath blurPath = BlurPath::accumulationBuffer;
    std::unique_ptr<MotionBlur> motionBlur;
    // The frame loop's state, kept here rather than on run()'s stack: in
    // the page run() is left while the loop goes on (host.h).
    LoopSettings settings;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<PictureProvider> pictures;
    uint32_t pass = 0;
    uint32_t loopStart = 0;
};

// Prints "Error: " and the error's description; returns the status 1.
int reportFatalError(const std::exception& error);

// The program's entry: runs the one Main_ with the variant and turns a
// fatal error into the "Error: " line and status 1.
int keltoEntry(int argc, char** argv, const Variant& variant);
