#include "camera.h"

#include <GL/gl.h>

#include <cmath>

#include "host.h"
#include "log.h"
#include "myio.h"
#include "mymath.h"

namespace {

const int32_t runLength = 600;
const int32_t glideFrames = 100;

// -1, 0 or 1 from one draw.
float randomUnit() {
    return static_cast<float>(randInt(3) - 1);
}

}  // namespace

void CameraImpl::move(float& eyeX, float& eyeY, float& eyeZ, float& centerX, float& centerY,
                      float& centerZ, float& upX, float& upY, float& upZ) {
    this->eyeX = eyeX;
    this->eyeY = eyeY;
    this->eyeZ = eyeZ;
    this->centerX = centerX;
    this->centerY = centerY;
    this->centerZ = centerZ;
    this->upX = upX;
    this->upY = upY;
    this->upZ = upZ;
    update();
    eyeX = this->eyeX;
    eyeY = this->eyeY;
    eyeZ = this->eyeZ;
    centerX = this->centerX;
    centerY = this->centerY;
    centerZ = this->centerZ;
    upX = this->upX;
    upY = this->upY;
    upZ = this->upZ;
    count += 1;
}

bool CameraImpl::isFinished() {
    return count > runLength;
}

void CameraImpl::reset() {
    count = 0;
}

void CameraImpl::setTarget(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                           float centerZ, float upX, float upY, float upZ, int32_t frames) {
    if (frames < 1) {
        Log::error("a camera glide must last at least 1 move, not " + intToString(frames));
    }
    dEyeX = (eyeX - this->eyeX) / frames;
    dEyeY = (eyeY - this->eyeY) / frames;
    dEyeZ = (eyeZ - this->eyeZ) / frames;
    dCenterX = (centerX - this->centerX) / frames;
    dCenterY = (centerY - this->centerY) / frames;
    dCenterZ = (centerZ - this->centerZ) / frames;
    dUpX = (upX - this->upX) / frames;
    dUpY = (upY - this->upY) / frames;
    dUpZ = (upZ - this->upZ) / frames;
}

void CameraImpl::step() {
    eyeX += dEyeX;
    eyeY += dEyeY;
    eyeZ += dEyeZ;
    centerX += dCenterX;
    centerY += dCenterY;
    centerZ += dCenterZ;
    upX += dUpX;
    upY += dUpY;
    upZ += dUpZ;
}

void CameraImpl::glideTowards(const View& target) {
    if (count == 0) {
        // The first move only aims, so the view stays put and 99 steps follow:
        // the glide stops one hundredth short of the target.
        setTarget(target.eyeX, target.eyeY, target.eyeZ, target.centerX, target.centerY,
                  target.centerZ, target.upX, target.upY, target.upZ, glideFrames);
    } else if (count < glideFrames) {
        step();
    }
}

void NormalCamera::update() {
    glideTowards(defaultView);
}

void UpRollCamera::update() {
    glideTowards(defaultView);
    if (count >= glideFrames) {
        const double a = 0.01 * (count - glideFrames);
        upX = static_cast<float>(std::sin(a));
        upY = -std::cos(static_cast<float>(a));
    }
}

void PlayerCamera::update() {
    glideTowards({320, 580, 0, 320, 340, 20, 0, -20, -240});
}

void RandomCamera::update() {
    if (count % glideFrames == 0) {
        // One draw per statement: the order of the draws decides the motion.
        const float targetEyeX = static_cast<float>(randInt(640));
        const float targetEyeY = static_cast<float>(randInt(480));
        const float targetEyeZ = static_cast<float>(randInt(50) - 25);
        const float targetUpX = randomUnit();
        const float targetUpY = randomUnit();
        const float targetUpZ = randomUnit();
        setTarget(targetEyeX, targetEyeY, targetEyeZ, 320, 240, 0, targetUpX, targetUpY, targetUpZ,
                  glideFrames);
    }
    step();
}

void SideCamera::update() {
    glideTowards({650, 240, -50, 320, 240, 0, 50, 0, -330});
}

void GrazeUpRollCamera::update() {
    glideTowards({320, 480, 240, 320, 240, 0, 0, -1, 1});
    if (count >= glideFrames) {
        const double a = -0.01 * (count - glideFrames);
        const float af = static_cast<float>(a);
        eyeX = static_cast<float>(320 + 240 * std::sin(a));
        eyeY = 240 + 240 * std::cos(af);
        upX = -std::sin(af);
        upY = -std::cos(af);
    }
}

void RandomLineCamera::update() {
    if (count == 0) {
        // One draw per statement: the order of the draws decides the motion.
        dEyeX = randomUnit();
        dEyeY = randomUnit();
        dEyeZ = randomUnit();
        dCenterX = 0;
        dCenterY = 0;
        dCenterZ = 0;
        dUpX = 0;
        dUpY = 0;
        dUpZ = 0;
        centerX = defaultView.centerX;
        centerY = defaultView.centerY;
        centerZ = defaultView.centerZ;
    }
    step();
}

std::string cameraIdRefusal(int32_t cameraId) {
    return "cameraId must be -1 (a random choice) or 0 to 6 (a fixed kind), not " +
           intToString(cameraId);
}

Camera::Camera() {
    addAllKinds();
    change();
}

Camera::Camera(int32_t cameraId) {
    if (cameraId < 0 || cameraId >= cameraKindCount) {
        Log::error(cameraIdRefusal(cameraId));
    }
    // Set up as for a random choice first (one draw, one log line), then keep
    // only the fixed kind and choose again among the one left, so every later
    // change, automatic or asked for, restarts that kind.
    addAllKinds();
    change();
    std::unique_ptr<CameraImpl> kept = std::move(impls[cameraId]);
    impls.clear();
    impls.push_back(std::move(kept));
    change();
}

void Camera::addAllKinds() {
    impls.push_back(std::make_unique<NormalCamera>());
    impls.push_back(std::make_unique<UpRollCamera>());
    impls.push_back(std::make_unique<PlayerCamera>());
    impls.push_back(std::make_unique<RandomCamera>());
    impls.push_back(std::make_unique<SideCamera>());
    impls.push_back(std::make_unique<GrazeUpRollCamera>());
    impls.push_back(std::make_unique<RandomLineCamera>());
}

void Camera::apply() {
    advance();
    // Switching only restarts the new kind's count, so the view loaded here is
    // the one the finished kind left: the new kind first moves on the next frame.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    lookAt(view_.eyeX, view_.eyeY, view_.eyeZ, view_.centerX, view_.centerY, view_.centerZ,
           view_.upX, view_.upY, view_.upZ);
}

void Camera::advance() {
    if (!stopped) {
        impl->move(view_.eyeX, view_.eyeY, view_.eyeZ, view_.centerX, view_.centerY, view_.centerZ,
                   view_.upX, view_.upY, view_.upZ);
    }
    if (impl->isFinished()) {
        change();
    }
}

void Camera::change() {
    const int32_t r = randInt(static_cast<int32_t>(impls.size()));
    impl = impls.at(r).get();
    Log::info("camera change to " + intToString(r));
    impl->reset();
}
