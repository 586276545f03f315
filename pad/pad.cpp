/*
 * Turns SDL key, joystick button and quit events into a set of pad-button bits through a mapping
 * table that Pad_Init resets to the defaults and Pad_LoadDefault overlays with padrc entries.
 * Pad_Pump drains the event queue, ORs together the bit of each event and keeps those in its mask;
 * Pad_GetButtonPushed reads that set until the next pump replaces it.
 */
#include "pad.h"

#include <SDL.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "padrc.h"

namespace {

constexpr int kUnmapped = -1;
constexpr int kQuitButton = 9;
// One bit per pad button: with 16 buttons this is 0xFFFF.
constexpr unsigned int kAllButtons = (1u << kPadButtonCount) - 1;

// The pad button each key and each joystick button pushes, or kUnmapped.
struct Mapping {
    // Indexed by SDLKey value, hence SDLK_LAST slots.
    std::array<int, SDLK_LAST> keys;
    std::array<int, kJoyButtonCount> joyButtons;
};

Mapping defaultMapping() {
    Mapping m;
    m.keys.fill(kUnmapped);
    m.keys[SDLK_ESCAPE] = kQuitButton;
    m.keys[SDLK_c] = 0;
    m.keys[SDLK_SPACE] = 1;
    m.joyButtons.fill(kUnmapped);
    for (int n = 0; n < kPadButtonCount; ++n) {
        // Joystick buttons at or above kPadButtonCount stay unmapped.
        m.joyButtons[n] = n;
    }
    return m;
}

Mapping mapping = defaultMapping();
unsigned int pushed = 0;

unsigned int bitOf(int button) {
    // An unmapped button yields 0, so it adds nothing to the OR in Pad_Pump.
    return button == kUnmapped ? 0 : 1u << button;
}

// SDL names every key it knows; the others all share the name "unknown key",
// which therefore names none.
SDLKey keyNamed(const std::string& name) {
    // Every key SDL cannot name shares this name, so matching it would bind an arbitrary key.
    if (name == "unknown key") {
        return SDLK_UNKNOWN;
    }
    for (int k = SDLK_UNKNOWN + 1; k < SDLK_LAST; ++k) {
        const SDLKey key = static_cast<SDLKey>(k);
        // The first key whose lowered SDL name equals the entry's name wins.
        if (asciiLower(SDL_GetKeyName(key)) == name) {
            return key;
        }
    }
    return SDLK_UNKNOWN;
}

void apply(const PadrcEntry& entry) {
    switch (entry.kind) {
        case PadrcKind::Clear:
            mapping.keys.fill(kUnmapped);
            mapping.joyButtons.fill(kUnmapped);
            break;
        case PadrcKind::Key:
            // A name no SDL key has leaves the mapping unchanged.
            if (const SDLKey key = keyNamed(entry.keyName); key != SDLK_UNKNOWN) {
                mapping.keys[key] = entry.padButton;
            }
            break;
        case PadrcKind::Joy:
            // entry.joyButton must already be below kJoyButtonCount; it is used as an index
            // unchecked.
            mapping.joyButtons[entry.joyButton] = entry.padButton;
            break;
    }
}

unsigned int buttonsPushedBy(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // A key symbol outside the table pushes nothing rather than indexing past it.
            return event.key.keysym.sym < SDLK_LAST ? bitOf(mapping.keys[event.key.keysym.sym]) : 0;
        case SDL_JOYBUTTONDOWN:
            return bitOf(mapping.joyButtons[event.jbutton.button]);
        case SDL_QUIT:
            // The quit event bypasses the mapping, so even a clear line cannot unbind it.
            return bitOf(kQuitButton);
        default:
            return 0;
    }
}

}  // namespace

int Pad_Init() {
    mapping = defaultMapping();
    pushed = 0;
    SDL_EnableKeyRepeat(0, 0);
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) {
        return 0;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    int result = 0;
    // A joystick that fails to open sets -1 but the loop still opens the rest.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickOpen(i) == nullptr) {
            result = -1;
        }
    }
    return result;
}

int Pad_LoadDefault(const char* fileName) {
    if (fileName == nullptr) {
        return -1;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return -1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reading to the end sets eofbit, so only bad() marks a real read error.
    if (in.bad()) {
        return -1;
    }
    for (const PadrcEntry& entry : parsePadrc(text)) {
        apply(entry);
    }
    return 0;
}

void Pad_Pump(unsigned int mask) {
    unsigned int down = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        down |= buttonsPushedBy(event);
    }
    // Replaces, not adds to, the previous set, which makes a push last exactly one pass.
    pushed = down & mask & kAllButtons;
}

int Pad_GetButtonPushed(int button) {
    if (button < 0 || button >= kPadButtonCount) {
        return 0;
    }
    return (pushed >> button) & 1u;
}
