// Four counting passes over the key bytes, least significant first, alternating two lists.
#include "engine3d/face_sort.h"

#include <cstring>
#include <utility>

static uint32_t keyBits(float key) {
  uint32_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  return bits;
}

void sortFaceList(FaceListEntry* entries, FaceListEntry* scratch, int32_t count,
                  uint32_t* histogram) {
  FaceListEntry* from = entries;
  FaceListEntry* to = scratch;
  for (int shift = 0; shift < 32; shift += 8) {
    std::memset(histogram, 0, 257 * sizeof(uint32_t));
    for (int32_t i = 0; i < count; ++i) ++histogram[((keyBits(from[i].key) >> shift) & 0xFF) + 1];
    // Running sums: slot v becomes the first output position of byte value v.
    for (int v = 1; v < 257; ++v) histogram[v] += histogram[v - 1];
    for (int32_t i = 0; i < count; ++i)
      to[histogram[(keyBits(from[i].key) >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  // An even number of passes leaves the result back in entries.
}
