// The mesh renderer: exact coverage, the colour clamp, blend-mode persistence, draw order and the
// depth sort, and refusal of meshes too large for its storage.
#include "engine3d/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine3d/face_sort.h"
#include "engine3d/mesh_builders.h"

namespace {

constexpr uint32_t kBlack = 0;

struct Picture {
  Image image;
  Picture() {
    image.allocate(640, 320);
    clearImage(&image, kBlack);
  }
  uint32_t at(int x, int y) const { return image.pixels[y * 640 + x]; }
};

Camera pictureCamera() {
  Camera camera;
  camera.setViewport(320, 160, 320, 160);
  camera.updateView();
  return camera;
}

// Every pixel inside [x0, x1] x [y0, y1] equals inside, every other pixel outside.
void expectRectangle(const Picture& p, int x0, int y0, int x1, int y1, uint32_t inside,
                     uint32_t outside) {
  int wrong = 0;
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 640; ++x) {
      bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      if (p.at(x, y) != (in ? inside : outside) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << p.at(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Triangles facing the camera and covering the picture centre: face 0 near (view depth 10), face 1
// far (depth 50) and larger; without the near one, only the far one. The light sits between them,
// so the near face is unlit.
std::unique_ptr<Mesh> nearAndFarTriangles(bool withNear = true) {
  std::unique_ptr<Mesh> mesh(new Mesh(6, withNear ? 2 : 1));
  const float nearZ = -90, farZ = -50;
  mesh->vertices[0] = {-1, -1, nearZ};
  mesh->vertices[1] = {0, 1, nearZ};
  mesh->vertices[2] = {1, -1, nearZ};
  mesh->vertices[3] = {-10, -10, farZ};
  mesh->vertices[4] = {0, 10, farZ};
  mesh->vertices[5] = {10, -10, farZ};
  int j = 0;
  if (withNear) mesh->faces[j++] = {0, 1, 2, 0, 0, 0, 0};
  mesh->faces[j] = {3, 4, 5, 0, 0, 0, 0};
  mesh->computeNormals();
  mesh->updateLocalMatrix();
  return mesh;
}

}  // namespace

TEST(Renderer, UnitBoxCoversExactlyItsPixels) {
  // Unlit, every corner clamps to 5: each covered pixel gains exactly 5 per channel per face that
  // covers it, so a gap or an overlap on the shared diagonal shows as 0 or 10.
  Picture picture;
  Camera camera = pictureCamera();
  std::unique_ptr<Mesh> box(makeBox(1, 1, 1));
  box->updateLocalMatrix();
  PointLight light;
  EXPECT_TRUE(renderMesh(&picture.image, camera, *box, light, 0, 0, kBlendAdd, false));
  expectRectangle(picture, 317, 157, 322, 162, 0x050505, kBlack);

  // Mode 2 keeps adding; mode 0 then writes.
  renderMesh(&picture.image, camera, *box, light, 0, 0, BlendMode(2), false);
  expectRectangle(picture, 317, 157, 322, 162, 0x0A0A0A, kBlack);
  renderMesh(&picture.image, camera, *box, light, 0, 0, kBlendWrite, true);
  expectRectangle(picture, 317, 157, 322, 162, 0x050505, kBlack);
  renderMesh(&picture.image, camera, *box, light, 0, 0, BlendMode(-1), false);
  expectRectangle(picture, 317, 157, 322, 162, 0x050505, kBlack);
}

TEST(Renderer, BrightCornersClampTo250) {
  Picture picture;
  Camera camera = pictureCamera();
  std::unique_ptr<Mesh> box(makeBox(1, 1, 1));
  box->updateLocalMatrix();
  PointLight light;
  light.position = camera.position;
  renderMesh(&picture.image, camera, *box, light, 0xFFFFFF, 0xFFFFFF, kBlendAdd, false);
  expectRectangle(picture, 317, 157, 322, 162, 0xFAFAFA, kBlack);

  // Diffuse only, one channel each: the face is lit almost head-on, so red and blue clamp and the
  // dark channel gets the floor.
  Picture tinted;
  renderMesh(&tinted.image, camera, *box, light, 0xFF00FF, 0, kBlendWrite, false);
  expectRectangle(tinted, 317, 157, 322, 162, 0xFA05FA, kBlack);
}

TEST(Renderer, NothingBehindTheCameraOrWithoutFaces) {
  Picture picture;
  Camera camera = pictureCamera();
  PointLight light;
  std::unique_ptr<Mesh> ball(makeGeosphere(20, 2));
  ball->position.value = {0, 0, -200};
  ball->updateLocalMatrix();
  EXPECT_TRUE(
      renderMesh(&picture.image, camera, *ball, light, 0xFFFFFF, 0xFFFFFF, kBlendWrite, true));
  Mesh empty;
  empty.updateLocalMatrix();
  EXPECT_TRUE(
      renderMesh(&picture.image, camera, empty, light, 0xFFFFFF, 0xFFFFFF, kBlendWrite, false));
  expectRectangle(picture, 0, 0, -1, -1, 0, kBlack);
}

TEST(Renderer, InsideOfAGeosphereAroundTheCamera) {
  // The geosphere faces inward: seen from its centre it fills the whole viewport.
  Picture picture;
  Camera camera = pictureCamera();
  PointLight light;
  std::unique_ptr<Mesh> ball(makeGeosphere(500, 3));
  ball->position = camera.position;
  ball->updateLocalMatrix();
  renderMesh(&picture.image, camera, *ball, light, 0x808080, 0, kBlendAdd, false);
  int uncovered = 0;
  for (int i = 0; i < 640 * 320; ++i) uncovered += picture.image.pixels[i] == 0;
  EXPECT_EQ(uncovered, 0);
}

TEST(Renderer, DrawOrderUnsortedAndSorted) {
  Camera camera = pictureCamera();
  PointLight light;
  light.position.value = {0, 0, -70};
  Picture farOnly;
  renderMesh(&farOnly.image, camera, *nearAndFarTriangles(false), light, 0xFFFFFF, 0, kBlendWrite,
             false);
  const uint32_t farColour = farOnly.at(320, 160);
  ASSERT_GT(farColour & 0xFF, 100u);

  std::unique_ptr<Mesh> mesh = nearAndFarTriangles();
  // Unsorted, the list is drawn from its last face to its first: the near face 0 comes last.
  Picture unsorted;
  renderMesh(&unsorted.image, camera, *mesh, light, 0xFFFFFF, 0, kBlendWrite, false);
  EXPECT_EQ(unsorted.at(320, 160), 0x050505u);
  // Sorted ascending by 1 / z, the far face moves to the front of the list and is drawn last.
  Picture sorted;
  renderMesh(&sorted.image, camera, *mesh, light, 0xFFFFFF, 0, kBlendWrite, true);
  EXPECT_EQ(sorted.at(320, 160), farColour);
}

TEST(Renderer, RefusesMeshesLargerThanItsStorage) {
  Picture picture;
  Camera camera = pictureCamera();
  PointLight light;
  const struct {
    int vertices, faces;
  } cases[] = {{kMaxRenderVertices + 1, 1}, {3, kMaxVisibleFaces + 1}};
  for (const auto& c : cases) {
    Mesh mesh(c.vertices, c.faces);
    for (int i = 0; i < c.vertices; ++i) mesh.vertices[i] = {float(i % 3) - 1, float(i % 2), -90};
    for (int j = 0; j < c.faces; ++j) mesh.faces[j] = {0, 1, 2, 0, 0, 0, 0};
    mesh.computeNormals();
    mesh.updateLocalMatrix();
    EXPECT_FALSE(renderMesh(&picture.image, camera, mesh, light, 0xFFFFFF, 0, kBlendWrite, false));
  }
  expectRectangle(picture, 0, 0, -1, -1, 0, kBlack);
}

TEST(FaceSort, StableAscendingOnTheKeyBits) {
  MeshFace faces[8];
  // Equal keys keep their order; a negative key's pattern is the largest, so it sorts last.
  const float keys[8] = {0.5f, 0.25f, -0.1f, 0.5f, 0.01f, 0.25f, 2.0f, 0.5f};
  const int expected[8] = {4, 1, 5, 0, 3, 7, 6, 2};
  FaceListEntry list[8], scratch[8];
  uint32_t histogram[257];
  for (int i = 0; i < 8; ++i) list[i] = {keys[i], &faces[i], {}};
  sortFaceList(list, scratch, 8, histogram);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i].face - faces, expected[i]) << i;
}

// Key sets whose bytes are shared in some passes, which leave the order as it is: depths in one
// range (the top byte shared: an odd number of passes), keys differing only in the top byte, one
// key for all, and any bit patterns. Each as a stable sort on the key bits orders it.
TEST(FaceSort, PassesOverSharedBytesKeepTheStableOrder) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> depth(150.0f, 350.0f);
  const std::function<float(int)> keySets[] = {
      [&](int) { return 1 / depth(random); },
      [&](int i) {
        const uint32_t bits = uint32_t(i % 3) << 24 | 0x123456;
        float key;
        std::memcpy(&key, &bits, sizeof key);
        return key;
      },
      [](int) { return 0.004f; },
      [&](int) {
        const uint32_t bits = uint32_t(random());
        float key;
        std::memcpy(&key, &bits, sizeof key);
        return key;
      },
  };
  constexpr int kCount = 300;
  static MeshFace faces[kCount];
  for (const auto& keyOf : keySets) {
    std::vector<FaceListEntry> list(kCount), scratch(kCount);
    for (int i = 0; i < kCount; ++i) list[i] = {keyOf(i), &faces[i], {}};
    std::vector<FaceListEntry> expected = list;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      return sortKeyBits(a.key) < sortKeyBits(b.key);
    });
    uint32_t histogram[257];
    sortFaceList(list.data(), scratch.data(), kCount, histogram);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(list[i].face, expected[i].face) << i;
  }
}
