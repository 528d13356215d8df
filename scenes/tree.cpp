// Branching tree: heap-ordered nodes regrown depth first with a fan and a twist per child.
#include "scenes/tree.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine3d/camera.h"
#include "base/fatal.h"
#include "gfx2d/image.h"
#include "gfx2d/line.h"
#include "base/portable_math.h"
#include "scenes/kernels.h"
#include "base/random_sequence.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

// Never-built trees still hold null, which free accepts. The struct cannot be copied, so the array
// has one owner and is freed once.
Tree::~Tree() { std::free(nodes); }

void Tree::build() {
  // A branching of 1 would make grow divide by b - 1 = 0, and one above 8 would overrun the fixed
  // arrays in TreeTurns.
  if (branching < 2 || branching > kMaxTreeBranching) fatalError("a tree's branching is not 2..8");
  // 1 + B + B^2 + ... + B^D, summed in integers: an array's size never rests on rounding.
  int64_t count = 0, level = 1;
  // Stops once count passes INT32_MAX, so neither 64-bit value can overflow however large depth
  // is. Branching 3 and depth 6 give 1 + 3 + 9 + 27 + 81 + 243 + 729 = 1093. A negative depth
  // leaves count at 0.
  for (int32_t d = 0; d <= depth && count <= INT32_MAX; ++d, level *= branching) count += level;
  if (depth < 0 || count > INT32_MAX) fatalError("a tree's depth is below 0 or too deep to hold");
  std::free(nodes);
  nodeCount = static_cast<int32_t>(count);
  // calloc: every leaf flag starts cleared; grow marks the last level.
  nodes = static_cast<TreeNode*>(std::calloc(static_cast<size_t>(nodeCount), sizeof(TreeNode)));
  if (!nodes) fatalError("out of memory for a tree");
  TreeNode& trunk = nodes[0];
  trunk.position = rootPosition;
  trunk.direction = Vec3{0.0f, static_cast<float>(15 + randomNext(&setupRandom) % 10), 0.0f};
  // Perpendicular to the trunk's direction, so the first fan opens in the x-y plane. The growth
  // keeps axis and direction perpendicular from node to node, up to rounding.
  trunk.axis = Vec3{0.0f, 0.0f, 1.0f};
  trunk.leaf = 0;
  grow(0, depth);
}

namespace {

// Fills the descendants of nodes[index] from its position, direction and axis, which must already
// be set. The node's level plus remaining must equal the built depth: more would write past the
// array, and less would flag inner nodes as leaves, which nothing but build clears.
void growPlain(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
               int32_t remaining) {
  TreeNode& parent = nodes[index];
  if (remaining < 1) {
    parent.leaf = 1;
    return;
  }
  // Depends on the parent alone, so one quaternion serves all its children.
  const Quat twistTurn = quatFromAxisHalfTurn(parent.direction, turns.twistSin, turns.twistCos);
  for (int32_t i = 0; i < b; ++i) {
    // Heap order: with b = 3, the children of node 2 are nodes 7, 8 and 9.
    TreeNode& child = nodes[b * index + 1 + i];
    const Quat q1 = quatFromAxisHalfTurn(parent.axis, turns.fanSin[i], turns.fanCos[i]);
    Quat q2 = twistTurn;
    quatMultiplyInPlace(q2, q1);
    const Matrix34 m1 = quatToMatrix(q1);
    const Matrix34 m2 = quatToMatrix(q2);
    child.direction = vec3Scale(transformPoint(m1, parent.direction), turns.length[i]);
    // The matrices turn vectors by the quaternion's inverse (see turnLanes), so twist * fan acts
    // twist first, then fan. The fan also turned the direction, so the child's axis stays
    // perpendicular to it.
    child.axis = transformPoint(m2, parent.axis);
    child.position = vec3Add(parent.position, parent.direction);
    // Must come after the child's three fields are set, as the call reads them as its parent.
    growPlain(nodes, b, turns, b * index + 1 + i, remaining - 1);
  }
}

#if defined(__SSE2__)
// Four children's quaternions (lanes past the last child repeat it), as quatFromAxisHalfTurn,
// quatMultiply and quatToMatrix work them out, each operation in the same order.
struct QuatLanes {
  __m128 w, x, y, z;
};

// The rotation part of quatToMatrix(q) applied to p, plus the zero translation, as transformPoint.
struct Vec3Lanes {
  __m128 x, y, z;
};

// Turns one vector by four quaternions. Each output component takes m0, m3, m6 and so on, the
// transpose of the usual quaternion matrix, hence the inverse turn. The order of the additions is
// part of the result: regrouping them changes the rounding, and with it the match with growPlain.
Vec3Lanes turnLanes(const QuatLanes& q, const Vec3& p) {
  const __m128 n = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(q.w, q.w), _mm_mul_ps(q.x, q.x)),
                                         _mm_mul_ps(q.y, q.y)),
                              _mm_mul_ps(q.z, q.z));
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 nonZero = _mm_cmpneq_ps(n, zero);
  // Scaling by 2 / n allows for quaternions that are not quite of unit length. Where n is 0 the
  // mask discards the infinite quotient and puts 1 there; the products are all 0 then, so the
  // matrix is the identity.
  const __m128 s = _mm_or_ps(_mm_and_ps(nonZero, _mm_div_ps(_mm_set1_ps(2.0f), n)),
                             _mm_andnot_ps(nonZero, one));
  const __m128 xx = _mm_mul_ps(q.x, q.x), yy = _mm_mul_ps(q.y, q.y), zz = _mm_mul_ps(q.z, q.z);
  const __m128 xy = _mm_mul_ps(q.x, q.y), xz = _mm_mul_ps(q.x, q.z), yz = _mm_mul_ps(q.y, q.z);
  const __m128 wx = _mm_mul_ps(q.w, q.x), wy = _mm_mul_ps(q.w, q.y), wz = _mm_mul_ps(q.w, q.z);
  const __m128 m0 = _mm_sub_ps(one, _mm_mul_ps(s, _mm_add_ps(yy, zz)));
  const __m128 m1 = _mm_mul_ps(s, _mm_sub_ps(xy, wz));
  const __m128 m2 = _mm_mul_ps(s, _mm_add_ps(xz, wy));
  const __m128 m3 = _mm_mul_ps(s, _mm_add_ps(xy, wz));
  const __m128 m4 = _mm_sub_ps(one, _mm_mul_ps(s, _mm_add_ps(xx, zz)));
  const __m128 m5 = _mm_mul_ps(s, _mm_sub_ps(yz, wx));
  const __m128 m6 = _mm_mul_ps(s, _mm_sub_ps(xz, wy));
  const __m128 m7 = _mm_mul_ps(s, _mm_add_ps(yz, wx));
  const __m128 m8 = _mm_sub_ps(one, _mm_mul_ps(s, _mm_add_ps(xx, yy)));
  const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
  auto row = [&](__m128 a, __m128 b, __m128 c) {
    // Adding zero is not idle: it turns a -0 sum into +0, as adding the translation does.
    return _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, px), _mm_mul_ps(b, py)), _mm_mul_ps(c, pz)), zero);
  };
  return {row(m0, m3, m6), row(m1, m4, m7), row(m2, m5, m8)};
}

// Same contract and results as growPlain, but a node's children are all written before any of them
// is descended into. The order is free because a subtree reads and writes nothing in its siblings'
// subtrees.
void growLanes(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
               int32_t remaining) {
  TreeNode& parent = nodes[index];
  if (remaining < 1) {
    parent.leaf = 1;
    return;
  }
  const Quat t = quatFromAxisHalfTurn(parent.direction, turns.twistSin, turns.twistCos);
  const Vec3& axis = parent.axis;
  const float axisLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  for (int32_t first = 0; first < b; first += 4) {
    alignas(16) float fanSin[4], fanCos[4], length[4];
    for (int k = 0; k < 4; ++k) {
      // Only the first b entries of turns are filled, so spare lanes must not read beyond them.
      // With b = 6 the second group takes children 4, 5, 5, 5.
      const int32_t i = first + k < b ? first + k : b - 1;
      fanSin[k] = turns.fanSin[i];
      fanCos[k] = turns.fanCos[i];
      length[k] = turns.length[i];
    }
    // Dividing by the axis length here makes the quaternion's vector part a unit axis times the
    // half-angle sine.
    const __m128 s = _mm_div_ps(_mm_load_ps(fanSin), _mm_set1_ps(axisLength));
    const QuatLanes q1{_mm_load_ps(fanCos), _mm_mul_ps(_mm_set1_ps(axis.x), s),
                       _mm_mul_ps(_mm_set1_ps(axis.y), s), _mm_mul_ps(_mm_set1_ps(axis.z), s)};
    const __m128 tw = _mm_set1_ps(t.w), tx = _mm_set1_ps(t.x), ty = _mm_set1_ps(t.y),
                 tz = _mm_set1_ps(t.z);
    // q2 = twist * q1, quatMultiply's sums in its order.
    QuatLanes q2;
    q2.w = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(tw, q1.w), _mm_mul_ps(tx, q1.x)),
                                 _mm_mul_ps(ty, q1.y)),
                      _mm_mul_ps(tz, q1.z));
    q2.x = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(tw, q1.x), _mm_mul_ps(tx, q1.w)),
                                 _mm_mul_ps(ty, q1.z)),
                      _mm_mul_ps(tz, q1.y));
    q2.y = _mm_add_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(tw, q1.y), _mm_mul_ps(tx, q1.z)),
                                 _mm_mul_ps(ty, q1.w)),
                      _mm_mul_ps(tz, q1.x));
    q2.z = _mm_add_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(tw, q1.z), _mm_mul_ps(tx, q1.y)),
                                 _mm_mul_ps(ty, q1.x)),
                      _mm_mul_ps(tz, q1.w));
    const Vec3Lanes direction = turnLanes(q1, parent.direction);
    const Vec3Lanes childAxis = turnLanes(q2, axis);
    const __m128 scale = _mm_load_ps(length);
    // Rows are the components (direction x, y, z, then axis x, y, z), columns the children.
    alignas(16) float out[6][4];
    _mm_store_ps(out[0], _mm_mul_ps(direction.x, scale));
    _mm_store_ps(out[1], _mm_mul_ps(direction.y, scale));
    _mm_store_ps(out[2], _mm_mul_ps(direction.z, scale));
    _mm_store_ps(out[3], childAxis.x);
    _mm_store_ps(out[4], childAxis.y);
    _mm_store_ps(out[5], childAxis.z);
    const Vec3 position = vec3Add(parent.position, parent.direction);
    // Stops at the last child: a spare lane's index would belong to the next node's children or
    // lie past the array.
    for (int k = 0; k < 4 && first + k < b; ++k) {
      TreeNode& child = nodes[b * index + 1 + first + k];
      child.direction = {out[0][k], out[1][k], out[2][k]};
      child.axis = {out[3][k], out[4][k], out[5][k]};
      child.position = position;
    }
  }
  for (int32_t i = 0; i < b; ++i) growLanes(nodes, b, turns, b * index + 1 + i, remaining - 1);
}
#endif

}  // namespace

// The recursive walks stay inside this file, where the compiler sees every call of them.
void growFrom(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
              int32_t remaining) {
  growPlain(nodes, b, turns, index, remaining);
}

#if defined(__SSE2__)
void growFromSse2(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
                  int32_t remaining) {
  growLanes(nodes, b, turns, index, remaining);
}
#endif

// Needs a built tree, and depth and branching unchanged since, because they fix the array's size
// and layout. The node at index is an input: moving rootPosition has no effect until the next
// build.
void Tree::grow(int32_t index, int32_t remaining, bool plain) {
  const int32_t b = branching;
  TreeTurns turns;
  // Halves as quatFromAxisAngle takes them.
  const float twistHalf = twist * kTwoPi / 2;
  turns.twistSin = portableSin(twistHalf);
  turns.twistCos = portableCos(twistHalf);
  // Angle between neighbouring children before the second factor of spread.
  const float step = spread * kTwoPi / static_cast<float>(b - 1);
  for (int32_t i = 0; i < b; ++i) {
    const float offset = static_cast<float>(i - (b - 1) * 0.5);  // -0.5, 0.5 or -1, 0, 1
    // The whole fan spans spread squared turns. With b = 3 and spread 0.5, step is about 1.571 and
    // the fans are -0.785, 0 and 0.785 radians, a quarter turn in all.
    const float fan = offset * step * spread;                    // spread enters squared
    turns.fanSin[i] = portableSin(fan / 2);
    turns.fanCos[i] = portableCos(fan / 2);
    // Offset / (b - 1) runs from -0.5 to 0.5, so siblings differ by lengthSpread from first to
    // last. With b = 3, lengthSpread 0.1 and lengthFactor 0.8 the factors are 0.76, 0.8 and 0.84.
    turns.length[i] = (offset * lengthSpread / static_cast<float>(b - 1) + 1.0f) * lengthFactor;
  }
  (plain ? growFrom : sceneKernels().growTree)(nodes, b, turns, index, remaining);
}

void Tree::draw(Image* picture, const Camera& camera, uint32_t colour) const {
  const Matrix34& view = camera.viewMatrix;
  for (int32_t n = 0; n < nodeCount; ++n) {
    const TreeNode& node = nodes[n];
    // With branching 2 and depth 7, 127 of the 255 nodes are drawn.
    if (node.leaf) continue;
    const Vec3 a = transformPoint(view, node.position);
    // The same sum grow stores as the children's position, so their segments start exactly where
    // this one ends.
    const Vec3 b = transformPoint(view, vec3Add(node.position, node.direction));
    const float xa = camera.centreX + camera.scaleX * a.x / a.z;
    // The divisions by depth need both ends off the camera's plane, which is left to the caller's
    // camera placement.
    const float ya = camera.centreY - camera.scaleY * a.y / a.z;
    const float xb = camera.centreX + camera.scaleX * b.x / b.z;
    const float yb = camera.centreY - camera.scaleY * b.y / b.z;
    drawLine(picture, xa, ya, xb, yb, colour);
    drawLine(picture, xa + 1.0f, ya, xb + 1.0f, yb, colour);
  }
}
