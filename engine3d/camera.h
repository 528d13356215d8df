// The look-at camera: world to a scaled view space whose frustum is |x| <= z, |y| <= z, z >= 1.
#pragma once

#include "engine3d/scene_object.h"

// A view point P maps to (x, y, z) = transformPoint(viewMatrix, P) and then to the screen at
// (centreX + scaleX * x / z, centreY - scaleY * y / z). Set the pose, target, fov or angles, then
// call updateView before rendering.
struct Camera : SceneObject {
  AnimatedVec3 target{kNotEvaluated, {0, 0, 0}, nullptr};
  AnimatedFloat fov{kNotEvaluated, 1.5707964f, nullptr};  // full horizontal angle, radians
  // Orbit turns about the world origin, around the camera's right, up and forward axes.
  AnimatedFloat angleAboutRight{};
  AnimatedFloat angleAboutUp{};
  AnimatedFloat angleAboutForward{};
  Matrix34 viewMatrix{};  // world to scaled view space, valid after updateView
  float aspect = 0.0f;    // scaleX / scaleY
  float centreX = 0.0f;
  float centreY = 0.0f;
  float scaleX = 0.0f;  // pixels per unit of x / z
  float scaleY = 0.0f;  // pixels per unit of y / z
  // Undo the field-of-view scaling in the renderer's back-face test; valid after updateView.
  float cullScaleX = 0.0f;
  float cullScaleY = 0.0f;

  // Position (0, 0, -100), target the origin, a quarter-turn field of view, a 640 x 480 screen.
  Camera();
  // setViewport(width / 2, height / 2, width / 2, height / 2).
  void setScreenSize(int width, int height);
  void setViewport(float centreX, float centreY, float scaleX, float scaleY);
  // Rebuilds viewMatrix and the cull scales. The target must differ from the position and the view
  // direction must not be vertical.
  void updateView();
};
