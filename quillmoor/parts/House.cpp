/*
 * Builds and drives the house part. The constructor registers the part's envelopes and voxel items
 * with its parameter list. buildScene loads the voxel set-up, scene file, composite and
 * parameters, then makes one root whose house model holds the furniture (collected by the voxel
 * hook), the walls and the woodwork, with the cube material beside it. The dust comes last, with
 * placeMote choosing each mote's position, and update feeds two composite values from envelopes
 * each frame.
 */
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

House::House() : DemoPart("House") {
    parameters_.envelope("camera", &partEnvelope);
    declareVoxelItems();
    parameters_.envelope("distortEnvelope", &distortEnvelope_).envelope("gammaEnvelope", &gammaEnvelope_);
}

House::~House() = default;

Ref<Scene> House::buildScene() {
    if (!setupVoxelScape("house")) return {};

    Ref<LightwaveSceneLoader> loader = openScene("house.lwz");
    if (!loader) {
        Logger::instance().writeFormatted("House::buildScene() unable to read scene: data/scenes/house.lwz");
        return {};
    }
    if (!createComposite() || !loadParameters("house.dat")) return {};

    Ref<Program> geometry = requireProgram("deferred/geometry_dot3");
    Ref<Mesh> house = requireMesh("house");
    if (!geometry || !house) return {};
    // The shell is the mesh's first two parts.
    if (house->binCount() < 2) {
        // bins()[0] and bins()[1] are used below without further checks, so a mesh with fewer
        // parts ends the build here.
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
    // for the samplers, the materials below only swap textures. The pieces
    // share one atlas (fabrics, woods, brass, the rug, the book spines, the
    // mirror's glass), so they stay one material whatever they are made of.
    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "furniture-diff", "furniture-spec", "furniture-dot3");
    Ref<Material> furniture = builder.finish();
    houseModel->insertChild(furniture.get());
    VoxelSourceHook collect = voxelSourceHook();
    // Only scene items FirstItem up to but not including EndItem are made, under the furniture
    // material, and the hook gathers them; a failure ends the build.
    if (!loader->createObjects(furniture.get(), house.get(), FirstItem, EndItem, 0, &collect)) return {};

    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "housewall-diff", "housewall-spec", "default-dot3");
    Ref<Material> walls = builder.finish();
    furniture->insertSibling(walls.get(), false);
    walls->insertChild(new SubModel(house->bins()[0], 0));

    builder.begin(true, false);
    // The floors, beams and trim are the atlas's aged boards, and the study's
    // fixed bookcases, desk and clock are dressed from it like the pieces.
    MeshSurfaces::addMaps(builder, "furniture-diff", "furniture-spec", "furniture-dot3");
    Ref<Material> woodwork = builder.finish();
    walls->insertSibling(woodwork.get(), false);
    woodwork->insertChild(new SubModel(house->bins()[1], 0));

    Ref<Material> cubeMaterial = createCubeMaterial("cube2-diff", 0);
    if (!cubeMaterial) return {};
    meshes->insertSibling(cubeMaterial.get(), false);

    Ref<Scene> scene(new Scene(root.get()));
    scene->cacheTransforms();
    // The dust is made after the scene, yet its failure still returns null and drops the whole
    // scene.
    if (!createDust({DustSeed, DustParticles, placeMote})) return {};
    return scene;
}

Vec3 House::placeMote(Random& random, int32_t index, int32_t count) {
    // Index 0 and index count - 1 both land on the same direction (0 and 2π), so the ring's ends
    // meet.
    const float theta = 6.2831855f * float(index) / (float(count) - 1.0f);
    const float radius = 40.0f * random.next();
    // (cos θ + sin θ, cos θ - sin θ) has length √2 for every θ, so each mote sits radius·√2 from
    // the vertical axis, give or take 0.5 times a draw on x and z; at θ = π/2 this is (radius,
    // -radius). The four draws per mote come in a fixed order, so the whole field follows from
    // DustSeed.
    const float x = 0.5f * random.next() + radius * (std::cos(theta) + std::sin(theta));
    const float y = 15.0f * random.next() + 3.0f;
    const float z = 0.5f * random.next() + radius * (std::cos(theta) - std::sin(theta));
    return Vec3(x, y, z);
}

void House::update(float beat, float dt) {
    DemoPart::update(beat, dt);
    if (BlitEngine* blit = composite()) {
        // The base update has already run; without an envelope the value stays as the composite
        // holds it.
        if (distortEnvelope_) blit->distortParams[1] = distortEnvelope_->evaluate(beat);
        if (gammaEnvelope_) blit->gammaParams[0] = gammaEnvelope_->evaluate(beat);
    }
}

}  // namespace qm
