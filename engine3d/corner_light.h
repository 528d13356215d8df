// The renderer's light at a face's three corners: the plain form and its SSE2 twin, which give the
// same bits.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "engine3d/vertex_terms.h"

// Each channel of a 0x00RRGGBB colour as a number 0-255.
struct ChannelColour {
  float r, g, b;
};
ChannelColour channels(uint32_t colour);

// The three corners' colours on a 0-255 scale and the same in 16.16, truncated.
struct LitCorners {
  float r[3], g[3], b[3];
  int32_t fixedR[3], fixedG[3], fixedB[3];
};

// Phong-style light at each corner with the face's flat normal n: diffuse from the light direction,
// specular from the reflected light against the eye direction, exponent 20; each channel clamped
// to 5..250, which keeps every face visible in the darkest scene and leaves headroom under 255 for
// additive passes.
void lightCornersScalar(const VertexTerms* const corners[3], const Vec3& n,
                        const ChannelColour& diffuse, const ChannelColour& specular,
                        LitCorners* out);
#if defined(__SSE2__)
void lightCornersSse2(const VertexTerms* const corners[3], const Vec3& n,
                      const ChannelColour& diffuse, const ChannelColour& specular, LitCorners* out);
#endif
// The form of the kernel level in force (engine3d/kernels.h).
void lightCorners(const VertexTerms* const corners[3], const Vec3& n, const ChannelColour& diffuse,
                  const ChannelColour& specular, LitCorners* out);
