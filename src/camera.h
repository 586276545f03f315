// camera: the view the scene is seen through, and the seven motions that move it.
//
// A View is an eye position, the point looked at and an up direction (not
// normalised), in scene units: a 640 by 480 frame with y growing downwards,
// seen by default from (320, 240, -500) looking at (320, 240, 0), up (0, -1, 0).
//
// CameraImpl is one camera motion (a "kind"). It knows nothing of GL: each move
// it takes the view by reference and advances it one step. The base class
// counts the moves of a run and supplies a linear glide: per-move deltas from
// the current view towards a target over a number of moves. A run begins with
// reset() and is finished right after its 601st move.
//
// Camera owns the view and the kinds. It draws one kind at random (or keeps one
// fixed kind), moves the view once per drawn frame unless stopped, loads it into
// the model-view matrix, and draws the next kind when the current one finishes.
// A new kind starts from wherever the previous one left the view.
//
// Edge cases:
// - The gliding kinds set their target on the first move of a run and step on
//   the next 99, so the view ends at start + 0.99 * (target - start).
// - A stopped camera neither moves nor counts, so it never switches by itself;
//   change() still switches and logs at once.
// - A camera number outside 0..6 is a FatalError, reported before any random
//   draw; a glide over fewer than one move is a FatalError too.
// - A kind chosen again restarts from the current view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct View {
    float eyeX;
    float eyeY;
    float eyeZ;
    float centerX;
    float centerY;
    float centerZ;
    float upX;
    float upY;
    float upZ;
};

inline constexpr View defaultView = {320, 240, -500, 320, 240, 0, 0, -1, 0};

class CameraImpl {
public:
    CameraImpl() = default;
    virtual ~CameraImpl() = default;
    CameraImpl(const CameraImpl&) = delete;
    CameraImpl& operator=(const CameraImpl&) = delete;

    // Advances the given view by one move of this kind.
    virtual void move(float& eyeX, float& eyeY, float& eyeZ, float& centerX, float& centerY,
                      float& centerZ, float& upX, float& upY, float& upZ);
    virtual bool isFinished();
    virtual void reset();

    // Moves made since the last reset.
    int32_t moveCount() const { return count; }

protected:
    // One move of the kind's motion on the working view; count is the number of
    // earlier moves in this run.
    virtual void update() = 0;
    virtual void setTarget(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                           float centerZ, float upX, float upY, float upZ, int32_t frames);
    virtual void step();

    // The shared glide: target on the first move, then 99 steps of a hundredth.
    void glideTowards(const View& target);

    int32_t count = 0;

    float eyeX = 0;
    float eyeY = 0;
    float eyeZ = 0;
    float centerX = 0;
    float centerY = 0;
    float centerZ = 0;
    float upX = 0;
    float upY = 0;
    float upZ = 0;

    float dEyeX = 0;
    float dEyeY = 0;
    float dEyeZ = 0;
    float dCenterX = 0;
    float dCenterY = 0;
    float dCenterZ = 0;
    float dUpX = 0;
    float dUpY = 0;
    float dUpZ = 0;
};

// Glides back to the default view.
class NormalCamera : public CameraImpl {
protected:
    void update() override;
};

// Glides to the default view, then rolls the picture by 0.01 radian a move.
class UpRollCamera : public CameraImpl {
protected:
    void update() override;
};

// Glides to an eye beyond the bottom edge, in the scene plane, looking up across the scene.
class PlayerCamera : public CameraImpl {
protected:
    void update() override;
};

// Glides every 100 moves towards a random eye over the frame, always looking at its centre.
class RandomCamera : public CameraImpl {
protected:
    void update() override;
};

// Glides to an eye beyond the right edge, close to the scene plane.
class SideCamera : public CameraImpl {
protected:
    void update() override;
};

// Glides to an eye beyond the bottom edge behind the scene plane, then circles
// the frame's centre line at radius 240 with the picture turning along.
class GrazeUpRollCamera : public CameraImpl {
protected:
    void update() override;
};

// Drifts the eye at a random constant velocity (each component -1, 0 or 1)
// while looking at the frame's centre.
class RandomLineCamera : public CameraImpl {
protected:
    void update() override;
};

// The kinds of camera motion, numbered 0 to 6 as "cameraId" names them.
inline constexpr int32_t cameraKindCount = 7;

// The refusal of a "cameraId" outside -1 (a random choice) and 0 to 6.
std::string cameraIdRefusal(int32_t cameraId);

class Camera {
public:
    // Draws one of the seven kinds at random.
    Camera();
    // Keeps only the kind with this number (0 to 6); draws twice and logs twice,
    // as the random choice is made first and then the fixed one.
    explicit Camera(int32_t cameraId);
    virtual ~Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // advance(), then loads the view into the model-view matrix.
    virtual void apply();
    // Draws the next kind among those kept, logs its index and restarts it.
    virtual void change();

    // Moves the view unless stopped, then switches kinds when the current one
    // has finished. The whole of apply() but the GL calls.
    void advance();

    const View& view() const { return view_; }
    const CameraImpl& currentKind() const { return *impl; }

    bool stopped = false;

private:
    void addAllKinds();

    CameraImpl* impl = nullptr;
    std::vector<std::unique_ptr<CameraImpl>> impls;
    View view_ = defaultView;
};
