/*
 * Prepares and runs the voxel pass for a part. setup creates the scape, the voxel program and the
 * source vertex array. createCubes and createCubeMaterial build the instanced cube drawable and
 * store it in cubesModel. voxelize draws the source nodes through transform feedback into the
 * scape's buffer and turns the captured count into cube instances. show chooses each frame between
 * the meshes and that pass. followCamera and setVoxelSize fill the uniforms the pass sends. setup
 * must run before createCubeMaterial, and both must run before voxelize does any work.
 */
#include "shared/VoxelScapeFields.h"

#include <cmath>

#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Query.h"
#include "rend/TextureBuffer.h"
#include "rend/VertexArrayObject.h"
#include "scene/Camera.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"
#include "scene/VAOModel.h"
#include "shared/MeshSurfaces.h"

namespace qm {

using namespace ember;

namespace {
const char* const kSource = "quillmoor/shared/VoxelScapeFields";
}  // namespace

VoxelScapeFields::VoxelScapeFields() = default;

VoxelScapeFields::~VoxelScapeFields() = default;

bool VoxelScapeFields::setup(Program* program, Mesh* sourceMesh) {
    // Picks the message by which argument is missing: a null program reports the program, and any
    // other failure reports the mesh.
    if (!program || !sourceMesh || !sourceMesh->vertexBuffer()) {
        Logger::instance().writeLocated(kSource, "VoxelScapeFields::setup", __LINE__,
                                        program ? "No source mesh to voxelise" : "No voxel program");
        return false;
    }
    // The array ties the mesh's buffers to this program's attribute layout, so it is only valid
    // with voxelProgram.
    Ref<VertexArrayObject> array = VertexArrayObjectBuilder::buildVertexArrayObject(
        program, sourceMesh->vertexBuffer(), sourceMesh->indexBuffer());
    if (!array) {
        Logger::instance().writeLocated(kSource, "VoxelScapeFields::setup", __LINE__,
                                        "Unable to build the voxel source array of " + sourceMesh->name());
        return false;
    }
    Ref<VoxelScape> scape(new VoxelScape());
    if (!scape->initiate()) return false;
    // No field is assigned until the scape, the program and the array all succeeded, so a failed
    // setup leaves an earlier setup intact.
    voxelScape = scape;
    voxelProgram = program;
    voxelSourceArray = array;
    return true;
}

Ref<VAOModel> VoxelScapeFields::createCubes(Mesh* cubes, Program* cubeProgram, int32_t mask) {
    if (!cubes || !cubeProgram || cubes->bins().empty() || !cubes->vertexBuffer()) {
        Logger::instance().writeLocated(kSource, "VoxelScapeFields::createCubes", __LINE__,
                                        cubeProgram ? "No cube mesh with a bin" : "No cube program");
        return {};
    }
    Ref<VertexArrayObject> array = VertexArrayObjectBuilder::buildVertexArrayObject(
        cubeProgram, cubes->vertexBuffer(), cubes->indexBuffer());
    if (!array) {
        Logger::instance().writeLocated(kSource, "VoxelScapeFields::createCubes", __LINE__,
                                        "Unable to build the cube array of " + cubes->name());
        return {};
    }
    Ref<VAOModel> model(new VAOModel(array.get()));
    // Only the mesh's first bin is drawn.
    Ref<SubModel> part(new SubModel(cubes->bins()[0], 0));
    part->enabled = false;
    // The same mask goes on the model and on the sub-model.
    model->mask = part->mask = mask;
    model->addChild(part.get());
    // cubesModel is set even when createCubeMaterial then returns null because voxelScape is
    // missing.
    cubesModel = part;
    return model;
}

Ref<Material> VoxelScapeFields::createCubeMaterial(Mesh* cubes, Program* cubeProgram, const char* diffuse,
                                                   int32_t mask) {
    Ref<VAOModel> model = createCubes(cubes, cubeProgram, mask);
    if (!model || !voxelScape) return {};
    MaterialBuilder builder;
    builder.begin(true, false);
    builder.setProgram(cubeProgram);
    // The cube program reads the captured points through the scape's texture, so the material
    // shows whatever the last pass wrote.
    builder.samplerBuilder.addTexture(voxelScape->texture(), "instanceData");
    MeshSurfaces::addMaps(builder, diffuse, "cube2-spec", "cube2-dot3");
    Ref<Material> material = builder.finish();
    material->addChild(model.get());
    return material;
}

void VoxelScapeFields::voxelize(Device* device, float beat) {
    // This branch makes no GL calls, so it is valid without a device or a setup.
    if (voxelSources.empty()) {
        if (cubesModel) {
            cubesModel->instances = 0;
            cubesModel->enabled = false;
        }
        return;
    }
    if (!device || !voxelScape || !voxelScape->buffer() || !voxelProgram || !voxelSourceArray || !cubesModel)
        return;
    cubesModel->enabled = true;

    device->setProgram(voxelProgram.get());
    voxelProgram->setUniform3f("camPos", camPos.x, camPos.y, camPos.z);
    voxelProgram->setUniform3f("camDir", camDir.x, camDir.y, camDir.z);
    voxelProgram->setUniform3f("vsCenter", vsCenter.x, vsCenter.y, vsCenter.z);
    voxelProgram->setUniform1f("vsSize", vsSize);
    // Without a table the program writes a cell for every triangle meeting it.
    const bool claiming = voxelScape->prepareClaims();
    // 0 tells the program that no table is bound.
    voxelProgram->setUniform1i("claimSlots", claiming ? VoxelScape::ClaimSlots : 0);

    // The count is cleared before the capture, so a pass that returns early below does not leave
    // the previous frame's count.
    voxelScape->setCount(0);
    // Rasterisation is turned off because the points are wanted only as feedback output and
    // nothing is drawn to the screen.
    device->disableRasterization();
    device->beginTransformFeedback(voxelScape->query(), voxelScape->buffer());
    device->setVertexArrayObject(voxelSourceArray.get());
    const Mat4 identity;
    for (const Ref<Node>& source : voxelSources) {
        // Held for the draw: a controller run from the draw must not free it.
        Ref<Node> node = source;
        if (!node || !node->isDrawable()) continue;
        // Model and view are set to identity, so the program works in world space from WorldMatrix
        // alone.
        setModelMatrices(identity, *device, voxelProgram->usedMatrices());
        device->setMatrix(StandardMatrix::WorldMatrix, node->transform.world);
        static_cast<Drawable*>(node.get())->draw(*device, beat);
    }
    device->setVertexArrayObject(nullptr);
    // Ending the feedback closes the query, whose result is read below.
    device->endTransformFeedback(voxelScape->query());
    device->enableRasterization();
    // The claim table is only released after the feedback has ended, while rasterisation is back
    // on.
    if (claiming) voxelScape->finishClaims();
    // getResult blocks until the GPU finishes the pass. Example: 3,000,000 captured points are
    // clamped below to 2,097,152.
    const uint32_t captured = voxelScape->query()->getResult();
    // The driver stops writing at the end of the buffer; the clamp only
    // guards the conversion.
    const int32_t count = captured > static_cast<uint32_t>(VoxelScape::Capacity)
                              ? VoxelScape::Capacity
                              : static_cast<int32_t>(captured);
    voxelScape->setCount(count);
    cubesModel->instances = count;
    cubesModel->enabled = count > 0;
}

void VoxelScapeFields::show(bool voxels, Device* device, float beat) {
    // Null entries are skipped.
    for (const Ref<Node>& node : voxelSources)
        if (node) node->enabled = !voxels;
    if (voxels) {
        voxelize(device, beat);
    } else if (cubesModel) {
        cubesModel->enabled = false;
    }
}

void VoxelScapeFields::followCamera(const Camera& camera) {
    // From the view the frame is drawn with (the inverse of the camera's
    // local matrix), which looks down the camera's local -Z.
    const Mat4 eye = camera.view.inverse();
    // Column 3 of the inverse view is the eye's world position. Example: an identity view gives
    // camPos (0, 0, 0) and camDir (0, 0, -1).
    camPos = Vec3(eye(0, 3), eye(1, 3), eye(2, 3));
    // Column 2 is the camera's local +Z in world space, so it is negated to get the viewing
    // direction.
    const Vec3 forward(-eye(0, 2), -eye(1, 2), -eye(2, 2));
    const float length = forward.length();
    // A zero-length axis keeps the previous camDir instead of dividing by zero.
    if (length > 0.0f) camDir = forward * (1.0f / length);
}

void VoxelScapeFields::release() {
    // The scape is dropped last. If it is the last holder, its reset also releases the
    // process-wide buffer.
    voxelSources.clear();
    cubesModel = nullptr;
    voxelSourceArray = nullptr;
    voxelProgram = nullptr;
    voxelScape = nullptr;
}

void VoxelScapeFields::setVoxelSize(float size) {
    // NaN fails size > 0, and infinity fails isfinite.
    if (!(size > 0.0f) || !std::isfinite(size)) return;
    vsSize = size;
    // Example: size 0.25 gives vsCenter 2. For world x = -0.5 the cell index is floor(-2 + 2) = 0,
    // so a cell boundary sits at -0.5.
    const float c = 0.5f / size;
    vsCenter = Vec3(c, c, c);
}

}  // namespace qm
