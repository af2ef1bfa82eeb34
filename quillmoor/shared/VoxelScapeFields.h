#pragma once
#include <cstdint>
#include <vector>

#include "core/Math.h"
#include "core/Object.h"
#include "shared/VoxelScape.h"

namespace ember {
class Material;
class Camera;
class Device;
class Mesh;
class Node;
class Program;
class SubModel;
class VAOModel;
class VertexArrayObject;
}  // namespace ember

namespace qm {

// What a part that shows meshes as voxel cubes carries (House, PinHead,
// Tunnel), and the per-frame voxel pass over it, written once.
//
// Every frame the pass draws the source nodes with "marrow/voxelscape" and
// rasterisation off; the program's geometry stage writes one point per voxel
// cell their triangles touch (four floats: the cell's centre in world space
// and the cube's edge length) into the shared capture buffer; a query counts
// them; the count becomes the instance count of cubesModel, whose program
// ("marrow/vs_draw") fetches point k from "instanceData" for instance k. The
// points never reach the CPU.
//
// The grid: cell index = floor(worldPosition / vsSize + vsCenter), so cells
// are vsSize wide and vsCenter shifts the lattice in cells. With vsCenter =
// 0.5 / vsSize (setVoxelSize) cell boundaries always pass through world
// -0.5, and a changing size scales the lattice about that fixed point instead
// of making it swim. Cells whose cube lies wholly behind the camera (camPos,
// camDir) are dropped. Triangles too large for the program's per-triangle
// output are covered by cubes two, four, ... times as wide (the fourth float
// says which), never with holes. The capture stops at VoxelScape::Capacity
// points.
//
// The cube sub-model must sit at the world origin (no transform above it):
// the points are world positions. Cubes cast shadows only where their
// material draws with "marrow/vs_draw" in the shadow pass (overrideProgram).
//
// DemoPart carries one for every part: a part that shows meshes as cubes
// declares the switch and size envelopes (declareVoxelItems), sets the scape
// up first in buildScene (setupVoxelScape), hands the scene loader
// voxelSourceHook() for the objects that may turn to cubes and hangs
// createCubeMaterial's material in its scene; DemoPart's update and render
// do the rest every frame.
class VoxelScapeFields {
public:
    VoxelScapeFields();
    ~VoxelScapeFields();

    // Creates voxelScape and initiates it, takes program as voxelProgram and
    // builds voxelSourceArray from sourceMesh's vertex and index buffers for
    // it (index size taken from the mesh). False (logged) for a null
    // program or mesh, or when the vertex array cannot be built; the fields
    // are then left as they were.
    bool setup(ember::Program* program, ember::Mesh* sourceMesh);

    // The cube drawable fed by the points: a VAOModel of cubes (its first
    // bin) built for cubeProgram, with a SubModel of that bin as its child
    // (instances 0, disabled until a pass captures something), both with
    // mask. The SubModel becomes cubesModel; the VAOModel is returned for the
    // part to hang under its cube material. Null (logged) for a null mesh or
    // program, or a mesh without bins.
    ember::Ref<ember::VAOModel> createCubes(ember::Mesh* cubes, ember::Program* cubeProgram, int32_t mask);
    // The cube material every part hangs in its scene: cubeProgram with the
    // scape's points as "instanceData", diffuse as "diffuse" and the cube
    // panels' "cube2-spec" and "cube2-dot3" as "specular" and "bump" (where the
    // program reads them), holding the model createCubes makes. Null (logged
    // by createCubes) when the cubes cannot be made.
    ember::Ref<ember::Material> createCubeMaterial(ember::Mesh* cubes, ember::Program* cubeProgram,
                                                   const char* diffuse, int32_t mask);

    // The voxel pass, called from render before the deferred render, after
    // the sources were hidden. With no sources: cubesModel disabled with 0
    // instances and not one GL call. Otherwise it binds voxelProgram, sends
    // "camPos", "camDir", "vsCenter" and "vsSize", captures the points of
    // every source node (model-view identity, "WorldMatrix" the node's world
    // matrix, the node's draw with device and beat), waits for the count,
    // and sets cubesModel's instances to it: enabled when at least one point
    // was captured (1 point draws one plain cube), disabled when none was
    // (a plain draw would place a cube from stale buffer contents). Leaves
    // voxelProgram bound and no vertex array. Nothing happens without a
    // device, scape, program, vertex array or cubesModel.
    void voxelize(ember::Device* device, float beat);

    // The per-frame switch between meshes and cubes: with voxels true the
    // sources are disabled and voxelize runs; otherwise the sources are
    // enabled and cubesModel disabled (no GPU work).
    void show(bool voxels, ember::Device* device, float beat);

    // camPos = the eye position and camDir = the unit direction the camera
    // looks in (its local -Z in world space), both taken from its view
    // matrix, so the pass drops what lies behind the picture actually drawn.
    // Call after the update that computed the view.
    void followCamera(const ember::Camera& camera);
    // vsSize = size; vsCenter = (0.5 / size) in each axis. A size of 0 or
    // below (or NaN) keeps the previous values: it would make every
    // coordinate infinite.
    void setVoxelSize(float size);
    // Drops the sources, the cubes, the vertex array, the program and the
    // scape (the GL objects go while the context is still there); the camera
    // and size values stay. setup may follow again.
    void release();

    ember::Vec3 camPos{0.0f, 0.0f, 0.0f};
    ember::Vec3 camDir{0.0f, 0.0f, 0.0f};
    ember::Vec3 vsCenter{0.0f, 0.0f, 0.0f};
    float vsSize = 1.0f;
    ember::Ref<VoxelScape> voxelScape;
    ember::Ref<ember::VertexArrayObject> voxelSourceArray;
    ember::Ref<ember::Program> voxelProgram;
    std::vector<ember::Ref<ember::Node>> voxelSources;
    ember::Ref<ember::SubModel> cubesModel;
};

}  // namespace qm
