// Meshes: the geosphere and box builders, normals, bounds, clones and baking.
#include "engine3d/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "engine3d/mesh_builders.h"

// Each level splits every face in four, giving 8 * 4^n faces and 4^(n + 1) + 2 vertices. Level 1
// adds one vertex for each of the octahedron's 12 edges, 6 + 12 = 18; a midpoint made twice by
// neighbouring faces would raise the count.
TEST(Geosphere, CountsPerLevel) {
  const struct {
    int levels, vertices, faces;
  } cases[] = {{0, 6, 8}, {1, 18, 32}, {2, 66, 128}, {3, 258, 512}, {4, 1026, 2048}};
  for (const auto& c : cases) {
    std::unique_ptr<Mesh> mesh(makeGeosphere(10, c.levels));
    EXPECT_EQ(mesh->vertexCount, c.vertices) << c.levels;
    EXPECT_EQ(mesh->faceCount, c.faces) << c.levels;
    EXPECT_EQ(mesh->uvCount, 0);
  }
}

// Level 5 (4098 vertices, 8192 faces) is the finest the renderer holds; the builder stops on level 6
// with the message a release build must show too.
TEST(GeosphereDeathTest, LargerThanTheRendererStopsAtSetUp) {
  std::unique_ptr<Mesh> finest(makeGeosphere(10, 5));
  EXPECT_EQ(finest->faceCount, 8192);
  // The builder exits the process, so the macro runs it in a child and matches the message against
  // the child's stderr.
  EXPECT_EXIT(makeGeosphere(10, 6), testing::ExitedWithCode(1),
              "velmora: a sphere of 6 levels has 16386 vertices and 32768 faces, more than the "
              "renderer's 10000 and 10000");
}

TEST(Geosphere, OctahedronAndFirstLevelDistances) {
  std::unique_ptr<Mesh> octahedron(makeGeosphere(100, 0));
  // Multiplied in double and rounded to float once, because the comparisons below are exact.
  const float k = float(0.707 * 100);
  EXPECT_EQ(octahedron->vertices[0].x, k);
  EXPECT_EQ(octahedron->vertices[0].z, -k);
  EXPECT_EQ(octahedron->vertices[4].y, 100.0f);
  EXPECT_EQ(octahedron->faces[7].a, 0);
  EXPECT_EQ(octahedron->faces[7].b, 3);
  EXPECT_EQ(octahedron->faces[7].c, 5);

  std::unique_ptr<Mesh> mesh(makeGeosphere(100, 1));
  for (int i = 0; i < mesh->vertexCount; ++i) {
    // The four ring vertices keep the octahedron's rounded 0.707 and lie at about 99.985, while
    // the poles and the new midpoints lie at 100. The tolerance of 1e-3 is well below that gap of
    // 0.015, so it tells the two apart.
    float expected = i < 4 ? float(0.707 * std::sqrt(2.0) * 100) : 100.0f;
    EXPECT_NEAR(vec3Length(mesh->vertices[i]), expected, 1e-3f) << i;
  }
}

TEST(Geosphere, ClosedAndWoundInward) {
  std::unique_ptr<Mesh> mesh(makeGeosphere(40, 3));
  // Every edge is shared by exactly two faces, once in each direction: the midpoint search joined
  // neighbouring faces and the winding is consistent.
  std::map<std::pair<int, int>, int> edges;
  for (int j = 0; j < mesh->faceCount; ++j) {
    const MeshFace& f = mesh->faces[j];
    // The key is an ordered pair: two faces that run along an edge the same way would count 2
    // under one key, and an open edge would lack its reversed key.
    ++edges[{f.a, f.b}];
    ++edges[{f.b, f.c}];
    ++edges[{f.c, f.a}];
    EXPECT_EQ(f.reserved, 0);
    // The sum is three times the centroid, which is enough for a sign. The sphere is centred on
    // the origin, so a negative dot product means the normal points inward.
    Vec3 centroid = vec3Add(vec3Add(mesh->vertices[f.a], mesh->vertices[f.b]), mesh->vertices[f.c]);
    EXPECT_LT(vec3Dot(centroid, mesh->faceNormals[j]), 0.0f) << j;
  }
  for (const auto& [edge, uses] : edges) {
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
  }
  // Normalising a zero sum would give NaN in all three components, so x alone shows it.
  for (int i = 0; i < mesh->vertexCount; ++i)
    EXPECT_TRUE(std::isfinite(mesh->vertexNormals[i].x)) << i;
  EXPECT_NEAR(mesh->bounds.corners[7].y, 40.0f, 1e-4f);
  EXPECT_NEAR(mesh->bounds.corners[0].y, -40.0f, 1e-4f);
}

// The arguments are half extents: (1, 2, 3) spans -1..1, -2..2 and -3..3. Unlike the geosphere's,
// these normals point outward, hence the opposite sign in the centroid check.
TEST(Box, VerticesFacesAndOutwardNormals) {
  std::unique_ptr<Mesh> box(makeBox(1, 2, 3));
  ASSERT_EQ(box->vertexCount, 8);
  ASSERT_EQ(box->faceCount, 12);
  ASSERT_EQ(box->uvCount, 4);
  EXPECT_EQ(box->vertices[0].x, -1.0f);
  EXPECT_EQ(box->vertices[0].z, 3.0f);
  EXPECT_EQ(box->vertices[7].y, 2.0f);
  EXPECT_EQ(box->vertices[7].z, -3.0f);
  EXPECT_EQ(box->uvs[3].u, 255.0f);
  EXPECT_EQ(box->faces[9].a, 7);
  EXPECT_EQ(box->faces[9].uvB, 3);
  EXPECT_EQ(box->faces[10].uvC, 0);
  for (int j = 0; j < 12; ++j) {
    const MeshFace& f = box->faces[j];
    Vec3 centroid = vec3Add(vec3Add(box->vertices[f.a], box->vertices[f.b]), box->vertices[f.c]);
    EXPECT_GT(vec3Dot(centroid, box->faceNormals[j]), 0.0f) << j;
  }

  std::unique_ptr<Mesh> cube(makeBox(1, 1, 1));
  const Vec3& front = cube->faceNormals[0];
  const Vec3& back = cube->faceNormals[11];
  EXPECT_EQ(front.x, 0.0f);
  EXPECT_EQ(front.y, 0.0f);
  EXPECT_EQ(front.z, 1.0f);
  EXPECT_EQ(back.x, 0.0f);
  EXPECT_EQ(back.y, 0.0f);
  EXPECT_EQ(back.z, -1.0f);
}

// The bits of a corner's index choose its sides: bit 0 takes the largest x, bit 1 the largest y
// and bit 2 the largest z, so corner 5 is (2, -2, 3). The mesh has no faces, as bounds come from
// the vertices alone.
TEST(Mesh, BoundsCornerOrderAndEmptyMesh) {
  Mesh mesh(3, 0);
  mesh.vertices[0] = {1, -2, 3};
  mesh.vertices[1] = {-4, 5, 0};
  mesh.vertices[2] = {2, 0, -6};
  mesh.computeBounds();
  const Vec3 expected[8] = {{-4, -2, -6}, {2, -2, -6}, {-4, 5, -6}, {2, 5, -6},
                            {-4, -2, 3},  {2, -2, 3},  {-4, 5, 3},  {2, 5, 3}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(mesh.bounds.corners[k].x, expected[k].x) << k;
    EXPECT_EQ(mesh.bounds.corners[k].y, expected[k].y) << k;
    EXPECT_EQ(mesh.bounds.corners[k].z, expected[k].z) << k;
  }
  Mesh empty;
  // With no vertices the bounds stay inverted, the minimum at 1e30 above the maximum at -1e30.
  empty.computeBounds();
  EXPECT_EQ(empty.bounds.corners[0].x, 1e30f);
  EXPECT_EQ(empty.bounds.corners[7].z, -1e30f);
}

// Plain pointers rather than unique_ptr, because the order of deletion is part of the test: the
// clone borrows the source's faces and normals, so it has to go first.
TEST(Mesh, CloneOwnsOnlyItsVertices) {
  Mesh* source = makeGeosphere(10, 1);
  source->position.value = {1, 2, 3};
  Mesh* copy = source->clone();
  EXPECT_NE(copy->vertices, source->vertices);
  EXPECT_EQ(copy->faces, source->faces);
  EXPECT_EQ(copy->faceNormals, source->faceNormals);
  EXPECT_EQ(copy->position.value.y, 2.0f);
  EXPECT_EQ(copy->vertices[5].y, source->vertices[5].y);

  copy->vertices[5].y = 99;
  EXPECT_NE(source->vertices[5].y, 99.0f);
  copy->computeNormals();  // writes the shared normals, seen by both
  EXPECT_EQ(copy->faceNormals, source->faceNormals);

  // Deleting the clone frees only its vertices; the source's arrays stay usable (ASan checks).
  delete copy;
  EXPECT_EQ(source->faces[0].reserved, 0);
  // The clone's call left the shared normals computed from its moved vertex; this one makes them
  // again from the source's own vertices.
  source->computeNormals();
  delete source;
}

// Baking turns the normals along with the vertices but leaves the position at 10, so applying the
// pose to the baked vertices would move them a second time.
TEST(Mesh, BakeTransformMovesVerticesAndKeepsThePose) {
  std::unique_ptr<Mesh> box(makeBox(1, 1, 1));
  box->position.value = {10, 0, 0};
  box->rotation.value = quatFromAxisAngle({0, 1, 0}, 3.14159265f);
  box->bakeTransform();
  // Half a turn about y sends (-1, -1, 1) to (1, -1, -1), then it moves by 10 in x.
  EXPECT_NEAR(box->vertices[0].x, 11.0f, 1e-5f);
  EXPECT_NEAR(box->vertices[0].z, -1.0f, 1e-5f);
  EXPECT_NEAR(box->faceNormals[0].z, -1.0f, 1e-5f);
  EXPECT_EQ(box->position.value.x, 10.0f);

  // Release clears the pointers and counts, and the unique_ptr still destroys the mesh afterwards,
  // so the destructor has to cope with a mesh already released.
  box->release();
  EXPECT_EQ(box->vertices, nullptr);
  EXPECT_EQ(box->faceCount, 0);
}
