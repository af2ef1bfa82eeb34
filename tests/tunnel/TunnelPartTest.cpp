// The Tunnel part on the real driver: its set-up from a scene file and
// parameter file written here, with the real programs of the source tree and
// small meshes made in code; then what its frames draw: the shadow maps,
// the light cones, the end text, the switch between walkers and cubes, and
// the road's impostors and their place in the tree.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Direction.h"
#include "LightwaveSceneWriter.h"
#include "VoxelTestSupport.h"
#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "parts/Tunnel.h"
#include "parts/WalkerSubModelImpostor.h"
#include "post/BlitEngine.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Texture2D.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Light.h"
#include "scene/SubModel.h"
#include "shared/LightCones.h"
#include "shared/LitFrame.h"
#include "shared/VoxelScapeFields.h"

namespace tunneltest {
namespace {

using namespace ember;
using qm::Tunnel;
using qmgen::Direction;
using qmgen::LightwaveItem;
using qmgen::LightwaveSceneWriter;

// The dust count comes from the part itself, so every expected primitive total below follows it if
// the part's particle count changes.
constexpr int32_t kDust = Tunnel::DustParticles;
// What every frame adds after the dust: the sky's full-screen strip and the
// glow mesh made here (one quad).
constexpr int32_t kSky = 2, kGlow = 2;
// Primitives of a frame that draws neither light cones nor the end text: the baseline every case
// below adds to.
constexpr int32_t kEvery = kDust + kSky + kGlow;
// Worked: one cone is 72 × 6 = 432 triangles, so two projectors add 864 and six add 2592 on top of
// kEvery.
constexpr int32_t kConeTriangles = 72 * 6;  // 72 filled rings of 8 points: 6 triangles each

// Counts what afterLighting sends down the pipeline (points and triangles).
class CountingTunnel : public Tunnel {
public:
    // Wraps qm::DemoPart::afterLighting, called directly rather than through the Tunnel, in a
    // GL_PRIMITIVES_GENERATED query so a test can read what that step drew in the last frame.
    void afterLighting(Device* device, const Mat4& view, float beat) override {
        // The query object is made once, on the first frame, and reused for every later frame.
        if (!query_) glGenQueries(1, &query_);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query_);
        qm::DemoPart::afterLighting(device, view, beat);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint count = 0;
        // Asking for GL_QUERY_RESULT waits until the count is ready, so primitives already holds
        // this frame's number when render returns.
        glGetQueryObjectuiv(query_, GL_QUERY_RESULT, &count);
        primitives = static_cast<int32_t>(count);
    }
    ~CountingTunnel() override {
        if (query_) glDeleteQueries(1, &query_);
    }
    // Stays -1 until afterLighting first runs, so a frame that never reaches it fails every
    // equality on a count.
    int32_t primitives = -1;

private:
    GLuint query_ = 0;
};

// One box as mesh data, centred at c with half extents h, so boxes can be written inline in lists
// of parts.
lighttest::MeshData boxAt(const Vec3& c, const Vec3& h) {
    lighttest::MeshData m;
    m.box(c, h);
    return m;
}

class TunnelPart : public voxeltest::VoxelTest {
protected:
    // Several boxes as the bins of one mesh (the layout the generated meshes have).
    static Ref<Mesh> makeBins(const std::vector<lighttest::MeshData>& parts, const std::string& name) {
        // Appends each part's indices and vertices to one buffer and records one bin per part, in
        // the order given.
        lighttest::MeshData all;
        std::vector<MeshBin> bins;
        for (const lighttest::MeshData& p : parts) {
            MeshBin bin;
            // The bin starts where the indices gathered so far end.
            bin.firstIndex = static_cast<uint32_t>(all.indices.size());
            // Read before this part's vertices are appended, so minIndex is the first vertex of
            // this part.
            bin.minIndex = all.count();
            // Indices are shifted by the vertex count so far: if the first part has N vertices,
            // the second part's index 0 becomes N. The shift must happen before the insert below,
            // which changes count().
            for (uint32_t i : p.indices) all.indices.push_back(i + all.count());
            all.vertices.insert(all.vertices.end(), p.vertices.begin(), p.vertices.end());
            bin.indexCount = static_cast<uint32_t>(p.indices.size());
            // Read after the insert, so maxIndex is this part's last vertex; minIndex..maxIndex is
            // the range the turntable-style bounds code walks.
            bin.maxIndex = all.count() - 1;
            bin.reserved = bin.indexCount - 1;
            bin.primitiveType = 4;
            bins.push_back(bin);
        }
        // The single mesh only supplies the GPU buffers; the returned mesh shares them and carries
        // the per-part bins instead.
        Ref<Mesh> one = makeMesh(all, name);
        Ref<Mesh> mesh(
            new Mesh(Ref<VertexBuffer>(one->vertexBuffer()), Ref<IndexBuffer>(one->indexBuffer()), bins));
        mesh->setName(name);
        // Totals over all parts, not per bin.
        mesh->setCounts(all.count(), static_cast<uint32_t>(all.indices.size()));
        return mesh;
    }

    void SetUp() override {
        VoxelTest::SetUp();
        // Nothing below may run when the base set-up failed or skipped the test.
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms(true);
        registerRealPrograms();
        ASSERT_TRUE(loadVoxelProgram()) << posttest::readLog();
        for (const char* p : {"marrow/vs_draw", "marrow/dust", "marrow/volslice2", "marrow/loading",
                              "marrow/sky", "marrow/street", "marrow/glow"})
            ASSERT_TRUE(registerDemoProgram(p)) << p;

        auto& textures = textureRegistry();
        backColor_ = makeTexture(lighttest::kWidth, lighttest::kHeight, TextureFormat::RGBA8);
        backbuffer_ = new Framebuffer();
        backbuffer_->setAttachment(Attachment::Color0, backColor_.get());
        backbuffer_->setAttachment(Attachment::DepthStencil, textures.get("backbuffer_depth").get());
        ASSERT_TRUE(backbuffer_->create());
        framebufferRegistry().add("backbuffer", backbuffer_);
        // Four depth maps registered as spotlight_sm_01 to _04; maps_ and targets_ keep that
        // order, which the projector test matches against shadowFramebuffers().
        for (int k = 1; k <= 4; ++k) {
            const std::string name = "spotlight_sm_0" + std::to_string(k);
            Ref<Texture2D> map =
                makeTexture(lighttest::kShadowSize, lighttest::kShadowSize, TextureFormat::Depth24);
            Ref<Framebuffer> target(new Framebuffer());
            target->setAttachment(Attachment::Depth, map.get());
            ASSERT_TRUE(target->create());
            textures.add(name, map);
            framebufferRegistry().add(name, target);
            maps_.push_back(map);
            targets_.push_back(target);
        }
        // One white texel each, so every texture the part samples here returns plain white.
        const uint8_t white[4] = {255, 255, 255, 255};
        textures.add("white", makeTexture(1, 1, TextureFormat::RGBA8, white));
        textures.add("endtext", makeTexture(1, 1, TextureFormat::RGBA8, white));
        for (const char* t : {"street-diff", "street-spec", "street-dot3"})
            textures.add(t, makeTexture(1, 1, TextureFormat::RGBA8, white));
        // The second argument differs between the two content textures and is passed as the loader
        // expects.
        textures.add("circle", loadContentTexture("circle.png", true));
        textures.add("saltogpepper", loadContentTexture("saltogpepper.png", false));

        // The walkers: two boxes standing on the road and, as bin 3, a layer
        // below it; the road: its surface, then boxes; the cube.
        meshRegistry().add(
            "walker",
            makeBins({boxAt({0, 0.9f, 0}, {0.25f, 0.9f, 0.15f}), boxAt({0.8f, 0.9f, 0}, {0.25f, 0.9f, 0.15f}),
                      boxAt({-0.8f, 0.5f, 0}, {0.2f, 0.5f, 0.2f}), boxAt({0, -1.0f, 0}, {3.0f, 0.5f, 3.0f})},
                     "walker"));
        // The road's first bin is a 12 by 12 quad; its other bins are two walls and the layer
        // below.
        lighttest::MeshData floor;
        floor.quad({0, 2.7079f, 0}, {12.0f, 0, 0}, {0, 0, -12.0f});
        meshRegistry().add("road",
                           makeBins({floor, boxAt({0, 1, -6}, {6, 1, 0.5f}), boxAt({0, 1, 6}, {6, 1, 0.5f}),
                                     boxAt({0, -1.0f, 0}, {3.0f, 0.5f, 3.0f})},
                                    "road"));
        // The cube the walkers switch to: one unit box as the only bin.
        meshRegistry().add("cubes", makeBins({boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f})}, "cubes"));
        lighttest::MeshData window;
        window.quad({-1.0f, 1.0f, -5.4f}, {2.0f, 0, 0}, {0, 1.0f, 0});
        meshRegistry().add("street-glow", makeBins({window}, "street-glow"));
        // writeScene writes into this directory, relative to the working directory.
        std::filesystem::create_directories("data/scenes");
    }

    void TearDown() override {
        // The part is released before the meshes are cleared and before the base tears down the
        // rest.
        part_ = nullptr;
        meshRegistry().clear();
        VoxelTest::TearDown();
    }

    // The scene: walker objects (bins 1 to 3 and three "road_orig.lwo" items
    // on layer 4), camera 0 at item 17, two road objects, padding to item
    // 141, then `projectors` projective lights around the walkers and a point
    // light.
    void writeScene(int projectors) {
        LightwaveSceneWriter scene(140.0f);
        // Items 0 to 2 are the walker sources (layers 1 to 3), items 3 to 5 the three layer-4
        // items that become impostors.
        walkerItems_ = {scene.addObjectLayer("walker.lwo", 1), scene.addObjectLayer("walker.lwo", 2),
                        scene.addObjectLayer("road_orig.lwo", 3)};
        impostorItems_ = {scene.addObjectLayer("road_orig.lwo", 4), scene.addObjectLayer("road_orig.lwo", 4),
                          scene.addObjectLayer("road_orig.lwo", 4)};
        while (scene.itemCount() < 17) scene.addNull("pad");
        const int cam = scene.addCamera("camera");
        // Eye at (0, 4, 9) looking at (0, 1, 0), turned into the angles the scene file stores.
        const qmgen::CameraPose pose{{0.0f, 4.0f, 9.0f}, {0.0f, 1.0f, 0.0f}, 0.0f};
        const Vec3 angles = Direction::cameraAngles(pose);
        scene.place(cam, pose.eye, angles);
        scene.addObjectLayer("road.lwo", 2);
        scene.addObjectLayer("road.lwo", 3);
        while (scene.itemCount() < 142) scene.addNull("pad");
        for (int k = 0; k < projectors; ++k) {
            const int light = scene.addLight("projector", LightwaveSceneWriter::Projective);
            LightwaveItem& l = scene.item(light);
            l.projImage = "white";
            l.intensity = 2.0f;
            l.range = 20.0f;
            l.coneDegrees = 20.0f;
            // Projectors stand evenly on a circle of radius 7 at height 5, aimed at (0, 0.8, 0);
            // with four, k = 1 gives a = π/2 and a light at about (0, 5, 7).
            const float a = 6.2831853f * k / projectors;
            const Vec3 at(7.0f * std::cos(a), 5.0f, 7.0f * std::sin(a));
            scene.place(light, at, Direction::aimAngles(at, Vec3(0, 0.8f, 0)));
        }
        scene.place(scene.addLight("lamp", LightwaveSceneWriter::Point), Vec3(0, 4, 2), Vec3(0, 0, 0));
        ASSERT_TRUE(scene.write("data/scenes/tunnel.lwz"));
    }

    // The parameter file: camera 0 throughout, the voxel switch and size.
    void writeParameters(float voxelSwitch) {
        // A Tunnel used only to save a parameter file; its composite is set first, as in the
        // content test.
        Ref<Tunnel> writer(new Tunnel());
        Ref<BlitEngine> blit(new BlitEngine());
        blit->createOfflineEffects();
        writer->setComposite(blit.get());
        // The part envelope is held at 0 for the whole part.
        writer->partEnvelope = LightwaveSceneWriter::constant(0.0f);
        writer->parameters().setEnvelope("voxelSwitch", LightwaveSceneWriter::constant(voxelSwitch));
        writer->parameters().setEnvelope("voxelSizeEnvelope", LightwaveSceneWriter::constant(0.1f));
        // Truncated so each call replaces the file from the previous round.
        std::ofstream out("data/tunnel.dat", std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(writer->save(out));
    }

    void initiate(int projectors, float voxelSwitch) {
        // Both files must exist before initiate, which reads them from the working directory.
        writeScene(projectors);
        writeParameters(voxelSwitch);
        part_ = new CountingTunnel();
        ASSERT_TRUE(part_->initiate()) << posttest::readLog();
    }

    void frame(float beat) {
        // Each frame starts from a reset device, updates and renders at the same beat with a 1/30
        // step, then finishes so readbacks see the finished frame.
        device_->resetDevice();
        part_->update(beat, 1.0f / 30.0f);
        part_->render(device_.get(), beat, 1.0f / 30.0f);
        glFinish();
    }

    // The smallest depth a shadow map holds (1: nothing drawn into it).
    float nearestDepth(Texture2D* map) {
        // Filled with 2, above any stored depth, so a readback that writes nothing leaves a
        // minimum that still fails the < 0.999 checks.
        std::vector<float> depth(size_t(lighttest::kShadowSize) * lighttest::kShadowSize, 2.0f);
        map->bind();
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        map->unbind();
        return *std::min_element(depth.begin(), depth.end());
    }

    void clearShadowMaps() {
        // Clearing to depth 1 means a map passes nearestDepth < 0.999 only if the next frame drew
        // into it.
        for (const Ref<Framebuffer>& t : targets_) {
            device_->setFramebuffer(t.get());
            device_->clearDepthStencilBuffer(1.0f, 0);
        }
        // Back to the default framebuffer so the frame starts unbound.
        device_->setFramebuffer(nullptr);
    }

    Ref<CountingTunnel> part_;
    Ref<Texture2D> backColor_;
    Ref<Framebuffer> backbuffer_;
    std::vector<Ref<Texture2D>> maps_;
    std::vector<Ref<Framebuffer>> targets_;
    std::vector<int> walkerItems_, impostorItems_;
};

// Six projectors but four maps: only the first four cast shadows, each into the target of the same
// index, yet all six draw cones.
TEST_F(TunnelPart, SixProjectorsRenderFourShadowMapsEveryFrameAndSixCones) {
    initiate(6, 0.0f);
    ASSERT_EQ(part_->shadowLights().size(), 6u);
    ASSERT_EQ(part_->shadowFramebuffers().size(), 4u);
    for (size_t i = 0; i < 6; ++i) {
        const Light& l = static_cast<const Light&>(*part_->shadowLights()[i]);
        EXPECT_EQ(l.castsShadow, i < 4) << i;
        if (i < 4) {
            EXPECT_EQ(part_->shadowFramebuffers()[i].get(), targets_[i].get()) << i;
        }
    }
    // Maps are cleared before each beat, so both frames must draw into every map themselves.
    for (float beat : {400.0f, 440.0f}) {
        clearShadowMaps();
        frame(beat);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_LT(nearestDepth(maps_[i].get()), 0.999f) << "map " << i << " at " << beat;
    }
    // Every projector's cone in the breakdown, the fifth and sixth too.
    EXPECT_EQ(part_->primitives, kEvery + 6 * kConeTriangles);
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
}

TEST_F(TunnelPart, ConesFromBeat436UntilJustBefore448TheEndTextAfter452) {
    initiate(2, 0.0f);
    struct Case {
        float beat;
        int32_t primitives;
    };
    // Two cones from 436 up to just before 448; from just after 452 the end text adds two
    // triangles, and at exactly 452 it is still absent.
    const Case cases[] = {{435.9f, kEvery},
                          {436.0f, kEvery + 2 * kConeTriangles},
                          {447.9f, kEvery + 2 * kConeTriangles},
                          {448.0f, kEvery},
                          {452.0f, kEvery},
                          {452.1f, kEvery + 2},
                          {480.0f, kEvery + 2}};
    for (const Case& c : cases) {
        frame(c.beat);
        EXPECT_EQ(part_->primitives, c.primitives) << c.beat;
    }
    // The text's weight as the program received it.
    struct Fade {
        float beat, fade;
    };
    for (const Fade& f : {Fade{457.0f, 0.5f}, Fade{462.0f, 1.0f}, Fade{475.0f, 1.0f}}) {
        frame(f.beat);
        GLfloat value = -1.0f;
        // The uniform is read back from the end text program after the frame set it.
        Program* program = part_->endProgram();
        ASSERT_TRUE(program);
        glGetUniformfv(program->glName(), glGetUniformLocation(program->glName(), "fade"), &value);
        EXPECT_NEAR(value, f.fade, 1e-6f) << f.beat;
    }
    // The composite's fade, as update left it for the frame.
    frame(477.5f);
    // gammaParams[0] is the composite fade that update leaves: half at 477.5, zero at 485.
    EXPECT_NEAR(part_->composite()->gammaParams[0], 0.5f, 1e-6f);
    frame(485.0f);
    EXPECT_EQ(part_->composite()->gammaParams[0], 0.0f);
}

TEST_F(TunnelPart, TheBreakdownConesDepthTestLeavesTheirHazeAsItWas) {
    // Each footprint stands at its slab's nearest depth: a surface nearer
    // than that hides the whole stretch it lights, so the depth test may
    // leave the pixel out. With the footprint any farther, haze in front of
    // the road would go missing.
    initiate(6, 0.0f);
    frame(440.0f);
    // The camera's view after the frame, the same one the part used to draw the cones.
    const Mat4 view = static_cast<Camera*>(part_->camera.get())->view;
    // Checks the cones against a LitFrame built for the same beat and view as the rendered frame.
    expectDepthTestKeepsTheHaze(*part_->lightCones(), qm::LitFrame::of(*part_, device_.get(), view, 440.0f),
                                part_->shadowLights());
}

TEST_F(TunnelPart, ASwitchOfExactlyHalfShowsTheWalkersAboveItTheCubes) {
    // A switch of exactly 0.5 keeps the walkers; the second round at 0.5001 shows cubes, with more
    // than one instance.
    initiate(4, 0.5f);
    const qm::VoxelScapeFields& voxels = part_->voxels();
    ASSERT_EQ(voxels.voxelSources.size(), 3u);
    // Hidden from the moment they were loaded; the first frame decides.
    for (const Ref<Node>& n : voxels.voxelSources) EXPECT_FALSE(n->enabled);
    frame(400.0f);
    for (const Ref<Node>& n : voxels.voxelSources) EXPECT_TRUE(n->enabled);
    EXPECT_FALSE(voxels.cubesModel->enabled);

    // Released first so the second initiate rewrites the files and loads a fresh part.
    part_ = nullptr;
    initiate(4, 0.5001f);
    frame(400.0f);
    for (const Ref<Node>& n : part_->voxels().voxelSources) EXPECT_FALSE(n->enabled);
    EXPECT_TRUE(part_->voxels().cubesModel->enabled);
    EXPECT_GT(part_->voxels().cubesModel->instances, 1);
}

TEST_F(TunnelPart, TheRoadRedrawsTheFourthLayerItemsFirstLastThenTheRest) {
    initiate(4, 0.0f);
    // "road_orig.lwo" on layer 3 is an ordinary voxel source.
    ASSERT_EQ(part_->impostorSources().size(), 3u);
    ASSERT_EQ(part_->voxels().voxelSources.size(), 3u);
    for (const Ref<Node>& n : part_->impostorSources()) EXPECT_FALSE(n->enabled);
    Node* seeThrough = part_->seeThrough();
    ASSERT_TRUE(seeThrough);
    std::vector<Node*> order;
    // Children are taken in sibling order, which is the draw order checked below.
    for (Node* n = seeThrough->firstChild(); n; n = n->nextSibling()) order.push_back(n);
    ASSERT_EQ(order.size(), 3u);
    // Impostor sources in the order 0, 2, 1: first, last, then the rest.
    const size_t expected[3] = {0, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        const auto* impostor = static_cast<const qm::WalkerSubModelImpostor*>(order[i]);
        EXPECT_EQ(impostor->source(), part_->impostorSources()[expected[i]].get()) << i;
    }
}

// Every file, program and mesh the set-up needs, missing in turn: the set-up
// fails, says so in one line that names what is missing, and the part still
// terminates cleanly.
TEST_F(TunnelPart, SetUpFailsWithTheLineThatNamesWhatIsMissing) {
    // Each case removes one file, program or mesh and names the single log line initiate must
    // write.
    enum class Missing { File, Program, Mesh };
    const struct {
        Missing kind;
        const char* name;
        const char* line;
    } cases[] = {
        {Missing::File, "data/scenes/tunnel.lwz", "Unable to open scene file data/scenes/tunnel.lwz"},
        {Missing::File, "data/tunnel.dat", "Unable to open parameter file data/tunnel.dat"},
        {Missing::Program, "deferred/geometry_dot3",
         "Tunnel::buildScene() unable to find shader: deferred/geometry_dot3"},
        {Missing::Program, "marrow/vs_draw", "Tunnel::buildScene() unable to find shader: marrow/vs_draw"},
        {Missing::Program, "marrow/volslice2",
         "Tunnel::buildScene() unable to find shader: marrow/volslice2"},
        {Missing::Program, "marrow/dust", "Tunnel::buildScene() unable to find shader: marrow/dust"},
        {Missing::Program, "marrow/loading", "Tunnel::buildScene() unable to find shader: marrow/loading"},
        {Missing::Mesh, "walker", "Tunnel::buildScene() unable to find mesh: walker"},
        {Missing::Mesh, "road", "Tunnel::buildScene() unable to find mesh: road"},
        {Missing::Mesh, "cubes", "Tunnel::buildScene() unable to find mesh: cubes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both files are rewritten every round, since a File case deletes one of them.
        writeScene(4);
        writeParameters(0.0f);
        Ref<Program> program;
        Ref<Mesh> mesh;
        switch (c.kind) {
            case Missing::File:
                // remove returns true only when the file existed, so the case really takes
                // something away.
                ASSERT_TRUE(std::filesystem::remove(c.name));
                break;
            case Missing::Program:
                // The program is held in a Ref so it can be registered again after the round.
                program = programRegistry().get(c.name);
                ASSERT_TRUE(program);
                programRegistry().remove(c.name);
                break;
            case Missing::Mesh:
                mesh = meshRegistry().get(c.name);
                ASSERT_TRUE(mesh);
                meshRegistry().remove(c.name);
                break;
        }
        // The log is reopened so readLog sees only this round's lines.
        Logger::instance().close();
        Logger::instance().open("log.txt");
        Ref<Tunnel> part(new Tunnel());
        EXPECT_FALSE(part->initiate());
        const std::string log = posttest::readLog();
        size_t named = 0, failures = 0;
        // Counts the exact expected line; it must appear once.
        for (size_t at = log.find(c.line); at != std::string::npos; at = log.find(c.line, at + 1)) ++named;
        // "nable to" matches both "Unable to" and "unable to", so this counts every failure line,
        // of which there must be only one.
        for (size_t at = log.find("nable to"); at != std::string::npos; at = log.find("nable to", at + 1))
            ++failures;
        EXPECT_EQ(named, 1u) << log;
        EXPECT_EQ(failures, 1u) << log;
        // terminate must also run after a failed initiate.
        part->terminate();
        // Restores what this round removed, so the next case starts complete.
        if (program) programRegistry().add(c.name, program);
        if (mesh) meshRegistry().add(c.name, mesh);
    }
}

}  // namespace
}  // namespace tunneltest
