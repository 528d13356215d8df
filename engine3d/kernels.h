// The 3D engine's kernels: one table a kernel level, the forms behind it in their own files.
#pragma once

#include <cstdint>

#include "base/kernel_level.h"
#include "engine3d/corner_light.h"
#include "engine3d/face_batch.h"
#include "engine3d/face_cull.h"
#include "engine3d/raster_edge.h"
#include "engine3d/spans.h"
#include "engine3d/vertex_terms.h"

// Every entry gives the same bits in every table; each is described beside its plain form.
struct RenderKernels {
  void (*vertexTerms)(const Vec3* view, int32_t count, const VertexTermsSetup& setup,
                      VertexTerms* out);
  int32_t (*cullFaces)(const Mesh& mesh, const Vec3* view, const CullView& cull,
                       FaceListEntry* out);
  void (*lightCorners)(const VertexTerms* const corners[3], const Vec3& n,
                       const ChannelColour& diffuse, const ChannelColour& specular,
                       LitCorners* out);
  void (*lightBatch)(const FaceListEntry* entries, int count, const VertexTerms* terms,
                     const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out);
  int32_t (*listNearRows)(RowWalk& w, EdgeWalker& left, EdgeWalker& right,
                          const ColumnColours& colours);
  SpanRoutine spanWrite;
  SpanRoutine spanAdd;
  SpanListRoutine spanListWrite;
  SpanListRoutine spanListAdd;
};

// The table of the kernel level in force (base/kernel_level.h).
const RenderKernels& renderKernels();
// The table of one level; null above the best this machine runs.
const RenderKernels* renderKernelsAt(KernelLevel level);
