// Mesh allocation, normals, bounds, cloning and baking.
#include "engine3d/mesh.h"

#include <cstring>
#include <new>

#include "base/fatal.h"

// Allocates and frees a mesh's arrays and derives its normals and box from them. Vertices and
// faces must be filled in before computeNormals, and vertices before computeBounds.
// ownsSharedArrays ties clone to release: it decides whether the arrays other than vertices are
// freed.
template <typename T>
static T* allocateArray(int32_t count) {
  if (count <= 0) return nullptr;
  T* array = new (std::nothrow) T[count];
  if (array == nullptr) fatalError("out of memory allocating a mesh");
  return array;
}

Mesh::Mesh(int32_t vertexCount_, int32_t faceCount_) : Mesh(vertexCount_, 0, faceCount_) {}

Mesh::Mesh(int32_t vertexCount_, int32_t uvCount_, int32_t faceCount_) {
  vertices = allocateArray<Vec3>(vertexCount_);
  vertexNormals = allocateArray<Vec3>(vertexCount_);
  uvs = allocateArray<MeshUv>(uvCount_);
  faces = allocateArray<MeshFace>(faceCount_);
  faceNormals = allocateArray<Vec3>(faceCount_);
  // Counts follow the pointers, so a zero or negative request leaves a null array with count 0 and
  // the loops over it do nothing.
  vertexCount = vertices != nullptr ? vertexCount_ : 0;
  uvCount = uvs != nullptr ? uvCount_ : 0;
  faceCount = faces != nullptr ? faceCount_ : 0;
}

void Mesh::release() {
  delete[] vertices;
  if (ownsSharedArrays) {
    delete[] vertexNormals;
    delete[] uvs;
    delete[] faces;
    delete[] faceNormals;
  }
  vertices = nullptr;
  vertexNormals = nullptr;
  uvs = nullptr;
  faces = nullptr;
  faceNormals = nullptr;
  vertexCount = uvCount = faceCount = 0;
  // A released clone is thus an ordinary empty mesh, and releasing again only deletes null
  // pointers.
  ownsSharedArrays = true;
}

// On a clone this writes into the normal arrays it shares with its source.
void Mesh::computeNormals() {
  for (int32_t i = 0; i < vertexCount; ++i) vertexNormals[i] = {0, 0, 0};
  for (int32_t j = 0; j < faceCount; ++j) {
    const MeshFace& f = faces[j];
    const Vec3& A = vertices[f.a];
    Vec3 n = vec3Cross(vec3Sub(vertices[f.b], A), vec3Sub(vertices[f.c], A));
    // Scaling to unit length before summing makes a large face count no more than a small one. A
    // face of zero area gives a non-finite normal, which spreads to its three vertices.
    vec3DivideBy(n, vec3Length(n));
    faceNormals[j] = n;
    vertexNormals[f.a] = vec3Add(vertexNormals[f.a], n);
    vertexNormals[f.b] = vec3Add(vertexNormals[f.b], n);
    vertexNormals[f.c] = vec3Add(vertexNormals[f.c], n);
  }
  for (int32_t i = 0; i < vertexCount; ++i)
    vec3DivideBy(vertexNormals[i], vec3Length(vertexNormals[i]));
}

void Mesh::computeBounds() {
  Vec3 lo{1e30f, 1e30f, 1e30f};
  Vec3 hi{-1e30f, -1e30f, -1e30f};
  for (int32_t i = 0; i < vertexCount; ++i) {
    const Vec3& v = vertices[i];
    if (v.x < lo.x) lo.x = v.x;
    if (v.y < lo.y) lo.y = v.y;
    if (v.z < lo.z) lo.z = v.z;
    if (v.x > hi.x) hi.x = v.x;
    if (v.y > hi.y) hi.y = v.y;
    if (v.z > hi.z) hi.z = v.z;
  }
  for (int k = 0; k < 8; ++k) {
    // Corner 5 is binary 101: greatest x, least y, greatest z.
    bounds.corners[k] = {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
  }
}

Mesh* Mesh::clone() const {
  Mesh* copy = new (std::nothrow) Mesh;
  if (copy == nullptr) fatalError("out of memory cloning a mesh");
  // Assigns only the SceneObject part, since Mesh's own assignment is deleted; the mesh fields
  // follow one by one.
  static_cast<SceneObject&>(*copy) = static_cast<const SceneObject&>(*this);
  copy->vertices = allocateArray<Vec3>(vertexCount);
  // The guard keeps null pointers away from memcpy when there are no vertices.
  if (vertexCount > 0) std::memcpy(copy->vertices, vertices, sizeof(Vec3) * size_t(vertexCount));
  copy->uvs = uvs;
  copy->faces = faces;
  copy->faceNormals = faceNormals;
  copy->vertexNormals = vertexNormals;
  copy->vertexCount = vertexCount;
  copy->uvCount = uvCount;
  copy->faceCount = faceCount;
  copy->bounds = bounds;
  // Without this both meshes would delete the same arrays.
  copy->ownsSharedArrays = false;
  return copy;
}

void Mesh::bakeTransform() {
  updateLocalMatrix();
  Matrix34 world = worldMatrix();
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i] = transformPoint(world, vertices[i]);
  // Normals are rebuilt from the moved vertices, not transformed, so they stay perpendicular under
  // uneven scaling too. bounds keeps its earlier values until computeBounds runs again.
  computeNormals();
}
