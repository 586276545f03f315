// pad: sixteen pad buttons (0..15) fed by the keyboard, every joystick and the
// window, read once per pass of the frame loop.
//
// Sources of a pad button:
// - keys: by default Escape = 9 (quit), C = 0 (change camera), Space = 1
//   (stop or resume the camera);
// - joystick buttons: button n of any joystick is pad button n (0..15);
// - SDL's quit event (the window closed, or SIGINT / SIGTERM, which SDL turns
//   into it) is always button 9.
// The file "padrc" (format in padrc.h) adds to or changes these mappings; a
// key or joystick button pushes one pad button, the last mapping read wins,
// and a "clear" line drops every mapping before it, the defaults included.
//
// A button counts as pushed in the pass after it went down: an edge, not a
// level. Holding it does not repeat; pushed and released between two pumps,
// it still counts once.
//
// Edge cases:
// - Pad_Init opens joysticks only when SDL's joystick subsystem is up; without
//   it the keyboard and the window still work. It may be called again after
//   SDL was shut down and started anew.
// - Pad_LoadDefault needs SDL video started, because key names are SDL's own
//   (SDL_GetKeyName, compared case-insensitively). A missing or unreadable
//   file leaves the mappings as they are, silently. Broken lines and unknown
//   key names are skipped silently: the pad layer has no log.
// - Pad_GetButtonPushed of a button outside 0..15 is 0.
#pragma once

// Resets the mappings to the defaults, forgets pushed buttons, switches SDL's
// key repeat off (so a held key is one push) and opens every joystick SDL
// finds. 0 on success, -1 when a joystick could not be opened (the others
// still work).
int Pad_Init();

// Applies the mappings of the "padrc" file at fileName. 0 when it was read,
// -1 when it could not be.
int Pad_LoadDefault(const char* fileName);

// Takes every pending SDL event, so the window stays responsive, and records
// the buttons pushed since the previous pump. Bit n of mask set: button n is
// tracked in this pass; a push of an untracked button is dropped. 0xFFFF
// tracks all sixteen; bits above 15 are ignored.
void Pad_Pump(unsigned int mask);

// Non-zero when button went down between the two latest pumps.
int Pad_GetButtonPushed(int button);
