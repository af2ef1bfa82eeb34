/*
 * Sets up the PinHead fixture on a real context and writes the files the part reads. SetUp extends
 * the voxel fixture: it registers the light, real, voxel and part programs, adds plain textures
 * under the material names, and builds the "head", "pin", "house" and "cubes" meshes. The write*
 * helpers produce the scene, parameter and point files under a relative data folder, which SetUp
 * empties first, so each test writes its data after SetUp. build and frame drive the part. record
 * swaps GLEW's entry points for counting wrappers that append to one shared GLCalls and then call
 * the saved originals.
 */
#include "PinHeadTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Direction.h"
#include "EnvelopeBuilder.h"
#include "LightwaveSceneWriter.h"
#include "PointFileWriter.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/ShaderLoader.h"
#include "post/BlitEngine.h"
#include "rend/Registry.h"
#include "scene/Envelope.h"
#include "shared/PartParameters.h"

namespace pinheadtest {

using namespace ember;

namespace {

// Where the counting wrappers append; while null they only forward.
GLCalls* gCalls = nullptr;
// The real entry points, saved by the first record call so every later call can restore them.
PFNGLUSEPROGRAMPROC gUseProgram = nullptr;
PFNGLDRAWRANGEELEMENTSPROC gDrawRangeElements = nullptr;
PFNGLDRAWELEMENTSINSTANCEDPROC gDrawElementsInstanced = nullptr;

void GLAPIENTRY countUseProgram(GLuint program) {
    if (gCalls) gCalls->programs.push_back(program);
    gUseProgram(program);
}

void GLAPIENTRY countDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void* indices) {
    if (gCalls) gCalls->plainCounts.push_back(count);
    gDrawRangeElements(mode, start, end, count, type, indices);
}

void GLAPIENTRY countDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                           GLsizei instances) {
    if (gCalls) {
        gCalls->instancedCounts.push_back(count);
        gCalls->instancedInstances.push_back(instances);
    }
    gDrawElementsInstanced(mode, count, type, indices, instances);
}

// A scene-writer envelope that holds value at every time, used for the part's scalar parameters.
Ref<Envelope> constant(float value) {
    return qmgen::LightwaveSceneWriter::constant(value);
}

}  // namespace

// Appends the parts into one vertex and index array and gives each part one bin. Each part's
// indices are shifted by the number of vertices already appended. Example: parts of 4 and 8
// vertices with 6 and 12 indices give bins {firstIndex 0, count 6, min 0, max 3} and {firstIndex
// 6, count 12, min 4, max 11}, and the second part's index 0 becomes 4.
Ref<Mesh> PinHeadTest::makeParts(const std::vector<lighttest::MeshData>& parts, const std::string& name) {
    lighttest::MeshData all;
    std::vector<MeshBin> bins;
    for (const lighttest::MeshData& part : parts) {
        MeshBin bin;
        const uint32_t base = all.count();
        bin.firstIndex = static_cast<uint32_t>(all.indices.size());
        bin.indexCount = static_cast<uint32_t>(part.indices.size());
        bin.reserved = bin.indexCount - 1;
        bin.minIndex = base;
        bin.maxIndex = base + part.count() - 1;
        all.vertices.insert(all.vertices.end(), part.vertices.begin(), part.vertices.end());
        for (uint32_t i : part.indices) all.indices.push_back(base + i);
        bins.push_back(bin);
    }
    // The single-part mesh only supplies the uploaded buffers; the returned mesh shares them but
    // carries the per-part bins.
    Ref<Mesh> single = makeMesh(all, name);
    Ref<Mesh> mesh(new Mesh(single->vertexBuffer(), single->indexBuffer(), bins));
    mesh->setName(name);
    mesh->setCounts(all.count(), static_cast<uint32_t>(all.indices.size()));
    return mesh;
}

void PinHeadTest::SetUp() {
    VoxelTest::SetUp();
    // A fatal failure or skip in the base SetUp leaves nothing to build on.
    if (HasFatalFailure() || IsSkipped()) return;
    registerLightPrograms(false);
    registerRealPrograms();
    ASSERT_TRUE(loadVoxelProgram()) << posttest::readLog();
    // Each registration needs the source tree's program; the log is printed on failure.
    for (const char* name :
         {"marrow/head", "marrow/pin", "marrow/lines", "marrow/vs_draw", "marrow/dust", "marrow/volslice"})
        ASSERT_TRUE(registerProgram(name)) << name << posttest::readLog();
    framebufferRegistry().add("backbuffer", window_);

    auto& textures = textureRegistry();
    Ref<Texture> white = textures.get("test/white");
    Ref<Texture> flat = textures.get("test/flat");
    // The part's material names all resolve to the fixture's white texture, and the dot3 names
    // below resolve to the flat one, so lookups succeed without real images.
    for (const char* name : {"metal-diff", "metal-spec", "house2-inv-diff", "house2-spec", "cube2w-diff",
                             "cube2-spec", "particle2", "white", "projlight", "shape", "line-01"})
        textures.add(name, white);
    for (const char* name : {"metal-dot3", "default-dot3", "cube2-dot3"}) textures.add(name, flat);

    // A head of a sphere with two rings of lines around it, a pin along +z,
    // a house of 26 small boxes around the origin, the real voxel cube.
    lighttest::MeshData head, rings, profiles, pin;
    // The three meshes below become one "head" mesh with three bins (sphere, then the two thin
    // boxes).
    head.sphere(Vec3(0, 0, 0), 2.0f, 16, 24);
    rings.box(Vec3(0, 0, 0), Vec3(2.1f, 0.02f, 2.1f));
    profiles.box(Vec3(0, 0, 0), Vec3(0.02f, 2.1f, 2.1f));
    pin.box(Vec3(0, 0, 1.0f), Vec3(0.03f, 0.03f, 1.0f));
    // A bead: a quad more, so its draws stand out from the boxes'.
    pin.quad(Vec3(0, 0, 2.05f), Vec3(0.1f, 0, 0), Vec3(0, 0.1f, 0));
    // Counted after the bead quad is added, so it matches the whole pin mesh's index count.
    pinIndices_ = static_cast<uint32_t>(pin.indices.size());
    std::vector<lighttest::MeshData> pieces(26);
    for (int k = 0; k < 26; ++k) {
        // k / 26 of a full turn, so the 26 boxes sit evenly on a circle of radius 12 at y = -2.
        const float a = 6.2831853f * k / 26.0f;
        pieces[static_cast<size_t>(k)].box(Vec3(12.0f * std::cos(a), -2.0f, 12.0f * std::sin(a)),
                                           Vec3(1.0f, 1.0f, 1.0f));
    }
    meshRegistry().add("head", makeParts({head, rings, profiles}, "head"));
    meshRegistry().add("pin", makeParts({pin}, "pin"));
    meshRegistry().add("house", makeParts(pieces, "house"));
    RAWMeshLoader loader;
    // Loaded from the run directory, not from the data folder written by the test.
    Ref<Mesh> cubes = loader.loadMesh(std::string(EMBER_RUN_DIR) + "/data/models/cubes.rmsh");
    ASSERT_TRUE(cubes) << posttest::readLog();
    meshRegistry().add("cubes", cubes);
    // Removes any data folder left in the working directory; the tests write their own after
    // SetUp.
    std::filesystem::remove_all("data");
}

void PinHeadTest::TearDown() {
    // Puts the real GL entry points back before the base fixture tears the context down.
    record(nullptr);
    meshRegistry().clear();
    VoxelTest::TearDown();
}

void PinHeadTest::writeScene(const SceneSpec& spec) {
    qmgen::LightwaveSceneWriter scene(140.0f);
    // Item 0 turns the head half a turn over the part; items 1-26 are the room.
    const int head = scene.addObjectLayer(spec.headItem ? "head.lwo" : "skull.lwo", 1);
    scene.item(head).channels[3] = qmgen::EnvelopeBuilder()
                                       .key(224.0f, 0.0f, Envelope::Linear)
                                       .key(288.0f, 3.1415927f, Envelope::Linear)
                                       .build();
    for (int k = 1; k <= 26; ++k) scene.addObjectLayer("house.lwo", k);
    for (int c = 0; c < 2; ++c) {
        const int cam = scene.addCamera(c == 0 ? "front" : "side");
        // Both cameras stand 14 units out and 1 unit up, one on +z and one on +x, looking at the
        // origin.
        const qmgen::CameraPose pose{c == 0 ? Vec3(0, 1, 14) : Vec3(14, 1, 0), Vec3(0, 0, 0), 0.0f};
        scene.place(cam, pose.eye, qmgen::Direction::cameraAngles(pose));
    }
    const int point = scene.addLight("fill", qmgen::LightwaveSceneWriter::Point);
    scene.item(point).range = 30.0f;
    scene.place(point, Vec3(3, 6, 8), Vec3(0, 0, 0));
    for (int p = 0; p < spec.projectors; ++p) {
        const int light =
            scene.addLight("projector" + std::to_string(p), qmgen::LightwaveSceneWriter::Projective);
        scene.item(light).projImage = "projlight";
        scene.item(light).coneDegrees = 22.5f;
        scene.item(light).range = 30.0f;
        // Projector p stands at x = -6 + 12p (p = 0 at -6, p = 1 at 6), 10 up and 6 forward, aimed
        // at the origin.
        const Vec3 at(-6.0f + 12.0f * p, 10, 6);
        scene.place(light, at, qmgen::Direction::aimAngles(at, Vec3(0, 0, 0)));
    }
    ASSERT_TRUE(scene.write("data/scenes/pinhead.lwz"));
}

void PinHeadTest::writeParameters(const ParameterSpec& spec) {
    // The file is written through the part's own save. Its composite is an engine with offline
    // effects, so no GL initiate is needed. It is detached again before both Refs go out of scope.
    Ref<qm::PinHead> part(new qm::PinHead());
    Ref<BlitEngine> blit(new BlitEngine());
    blit->createOfflineEffects();
    part->setComposite(blit.get());
    const qm::PartParameters& items = part->parameters();
    ASSERT_TRUE(items.setEnvelope("camera", constant(0.0f)));
    ASSERT_TRUE(items.setEnvelope("voxelSwitch", constant(spec.voxelSwitch)));
    ASSERT_TRUE(items.setEnvelope("voxelSizeEnvelope", constant(spec.voxelSize)));
    ASSERT_TRUE(items.setFloats(
        "linesParams", {spec.linesParams[0], spec.linesParams[1], spec.linesParams[2], spec.linesParams[3]}));
    ASSERT_TRUE(items.setFloats("flicker", {spec.flicker}));
    std::ofstream out("data/pinhead.dat", std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(part->save(out));
    part->setComposite(nullptr);
}

void PinHeadTest::writePointFiles(int pins) {
    std::vector<Vec4> points;
    // 64 points on a sphere of radius 2: y steps evenly through (-1, 1) at bin centres (i = 0
    // gives -1 + 1/64), the angle grows by 0.4 per point, and the ring radius is scaled so every
    // point is 2 from the origin.
    for (int i = 0; i < 64; ++i) {
        const float a = 0.4f * i, y = -1.0f + 2.0f * (i + 0.5f) / 64.0f;
        const float r = std::sqrt(1.0f - y * y) * 2.0f;
        points.emplace_back(r * std::cos(a), 2.0f * y, r * std::sin(a), 0.1f);
    }
    // A 40³ grid of 0.1 cells spans 4 units, the sphere's diameter.
    const int32_t cells[3] = {40, 40, 40};
    const float size[3] = {0.1f, 0.1f, 0.1f};
    ASSERT_TRUE(qmgen::PointFileWriter::writeVoxels("data/models/head.vox", points, cells, size, true));
    std::vector<Mat4> records;
    // Pin k is raised by 0.1 per pin from y = -2, pushed 3 out on z, then turned 0.3k about y;
    // with the default 40 pins the last sits at y = 1.9.
    for (int k = 0; k < pins; ++k)
        records.push_back(Mat4::rotationY(0.3f * k) * Mat4::translation(0.0f, 0.1f * k - 2.0f, 3.0f));
    ASSERT_TRUE(qmgen::PointFileWriter::writeOrientations("data/models/pinhead.ori", records, false));
}

void PinHeadTest::writeData(int pins) {
    writeScene(SceneSpec());
    writeParameters(ParameterSpec());
    writePointFiles(pins);
}

bool PinHeadTest::build(Ref<qm::PinHead>& part) {
    part = new qm::PinHead();
    // The new part replaces whatever part held; the result is the part's own initiate.
    return part->initiate();
}

void PinHeadTest::frame(qm::PinHead& part, float beat) {
    // The device state is reset first, so each frame starts from the same state.
    device_->resetDevice();
    part.update(beat, 0.0f);
    part.render(device_.get(), beat, 0.0f);
    // Waits for the GPU to finish, so the frame's output and recorded calls are complete when
    // frame returns.
    glFinish();
}

void PinHeadTest::record(GLCalls* calls) {
    // The originals are saved only once, so they are never overwritten by the counting wrappers.
    if (!gUseProgram) {
        gUseProgram = glUseProgram;
        gDrawRangeElements = glDrawRangeElements;
        gDrawElementsInstanced = glDrawElementsInstanced;
    }
    gCalls = calls;
    // GLEW's gl* names resolve through these pointers, so the part's calls go through the wrappers
    // while calls is set.
    __glewUseProgram = calls ? countUseProgram : gUseProgram;
    __glewDrawRangeElements = calls ? countDrawRangeElements : gDrawRangeElements;
    __glewDrawElementsInstanced = calls ? countDrawElementsInstanced : gDrawElementsInstanced;
}

}  // namespace pinheadtest
