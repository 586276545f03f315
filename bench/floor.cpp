// floor: the least work each drawing mode of the programs has to do, as the
// yardstick their frame rates are measured against. It opens the programs'
// window (size from "kelto.rc", the same buffer requests, projection and GL
// state) and does nothing but the unavoidable GL work of one mode, as fast as
// it can, until SDL reports a quit (SIGTERM or the window closed):
//
//   floor clear              clear and swap
//   floor mesh spin|swirl    clear, then one picture of "img" as the 33 x 33
//                            mesh with the programs' calls, warp and life of
//                            300 frames, then swap
//   floor accum spin|swirl   mesh, then accumulation as the programs' motion
//                            blur does it ("motionBlurFrames", "motionBlurAccum"
//                            and "motionBlurMult" of "kelto.rc"), swapping
//                            once every motionBlurFrames passes
//   floor texture spin|swirl the same, with motion blur's texture path, as on
//                            a window without an accumulation buffer
//
// Any of them followed by "fps N" is paced instead by the programs' frame
// timer at N frames a second, skipping the drawing of late passes as they
// do: the yardstick for how evenly the machine lets a paced loop run.
//
// The view is the programs' start view; the picture is the first regular file
// of "img" by name. Frames are counted from outside (presenttimes), so the
// floor prints nothing on success; bad arguments or a failed start-up end it
// with a message on standard error and status 1.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fpstimer.h"
#include "kelto.h"
#include "motionblur.h"
#include "rc.h"
#include "readygo.h"

namespace {

enum class Mode { clear, mesh, accum, texture };

struct Options {
    Mode mode = Mode::clear;
    ReadyGoLook look = {spinWarp, true};
    int32_t fps = 0;  // 0: unpaced
};

struct Picture {
    GLuint id = 0;
    float maxS = 1;
    float maxT = 1;
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

Options parseOptions(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string usage =
        "usage: floor clear | floor mesh|accum|texture spin|swirl, then fps N to pace";
    Options options;
    if (args.size() >= 2 && args[args.size() - 2] == "fps") {
        options.fps = std::atoi(args.back().c_str());
        if (options.fps < 1 || options.fps > 1000) {
            fail(usage);
        }
        args.resize(args.size() - 2);
    }
    if (args.size() == 1 && args[0] == "clear") {
        return options;
    }
    const std::map<std::string, Mode> modes = {
        {"mesh", Mode::mesh}, {"accum", Mode::accum}, {"texture", Mode::texture}};
    if (args.size() != 2 || !modes.contains(args[0])) {
        fail(usage);
    }
    options.mode = modes.at(args[0]);
    if (args[1] == "spin") {
        options.look = {spinWarp, true};
    } else if (args[1] == "swirl") {
        options.look = {swirlWarp, false};
    } else {
        fail(usage);
    }
    return options;
}

class SdlClock : public Clock {
public:
    uint32_t ticks() override { return SDL_GetTicks(); }
    void delay(uint32_t ms) override { SDL_Delay(ms); }
};

void openWindow(Rc& rc, bool accumulation) {
    setenv("SDL_VIDEODRIVER", "x11", 0);
    // The programs' window: on sdl12-compat, without its scaling.
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        fail(std::string("cannot init SDL: ") + SDL_GetError());
    }
    const int bpp = SDL_GetVideoInfo()->vfmt->BitsPerPixel;
    requestGlBuffers(accumulation);
    const int width = rc.getInt("screenWidth");
    const int height = rc.getInt("screenHeight");
    if (SDL_SetVideoMode(width, height, bpp, SDL_OPENGL) == nullptr) {
        fail(std::string("cannot create screen: ") + SDL_GetError());
    }
    SDL_WM_SetCaption("floor", nullptr);

    glClearColor(0, 0, 0.2f, 0);
    setUpFixedGlState({0, 0, width, height});
}

int powerOfTwoAtLeast(int n) {
    int power = 1;
    while (power < n) {
        power *= 2;
    }
    return power;
}

std::string firstPicturePath() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("img")) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().string());
        }
    }
    if (names.empty()) {
        fail("img: no picture");
    }
    return *std::min_element(names.begin(), names.end());
}

// The picture in the corner of a power-of-two RGBA texture with three
// internal components, linear minification, as the programs upload theirs.
Picture uploadPicture(const std::string& path) {
    SDL_Surface* picture = IMG_Load(path.c_str());
    if (picture == nullptr) {
        fail(path + ": " + IMG_GetError());
    }
    const int width = powerOfTwoAtLeast(picture->w);
    const int height = powerOfTwoAtLeast(picture->h);
    SDL_Surface* rgba = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x000000FF,
                                             0x0000FF00, 0x00FF0000, 0xFF000000);
    if (rgba == nullptr) {
        fail(std::string("cannot make a surface: ") + SDL_GetError());
    }
    SDL_SetAlpha(picture, 0, 0);
    SDL_BlitSurface(picture, nullptr, rgba, nullptr);

    Picture result;
    result.maxS = static_cast<float>(picture->w) / static_cast<float>(width);
    result.maxT = static_cast<float>(picture->h) / static_cast<float>(height);
    glGenTextures(1, &result.id);
    glBindTexture(GL_TEXTURE_2D, result.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(picture);
    return result;
}

class Mesh {
public:
    Mesh(const Picture& picture, const ReadyGoLook& look)
        : picture(picture),
          look(look),
          indices(buildMeshIndices()),
          texCoords(buildMeshTexCoords(std::array<float, 4>{0, 0, picture.maxS, picture.maxT})) {}

    // One object's draw at the given age (1 to 299 moves).
    void draw(int32_t age) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, picture.id);
        glPushMatrix();
        glTranslatef(10, 10, -200);
        const std::array<float, 4> colour = readyGoColour(look, age);
        glColor4f(colour[0], colour[1], colour[2], colour[3]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        warpMesh(look.warp, lifeFraction(age), positions);
        drawMesh(positions, texCoords, indices);
        glPopMatrix();
    }

private:
    Picture picture;
    ReadyGoLook look;
    MeshIndices indices;
    MeshPairs texCoords;
    MeshPairs positions{};
};

bool quitRequested() {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event)) {
        quit = quit || event.type == SDL_QUIT;
    }
    return quit;
}

// blur: nullptr to swap every pass.
void drawPass(uint32_t pass, Mesh* mesh, MotionBlur* blur) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (mesh != nullptr) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(240, 240, -500, 240, 240, 0, 0, -1, 0);
        // Ages 1 to 299, the ages a ready-go object is drawn at.
        mesh->draw(static_cast<int32_t>(pass % (readyGoLife - 1)) + 1);
    }
    if (blur == nullptr) {
        SDL_GL_SwapBuffers();
        return;
    }
    blur->present(pass);
}

void run(const Options& options) {
    Rc rc;
    rc.load("kelto.rc");
    const bool blurred = options.mode == Mode::accum || options.mode == Mode::texture;
    MotionBlurSettings blurSettings;
    if (blurred) {
        blurSettings.frames = rc.getInt("motionBlurFrames");
        blurSettings.accum = static_cast<float>(rc.getFloat("motionBlurAccum"));
        blurSettings.mult = static_cast<float>(rc.getFloat("motionBlurMult"));
        if (blurSettings.frames < 1) {
            fail("motionBlurFrames must be 1 or more");
        }
    }
    openWindow(rc, options.mode == Mode::accum);
    std::unique_ptr<MotionBlur> blur;
    if (blurred) {
        const BlurPath path =
            options.mode == Mode::accum ? BlurPath::accumulationBuffer : BlurPath::texture;
        const ScreenArea window{0, 0, rc.getInt("screenWidth"), rc.getInt("screenHeight")};
        blur = std::make_unique<MotionBlur>(blurSettings, path, window);
    }

    std::unique_ptr<Mesh> mesh;
    if (options.mode != Mode::clear) {
        mesh = std::make_unique<Mesh>(uploadPicture(firstPicturePath()), options.look);
    }
    SdlClock clock;
    FpsTimer timer(true, clock);
    timer.setEnabled(options.fps != 0);
    timer.setFps(options.fps);
    for (uint32_t pass = 0; !quitRequested(); ++pass) {
        if (!timer.isDropFrame()) {
            drawPass(pass, mesh.get(), blur.get());
        }
        timer.tick();
    }
    SDL_Quit();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(parseOptions(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "floor: %s\n", error.what());
        return 1;
    }
}
