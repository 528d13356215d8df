// Placeable objects: animatable properties, SceneObject with its pose and parent, and the lights.
#pragma once

#include "engine3d/math3d.h"

// The stamp of a property that has never been brought up to date.
constexpr float kNotEvaluated = 666.0f;

// Curves that drive properties; times are whatever the owner passes to update. Implemented by
// KeyTrack for Vec3. The engine declares the float and quaternion kinds but attaches neither.
struct Vec3Track {
  virtual Vec3 evaluate(float time) const = 0;
  virtual ~Vec3Track() = default;
};
struct QuatTrack {
  virtual Quat evaluate(float time) const = 0;
  virtual ~QuatTrack() = default;
};
struct FloatTrack {
  virtual float evaluate(float time) const = 0;
  virtual ~FloatTrack() = default;
};

// One property each: the time it was last brought up to date, its value and an optional,
// non-owned track.
struct AnimatedFloat {
  float stamp = kNotEvaluated;
  float value = 0.0f;
  FloatTrack* track = nullptr;
};
struct AnimatedVec3 {
  float stamp = kNotEvaluated;
  Vec3 value{};
  Vec3Track* track = nullptr;
};
struct AnimatedQuat {
  float stamp = kNotEvaluated;
  Quat value{};
  QuatTrack* track = nullptr;
};

// A named object with a position, scale and orientation and an optional parent (neither tracks
// nor the parent are owned). After changing a pose call updateLocalMatrix, on every ancestor too.
struct SceneObject {
  char name[32] = "<<no name>>";
  Matrix34 localMatrix{};  // local to parent: p -> R(S p) + position
  SceneObject* parent = nullptr;
  AnimatedVec3 position{kNotEvaluated, {0, 0, 0}, nullptr};
  AnimatedVec3 scale{kNotEvaluated, {1, 1, 1}, nullptr};
  AnimatedQuat rotation{kNotEvaluated, {1, 0, 0, 0}, nullptr};

  // Brings position, scale and rotation up to date from their tracks (each track is asked at most
  // once per distinct time), then rebuilds the local matrix.
  void update(float time);
  void updateLocalMatrix();
  // Object to world: the stored local matrices multiplied up the parent chain (which must not
  // loop); nothing is rebuilt.
  Matrix34 worldMatrix() const;
};

// Light sources. The renderer reads only position; colour is on a 0-255 scale.
struct Light : SceneObject {
  AnimatedVec3 colour{kNotEvaluated, {220, 220, 220}, nullptr};

  Light();
  virtual ~Light() = default;
  // SceneObject::update, then colour the same way.
  virtual void update(float time);
  // Fraction in [0, 1] of the light reaching a surface at point with the unit normal.
  virtual float intensityAt(const Vec3& point, const Vec3& normal) const = 0;
};

struct PointLight : Light {
  void update(float time) override;
  // Cosine between the normal and the direction to the light, 0 when facing away.
  float intensityAt(const Vec3& point, const Vec3& normal) const override;
};
