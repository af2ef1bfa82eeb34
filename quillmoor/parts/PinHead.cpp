/*
 * Builds and plays the chrome-head part. buildScene loads the scene file, the point files, the
 * parameters and the programs, then hangs the head, pin, room, cube and line materials under one
 * root. Every node that should turn shares one RotationController built from the scene item's
 * channels 3 to 5. The loader's lights pass through a PinHeadLightNodeOp that fills projLights_,
 * which afterLighting hands to the light cones. The line overlay stays disabled in the graph and
 * is switched on only for its own mask-1 render after lighting, with uvOffset_ advanced from the
 * beat.
 */
#include "parts/PinHead.h"

#include <cmath>

#include "LightwaveSceneLoader.h"
#include "core/Logger.h"
#include "core/PassProfiler.h"
#include "generators/ConeSliceGenerator.h"
#include "generators/Random.h"
#include "loaders/Mesh.h"
#include "parts/PinHeadLightNodeOp.h"
#include "rend/BufferObject.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Sampler.h"
#include "rend/TextureBuffer.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"
#include "scene/Transform.h"
#include "scene/VAOModel.h"
#include "shared/DustPass.h"
#include "shared/LightCones.h"
#include "shared/MeshSurfaces.h"
#include "shared/ParticleSystem.h"
#include "shared/PointFile.h"

namespace qm {

using namespace ember;

namespace {

// The room's items in the scene file: 1 up to (not including) 27.
constexpr int32_t kRoomFirst = 1;
constexpr int32_t kRoomEnd = 27;
// The lens of every camera of the part (34.71 degrees in single precision).
constexpr float kFieldOfView = 34.709999f;
constexpr float kNear = 0.25f;
constexpr float kFar = 512.0f;
// The dust shell, centred above the head.
constexpr float kDustInner = 24.0f;
constexpr float kDustOuter = 50.0f;
constexpr float kDustLift = 20.0f;

}  // namespace

// Registers what loadParameters reads from pinhead.dat: the camera envelope into partEnvelope,
// four floats into linesParams_ and one into flicker_. The materials built later take these same
// arrays.
PinHead::PinHead() : DemoPart("PinHead") {
    parameters_.envelope("camera", &partEnvelope)
        .floats("linesParams", linesParams_, 4)
        .floats("flicker", &flicker_, 1);
    declareVoxelItems();
}

PinHead::~PinHead() = default;

// Worked example for inner 24 and outer 50, with u1 = 0.5, u2 = 0 and u3 = 0.5: theta = pi/2 and
// phi = 0, so rho = 24 + 26 * 0.5 = 37, giving about (37, 0, 0).
Vec3 PinHead::randomShellPoint(Random& random, float inner, float outer) {
    const float pi = 3.1415927f;
    const float u1 = random.next();
    const float u2 = random.next();
    const float u3 = random.next();
    // With draws in 0..1, theta spans half a turn and phi a quarter turn, so sin(theta), and with
    // it x and y, is never negative.
    const float theta = pi * u1;
    const float phi = (pi / 2.0f) * u2;
    // The absolute value of u3 keeps rho from dropping below inner when a draw is negative. Draws
    // no larger than 1 keep rho at or below outer.
    const float rho = inner + (outer - inner) * std::fabs(u3);
    return Vec3(rho * std::sin(theta) * std::cos(phi), rho * std::sin(theta) * std::sin(phi),
                rho * std::cos(theta));
}

// Returns false at the first file that cannot be read or turned into a buffer. pins is only set
// once head.vox has passed, and pinCount_ only once pins exists.
bool PinHead::readPointFiles(Ref<TextureBuffer>& pins) {
    // The head's surface points are checked and uploaded like the pins, but
    // nothing draws them: the buffer goes when set-up ends.
    PointFile head(PointFile::Voxels);
    if (!head.readFile("data/models/head.vox")) return false;
    Ref<TextureBuffer> headPoints = head.createTextureBuffer();
    if (!headPoints) return false;
    headPointCount_ = head.count();

    PointFile orientations(PointFile::Orientations);
    if (!orientations.readFile("data/models/pinhead.ori")) return false;
    pins = orientations.createTextureBuffer();
    if (!pins) return false;
    pinCount_ = orientations.count();
    return true;
}

// A hollow cone of 256 slices with 8 segments, ConeLength long. lightCones_ is set only when the
// program, the cone creation and the scene-depth hookup all succeed, so on failure it stays as it
// was.
bool PinHead::createLightCones() {
    ConeSliceGenerator cone;
    cone.slices = 256;
    cone.segments = 8;
    cone.length = ConeLength;
    cone.angle = 0.39269909f;
    cone.filled = false;
    Ref<Program> program = requireProgram("marrow/volslice");
    if (!program) return false;
    Ref<LightCones> cones(new LightCones());
    if (!cones->create(cone, program.get(), "projlight", "shape", nullptr, false)) return false;
    // The slices behind the head and the room add nothing: the scene's
    // depth keeps them from costing anything either.
    if (!cones->useSceneDepth()) return false;
    lightCones_ = cones;
    return true;
}

// index and count are ignored, so each mote's place comes only from the random sequence. The
// example point (37, 0, 0) from randomShellPoint becomes (37, 20, 0).
Vec3 PinHead::placeMote(Random& random, int32_t /*index*/, int32_t /*count*/) {
    Vec3 position = randomShellPoint(random, kDustInner, kDustOuter);
    position.y += kDustLift;
    return position;
}

// Call only after buildScene has created headRotation_; every node given here turns with the same
// controller.
void PinHead::makeRotating(Node* node) {
    node->addController(headRotation_.get());
    node->transform.flags = Transform::Rotation | Transform::Animated;
    rotatingNodes_.push_back(node);
}

// Any failure returns a null scene. Members set before the failure, such as lightCones_ or
// projLights_, stay set until terminate.
Ref<Scene> PinHead::buildScene() {
    if (!setupVoxelScape("house")) return {};

    Ref<LightwaveSceneLoader> loader = openScene("pinhead.lwz");
    if (!loader) return {};
    Ref<TextureBuffer> pins;
    if (!readPointFiles(pins)) return {};
    if (!createComposite() || !loadParameters("pinhead.dat")) return {};
    if (!createLightCones()) return {};

    Ref<Mesh> headMesh = requireMesh("head");
    Ref<Mesh> pinMesh = requireMesh("pin");
    Ref<Mesh> houseMesh = requireMesh("house");
    Ref<Program> headProgram = requireProgram("marrow/head");
    Ref<Program> pinProgram = requireProgram("marrow/pin");
    Ref<Program> roomProgram = requireProgram("deferred/geometry_dot3");
    Ref<Program> linesProgram = requireProgram("marrow/lines");
    if (!headMesh || !pinMesh || !houseMesh || !headProgram || !pinProgram || !roomProgram || !linesProgram)
        return {};

    Ref<Group> root(new Group());
    root->mask = -1;
    if (!createSceneCameras(*loader, root.get(), kFieldOfView, kNear, kFar)) return {};
    root->insertSibling(new AmbientLight(Vec3(1.0f, 1.0f, 1.0f), 0.25f), false);
    // lightOp borrows projLights_ and is used only during createLights, so the list outlives it.
    PinHeadLightNodeOp lightOp(&projLights_);
    loader->createLights(root.get(), &lightOp);

    // One controller turns everything that turns, so head, pins, room and
    // lines never drift apart. Without the item nothing turns: the part
    // still plays, standing still.
    const int32_t item = loader->findItem(RotationItem);
    // findItem gives a negative index when the item is missing.
    if (item >= 0) {
        const SceneItem& rotation = loader->items()[static_cast<size_t>(item)];
        headRotation_ = new RotationController(rotation.channels[3].get(), rotation.channels[4].get(),
                                               rotation.channels[5].get());
    } else {
        Logger::instance().writeFormatted("PinHead::buildScene() the scene has no item \"%s\": nothing turns",
                                          RotationItem);
        // A controller with no channels, so the turning nodes still get a controller and stand
        // still.
        headRotation_ = new RotationController(nullptr, nullptr, nullptr);
    }

    MaterialBuilder builder;
    builder.begin(true, true);
    builder.setProgram(headProgram.get());
    // The polished metal the head and the pins share.
    MeshSurfaces::addMaps(builder, "metal-diff", "metal-spec", "metal-dot3");
    builder.uniformsBuilder.addVector4f("sphereParams", sphereParams_);
    Ref<Material> headMaterial = builder.finish();
    root->insertChild(headMaterial.get());
    Ref<VAOModel> headModel = MeshSurfaces::meshModel(headMesh.get(), headProgram.get());
    if (!headModel) return {};
    headMaterial->addChild(headModel.get());
    // The head draws bin 0 with 0 where the pins pass pinCount_, tying the pin draw to the number
    // of orientations read from pinhead.ori.
    Ref<SubModel> head(new SubModel(headMesh->bins()[0], 0));
    headModel->addChild(head.get());
    makeRotating(head.get());

    builder.begin(true, true);
    builder.setProgram(pinProgram.get());
    // The polished metal the head and the pins share.
    MeshSurfaces::addMaps(builder, "metal-diff", "metal-spec", "metal-dot3");
    builder.samplerBuilder.addTexture(pins.get(), "instanceData");
    builder.uniformsBuilder.addVector4f("sphereParams", sphereParams_);
    Ref<Material> pinMaterial = builder.finish();
    headMaterial->insertSibling(pinMaterial.get(), false);
    Ref<VAOModel> pinModel = MeshSurfaces::meshModel(pinMesh.get(), pinProgram.get());
    if (!pinModel) return {};
    pinMaterial->addChild(pinModel.get());
    pinModel_ = new SubModel(pinMesh->bins()[0], pinCount_);
    pinModel->addChild(pinModel_.get());
    makeRotating(pinModel_.get());

    builder.begin(false, false);
    builder.setProgram(roomProgram.get());
    Ref<Material> roomMaterial = builder.finish();
    pinMaterial->insertSibling(roomMaterial.get(), false);
    Ref<VAOModel> roomModel = MeshSurfaces::meshModel(houseMesh.get(), roomProgram.get());
    if (!roomModel) return {};
    roomMaterial->addChild(roomModel.get());
    // The room's textures on the room program's units; the program itself
    // stays the one bound above.
    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "house2-inv-diff", "house2-spec", "default-dot3");
    Ref<Material> roomSurface = builder.finish();
    roomModel->addChild(roomSurface.get());
    makeRotating(roomSurface.get());
    // Items 1 to 26 of the scene become the room's objects under roomSurface, with mask 0, passing
    // through the voxel hook.
    VoxelSourceHook roomOp = voxelSourceHook();
    if (!loader->createObjects(roomSurface.get(), houseMesh.get(), kRoomFirst, kRoomEnd, 0, &roomOp))
        return {};

    Ref<Material> cubeMaterial = createCubeMaterial("cube2w-diff", 0);
    if (!cubeMaterial) return {};
    roomMaterial->insertSibling(cubeMaterial.get(), false);

    builder.begin(true, true);
    builder.setProgram(linesProgram.get());
    builder.samplerBuilder.addTexture("diffuse_specular", "diffuse_specular");
    builder.samplerBuilder.addTexture("normal_depth", "normal_depth");
    builder.samplerBuilder.addTexture("line-01", "lightcolor");
    builder.uniformsBuilder.addVector2f("viewport", inverseSize());
    builder.uniformsBuilder.addVector4f("Params", linesParams_);
    builder.uniformsBuilder.addFloat("flicker", 1, &flicker_);
    builder.uniformsBuilder.addFloat("projCoeffs", 5, projCoeffs);
    builder.uniformsBuilder.addVector2f("uvOffset", uvOffset_);
    linesNode_ = builder.finish();
    cubeMaterial->insertSibling(linesNode_.get(), false);
    // Disabled so the ordinary scene pass skips the lines. afterLighting enables them only around
    // its own render.
    linesNode_->enabled = false;
    linesNode_->mask = 1;
    makeRotating(linesNode_.get());
    Ref<VAOModel> linesModel = MeshSurfaces::meshModel(headMesh.get(), linesProgram.get());
    if (!linesModel) return {};
    linesModel->mask = 1;
    linesNode_->addChild(linesModel.get());
    Node* firstLine = nullptr;
    // The lines come from the head mesh's bins 1 onward. A head mesh with a single bin gives an
    // overlay with no lines.
    for (size_t k = 1; k < headMesh->bins().size(); ++k) {
        Ref<SubModel> line(new SubModel(headMesh->bins()[k], 0));
        line->mask = 1;
        // The first line becomes linesModel's child, and each later one is placed relative to it
        // with the flag true.
        if (firstLine)
            firstLine->insertSibling(line.get(), true);
        else
            linesModel->insertChild(line.get());
        if (!firstLine) firstLine = line.get();
    }

    Ref<Scene> scene(new Scene(root.get()));
    // Transforms are cached once the graph is complete, before the dust is created.
    scene->cacheTransforms();

    if (!createDust({DustSeed, DustParticles, placeMote, "particle2", "white"})) return {};
    return scene;
}

// Drops the part's own references first, then runs the base teardown.
void PinHead::terminate() {
    linesNode_ = nullptr;
    lightCones_ = nullptr;
    projLights_.clear();
    rotatingNodes_.clear();
    pinModel_ = nullptr;
    headRotation_ = nullptr;
    DemoPart::terminate();
}

void PinHead::afterLighting(const LitFrame& frame) {
    // Runs even when projLights_ is empty.
    if (lightCones_) lightCones_->render(frame, projLights_);
    if (!linesNode_ || !scene()) return;
    uvOffset_[0] = 0.0f;
    // The lines' texture scrolls an eighth of a unit per beat; for example, beat 240 gives 30.
    uvOffset_[1] = frame.beat * 0.125f;
    linesNode_->enabled = true;
    // Only nodes passing mask 1 are drawn: the line material, its model and the line submodels.
    scene()->render(frame.view, stateSet(), 1);
    linesNode_->enabled = false;
}

}  // namespace qm
