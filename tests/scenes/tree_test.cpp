// Branching tree: node counts and heap order, trunk, fan and twist geometry, leaves never drawn.
#include "scenes/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/camera.h"
#include "gfx2d/image.h"

namespace {

constexpr float kPi = 3.14159265f;

Vec3 unit(Vec3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return Vec3{v.x / length, v.y / length, v.z / length};
}
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vec3 v) { return std::sqrt(dot(v, v)); }

void shape(Tree& tree, int branching, int depth, float spread, float twist) {
  tree.branching = branching;
  tree.depth = depth;
  tree.lengthSpread = 0.1f;
  tree.lengthFactor = 0.7f;
  tree.spread = spread;
  tree.twist = twist;
  tree.build();
}

TEST(Tree, NodeCountsLeavesAndTrunk) {
  struct Case {
    int branching, depth, nodes;
  } cases[] = {{2, 7, 255}, {3, 7, 3280}, {2, 6, 127}, {3, 6, 1093}, {2, 0, 1}, {8, 5, 37449}};
  for (const Case& c : cases) {
    Tree tree;
    shape(tree, c.branching, c.depth, 0.5f, 0.3f);
    ASSERT_EQ(tree.nodeCount, c.nodes);
    const int leaves = static_cast<int>(std::pow(c.branching, c.depth));
    for (int n = 0; n < tree.nodeCount; ++n)
      EXPECT_EQ(tree.nodes[n].leaf, n >= tree.nodeCount - leaves ? 1 : 0) << n;
    const TreeNode& trunk = tree.nodes[0];
    EXPECT_EQ(trunk.direction.x, 0.0f);
    EXPECT_EQ(trunk.direction.z, 0.0f);
    EXPECT_GE(trunk.direction.y, 15.0f);
    EXPECT_LE(trunk.direction.y, 24.0f);
    EXPECT_EQ(trunk.direction.y, std::floor(trunk.direction.y));
    // Children start where their parent ends (heap order).
    for (int n = 1; n < tree.nodeCount; ++n) {
      const TreeNode& parent = tree.nodes[(n - 1) / c.branching];
      EXPECT_NEAR(tree.nodes[n].position.y, parent.position.y + parent.direction.y, 1e-3f) << n;
    }
  }
}

TEST(Tree, RebuildReplacesTheArrayAndGrowKeepsTheTrunk) {
  Tree tree;
  shape(tree, 3, 7, 0.5f, 0.3f);
  tree.depth = 2;
  tree.branching = 2;
  tree.build();  // the sanitizer build's leak check sees a lost first array
  EXPECT_EQ(tree.nodeCount, 7);
  const TreeNode trunk = tree.nodes[0];
  const Vec3 child = tree.nodes[1].direction;
  tree.spread = 0.9f;
  tree.twist = -0.2f;
  tree.grow(0, tree.depth);
  EXPECT_EQ(tree.nodes[0].direction.y, trunk.direction.y);
  EXPECT_EQ(tree.nodes[0].axis.z, trunk.axis.z);
  EXPECT_NE(tree.nodes[1].direction.x, child.x);
}

TEST(Tree, SpreadZeroCollapsesToAStraightLine) {
  for (int branching : {2, 3}) {
    Tree tree;
    shape(tree, branching, 5, 0.0f, 0.37f);
    for (int n = 0; n < tree.nodeCount; ++n) {
      const TreeNode& node = tree.nodes[n];
      EXPECT_NEAR(node.direction.x, 0.0f, 1e-4f) << n;
      EXPECT_NEAR(node.direction.z, 0.0f, 1e-4f) << n;
      EXPECT_GT(node.direction.y, 0.0f) << n;
      EXPECT_NEAR(node.position.x, 0.0f, 1e-3f) << n;
      EXPECT_NEAR(node.position.z, 0.0f, 1e-3f) << n;
    }
    // Siblings differ in length by lengthSpread and shrink by lengthFactor.
    const float trunk = tree.nodes[0].direction.y;
    const float first = (-(branching - 1) * 0.5f * 0.1f / (branching - 1) + 1) * 0.7f;
    const float last = ((branching - 1) * 0.5f * 0.1f / (branching - 1) + 1) * 0.7f;
    EXPECT_NEAR(tree.nodes[1].direction.y, trunk * first, 1e-4f);
    EXPECT_NEAR(tree.nodes[branching].direction.y, trunk * last, 1e-4f);
  }
}

TEST(Tree, OuterChildrenFanOutByPiSpreadSquaredInTheAxisPlane) {
  for (int branching : {2, 3}) {
    for (float spread : {0.2f, 0.45f, 0.69f}) {
      Tree tree;
      shape(tree, branching, 1, spread, 0.0f);
      const Vec3 up = unit(tree.nodes[0].direction);
      for (int i : {1, branching}) {
        const Vec3 d = tree.nodes[i].direction;
        EXPECT_NEAR(d.z, 0.0f,
                    1e-5f);  // fanned within the plane normal to the trunk's axis (0, 0, 1)
        EXPECT_NEAR(std::acos(dot(unit(d), up)), kPi * spread * spread, 1e-4f)
            << branching << " " << spread;
      }
      EXPECT_LT(tree.nodes[1].direction.x * tree.nodes[branching].direction.x,
                0.0f);  // to either side
      if (branching == 3) {
        EXPECT_NEAR(std::acos(std::fmin(1.0f, dot(unit(tree.nodes[2].direction), up))), 0.0f,
                    1e-3f);
      }
    }
  }
}

TEST(Tree, TwistTurnsTheBranchingPlaneAboutTheParent) {
  // A quarter turn with no fan: the children's fan axis turns from z to x.
  Tree tree;
  shape(tree, 2, 4, 0.0f, 0.25f);
  EXPECT_NEAR(std::fabs(tree.nodes[1].axis.x), 1.0f, 1e-5f);
  EXPECT_NEAR(tree.nodes[1].axis.z, 0.0f, 1e-5f);
  // With fan and twist together every axis stays a unit normal of its own branch, so each level
  // fans within one plane (the twist applies before the fan).
  for (int branching : {2, 3}) {
    shape(tree, branching, 4, 0.6f, 0.3f);
    for (int n = 0; n < tree.nodeCount; ++n) {
      const TreeNode& node = tree.nodes[n];
      EXPECT_NEAR(length(node.axis), 1.0f, 1e-4f) << n;
      EXPECT_NEAR(dot(unit(node.direction), node.axis), 0.0f, 1e-4f) << n;
    }
  }
}

// Counts lit pixels of a 7 x 7 window around (x, y).
int litAround(const Image& image, int x, int y) {
  int lit = 0;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) lit += image.pixels[(y + dy) * image.width + x + dx] != 0;
  return lit;
}

TEST(Tree, LeavesAreNeverDrawn) {
  Tree tree;
  shape(tree, 2, 6, 0.45f, 0.1f);
  Camera camera;
  camera.setViewport(320.0f, 160.0f, 320.0f, 160.0f);
  camera.position.value = Vec3{0.0f, 40.0f, -150.0f};
  camera.target.value = Vec3{0.0f, 40.0f, 0.0f};
  camera.updateView();
  // Every leaf becomes a short segment far to the left of the tree, where nothing else is drawn.
  const Vec3 aside = {-110.0f, 40.0f, 0.0f};
  for (int n = 0; n < tree.nodeCount; ++n) {
    if (!tree.nodes[n].leaf) continue;
    tree.nodes[n].position = aside;
    tree.nodes[n].direction = Vec3{0.0f, 3.0f, 0.0f};
  }
  const Vec3 p = transformPoint(camera.viewMatrix, aside);
  const int x = static_cast<int>(camera.centreX + camera.scaleX * p.x / p.z);
  const int y = static_cast<int>(camera.centreY - camera.scaleY * p.y / p.z);

  Image image;
  image.allocate(640, 320);
  clearImage(&image, 0);
  tree.draw(&image, camera, 0xFFFFFF);
  EXPECT_EQ(litAround(image, x, y), 0);
  int lit = 0;
  for (int n = 0; n < 640 * 320; ++n) lit += image.pixels[n] != 0;
  EXPECT_GT(lit, 200);  // the 63 inner segments are there

  for (int n = 0; n < tree.nodeCount; ++n) tree.nodes[n].leaf = 0;
  clearImage(&image, 0);
  tree.draw(&image, camera, 0xFFFFFF);
  EXPECT_GT(litAround(image, x, y), 4);  // the window does catch a drawn leaf
}

}  // namespace

// The children side by side in lanes against the plain form, bit for bit, for every branching,
// one lane group and two, a part-filled one, and a twist and spread of each sign.
TEST(Tree, LanesGrowTheSameBitsAsThePlainForm) {
  for (int branching = 2; branching <= kMaxTreeBranching; ++branching) {
    for (float spread : {0.0f, 0.45f, -0.8f}) {
      for (float twist : {0.0f, 0.37f, -1.3f}) {
        const int depth = branching > 4 ? 3 : 6;
        Tree plain, lanes;
        shape(plain, branching, depth, spread, twist);
        shape(lanes, branching, depth, spread, twist);
        // build() drew one random trunk length each: give both the same trunk, then regrow.
        lanes.nodes[0] = plain.nodes[0];
        plain.grow(0, depth, true);
        lanes.grow(0, depth);
        ASSERT_EQ(plain.nodeCount, lanes.nodeCount);
        for (int n = 0; n < plain.nodeCount; ++n) {
          ASSERT_EQ(std::memcmp(&plain.nodes[n], &lanes.nodes[n], sizeof(TreeNode)), 0)
              << "node " << n << " branching " << branching << " spread " << spread << " twist "
              << twist;
        }
      }
    }
  }
}
