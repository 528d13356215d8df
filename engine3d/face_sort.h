// The renderer's visible-face list and the stable radix sort on a depth key that it shares with the
// finale's cube records.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine3d/math3d.h"
#include "engine3d/mesh.h"

struct FaceListEntry {
  float key = 0.0f;  // 1 / z of the face centroid in view space
  const MeshFace* face = nullptr;
  Vec3 normal{};  // the face normal in scaled view space, unit length
};

inline uint32_t sortKeyBits(float key) {
  uint32_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  return bits;
}

// Stable least-significant-digit radix sort of count records on their float member key, taken as
// its 32-bit pattern read as an unsigned integer (ascending 1 / z for positive keys: farthest
// first). scratch holds count records; histogram 257 counters. The result ends in records.
template <typename Record>
void radixSortOnKey(Record* records, Record* scratch, int32_t count, uint32_t* histogram) {
  if (count <= 0) return;
  Record* from = records;
  Record* to = scratch;
  // Four counting passes over the key bytes, least significant first, alternating two lists.
  for (int shift = 0; shift < 32; shift += 8) {
    std::memset(histogram, 0, 257 * sizeof(uint32_t));
    for (int32_t i = 0; i < count; ++i) ++histogram[((sortKeyBits(from[i].key) >> shift) & 0xFF) + 1];
    // Every record with the same byte: the stable pass would leave the order as it is. Depths in
    // one range share the exponent's top bits, so this skips the last pass of most sorts.
    if (histogram[((sortKeyBits(from[0].key) >> shift) & 0xFF) + 1] == uint32_t(count)) continue;
    // Running sums: slot v becomes the first output position of byte value v.
    for (int v = 1; v < 257; ++v) histogram[v] += histogram[v - 1];
    for (int32_t i = 0; i < count; ++i)
      to[histogram[(sortKeyBits(from[i].key) >> shift) & 0xFF]++] = from[i];
    Record* swap = from;
    from = to;
    to = swap;
  }
  // The result ends in records after an even number of passes made; after an odd one it is copied
  // back.
  if (from != records)
    for (int32_t i = 0; i < count; ++i) records[i] = from[i];
}

// radixSortOnKey over the renderer's face list.
void sortFaceList(FaceListEntry* entries, FaceListEntry* scratch, int32_t count,
                  uint32_t* histogram);
