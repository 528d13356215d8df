// The renderer's back-face cull, which lists the faces that face the eye: the plain form and its
// AVX2 twin, which give the same bits.
#pragma once

#include <cstdint>

#include "engine3d/face_sort.h"
#include "engine3d/math3d.h"
#include "engine3d/mesh.h"

// What the cull needs of the view: the normals' transform (the view transform without its
// translation) and the camera's cull scales, which undo the focal scaling.
struct CullView {
  Matrix34 normalToView;
  float cullScaleX, cullScaleY;
};

// Lists in out, in face order, each face of mesh whose normal (transformed and made unit length)
// does not face away from the eye at its centroid, with view the mesh's vertices in view space;
// returns how many. For a uniformly scaled mesh this tests the true normal against the direction
// from the eye. Edge-on faces go; a NaN sum stays. out holds mesh.faceCount entries: each face is
// written, and the next overwrites it where it does not stay.
int32_t cullFacesPlain(const Mesh& mesh, const Vec3* view, const CullView& cull, FaceListEntry* out);
#if defined(__x86_64__) && defined(__SSE2__)
// The same list, eight faces in AVX2 lanes. Only to be called where the processor has AVX2.
int32_t cullFacesAvx2(const Mesh& mesh, const Vec3* view, const CullView& cull, FaceListEntry* out);
#endif
// The form of the kernel level in force (engine3d/kernels.h).
int32_t cullFaces(const Mesh& mesh, const Vec3* view, const CullView& cull, FaceListEntry* out);
