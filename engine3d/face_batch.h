// The renderer's faces lit and given their colour planes a batch at a time, ahead of drawing: the
// plain form and its AVX2 twin, which give the same bits.
#pragma once

#include <cstdint>

#include "engine3d/corner_light.h"
#include "engine3d/face_sort.h"
#include "engine3d/vertex_terms.h"

// Faces lit ahead of drawing: the light's long chain of dependent steps then overlaps between
// faces instead of waiting behind each polygon's mispredicted branches.
constexpr int kFaceBatch = 32;

// A polygon's colour changes per pixel right and per row down, 16.16.
struct ColourSteps {
  int32_t dRdx, dGdx, dBdx, dRdy, dGdy, dBdy;
};

// Constant per-pixel and per-row colour changes (16.16) of the plane through the three unclipped
// corners at screen points s0, s1, s2; the clipped polygon shares that plane.
ColourSteps colourSteps(const LitCorners& corners, ScreenPoint s0, ScreenPoint s1, ScreenPoint s2);

// A batch, face j of it in column j: each corner's colours on a 0-255 scale and in 16.16
// (truncated), as LitCorners holds them, and the face's colour steps.
struct FaceBatch {
  float r[3][kFaceBatch], g[3][kFaceBatch], b[3][kFaceBatch];
  int32_t fixedR[3][kFaceBatch], fixedG[3][kFaceBatch], fixedB[3][kFaceBatch];
  int32_t dRdx[kFaceBatch], dGdx[kFaceBatch], dBdx[kFaceBatch];
  int32_t dRdy[kFaceBatch], dGdy[kFaceBatch], dBdy[kFaceBatch];
};

// For each of the count (1..kFaceBatch) faces of entries: lightCorners at its corners, whose terms
// are terms[corner index], with its normal, and colourSteps through their screen points.
void lightBatchPlain(const FaceListEntry* entries, int count, const VertexTerms* terms,
                     const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out);
#if defined(__x86_64__) && defined(__SSE2__)
// The same bits, eight faces in AVX2 lanes; columns from count up to the next multiple of eight
// are overwritten. Only to be called where the processor has AVX2.
void lightBatchAvx2(const FaceListEntry* entries, int count, const VertexTerms* terms,
                    const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out);
#endif
// The form of the kernel level in force (engine3d/kernels.h).
void lightBatch(const FaceListEntry* entries, int count, const VertexTerms* terms,
                const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out);
