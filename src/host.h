// host: what differs between the desktop programs and the browser's page,
// behind one contract. The build links one implementation of it: host.cpp
// for the desktop, web/host.cpp for the page (see docs/web.md). The modules
// call it where the frame loop gives control back, where the browser's
// emulation of OpenGL 1.1 lacks a call or gets one wrong, where the
// pictures come from, and where the drawable's size is followed; on the
// desktop each call is the GL or SDL call the modules made themselves
// before.
//
// Main thread only, with the GL context current.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "picture.h"
#include "picturefolder.h"
#include "screensaverwindow.h"

class TextureRegistry;

// Runs pass() until it returns false, then returns end()'s result. In the
// page a frame is shown only once control goes back to the browser, so
// there every pass runs from the browser's animation frame and the call
// never returns to its caller: a fatal error in a pass prints its
// "Error: " line and stops the passes.
int32_t runFrames(std::function<bool()> pass, std::function<int32_t()> end);

// SDL's bits a pixel of the display (of the video mode once set); in the
// page, where SDL tells none, the canvas's 32.
int32_t displayBitsPerPixel();

// The drawable's size now, where something other than the program sizes it:
// a screensaver's window (nothing for the program's own window, which keeps
// the size it asked for); in the page, always, the canvas's size on the page
// times the device pixel ratio, the canvas's pixels set to that size first
// when they differ (which clears it).
std::optional<WindowSize> drawableSizeNow();

// The frame timer's sleep; in the page nothing, as the browser's animation
// frames pace the passes.
void pauseFor(uint32_t ms);

// gluLookAt: the current matrix times the view from eye towards centre.
void lookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
            float upX, float upY, float upZ);

// One indexed draw of quads, four vertex numbers each (at most 65,536
// vertices), from the client-side arrays enabled.
void drawQuads(std::span<const uint32_t> indices);

// The internal format of a texture of red, green and blue that the caller
// asks for as `asked` (3, GL_RGB8); the page has only GL_RGB.
GLint rgbInternalFormat(GLint asked);

// Whether GL makes a GL_RGB8 texture of that size.
bool rgbTextureFits(GLsizei width, GLsizei height);

// The bits of red in the window's accumulation buffer (0: none).
GLint accumulationRedBits();

// Where the pictures of the choice come from: on the desktop the folder, kept
// in step with it (livepictures.h); in the page the demo's pictures, then the
// visitor's own.
class PictureProvider {
public:
    virtual ~PictureProvider() = default;
    // The pictures there are at start-up; fatal "<folder>: no picture could
    // be loaded" when none is.
    virtual void loadListing(TextureRegistry& registry) = 0;
    // Once a pass (late: the pass is behind its schedule). True when the
    // picture on screen is to give way to one just arrived.
    virtual bool follow(TextureRegistry& registry, bool late) = 0;
};

std::unique_ptr<PictureProvider> openPictures(const PictureSource& source,
                                              const PictureLimits& limits);
