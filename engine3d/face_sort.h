// The renderer's visible-face list and its stable radix sort on the depth key.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "engine3d/mesh.h"

struct FaceListEntry {
  float key = 0.0f;  // 1 / z of the face centroid in view space
  const MeshFace* face = nullptr;
  Vec3 normal{};  // the face normal in scaled view space, unit length
};

// Stable least-significant-digit radix sort of count entries on the key's 32-bit pattern taken as
// an unsigned integer (ascending 1 / z for positive keys: farthest face first). scratch holds count
// entries; histogram 257 counters. The result ends in entries.
void sortFaceList(FaceListEntry* entries, FaceListEntry* scratch, int32_t count,
                  uint32_t* histogram);
