// The indexed triangle mesh: its arrays, normals, bounds, clones and baking of the pose.
#pragma once

#include <cstdint>

#include "engine3d/scene_object.h"

// Corner order fixes the front side: the face normal (B - A) x (C - A) points at a viewer who sees
// the front.
struct MeshFace {
  int32_t a = 0, b = 0, c = 0;
  int32_t uvA = 0, uvB = 0, uvC = 0;  // into Mesh::uvs; 0 for faces without texture coordinates
  int32_t reserved = 0;
};

// Texture coordinates on a 0-255 scale.
struct MeshUv {
  float u = 0.0f;
  float v = 0.0f;
};

// Corner k takes its x from the maximum when bit 0 of k is set, y from bit 1, z from bit 2.
struct BoundingBox {
  Vec3 corners[8];
};

// A mesh owns its arrays, except a clone, which owns only its vertices and shares the rest with its
// source (so the source must outlive it). vertices and vertexNormals are allocated together, as are
// faces and faceNormals; every face index lies in [0, vertexCount). Not copyable: use clone.
struct Mesh : SceneObject {
  Vec3* vertices = nullptr;
  MeshUv* uvs = nullptr;
  MeshFace* faces = nullptr;
  Vec3* faceNormals = nullptr;    // unit length after computeNormals
  Vec3* vertexNormals = nullptr;  // unit length after computeNormals
  int32_t vertexCount = 0;
  int32_t uvCount = 0;
  int32_t faceCount = 0;
  BoundingBox bounds{};          // valid after computeBounds
  bool ownsSharedArrays = true;  // false in a clone: only vertices are its own

  Mesh() = default;
  // Allocates the requested arrays; running out of memory is fatal.
  Mesh(int32_t vertexCount, int32_t faceCount);
  Mesh(int32_t vertexCount, int32_t uvCount, int32_t faceCount);
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh() { release(); }

  // Frees what the mesh owns; pointers become null and counts 0.
  void release();
  // Face normals, then vertex normals as the normalised unweighted sum over the faces using them.
  // A vertex no face uses gets a non-finite normal.
  void computeNormals();
  // A mesh without vertices gets the inverted box (1e30 .. -1e30).
  void computeBounds();
  // New heap mesh with this one's name, pose, parent, counts and bounds, its own copy of the
  // vertices and this mesh's other arrays shared.
  Mesh* clone() const;
  // Moves the vertices by the world transform (after updateLocalMatrix) and recomputes normals. The
  // pose is left as it was: reset it before rendering the baked mesh.
  void bakeTransform();
};
