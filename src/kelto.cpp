#include "kelto.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <malloc.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "camera.h"
#include "host.h"
#include "letter.h"
#include "log.h"
#include "myio.h"
#include "mymath.h"
#include "pad.h"
#include "picturefolder.h"
#include "screensaverwindow.h"
#include "startupfiles.h"
#include "termination.h"
#include "texture.h"
#include "vector.h"

namespace {

Main_ mainInstance;

const uint32_t videoFlags = SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE;
const uint32_t lastPass = 10000000;
const uint32_t startViewPasses = 200;
const int32_t randomCamera = -1;
// How often, in passes, a screensaver's window is asked for its size: no
// event says it has changed.
const uint32_t windowSizePasses = 10;

enum PadButton { changeCameraButton = 0, stopCameraButton = 1, quitButton = 9 };

void refuseWhen(const std::optional<std::string>& fault) {
    if (fault) {
        Log::error(*fault);
    }
}

// The view the loop starts with and the overlay always uses: y grows
// downwards, centred on (240, 240).
void lookFromStartView() {
    lookAt(240, 240, -500, 240, 240, 0, 0, -1, 0);
}

// OpenGL needs SDL's X11 driver. Left to itself, SDL falls back to a text
// terminal driver when there is no display, which takes over the terminal
// before failing; choosing X11 makes SDL_Init fail cleanly instead. An empty
// choice counts as none: sdl12-compat would otherwise hand it to SDL 2, which
// picks a driver that shows no window at all.
void preferX11VideoDriver() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || *chosen == '\0') {
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
}

// sdl12-compat draws OpenGL into a framebuffer of its own and scales that
// onto the window: the copy costs half the frame rate or more, and that
// framebuffer has no accumulation buffer for motion blur. So the programs
// draw into the window themselves; in full screen, where the window may be
// larger than asked, the viewport fills it (see fillTheDrawable). Classic SDL
// ignores the variable; a user's own setting wins.
void turnOffCompatScaling() {
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
}

// The size of the drawable the video mode made: a context's viewport starts
// as its drawable's size when it is first made current, which setting the
// video mode does.
std::pair<int32_t, int32_t> drawableSize() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {viewport[2], viewport[3]};
}

// kelto-start --full-screen: full screen at the desktop's size, whatever the
// settings say.
bool desktopFullScreenAsked() {
    const char* asked = std::getenv("KELTO_FULL_SCREEN");
    return asked != nullptr && std::string(asked) == "1";
}

int32_t chooseBpp(int32_t requested, int32_t best) {
    if (requested == -1) {
        Log::info("using the \"best\" bpp: " + intToString(best));
        return best;
    }
    if (requested == 0) {
        Log::info("using current bpp");
        return best;
    }
    Log::info("using user set bpp: " + intToString(requested));
    return requested;
}

std::unique_ptr<Camera> makeCamera(int32_t cameraId) {
    if (cameraId == randomCamera) {
        return std::make_unique<Camera>();
    }
    return std::make_unique<Camera>(cameraId);
}

// A picture passes through buffers of megabytes. Left to itself, glibc
// raises its threshold for giving such buffers their own mapping as soon as
// one is freed, and keeps the later ones in a heap that does not shrink:
// pictures added to the folder and removed again while the program runs
// would leave their memory behind. Start-up goes first, as reusing heap
// memory there makes loading a full folder quicker.
void returnPictureBuffersToTheSystem() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

// A screensaver ends its program in two ways, out of sight: its log says
// which. Elsewhere SIGTERM ends the program as the quit button does,
// without a word.
void logScreensaverEnding(const std::string& why) {
    if (ScreensaverWindow::named()) {
        Log::info(why);
    }
}

// Frames presented per second over the loop, in 64 bits so that long runs do
// not wrap; a loop that ended within its first millisecond reports 0.
int64_t averageRate(uint32_t passes, uint32_t elapsedMs) {
    return elapsedMs == 0 ? 0 : static_cast<int64_t>(passes) * 1000 / elapsedMs;
}

}  // namespace

void requestGlBuffers(bool accumulation) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (accumulation) {
        SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 5);
    }
}

void withdrawAccumulationRequest() {
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
}

void setUpFixedGlState(const ScreenArea& viewport) {
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(viewport.width) / viewport.height, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

uint32_t SdlClock::ticks() {
    return SDL_GetTicks();
}

void SdlClock::delay(uint32_t ms) {
    pauseFor(ms);
}

Main_::~Main_() = default;

void Main_::initVideo() {
    Log::info("init SDL");
    preferX11VideoDriver();
    turnOffCompatScaling();
    const bool inScreensaver = ScreensaverWindow::adopt();
    if (SDL_Init(videoFlags) != 0) {
        Log::sdlError("cannot init SDL");
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        Log::sdlWarn("cannot init joystick");
    }
    // Read before a mode is set: the desktop's depth and size.
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();
    const int32_t bestBpp = displayBitsPerPixel();
    const WindowSize desktopSize = {desktop->current_w, desktop->current_h};
    const int32_t bpp = chooseBpp(rc->getInt("screenBpp"), bestBpp);
    const bool motionBlurOn = rc->getInt("motionBlurEnable") != 0;
    requestGlBuffers(motionBlurOn);

    const WindowSize size = sizeToAsk(desktopSize);
    width = size.width;
    height = size.height;
    uint32_t flags = SDL_OPENGL;
    // A screensaver's window is never full screen: the screensaver sizes it.
    const bool fullScreen = rc->getInt("screenFull") != 0 || desktopFullScreenAsked();
    if (fullScreen && !inScreensaver) {
        flags |= SDL_FULLSCREEN;
    }
    Log::info("set video mode size = " + intToString(width) + "x" + intToString(height) +
              ", bpp = " + intToString(bpp) +
              ", flags = " + intToString(static_cast<int32_t>(flags)));
    bool accumulationRequested = motionBlurOn;
    SDL_Surface* screen = SDL_SetVideoMode(width, height, bpp, flags);
    if (screen == nullptr && accumulationRequested) {
        // Many displays offer no visual with an accumulation buffer; motion
        // blur then gathers its passes in a texture.
        withdrawAccumulationRequest();
        accumulationRequested = false;
        screen = SDL_SetVideoMode(width, height, bpp, flags);
    }
    if (screen == nullptr) {
        Log::sdlError("cannot create screen");
    }
    Log::info("set bpp: " + intToString(displayBitsPerPixel()));
    fillTheDrawable();
    if (motionBlurOn) {
        chooseBlurPath(accumulationRequested);
    }
    SDL_WM_SetCaption("kelto", nullptr);

    Log::info("pad init");
    Pad_Init();
    Pad_LoadDefault(startUpFile("padrc").c_str());
}

// The settings' size, 0 standing for the desktop's as in SDL's own call; the
// desktop's for a full screen asked for in the environment; or the real size
// of a screensaver's window.
WindowSize Main_::sizeToAsk(const WindowSize& desktop) {
    const int32_t asked[] = {rc->getInt("screenWidth"), rc->getInt("screenHeight")};
    refuseWhen(screenSizeFault("screenWidth", asked[0]));
    refuseWhen(screenSizeFault("screenHeight", asked[1]));
    if (const std::optional<WindowSize> given = ScreensaverWindow::size()) {
        return *given;
    }
    if (desktopFullScreenAsked()) {
        return desktop;
    }
    return {asked[0] == 0 ? desktop.width : asked[0], asked[1] == 0 ? desktop.height : asked[1]};
}

// Without sdl12-compat's scaling, a full-screen window can be the display's
// size rather than the size asked: the picture then fills it in the asked
// shape, centred.
void Main_::fillTheDrawable() {
    const auto [drawableWidth, drawableHeight] = drawableSize();
    viewport = letterbox(width, height, drawableWidth, drawableHeight);
    if (viewport != ScreenArea{0, 0, width, height}) {
        Log::info("the screen is " + intToString(drawableWidth) + "x" +
                  intToString(drawableHeight) + ": drawing " + intToString(viewport.width) + "x" +
                  intToString(viewport.height) + " at " + intToString(viewport.x) + "," +
                  intToString(viewport.y));
    }
}

void Main_::chooseBlurPath(bool accumulationRequested) {
    blurPath = blurPathOfWindow(accumulationRequested, viewport);
    if (blurPath == BlurPath::texture) {
        Log::warn(
            "motion blur: the window has no accumulation buffer, so the passes are blended "
            "in a texture");
    } else if (blurPath == BlurPath::none) {
        Log::warn(
            "motion blur: the window has no accumulation buffer and is larger than the largest "
            "texture, so the passes are shown without blur");
    }
}

void Main_::initGl() {
    const float r = static_cast<float>(rc->getFloat("clearColR"));
    const float g = static_cast<float>(rc->getFloat("clearColG"));
    const float b = static_cast<float>(rc->getFloat("clearColB"));
    if (rc->getInt("reverseColor") != 0) {
        glClearColor(1 - r, 1 - g, 1 - b, 0);
    } else {
        glClearColor(r, g, b, 0);
    }
    setUpFixedGlState(viewport);
    glLineWidth(static_cast<float>(rc->getInt("bgLineWidth")));
}

int32_t Main_::run(const std::vector<std::string>& args) {
    Log::open();
    const bool unpacedByArgument = args.size() >= 2;
    rc = loadSettings(unpacedByArgument);
    initVideo();
    initGl();
    loadFontFrom(startUpFile("moji.txt"));

    settings.enableSystemInfo = rc->getInt("enableSystemInfo");
    settings.cameraId = rc->getInt("cameraId");
    camera = makeCamera(settings.cameraId);
    const int32_t frameSkip = setUpPacing(unpacedByArgument);
    // Watching starts before the listing: nothing copied in while it loads
    // is missed.
    const PictureSource source =
        pictureSource(std::getenv("KELTO_PICTURES"), std::getenv("KELTO_DEMO_FOLDER"),
                      rc->getOptionalInt("imgSubfolders", 0));
    pictures = openPictures(source, textureLimits(width, height));
    pictures->loadListing(textures);
    readMotionBlur(settings, frameSkip);
    returnPictureBuffersToTheSystem();

    // The schedule counts from here: however long start-up took, the first
    // picture gets its whole life.
    timer->start();
    loopStart = SDL_GetTicks();
    return runFrames([this] { return framePass(); }, [this] { return endRun(); });
}

// After the frame loop: the average rate, and SDL closed.
int32_t Main_::endRun() {
    std::printf("%" PRId64 " FPS.\n", averageRate(pass, SDL_GetTicks() - loopStart));
    std::fflush(stdout);
    // An object may hold the last share of a picture taken out of the
    // registry: its texture must be deleted while GL is still there.
    objects.clear();
    SDL_Quit();
    pictures.reset();
    camera.reset();
    return 0;
}

void Main_::drawSystemInfo() {
    struct Line {
        const char* label;
        int32_t value;
        int32_t y;
    };
    const Line lines[] = {
        {"FPS", timer->averageFps(), 45},
        {"FRAMES", timer->frameCount(), 60},
        {"DROPS", timer->dropCount(), 75},
        {"OBJS", static_cast<int32_t>(objects.size()), 90},
    };
    glLoadIdentity();
    lookFromStartView();
    glDisable(GL_TEXTURE_2D);
    for (const Line& line : lines) {
        drawString(line.label, -35, line.y, 10, 12, 1, 1, 1);
        drawNum(line.value, 30, line.y, 10, 12, 1, 1, 1);
    }
}

// Pacing follows "frameSkip" and "fps"; any command-line argument at all
// switches it off, and so does motion blur, later on. Returns the frameSkip in
// force.
int32_t Main_::setUpPacing(bool unpacedByArgument) {
    timer = std::make_unique<FpsTimer>(true, clock);
    int32_t frameSkip = rc->getInt("frameSkip");
    if (unpacedByArgument) {
        frameSkip = 0;
    }
    if (frameSkip == 0) {
        timer->setEnabled(false);
        return frameSkip;
    }
    const int32_t fps = rc->getInt("fps");
    // The rate only matters when pacing stays on: with motion blur the frame
    // interval is never used, so any whole number will do.
    const bool pacingStaysOn = rc->getInt("motionBlurEnable") == 0;
    if (pacingStaysOn) {
        refuseWhen(fpsFault(fps));
    }
    timer->setFps(fps);
    return frameSkip;
}

void Main_::readMotionBlur(LoopSettings& settings, int32_t frameSkip) {
    settings.motionBlurEnable = rc->getInt("motionBlurEnable");
    settings.motionBlurFrames = rc->getInt("motionBlurFrames");
    settings.motionBlurAccum = static_cast<float>(rc->getFloat("motionBlurAccum"));
    settings.motionBlurMult = static_cast<float>(rc->getFloat("motionBlurMult"));
    if (settings.motionBlurEnable == 0) {
        return;
    }
    refuseWhen(motionBlurFramesFault(settings.motionBlurFrames));
    // Accumulating several passes into one picture only works when every
    // pass is drawn.
    if (frameSkip != 0) {
        Log::warn("motion blur enabled. so force disables frame skip.");
        timer->setEnabled(false);
    }
    makeMotionBlur(settings);
}

void Main_::makeMotionBlur(const LoopSettings& settings) {
    const MotionBlurSettings blur = {settings.motionBlurFrames, settings.motionBlurAccum,
                                     settings.motionBlurMult};
    if (blurPath != BlurPath::none) {
        motionBlur = std::make_unique<MotionBlur>(blur, blurPath, viewport);
    }
}

bool Main_::framePass() {
    if (handleButtons(*camera)) {
        return false;
    }
    if (pass % windowSizePasses == 0) {
        followWindowSize(settings);
    }
    if (pictures->follow(textures, timer->isDropFrame())) {
        objects.clear();
    }
    spawnWhenEmpty();
    moveAndExpire();
    if (!timer->isDropFrame()) {
        drawPass(pass, settings, *camera);
    }
    timer->tick();
    return ++pass < lastPass;
}

// Reads the pad for this pass; true when the user asked to quit, which wins
// over every other button of the same pass.
bool Main_::handleButtons(Camera& camera) {
    Pad_Pump(0xFFFF);
    if (Pad_GetButtonPushed(quitButton)) {
        return true;
    }
    if (terminationAsked()) {
        logScreensaverEnding("SIGTERM received: ending");
        return true;
    }
    // A screensaver's window that has gone leaves nothing to draw into.
    if (ScreensaverWindow::gone()) {
        logScreensaverEnding("the window has gone: ending");
        return true;
    }
    if (Pad_GetButtonPushed(changeCameraButton)) {
        camera.change();
    }
    if (Pad_GetButtonPushed(stopCameraButton)) {
        Log::info(camera.stopped ? "camera move" : "camera stop");
        camera.stopped = !camera.stopped;
    }
    return false;
}

// A screensaver's window changes size without a word (the preview of a
// settings dialog does), as does the page's canvas: the passes follow it,
// filling it.
void Main_::followWindowSize(const LoopSettings& settings) {
    const std::optional<WindowSize> size = drawableSizeNow();
    if (!size || *size == WindowSize{width, height}) {
        return;
    }
    width = size->width;
    height = size->height;
    Log::info("the window is now " + intToString(width) + "x" + intToString(height));
    viewport = ScreenArea{0, 0, width, height};
    setUpFixedGlState(viewport);
    if (motionBlur != nullptr) {
        makeMotionBlur(settings);
    }
}

void Main_::spawnWhenEmpty() {
    // The spawn draw is made on every pass, so the pause after an object
    // expires lasts a random number of passes.
    const bool spawnAllowed = variant->spawnOneIn == 0 || randInt(variant->spawnOneIn) == 0;
    if (spawnAllowed && objects.empty()) {
        objects.push_back(std::make_unique<ReadyGo>(variant->look, makeVector(10, 10, -200),
                                                    makeVector(0, 0, 0)));
    }
}

void Main_::moveAndExpire() {
    for (const auto& object : objects) {
        object->move();
    }
    std::erase_if(objects,
                  [](const std::unique_ptr<ReadyGo>& object) { return !object->exists(); });
}

void Main_::drawPass(uint32_t pass, const LoopSettings& settings, Camera& camera) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (pass < startViewPasses && settings.cameraId == randomCamera) {
        lookFromStartView();
    } else {
        camera.apply();
        glTranslatef(80, 0, 0);
    }
    for (const auto& object : objects) {
        object->draw();
    }
    if (settings.enableSystemInfo != 0) {
        drawSystemInfo();
    }
    present(pass);
}

// With motion blur the window shows one picture every motionBlurFrames
// passes, built from the passes since the previous one, older ones fainter.
void Main_::present(uint32_t pass) {
    if (motionBlur == nullptr) {
        SDL_GL_SwapBuffers();
        return;
    }
    motionBlur->present(pass);
}

int reportFatalError(const std::exception& error) {
    std::printf("Error: %s\n", error.what());
    std::fflush(stdout);
    return 1;
}

int keltoEntry(int argc, char** argv, const Variant& variant) {
    catchTermination();
    mainInstance.variant = &variant;
    try {
        return mainInstance.run(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        const int status = reportFatalError(error);
        // A screensaver starts a program that has ended again at once, so
        // one that cannot draw waits to be stopped instead.
        if (ScreensaverWindow::named()) {
            waitForTermination();
        }
        return status;
    }
}
