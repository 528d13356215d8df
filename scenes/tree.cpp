// Branching tree: heap-ordered nodes regrown depth first with a fan and a twist per child.
#include "scenes/tree.h"

#include <cmath>
#include <cstdlib>

#include "engine3d/camera.h"
#include "base/fatal.h"
#include "gfx2d/image.h"
#include "gfx2d/line.h"
#include "base/portable_math.h"
#include "base/random_sequence.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

Tree::~Tree() { std::free(nodes); }

void Tree::build() {
  std::free(nodes);
  const double b = branching;
  nodeCount = static_cast<int32_t>((portablePow(b, depth + 1) - 1.0) / (b - 1.0));
  // calloc: every leaf flag starts cleared; grow marks the last level.
  nodes = static_cast<TreeNode*>(std::calloc(static_cast<size_t>(nodeCount), sizeof(TreeNode)));
  if (!nodes) fatalError("out of memory for a tree");
  TreeNode& trunk = nodes[0];
  trunk.position = rootPosition;
  trunk.direction = Vec3{0.0f, static_cast<float>(15 + randomNext(&setupRandom) % 10), 0.0f};
  trunk.axis = Vec3{0.0f, 0.0f, 1.0f};
  trunk.leaf = 0;
  grow(0, depth);
}

void Tree::grow(int32_t index, int32_t remaining) {
  TreeNode& parent = nodes[index];
  if (remaining < 1) {
    parent.leaf = 1;
    return;
  }
  const int32_t b = branching;
  const float step = spread * kTwoPi / static_cast<float>(b - 1);
  // The twist turn depends only on the parent, so its siblings share one.
  const Quat twistTurn = quatFromAxisAngle(parent.direction, twist * kTwoPi);
  for (int32_t i = 0; i < b; ++i) {
    TreeNode& child = nodes[b * index + 1 + i];
    const float offset = static_cast<float>(i - (b - 1) * 0.5);  // -0.5, 0.5 or -1, 0, 1
    const float fan = offset * step * spread;                    // spread enters squared
    const Quat q1 = quatFromAxisAngle(parent.axis, fan);
    Quat q2 = twistTurn;
    quatMultiplyInPlace(q2, q1);
    const Matrix34 m1 = quatToMatrix(q1);
    const Matrix34 m2 = quatToMatrix(q2);
    const float length = (offset * lengthSpread / static_cast<float>(b - 1) + 1.0f) * lengthFactor;
    child.direction = vec3Scale(transformPoint(m1, parent.direction), length);
    child.axis = transformPoint(m2, parent.axis);
    child.position = vec3Add(parent.position, parent.direction);
    grow(b * index + 1 + i, remaining - 1);
  }
}

void Tree::draw(Image* picture, const Camera& camera, uint32_t colour) const {
  const Matrix34& view = camera.viewMatrix;
  for (int32_t n = 0; n < nodeCount; ++n) {
    const TreeNode& node = nodes[n];
    if (node.leaf) continue;
    const Vec3 a = transformPoint(view, node.position);
    const Vec3 b = transformPoint(view, vec3Add(node.position, node.direction));
    const float xa = camera.centreX + camera.scaleX * a.x / a.z;
    const float ya = camera.centreY - camera.scaleY * a.y / a.z;
    const float xb = camera.centreX + camera.scaleX * b.x / b.z;
    const float yb = camera.centreY - camera.scaleY * b.y / b.z;
    drawLine(picture, xa, ya, xb, yb, colour);
    drawLine(picture, xa + 1.0f, ya, xb + 1.0f, yb, colour);
  }
}
