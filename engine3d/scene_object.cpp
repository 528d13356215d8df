// SceneObject pose updates and matrices, and the point light.
#include "engine3d/scene_object.h"

// Shared by the property kinds: the track is asked only when the time is new.
template <typename Property>
static void updateProperty(Property& property, float time) {
  // The stamp is compared exactly, so a repeated time keeps the stored value. Without a track the
  // value stays as last set by hand, yet the stamp still moves on.
  if (property.stamp != time && property.track != nullptr)
    property.value = property.track->evaluate(time);
  property.stamp = time;
}

void SceneObject::update(float time) {
  updateProperty(position, time);
  updateProperty(scale, time);
  updateProperty(rotation, time);
  updateLocalMatrix();
}

void SceneObject::updateLocalMatrix() {
  matrixMultiply(localMatrix, quatToMatrix(rotation.value),
                 makeScaleMatrix(scale.value.x, scale.value.y, scale.value.z));
  // Elements 9 to 11 are the translation, written directly so that neither scale nor rotation
  // shifts the object's origin within its parent.
  localMatrix.m[9] = position.value.x;
  localMatrix.m[10] = position.value.y;
  localMatrix.m[11] = position.value.z;
}

Matrix34 SceneObject::worldMatrix() const {
  // Ends the recursion: a root's local matrix is already its world matrix.
  if (parent == nullptr) return localMatrix;
  Matrix34 world;
  matrixMultiply(world, parent->worldMatrix(), localMatrix);
  return world;
}

Light::Light() { position.value = {100, 100, -100}; }

void Light::update(float time) {
  SceneObject::update(time);
  updateProperty(colour, time);
}

void PointLight::update(float time) { Light::update(time); }

float PointLight::intensityAt(const Vec3& point, const Vec3& normal) const {
  // Distance has no effect, as d is scaled to unit length: a light straight along the normal gives
  // 1, one 60 degrees off it 0.5.
  Vec3 d = vec3Sub(position.value, point);
  vec3DivideBy(d, vec3Length(d));
  float cosine = vec3Dot(d, normal);
  return cosine < 0 ? 0.0f : cosine;
}
