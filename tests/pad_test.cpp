/*
 * Drives the pad layer through a real SDL window. Synthetic key, joystick and quit events are
 * pushed onto SDL's queue, then a pump reads which of pad buttons 0 to 15 were pushed. The fixture
 * restarts the pad and drains startup events before each test. The tests cover the default keys,
 * joystick numbering, pushes as edges, the pump's mask, and padrc files that add, change or clear
 * bindings.
 */
#include "pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "glwindow.h"
#include "scratch.h"

using namespace std::string_literals;

namespace {

// A real window, so SDL's event queue and key names are those of the program;
// events are injected into the queue rather than typed.
class PadTest : public ::testing::Test {
protected:
    // Pad_Init puts the default bindings back before each test. The full-mask pump then keeps the
    // window's own startup events from counting as pushes.
    void SetUp() override {
        ASSERT_EQ(Pad_Init(), 0);
        Pad_Pump(0xFFFF);  // whatever the window system queued on opening
    }

    static void push(Uint8 type, SDLKey key) {
        // Zeroed, so every field left unset, such as modifiers, is empty.
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void down(SDLKey key) { push(SDL_KEYDOWN, key); }
    static void up(SDLKey key) { push(SDL_KEYUP, key); }

    static void joyDown(Uint8 button) {
        SDL_Event event{};
        event.type = SDL_JOYBUTTONDOWN;
        event.jbutton.button = button;
        event.jbutton.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    // The buttons reported pushed after one pump, as a bit set.
    static unsigned pumped(unsigned mask = 0xFFFF) {
        Pad_Pump(mask);
        unsigned bits = 0;
        // One bit per pad button 0 to 15; for example, c alone gives 1 and Escape gives 1 << 9 =
        // 512.
        for (int n = 0; n < 16; ++n) {
            if (Pad_GetButtonPushed(n) != 0) {
                bits |= 1u << n;
            }
        }
        return bits;
    }

    // The buttons one press of key pushes.
    static unsigned pressed(SDLKey key) {
        // Both events go in before a single pump, so this measures a press completed between
        // pumps.
        down(key);
        up(key);
        return pumped();
    }

    GlWindow window;
};

TEST_F(PadTest, DefaultKeys) {
    struct Case {
        SDLKey key;
        unsigned buttons;
    };
    // Defaults: Escape is pad button 9, c is 0 and space is 1, while q and Return push nothing.
    for (const Case c : {Case{SDLK_ESCAPE, 1u << 9}, Case{SDLK_c, 1u << 0},
                         Case{SDLK_SPACE, 1u << 1}, Case{SDLK_q, 0}, Case{SDLK_RETURN, 0}}) {
        EXPECT_EQ(pressed(c.key), c.buttons) << SDL_GetKeyName(c.key);
    }
}

TEST_F(PadTest, JoystickButtonNIsPadButtonN) {
    joyDown(0);
    joyDown(3);
    joyDown(15);
    // Joystick button 16 lies past the sixteen pad buttons and adds no bit.
    joyDown(16);
    EXPECT_EQ(pumped(), (1u << 0) | (1u << 3) | (1u << 15));
}

TEST_F(PadTest, PushIsAnEdgeNotALevel) {
    down(SDLK_c);
    EXPECT_EQ(pumped(), 1u);
    // A key held down reports its push only once, on the pump after it went down.
    EXPECT_EQ(pumped(), 0u) << "held: no repeat";
    EXPECT_EQ(pumped(), 0u) << "held: no repeat";
    up(SDLK_c);
    EXPECT_EQ(pumped(), 0u) << "released";
    down(SDLK_c);
    EXPECT_EQ(pumped(), 1u) << "pushed again";
}

TEST_F(PadTest, PushAndReleaseBetweenPumpsCountsOnce) {
    down(SDLK_SPACE);
    up(SDLK_SPACE);
    // Two whole presses before one pump count as a single push, and the next pump has nothing
    // left.
    down(SDLK_SPACE);
    up(SDLK_SPACE);
    EXPECT_EQ(pumped(), 1u << 1);
    EXPECT_EQ(pumped(), 0u);
}

TEST_F(PadTest, EveryPendingEventIsTaken) {
    // Fifty unbound key releases ahead of Escape: the pump must reach Escape, and the poll
    // afterwards must find the queue empty.
    for (int i = 0; i < 50; ++i) {
        push(SDL_KEYUP, SDLK_a);
    }
    down(SDLK_ESCAPE);
    EXPECT_EQ(pumped(), 1u << 9);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0);
}

TEST_F(PadTest, QuitEventIsButtonNine) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    EXPECT_EQ(pumped(), 1u << 9);
}

TEST_F(PadTest, MaskTracksOnlyItsButtons) {
    down(SDLK_c);
    down(SDLK_ESCAPE);
    // With only bit 9 in the mask, Escape is reported though c went down too. Mask 0 reports
    // nothing, even for space. A mask wider than 16 bits still reports Escape. Indices outside 0
    // to 15 read as 0.
    EXPECT_EQ(pumped(1u << 9), 1u << 9);
    down(SDLK_SPACE);
    EXPECT_EQ(pumped(0), 0u);
    down(SDLK_ESCAPE);
    EXPECT_EQ(pumped(0xFFFFFFFFu), 1u << 9);
    for (const int outside : {-1, 16, 31, 32, 1000, INT32_MIN}) {
        EXPECT_EQ(Pad_GetButtonPushed(outside), 0) << outside;
    }
}

TEST_F(PadTest, PadrcAddsToAndChangesTheDefaults) {
    ScratchDir dir;
    // The checks below show these rules: key names match whatever their case, names may hold
    // spaces, and a # comment ends a line. A new c line replaces c's default. Unknown names and
    // button 99 are ignored, so Escape stays at 9.
    dir.write("padrc",
              "# mine\n"
              "key Q 9\n"
              "key left ctrl 3   # fire\n"
              "key c 5\n"
              "key no such key 4\n"
              "key unknown key 4\n"
              "key escape 99\n"
              "joy 3 0\n"
              "joy 20 2\n");
    ASSERT_EQ(Pad_LoadDefault("padrc"), 0);
    struct Case {
        SDLKey key;
        unsigned buttons;
    };
    for (const Case c : {Case{SDLK_q, 1u << 9}, Case{SDLK_LCTRL, 1u << 3}, Case{SDLK_c, 1u << 5},
                         Case{SDLK_ESCAPE, 1u << 9}, Case{SDLK_SPACE, 1u << 1}}) {
        EXPECT_EQ(pressed(c.key), c.buttons) << SDL_GetKeyName(c.key);
    }
    joyDown(3);
    EXPECT_EQ(pumped(), 1u << 0);
    // Joystick 20 has no default but gains pad button 2. Joystick 1 keeps its default button 1.
    joyDown(20);
    joyDown(1);
    EXPECT_EQ(pumped(), (1u << 2) | (1u << 1));
}

TEST_F(PadTest, ClearDropsTheDefaultsButNotQuit) {
    ScratchDir dir;
    // clear drops the q line read before it and every default, keys and joystick alike. Only x,
    // bound after it, is left, and quit still gives 9.
    dir.write("padrc", "key q 9\nclear\nkey x 9\n");
    ASSERT_EQ(Pad_LoadDefault("padrc"), 0);
    EXPECT_EQ(pressed(SDLK_ESCAPE), 0u);
    EXPECT_EQ(pressed(SDLK_q), 0u);
    EXPECT_EQ(pressed(SDLK_x), 1u << 9);
    joyDown(0);
    EXPECT_EQ(pumped(), 0u);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    EXPECT_EQ(pumped(), 1u << 9);

    // A new start goes back to the defaults.
    ASSERT_EQ(Pad_Init(), 0);
    EXPECT_EQ(pressed(SDLK_ESCAPE), 1u << 9);
    EXPECT_EQ(pressed(SDLK_x), 0u);
}

TEST_F(PadTest, MissingOrUnreadableFileKeepsTheDefaults) {
    ScratchDir dir;
    // -1 for a missing file and for a null path. A file whose every line is broken still loads
    // with 0 and leaves the defaults alone.
    EXPECT_EQ(Pad_LoadDefault("padrc"), -1);
    EXPECT_EQ(Pad_LoadDefault(nullptr), -1);
    dir.write("garbage", "\0\xff key\n clear all\njoy -1 9\nkey c 99999999999"s);
    EXPECT_EQ(Pad_LoadDefault("garbage"), 0);
    EXPECT_EQ(pressed(SDLK_ESCAPE), 1u << 9);
    EXPECT_EQ(pressed(SDLK_c), 1u << 0);
    EXPECT_EQ(pressed(SDLK_SPACE), 1u << 1);
}

TEST_F(PadTest, DemoPadrcEqualsTheDefaults) {
    // The padrc that demoPath names leaves every default in place, joystick 3 on pad button 3
    // included.
    ASSERT_EQ(Pad_LoadDefault(demoPath("padrc").c_str()), 0);
    EXPECT_EQ(pressed(SDLK_ESCAPE), 1u << 9);
    EXPECT_EQ(pressed(SDLK_c), 1u << 0);
    EXPECT_EQ(pressed(SDLK_SPACE), 1u << 1);
    EXPECT_EQ(pressed(SDLK_q), 0u);
    joyDown(3);
    EXPECT_EQ(pumped(), 1u << 3);
}

}  // namespace
