// The back-face cull, one face at a time: the plain form.
#include "engine3d/face_cull.h"

#include "engine3d/kernels.h"

int32_t cullFacesPlain(const Mesh& mesh, const Vec3* view, const CullView& cull,
                       FaceListEntry* out) {
  int32_t visible = 0;
  for (int32_t j = 0; j < mesh.faceCount; ++j) {
    const MeshFace& f = mesh.faces[j];
    const Vec3& A = view[f.a];
    const Vec3& B = view[f.b];
    const Vec3& C = view[f.c];
    Vec3 centroid = vec3Scale(vec3Add(vec3Add(A, B), C), 0.33333f);
    Vec3 n = vec3Normalised(transformPoint(cull.normalToView, mesh.faceNormals[j]));
    float facing = centroid.x * cull.cullScaleX * n.x + centroid.y * cull.cullScaleY * n.y +
                   centroid.z * n.z;
    // Written every time and kept only when facing the eye: front and back faces are too mixed in
    // face order for a branch to guess well.
    out[visible] = {1 / centroid.z, &f, n};
    visible += !(facing >= 0);
  }
  return visible;
}

int32_t cullFaces(const Mesh& mesh, const Vec3* view, const CullView& cull, FaceListEntry* out) {
  return renderKernels().cullFaces(mesh, view, cull, out);
}
