// A batch of faces lit and given their colour planes, one face at a time: the plain form.
#include "engine3d/face_batch.h"

#include "base/colour.h"
#include "engine3d/kernels.h"

// Fills a FaceBatch one column per face: a face's vertex indices pick its corner terms,
// lightCorners gives the colours there, and colourSteps finds the gradients of the plane through
// them. lightBatch is the entry that goes through the kernel table.
ColourSteps colourSteps(const LitCorners& corners, ScreenPoint s0, ScreenPoint s1, ScreenPoint s2) {
  float dx1 = s1.x - s0.x, dy1 = s1.y - s0.y;
  float dx2 = s2.x - s0.x, dy2 = s2.y - s0.y;
  // The divisor is twice the signed area, so either winding gives the same gradients. Corners
  // (0,0), (4,0), (0,2) give k = 8192; reds 10, 50, 40 then give ddx = 8192 * 80 = 655360, 10 per
  // pixel, and ddy = 8192 * 120 = 983040, 15 per row. A zero area makes k infinite and the steps
  // INT32_MIN.
  float k = 65536 / (dx1 * dy2 - dx2 * dy1);
  const float c0[3] = {corners.r[0], corners.g[0], corners.b[0]};
  const float c1[3] = {corners.r[1], corners.g[1], corners.b[1]};
  const float c2[3] = {corners.r[2], corners.g[2], corners.b[2]};
  int32_t ddx[3], ddy[3];
  for (int c = 0; c < 3; ++c) {
    ddx[c] = truncToInt32(k * ((c1[c] - c0[c]) * dy2 - (c2[c] - c0[c]) * dy1));
    ddy[c] = truncToInt32(k * ((c2[c] - c0[c]) * dx1 - (c1[c] - c0[c]) * dx2));
  }
  return {ddx[0], ddx[1], ddx[2], ddy[0], ddy[1], ddy[2]};
}

void lightBatchPlain(const FaceListEntry* entries, int count, const VertexTerms* terms,
                     const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out) {
  for (int j = 0; j < count; ++j) {
    const MeshFace& f = *entries[j].face;
    const VertexTerms* corners[3] = {&terms[f.a], &terms[f.b], &terms[f.c]};
    LitCorners lit;
    lightCorners(corners, entries[j].normal, diffuse, specular, &lit);
    // The corner index comes first, so one corner's values for neighbouring faces lie side by side
    // in memory.
    for (int k = 0; k < 3; ++k) {
      out->r[k][j] = lit.r[k];
      out->g[k][j] = lit.g[k];
      out->b[k][j] = lit.b[k];
      out->fixedR[k][j] = lit.fixedR[k];
      out->fixedG[k][j] = lit.fixedG[k];
      out->fixedB[k][j] = lit.fixedB[k];
    }
    const ColourSteps s =
        colourSteps(lit, corners[0]->screen, corners[1]->screen, corners[2]->screen);
    out->dRdx[j] = s.dRdx;
    out->dGdx[j] = s.dGdx;
    out->dBdx[j] = s.dBdx;
    out->dRdy[j] = s.dRdy;
    out->dGdy[j] = s.dGdy;
    out->dBdy[j] = s.dBdy;
  }
}

void lightBatch(const FaceListEntry* entries, int count, const VertexTerms* terms,
                const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out) {
  renderKernels().lightBatch(entries, count, terms, diffuse, specular, out);
}
