// The page's floor: the least work the page's kelto has to do each pass,
// as the yardstick its frame rate is measured against (bench-web.mjs). In
// a canvas of the size given as arguments (640 x 480 when none), with the
// programs' GL state, it makes only the GL calls of one drawn pass of
// kelto's, through the same seam: clear, the start view, one picture as the
// 33 x 33 mesh with kelto's warp and life of 300 frames; then control goes
// back to the browser, which shows the frame.
#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "host.h"
#include "kelto.h"
#include "readygo.h"
#include "texture.h"

namespace {

const ReadyGoLook look = {spinWarp, true};
std::unique_ptr<Texture> picture;
MeshPairs texCoords;
const MeshIndices indices = buildMeshIndices();
int32_t frame = 0;

// A picture of 256 x 256 in colour bands: what it shows costs nothing.
TextureImage bands() {
    TextureImage image;
    image.width = image.height = image.usedWidth = image.usedHeight = 256;
    image.fileWidth = image.fileHeight = 256;
    image.rgb.resize(256 * 256 * 3);
    for (size_t i = 0; i < image.rgb.size(); ++i) {
        image.rgb[i] = static_cast<uint8_t>((i / 3 / 256) * (1 + i % 3));
    }
    return image;
}

bool drawOnePass() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    lookAt(240, 240, -500, 240, 240, 0, 0, -1, 0);
    glEnable(GL_TEXTURE_2D);
    picture->bind();
    glPushMatrix();
    glTranslatef(10, 10, -200);
    const std::array<float, 4> colour = readyGoColour(look, frame);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    MeshPairs positions;
    warpMesh(look.warp, lifeFraction(frame), positions);
    drawMesh(positions, texCoords, indices);
    glPopMatrix();
    frame = (frame + 1) % readyGoLife;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    SDL_Init(SDL_INIT_VIDEO);
    requestGlBuffers(false);
    SDL_SetVideoMode(width, height, 0, SDL_OPENGL);
    setUpFixedGlState({0, 0, width, height});
    picture = std::make_unique<Texture>(bands());
    texCoords = buildMeshTexCoords(picture->texCoords());
    return runFrames(drawOnePass, [] { return 0; });
}
