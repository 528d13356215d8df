// renderMesh: view transform, culling, optional depth sort, per-corner light, clip, project, fill.
#include "engine3d/renderer.h"

#include <cmath>
#include <cstdio>

#include "engine3d/clipper.h"
#include "engine3d/corner_light.h"
#include "engine3d/face_sort.h"
#include "engine3d/fixed_point.h"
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

// A polygon's colour changes per pixel right and per row down, 16.16.
struct ColourSteps {
  int32_t dRdx, dGdx, dBdx, dRdy, dGdy, dBdy;
};

// Constant per-pixel and per-row colour changes (16.16) of the plane through the three unclipped
// corners at screen points s0, s1, s2; the clipped polygon shares that plane.
void setGradients(ColourSteps& p, const LitCorners& corners, ScreenPoint s0, ScreenPoint s1,
                  ScreenPoint s2) {
  float dx1 = s1.x - s0.x, dy1 = s1.y - s0.y;
  float dx2 = s2.x - s0.x, dy2 = s2.y - s0.y;
  float k = 65536 / (dx1 * dy2 - dx2 * dy1);
  const float c0[3] = {corners.r[0], corners.g[0], corners.b[0]};
  const float c1[3] = {corners.r[1], corners.g[1], corners.b[1]};
  const float c2[3] = {corners.r[2], corners.g[2], corners.b[2]};
  int32_t ddx[3], ddy[3];
  for (int c = 0; c < 3; ++c) {
    ddx[c] = truncToInt32(k * ((c1[c] - c0[c]) * dy2 - (c2[c] - c0[c]) * dy1));
    ddy[c] = truncToInt32(k * ((c2[c] - c0[c]) * dx1 - (c1[c] - c0[c]) * dx2));
  }
  p.dRdx = ddx[0];
  p.dGdx = ddx[1];
  p.dBdx = ddx[2];
  p.dRdy = ddy[0];
  p.dGdy = ddy[1];
  p.dBdy = ddy[2];
}

}  // namespace

static VertexTerms viewVertexTerms[kMaxRenderVertices];
constexpr int32_t kLightBatch = 32;
// Faces batchStart .. batchStart + kLightBatch - 1 of the face list.
static FaceToLight batchFaces[kLightBatch];
static LitCorners batchLight[kLightBatch];
static ColourSteps batchSteps[kLightBatch];

bool renderMesh(Image* target, const Camera& camera, const Mesh& mesh, const Light& light,
                uint32_t diffuse, uint32_t specular, BlendMode mode, bool sort) {
  if (mode == kBlendWrite || selectedSpans == nullptr) selectedSpans = spanListWriteKernel();
  if (mode == kBlendAdd) selectedSpans = spanListAddKernel();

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

  // Back faces: the cull scales undo the focal scaling, so for a uniformly scaled mesh this tests
  // the true normal against the direction from the eye. Edge-on faces go; a NaN sum stays.
  int32_t visible = 0;
  for (int32_t j = 0; j < mesh.faceCount; ++j) {
    const MeshFace& f = mesh.faces[j];
    const Vec3& A = viewVertices[f.a];
    const Vec3& B = viewVertices[f.b];
    const Vec3& C = viewVertices[f.c];
    Vec3 centroid = vec3Scale(vec3Add(vec3Add(A, B), C), 0.33333f);
    Vec3 n = vec3Normalised(transformPoint(normalToView, mesh.faceNormals[j]));
    float facing = centroid.x * camera.cullScaleX * n.x + centroid.y * camera.cullScaleY * n.y +
                   centroid.z * n.z;
    // Written every time and kept only when facing the eye: front and back faces are too mixed in
    // face order for a branch to guess well.
    faceList[visible] = {1 / centroid.z, &f, n};
    visible += !(facing >= 0);
  }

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

    // Lights a batch of faces ahead of drawing them: the light's long chain of dependent steps
    // then overlaps between faces instead of waiting behind each polygon's mispredicted branches.
    if (e < batchStart) {
      batchStart = e >= kLightBatch - 1 ? e - (kLightBatch - 1) : 0;
      for (int32_t k = e; k >= batchStart; --k) {
        const MeshFace& f = *faceList[k].face;
        // Field by field: a whole-struct copy is built on the stack and read back wider than it
        // was written, which waits for the stores.
        FaceToLight& toLight = batchFaces[k - batchStart];
        toLight.corners[0] = &viewVertexTerms[f.a];
        toLight.corners[1] = &viewVertexTerms[f.b];
        toLight.corners[2] = &viewVertexTerms[f.c];
        toLight.n = faceList[k].normal;
      }
      lightFaces(batchFaces, e - batchStart + 1, diffuseChannels, specularChannels, batchLight);
      // The colour planes too: each waits on a division, and those of a batch overlap.
      for (int32_t k = 0; k <= e - batchStart; ++k) {
        const FaceToLight& f = batchFaces[k];
        setGradients(batchSteps[k], batchLight[k], f.corners[0]->screen, f.corners[1]->screen,
                     f.corners[2]->screen);
      }
    }
    const LitCorners& lit = batchLight[e - batchStart];

    int count = 3;
    if (outsideAny == 0) {
      // Inside every plane: the clipper would return the corners as they are.
      for (int i = 0; i < 3; ++i) {
        RasterVertex& out = polygon.vertices[i];
        out.x = terms[i]->fixedX;
        out.y = terms[i]->fixedY;
        out.r = lit.fixedR[i];
        out.g = lit.fixedG[i];
        out.b = lit.fixedB[i];
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        clipBuffer[i] = cornerAt(viewVertices[corners[i]]);
        clipBuffer[i].r = lit.r[i];
        clipBuffer[i].g = lit.g[i];
        clipBuffer[i].b = lit.b[i];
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
    const ColourSteps& steps = batchSteps[e - batchStart];
    polygon.dRdx = steps.dRdx;
    polygon.dGdx = steps.dGdx;
    polygon.dBdx = steps.dBdx;
    polygon.dRdy = steps.dRdy;
    polygon.dGdy = steps.dGdy;
    polygon.dBdy = steps.dBdy;
    rasterizePolygon(polygon, count, pixels, pitch);
  }
  return true;
}
