#pragma once
// Turns a signed distance field into a smooth, closed triangle mesh: the
// field is sampled into an OpenVDB narrow-band level set (only voxels near
// the surface are evaluated; empty space is skipped block by block), meshed
// with OpenVDB's volumeToMesh, then every vertex is pulled onto the true
// surface and given the field's gradient as its normal, so the shading is
// smooth at any voxel size. Texture coordinates are left for the caller
// (MeshSurface::boxUVs or cylindricalUVs, then computeTangents).
//
//     Vec3 lo, hi;
//     Figures::headBounds(lo, hi);
//     MeshSurface bust = SdfSculpt::mesh(Figures::head(), lo, hi, 0.0025f);
//     bust.cylindricalUVs({0, 0, 0}, 0.1f, 0.5f);
//     bust.computeTangents();
#include "MeshSurface.h"
#include "Sdf.h"
#include "core/Math.h"

namespace qmgen {

class SdfSculpt {
public:
    // Meshes sdf inside the box [lo, hi] at voxel size `voxel` (metres).
    // adaptivity 0 gives an even mesh; up to about 0.3 merges flat areas into
    // larger faces. An empty surface when nothing of the form lies inside.
    // Deterministic: the same field gives the same mesh.
    static MeshSurface mesh(const Sdf& sdf, const ember::Vec3& lo, const ember::Vec3& hi, float voxel,
                            float adaptivity = 0.0f);
};

}  // namespace qmgen
