// Geosphere subdivision and the box table.
#include "engine3d/mesh_builders.h"

#include <cassert>
#include <cstdio>

#include "base/fatal.h"
#include "engine3d/renderer.h"

// The index of the first vertex in [first, first + added) within 0.01 of point; otherwise the point
// is stored as a new vertex. Edges shared by two faces thus share their midpoint.
static int32_t findOrAddVertex(Mesh& mesh, int32_t first, int32_t& added, const Vec3& point) {
  for (int32_t i = first; i < first + added; ++i) {
    if (vec3Length(vec3Sub(mesh.vertices[i], point)) < 0.01) return i;
  }
  mesh.vertices[first + added] = point;
  return first + added++;
}

static Vec3 midpointOnSphere(const Vec3& p, const Vec3& q, float radius) {
  Vec3 m{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
  vec3DivideBy(m, vec3Length(m));
  return vec3Scale(m, radius);
}

Mesh* makeGeosphere(float radius, int levels) {
  assert(levels >= 0);
  int32_t vertexTotal = 6, faceTotal = 8;
  for (int level = 0; level < levels; ++level) {
    vertexTotal += (3 * faceTotal) / 2;
    faceTotal *= 4;
  }
  // Checked here, where the scenes' set-ups make their spheres, so that renderMesh never meets a
  // mesh it would have to refuse.
  if (vertexTotal > kMaxRenderVertices || faceTotal > kMaxVisibleFaces) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "a sphere of %d levels has %d vertices and %d faces, more than the renderer's %d "
                  "and %d",
                  levels, vertexTotal, faceTotal, kMaxRenderVertices, kMaxVisibleFaces);
    fatalError(message);
  }
  Mesh* mesh = new Mesh(vertexTotal, faceTotal);

  float k = static_cast<float>(0.707 * radius);
  const Vec3 octahedron[6] = {{k, 0, -k},  {k, 0, k},      {-k, 0, k},
                              {-k, 0, -k}, {0, radius, 0}, {0, -radius, 0}};
  const int32_t corners[8][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4},
                                 {3, 2, 5}, {2, 1, 5}, {1, 0, 5}, {0, 3, 5}};
  for (int i = 0; i < 6; ++i) mesh->vertices[i] = octahedron[i];
  for (int j = 0; j < 8; ++j)
    mesh->faces[j] = {corners[j][0], corners[j][1], corners[j][2], 0, 0, 0, 0};

  int32_t vertexCount = 6, faceCount = 8;
  for (int level = 0; level < levels; ++level) {
    int32_t added = 0;
    for (int32_t j = 0; j < faceCount; ++j) {
      MeshFace f = mesh->faces[j];
      const Vec3 A = mesh->vertices[f.a], B = mesh->vertices[f.b], C = mesh->vertices[f.c];
      int32_t iAB = findOrAddVertex(*mesh, vertexCount, added, midpointOnSphere(A, B, radius));
      int32_t iBC = findOrAddVertex(*mesh, vertexCount, added, midpointOnSphere(B, C, radius));
      int32_t iCA = findOrAddVertex(*mesh, vertexCount, added, midpointOnSphere(C, A, radius));
      // Each corner keeps its winding, so every face still points inward.
      mesh->faces[faceCount + 3 * j] = {f.a, iAB, iCA, 0, 0, 0, 0};
      mesh->faces[faceCount + 3 * j + 1] = {f.b, iBC, iAB, 0, 0, 0, 0};
      mesh->faces[faceCount + 3 * j + 2] = {f.c, iCA, iBC, 0, 0, 0, 0};
      mesh->faces[j] = {iAB, iBC, iCA, 0, 0, 0, 0};
    }
    vertexCount += added;
    faceCount *= 4;
  }
  assert(vertexCount == vertexTotal && faceCount == faceTotal);
  mesh->computeNormals();
  mesh->computeBounds();
  return mesh;
}

Mesh* makeBox(float x, float y, float z) {
  static_assert(8 <= kMaxRenderVertices && 12 <= kMaxVisibleFaces, "a box must fit the renderer");
  Mesh* mesh = new Mesh(8, 4, 12);
  const int signs[8][3] = {{-1, -1, 1},  {-1, 1, 1},  {1, -1, 1},  {1, 1, 1},
                           {-1, -1, -1}, {-1, 1, -1}, {1, -1, -1}, {1, 1, -1}};
  for (int i = 0; i < 8; ++i)
    mesh->vertices[i] = {signs[i][0] * x, signs[i][1] * y, signs[i][2] * z};
  mesh->uvs[0] = {0, 0};
  mesh->uvs[1] = {255, 0};
  mesh->uvs[2] = {0, 255};
  mesh->uvs[3] = {255, 255};
  // Two triangles per side, sharing the side's diagonal; the texture indices alternate per pair.
  const int32_t corners[12][3] = {{2, 1, 0}, {2, 3, 1}, {6, 3, 2}, {6, 7, 3}, {4, 2, 0}, {4, 6, 2},
                                  {1, 4, 0}, {5, 4, 1}, {3, 5, 1}, {7, 5, 3}, {5, 6, 4}, {7, 6, 5}};
  for (int j = 0; j < 12; ++j) {
    bool second = (j & 1) != 0;
    mesh->faces[j] = {
        corners[j][0], corners[j][1], corners[j][2], 1, second ? 3 : 2, second ? 2 : 0, 0};
  }
  mesh->computeNormals();
  return mesh;
}
