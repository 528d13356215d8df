// The face list's sort, compiled once for the renderer.
#include "engine3d/face_sort.h"

void sortFaceList(FaceListEntry* entries, FaceListEntry* scratch, int32_t count,
                  uint32_t* histogram) {
  radixSortOnKey(entries, scratch, count, histogram);
}
