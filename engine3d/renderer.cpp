// renderMesh: view transform, culling, optional depth sort, per-corner light, clip, project, fill.
#include "engine3d/renderer.h"

#include <cmath>
#include <cstdio>

#include "engine3d/clipper.h"
#include "engine3d/corner_light.h"
#include "engine3d/face_batch.h"
#include "engine3d/face_cull.h"
#include "engine3d/face_sort.h"
#include "engine3d/fixed_point.h"
#include "engine3d/kernels.h"
#include "engine3d/raster.h"
#include "engine3d/vertex_terms.h"
#include "base/portable_math.h"

// Working storage, made once and reused by every call; nothing survives a call except the span
// routine selection.
static Vec3 viewVertices[kMaxRenderVertices];
static FaceListEntry faceList[kMaxVisibleFaces];
static FaceListEntry faceScratch[kMaxVisibleFaces];
static uint32_t sortHistogram[257];
static ClipVertex clipBuffer[kClipBufferSize];
static RasterPolygon polygon;
static SpanListRoutine selectedSpans = nullptr;  // none chosen yet: write

namespace {


ScreenPoint project(const ClipVertex& v, const Camera& camera) {
  float inverseZ = 1 / v.z;
  return {v.x * inverseZ * camera.scaleX + camera.centreX,
          camera.centreY - v.y * inverseZ * camera.scaleY};
}

ClipVertex cornerAt(const Vec3& p) {
  ClipVertex v;
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
  return v;
}

}  // namespace

static VertexTerms viewVertexTerms[kMaxRenderVertices];
// Faces batchStart .. batchStart + kFaceBatch - 1 of the face list.
static FaceBatch batch;

bool renderMesh(Image* target, const Camera& camera, const Mesh& mesh, const Light& light,
                uint32_t diffuse, uint32_t specular, BlendMode mode, bool sort) {
  if (mode == kBlendWrite || selectedSpans == nullptr)
    selectedSpans = renderKernels().spanListWrite;
  if (mode == kBlendAdd) selectedSpans = renderKernels().spanListAdd;

  if (mesh.vertexCount > kMaxRenderVertices || mesh.faceCount > kMaxVisibleFaces) {
#ifndef NDEBUG
    std::fprintf(stderr,
                 "renderMesh: mesh \"%.32s\" has %d vertices and %d faces, more than the %d and %d "
                 "it can hold\n",
                 mesh.name, mesh.vertexCount, mesh.faceCount, kMaxRenderVertices, kMaxVisibleFaces);
#endif
    return false;
  }

  Matrix34 toView;
  matrixMultiply(toView, camera.viewMatrix, mesh.worldMatrix());
  Matrix34 normalToView = toView;
  normalToView.m[9] = normalToView.m[10] = normalToView.m[11] = 0;

  const Vec3 lightPosition = transformPoint(camera.viewMatrix, light.position.value);
  for (int32_t i = 0; i < mesh.vertexCount; ++i)
    viewVertices[i] = transformPoint(toView, mesh.vertices[i]);
  const VertexTermsSetup termsSetup{lightPosition, camera.scaleX, camera.scaleY, camera.centreX,
                                    camera.centreY};
  vertexTerms(viewVertices, mesh.vertexCount, termsSetup, viewVertexTerms);

  const CullView cull{normalToView, camera.cullScaleX, camera.cullScaleY};
  const int32_t visible = cullFaces(mesh, viewVertices, cull, faceList);

  if (sort) sortFaceList(faceList, faceScratch, visible, sortHistogram);

  const ChannelColour diffuseChannels = channels(diffuse);
  const ChannelColour specularChannels = channels(specular);
  uint32_t* pixels = target->pixels;
  const int32_t pitch = target->pitch;
  polygon.spanList = selectedSpans;
  int32_t batchStart = visible;

  for (int32_t e = visible - 1; e >= 0; --e) {
    const FaceListEntry& entry = faceList[e];
    const int32_t corners[3] = {entry.face->a, entry.face->b, entry.face->c};
    const VertexTerms* terms[3] = {&viewVertexTerms[corners[0]], &viewVertexTerms[corners[1]],
                                   &viewVertexTerms[corners[2]]};
    // The clipper drops a polygon at the first plane that not all its vertices are inside when
    // none is: such a face needs no light.
    const uint32_t outsideAny = terms[0]->outside | terms[1]->outside | terms[2]->outside;
    const uint32_t outsideAll = terms[0]->outside & terms[1]->outside & terms[2]->outside;
    if ((outsideAll & outsideAny & (0u - outsideAny)) != 0) continue;

    if (e < batchStart) {
      batchStart = e >= kFaceBatch - 1 ? e - (kFaceBatch - 1) : 0;
      lightBatch(faceList + batchStart, e - batchStart + 1, viewVertexTerms, diffuseChannels,
                 specularChannels, &batch);
    }
    const int32_t j = e - batchStart;

    int count = 3;
    if (outsideAny == 0) {
      // Inside every plane: the clipper would return the corners as they are.
      for (int i = 0; i < 3; ++i) {
        RasterVertex& out = polygon.vertices[i];
        out.x = terms[i]->fixedX;
        out.y = terms[i]->fixedY;
        out.r = batch.fixedR[i][j];
        out.g = batch.fixedG[i][j];
        out.b = batch.fixedB[i][j];
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        clipBuffer[i] = cornerAt(viewVertices[corners[i]]);
        clipBuffer[i].r = batch.r[i][j];
        clipBuffer[i].g = batch.g[i][j];
        clipBuffer[i].b = batch.b[i][j];
      }
      ClipVertex* clipped = nullptr;
      count = clipPolygon(clipBuffer, 3, lerpPositionColour, &clipped);
      // A triangle clips to at most 8 vertices; only rounding could make more, and such a sliver
      // is dropped rather than written past the polygon's storage.
      if (count < 3 || count > kMaxRasterVertices) continue;

      for (int i = 0; i < count; ++i) {
        const ClipVertex& v = clipped[i];
        ScreenPoint s = project(v, camera);
        RasterVertex& out = polygon.vertices[i];
        out.x = truncToInt32(s.x * 65536);
        out.y = truncToInt32(s.y * 65536);
        out.r = truncToInt32(v.r * 65536);
        out.g = truncToInt32(v.g * 65536);
        out.b = truncToInt32(v.b * 65536);
      }
    }
    polygon.dRdx = batch.dRdx[j];
    polygon.dGdx = batch.dGdx[j];
    polygon.dBdx = batch.dBdx[j];
    polygon.dRdy = batch.dRdy[j];
    polygon.dGdy = batch.dGdy[j];
    polygon.dBdy = batch.dBdy[j];
    rasterizePolygon(polygon, count, pixels, pitch);
  }
  return true;
}
