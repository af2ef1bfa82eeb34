#include "parts/House.h"

#include <cmath>

#include "core/Logger.h"
#include "core/PassProfiler.h"
#include "generators/Random.h"
#include "loaders/Mesh.h"
#include "post/BlitEngine.h"
#include "rend/BufferObject.h"
#include "rend/Program.h"
#include "rend/Sampler.h"
#include "rend/TextureBuffer.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"
#include "scene/VAOModel.h"
#include "shared/DustPass.h"
#include "shared/MeshSurfaces.h"
#include "shared/ParticleSystem.h"

namespace qm {

using namespace ember;

void HouseNodeOp::process(Ref<Node> node, const SceneItem& item) {
    if (!node || !targets_ || item.kind != SceneItem::ObjectLayer) return;
    targets_->push_back(node);
    node->enabled = false;
}

House::House() : DemoPart("House") {
    parameters_.envelope("camera", &partEnvelope)
        .envelope("voxelSwitch", &voxelSwitch_)
        .envelope("voxelSizeEnvelope", &voxelSizeEnvelope_)
        .envelope("distortEnvelope", &distortEnvelope_)
        .envelope("gammaEnvelope", &gammaEnvelope_);
}

House::~House() = default;

Ref<Scene> House::buildScene() {
    if (!setupVoxelScape(voxels_, "house")) return {};

    Ref<LightwaveSceneLoader> loader = openScene("house.lwz");
    if (!loader) {
        Logger::instance().writeFormatted("House::buildScene() unable to read scene: data/scenes/house.lwz");
        return {};
    }
    if (!createComposite() || !loadParameters("house.dat")) return {};

    Ref<Program> geometry = requireProgram("deferred/geometry_dot3");
    Ref<Program> cubeProgram = requireProgram("marrow/vs_draw");
    Ref<Mesh> house = requireMesh("house");
    Ref<Mesh> cubes = requireMesh("cubes");
    if (!geometry || !cubeProgram || !house || !cubes) return {};
    // The shell is the mesh's first two parts.
    if (house->binCount() < 2) {
        Logger::instance().writeFormatted("House::buildScene() mesh house has %d parts, the shell needs 2",
                                          house->binCount());
        return {};
    }

    Ref<Group> root(new Group());
    root->mask = -1;
    if (!createSceneCameras(*loader, root.get(), 45.0f, 0.25f, 512.0f)) return {};
    root->insertSibling(new AmbientLight(Vec3(1.0f, 1.0f, 1.0f), 0.25f), true);
    loader->createLights(root.get());

    MaterialBuilder builder;
    builder.begin(true, false);
    builder.setProgram(geometry.get());
    Ref<Material> meshes = builder.finish();
    root->insertChild(meshes.get());
    Ref<VAOModel> houseModel = MeshSurfaces::meshModel(house.get(), geometry.get());
    if (!houseModel) return {};
    meshes->insertChild(houseModel.get());

    // The furniture and moving pieces: the builder keeps the G-buffer program
    // for the samplers, the materials below only swap textures. The bump is
    // flat: the house's texture sets carry their relief in the albedo.
    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "house2-diff", "house2-spec", "default-dot3");
    Ref<Material> furniture = builder.finish();
    houseModel->insertChild(furniture.get());
    HouseNodeOp collect(&voxels_.voxelSources);
    if (!loader->createObjects(furniture.get(), house.get(), FirstItem, EndItem, 0, &collect)) return {};

    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "house-diff", "house-spec", "default-dot3");
    Ref<Material> walls = builder.finish();
    furniture->insertSibling(walls.get(), false);
    walls->insertChild(new SubModel(house->bins()[0], 0));

    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "house3-diff", "house3-spec", "default-dot3");
    Ref<Material> woodwork = builder.finish();
    walls->insertSibling(woodwork.get(), false);
    woodwork->insertChild(new SubModel(house->bins()[1], 0));

    Ref<Material> cubeMaterial = voxels_.createCubeMaterial(cubes.get(), cubeProgram.get(), "cube2-diff", 0);
    if (!cubeMaterial) return {};
    meshes->insertSibling(cubeMaterial.get(), false);

    Ref<Scene> scene(new Scene(root.get()));
    scene->cacheTransforms();
    if (!createDust()) return {};
    return scene;
}

bool House::createDust() {
    Ref<ParticleSystem> particles(new ParticleSystem());
    if (!particles->create(DustParticles)) return false;
    // A wide disc of motes over the floor, densest about the middle of the
    // house: the radius is drawn evenly, so the area it covers thins outward.
    Random random(171717);
    const float n = float(DustParticles);
    for (int32_t i = 0; i < DustParticles; ++i) {
        const float theta = 6.2831855f * float(i) / (n - 1.0f);
        const float radius = 40.0f * random.next();
        const float x = 0.5f * random.next() + radius * (std::cos(theta) + std::sin(theta));
        const float y = 15.0f * random.next() + 3.0f;
        const float z = 0.5f * random.next() + radius * (std::cos(theta) - std::sin(theta));
        const float dx = random.next();
        const float dy = random.next();
        const float dz = random.next();
        const Vec3 direction = Vec3(dx, dy, dz).normalized();
        Particle& p = (*particles)[i];
        p.position[0] = x, p.position[1] = y, p.position[2] = z;
        p.normal[0] = direction.x, p.normal[1] = direction.y, p.normal[2] = direction.z;
        p.color[0] = p.color[1] = p.color[2] = 0.0f;
        p.tangent[0] = 20.0f, p.tangent[1] = p.tangent[2] = 0.0f;
    }
    if (!particles->upload()) return false;

    Ref<Program> program = requireProgram("marrow/dust");
    if (!program) return false;
    Ref<DustPass> dust(new DustPass());
    if (!dust->create(particles.get(), program.get(), "pointlight", "saltogpepper")) return false;
    dust_ = dust;
    return true;
}

void House::terminate() {
    // The GL objects go while the context is still there.
    voxels_.voxelSources.clear();
    voxels_.cubesModel = nullptr;
    voxels_.voxelSourceArray = nullptr;
    voxels_.voxelProgram = nullptr;
    voxels_.voxelScape = nullptr;
    dust_ = nullptr;
    DemoPart::terminate();
}

void House::update(float beat, float dt) {
    selectCamera(beat);
    DemoPart::update(beat, dt);
    if (Camera* cam = static_cast<Camera*>(camera.get())) voxels_.followCamera(*cam);
    if (voxelSizeEnvelope_) voxels_.setVoxelSize(voxelSizeEnvelope_->evaluate(beat));
}

void House::render(Device* device, float beat, float dt) {
    const bool cubes = voxelSwitch_ && voxelSwitch_->evaluate(beat) > 0.5f;
    {
        PassProfiler::Scope scope(PassProfiler::VoxelPass);
        voxels_.show(cubes, device, beat);
    }
    clearColor[0] = clearColor[1] = clearColor[2] = clearColor[3] = 0.0f;
    if (BlitEngine* blit = composite()) {
        if (distortEnvelope_) blit->distortParams[1] = distortEnvelope_->evaluate(beat);
        if (gammaEnvelope_) blit->gammaParams[0] = gammaEnvelope_->evaluate(beat);
    }
    DemoPart::render(device, beat, dt);
}

void House::afterLighting(Device* device, const Mat4& view, float beat) {
    if (dust_) dust_->render(device, *this, view, beat);
}

}  // namespace qm
