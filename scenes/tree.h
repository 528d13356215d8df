// A recursively branching line figure in 3D, regrown every frame from its trunk and drawn as lines.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"

struct Camera;
struct Image;

// One segment of a tree. Nodes are stored in heap order: the children of node a are nodes
// B a + 1 .. B a + B, node 0 is the trunk.
struct TreeNode {
  Vec3 position;   // start of the segment
  Vec3 direction;  // the segment ends at position + direction
  Vec3 axis;       // normal of the plane the children fan out in
  uint8_t leaf;    // nodes of the last level: computed, never drawn
};

constexpr int32_t kMaxTreeBranching = 8;

// Owns its node array (null until built). Scenes keep trees as globals; not copyable.
struct Tree {
  TreeNode* nodes = nullptr;
  int32_t nodeCount = 0;  // (B^(D+1) - 1) / (B - 1)
  Vec3 rootPosition{};
  int32_t depth = 0;          // D, branching levels below the trunk
  int32_t branching = 2;      // B, children per node, 2..kMaxTreeBranching
  float lengthSpread = 0.0f;  // how much sibling lengths differ
  float lengthFactor = 0.0f;  // child length relative to its parent
  float spread = 0.0f;        // fan width; the fan angle grows with its square
  float twist = 0.0f;         // turn of the branching plane per level, in whole turns
  float screenX = 0.0f;       // where the scene puts the tree's foot on the picture
  float screenY = 0.0f;

  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();

  // Frees any old node array, allocates nodeCount nodes from depth and branching, makes a
  // vertical trunk of whole length 15..24 (one setupRandom draw) and grows the rest.
  void build();
  // Recomputes the subtree below node index from that node, with the current spread, twist,
  // lengthSpread and lengthFactor. grow(0, depth) regrows all but the trunk. A node's children are
  // worked out side by side in SIMD lanes where the machine has them, with the same bits as the
  // plain form, which plain or the scalar kernel level asks for.
  void grow(int32_t index, int32_t remaining, bool plain = false);
  // Draws every non-leaf segment as a two-pixel line, projected through camera with no near-plane
  // test, in node order.
  void draw(Image* picture, const Camera& camera, uint32_t colour) const;
};

// The turns every node of one regrowth shares: the twist's angle and each child's fan angle are the
// same at every node, only the axes differ, so their sines and cosines are taken once.
struct TreeTurns {
  float twistSin, twistCos;
  float fanSin[kMaxTreeBranching], fanCos[kMaxTreeBranching];
  float length[kMaxTreeBranching];
};

// The walks behind Tree::grow: the subtree below node index of nodes, b children a node.
using TreeWalk = void (*)(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
                          int32_t remaining);
void growFrom(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
              int32_t remaining);
#if defined(__SSE2__)
void growFromSse2(TreeNode* nodes, int32_t b, const TreeTurns& turns, int32_t index,
                  int32_t remaining);
#endif
