// Fills the 3D engine's kernel table of each level and hands out the one of the level in force.
#include "engine3d/kernels.h"

namespace {

// Cases run from the widest level down and fall through, so the order relies on offerKernel
// keeping an entry that is already set. At Avx2, cullFaces is cullFacesAvx2 while vertexTerms,
// without an AVX2 form, comes from the Sse2 case.
RenderKernels fillRenderKernels(KernelLevel level) {
  RenderKernels k{};
  switch (level) {
    case KernelLevel::Avx2:
#if defined(__x86_64__) && defined(__SSE2__)
      offerKernel(k.cullFaces, cullFacesAvx2);
      offerKernel(k.lightBatch, lightBatchAvx2);
      offerKernel(k.spanWrite, spanWriteAvx2);
      offerKernel(k.spanAdd, spanAddAvx2);
      // rasterizePolygon compares a polygon's spanList with this address and spanListAddAvx2's to
      // choose the AVX2 paths that skip the list.
      offerKernel(k.spanListWrite, spanListWriteAvx2);
      offerKernel(k.spanListAdd, spanListAddAvx2);
#endif
      [[fallthrough]];
    case KernelLevel::Sse2:
#if defined(__SSE2__)
      offerKernel(k.vertexTerms, vertexTermsSse2);
      offerKernel(k.lightCorners, lightCornersSse2);
      offerKernel(k.listNearRows, listNearRowsSse2);
      offerKernel(k.spanWrite, spanWriteSse2);
      offerKernel(k.spanAdd, spanAddSse2);
      offerKernel(k.spanListWrite, spanListWriteSse2);
      offerKernel(k.spanListAdd, spanListAddSse2);
#endif
      [[fallthrough]];
    // Offers a form for every member, so none stays null from k{}; a new kernel needs its plain
    // form here.
    case KernelLevel::Scalar:
      offerKernel(k.vertexTerms, vertexTermsScalar);
      offerKernel(k.cullFaces, cullFacesPlain);
      offerKernel(k.lightCorners, lightCornersScalar);
      offerKernel(k.lightBatch, lightBatchPlain);
      offerKernel(k.listNearRows, listNearRowsScalar);
      offerKernel(k.spanWrite, spanWriteScalar);
      offerKernel(k.spanAdd, spanAddScalar);
      offerKernel(k.spanListWrite, spanListWriteScalar);
      offerKernel(k.spanListAdd, spanListAddScalar);
  }
  return k;
}

using RenderKernelTables = KernelTables<RenderKernels, fillRenderKernels>;

}  // namespace

const RenderKernels& renderKernels() { return RenderKernelTables::inForce(); }

// Test the result for null before calling through it.
const RenderKernels* renderKernelsAt(KernelLevel level) { return RenderKernelTables::at(level); }
