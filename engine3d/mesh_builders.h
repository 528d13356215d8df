// The procedural meshes the scenes build: the subdivided octahedron sphere and the box.
#pragma once

#include "engine3d/mesh.h"

// Sphere of the given radius around the origin, an octahedron subdivided levels (>= 0) times:
// 6 + ... vertices and 8 * 4^levels faces (levels 4: 1026 and 2048). Faces wind inward, so the
// renderer shows the inside of the far half. Normals and bounds computed. Caller deletes. Stops
// through fatalError when the sphere would have more vertices or faces than renderMesh holds
// (levels 6 and up).
Mesh* makeGeosphere(float radius, int levels);

// Box of half-sizes x, y, z around the origin: 8 vertices, 4 texture coordinates, 12 outward faces.
// Normals computed, bounds not. Caller deletes.
Mesh* makeBox(float x, float y, float z);
