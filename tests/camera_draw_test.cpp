// The camera's view in a GL window: applying it replaces the model-view
// matrix with the current view.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "camera.h"
#include "glwindow.h"

namespace {

// Where the model-view matrix takes a scene point.
void transform(const GLfloat m[16], const float p[3], float out[3]) {
    for (int row = 0; row < 3; ++row) {
        out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    }
}

TEST(CameraGlTest, ApplyMovesAndReplacesTheModelViewMatrixWithTheView) {
    GlWindow window;
    Camera camera(0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1000, 0, 0);
    glMatrixMode(GL_PROJECTION);

    camera.apply();
    EXPECT_EQ(1, camera.currentKind().moveCount());
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);

    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // From (320, 240, -500) towards (320, 240, 0) with up (0, -1, 0): scene y
    // grows downwards on the screen and x to the right.
    const struct {
        float scene[3];
        float eye[3];
    } points[] = {
        {{320, 240, 0}, {0, 0, -500}},
        {{330, 240, 0}, {10, 0, -500}},
        {{320, 230, 0}, {0, 10, -500}},
        {{320, 240, -500}, {0, 0, 0}},
    };
    for (const auto& p : points) {
        float eye[3];
        transform(m, p.scene, eye);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p.eye[i], eye[i], 1e-3)
                << p.scene[0] << "," << p.scene[1] << "," << p.scene[2] << " axis " << i;
        }
    }
}

}  // namespace
