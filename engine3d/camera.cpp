// Camera frame, orbit rotations and the focal scaling of the view matrix.
#include "engine3d/camera.h"

#include <cmath>

#include "base/portable_math.h"

Camera::Camera() {
  position.value = {0, 0, -100};
  setScreenSize(640, 480);
}

void Camera::setScreenSize(int width, int height) {
  setViewport(width * 0.5f, height * 0.5f, width * 0.5f, height * 0.5f);
}

void Camera::setViewport(float cx, float cy, float sx, float sy) {
  centreX = cx;
  centreY = cy;
  scaleX = sx;
  scaleY = sy;
  aspect = sx / sy;
}

void Camera::updateView() {
  const Vec3& eye = position.value;
  Vec3 forward = vec3Sub(target.value, eye);
  vec3DivideBy(forward, vec3Length(forward));
  Vec3 right = vec3Cross(kAxisY, forward);
  vec3DivideBy(right, vec3Length(right));
  Vec3 up = vec3Cross(forward, right);
  vec3DivideBy(up, vec3Length(up));

  Matrix34 frame = matrixFromColumns(right.x, right.y, right.z, up.x, up.y, up.z, forward.x,
                                     forward.y, forward.z, eye.x, eye.y, eye.z);
  Matrix34 aboutRight = makeAxisRotation(right, angleAboutRight.value);
  Matrix34 aboutUp = makeAxisRotation(up, angleAboutUp.value);
  Matrix34 aboutForward = makeAxisRotation(forward, angleAboutForward.value);

  // Camera to world: the frame first, then the turns about right, forward and up.
  Matrix34 bc, bca;
  matrixMultiply(bc, aboutUp, aboutForward);
  matrixMultiply(bca, bc, aboutRight);
  matrixMultiply(viewMatrix, bca, frame);
  rigidInverse(viewMatrix);

  // Scaling x and y by the focal factor puts the side planes of the frustum at 45 degrees.
  float t = static_cast<float>(portableTan((3.141592653589793 - fov.value) / 2));
  Matrix34 unscaled = viewMatrix;
  matrixMultiply(viewMatrix, makeScaleMatrix(t, t * aspect, 1), unscaled);

  cullScaleX = 1 / (t * t);
  cullScaleY = cullScaleX / (aspect * aspect);
}
