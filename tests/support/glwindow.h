// GlWindow: a real SDL window with an OpenGL context (on Xvfb and Mesa here),
// with the same projection and fixed state the program sets up, for tests
// that draw and read pixels or GL feedback. One per test; SDL is shut down
// when it goes away.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class GlWindow {
public:
    // accumulation: ask for an accumulation buffer, and go without one where
    // the display has no such visual.
    explicit GlWindow(int width = 640, int height = 480, bool accumulation = false);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Projection and model-view as the program sets them, cleared to black.
    void resetView() const;

    // RGB bytes of the back buffer, bottom row first (GL's order).
    std::vector<uint8_t> readPixels() const;

    // The bytes of one pixel (x from the left, y from the top of the window).
    void pixelAt(int x, int y, uint8_t rgb[3]) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
};

// Collects what GL draws in feedback mode (GL_3D vertices in window
// coordinates), so tests can check geometry without reading pixels.
struct FeedbackPolygon {
    std::vector<GLfloat> xyz;  // three floats per vertex
};
template <typename Draw>
std::vector<FeedbackPolygon> captureFeedback(Draw draw, size_t capacity = 1 << 20) {
    std::vector<GLfloat> buffer(capacity);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPolygon> polygons;
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint count = static_cast<GLint>(buffer[i++]);
            FeedbackPolygon polygon;
            polygon.xyz.assign(buffer.begin() + i, buffer.begin() + i + 3 * count);
            i += 3 * count;
            polygons.push_back(polygon);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else {
            break;
        }
    }
    return polygons;
}
