// The mesh renderer, the only 3D drawing entry point: lit, clipped, Gouraud-filled triangles.
#pragma once

#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/mesh.h"
#include "engine3d/scene_object.h"
#include "gfx2d/image.h"

// Span routine selection. Any other value keeps the routine chosen by the previous call (before any
// call: write).
enum BlendMode : int32_t {
  kBlendWrite = 0,  // colours replace the pixels
  kBlendAdd = 1,    // colours are added with saturation
};

// Capacity of the renderer's fixed working storage; larger meshes are refused.
constexpr int32_t kMaxRenderVertices = 10000;
constexpr int32_t kMaxVisibleFaces = 10000;

// Draws mesh into target as camera sees it, lit by light (only its position is read), with the
// diffuse and specular colours (0x00RRGGBB). There is no depth buffer: visible faces are drawn from
// the last to the first; with sort they are first put in ascending order of 1 / z, so the nearest
// is drawn first. Each corner is lit with the face's flat normal and clamped to 5..250 per channel.
// Preconditions: camera.updateView after its last change, mesh.updateLocalMatrix (and its
// ancestors') after the last pose change, current face normals, and the camera's viewport
// rectangle inside target (nothing is clipped to the image). Allocates nothing; not reentrant.
// Returns false, drawing nothing, for a mesh with more than kMaxRenderVertices vertices or
// kMaxVisibleFaces faces (a debug build says so on standard error); the builders stop at set-up
// rather than make one, so the demo's meshes always fit.
bool renderMesh(Image* target, const Camera& camera, const Mesh& mesh, const Light& light,
                uint32_t diffuse, uint32_t specular, BlendMode mode, bool sort);
