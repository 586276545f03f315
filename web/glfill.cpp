// The OpenGL 1.1 calls that Emscripten's emulation lacks. Motion blur's
// texture path saves and restores what its quad changes with glPushAttrib.
// The emulation tells none of that but whether blending is on (asking WebGL
// for the rest is an error it reports on the console), so glPopAttrib
// brings back blending alone and leaves texturing, the bound texture, the
// blending factors and the colour as the quad left them: every drawer of
// the program sets those before it draws, and only the quad blends. The
// accumulation buffer is never chosen in the page (host.h:
// accumulationRedBits), so glAccum has nothing to do.
#include <GL/gl.h>

#include <vector>

namespace {

std::vector<GLboolean> blendingSaved;

}  // namespace

extern "C" {

void glPushAttrib(GLbitfield) {
    blendingSaved.push_back(glIsEnabled(GL_BLEND));
}

void glPopAttrib() {
    if (blendingSaved.empty()) {
        return;
    }
    if (blendingSaved.back()) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    blendingSaved.pop_back();
}

void glAccum(GLenum, GLfloat) {}

}  // extern "C"
