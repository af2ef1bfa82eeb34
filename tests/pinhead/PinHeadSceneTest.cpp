// The PinHead part built from a small data folder on the real driver: the
// graph its set-up makes, the voxel switch, the pins with and without
// instancing, the passes after lighting, the rotation item, and damaged
// point files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "PinHeadTestSupport.h"
#include "core/Logger.h"
#include "rend/DeviceError.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"
#include "shared/DustPass.h"
#include "shared/LightCones.h"
#include "shared/ParticleSystem.h"

namespace pinheadtest {
namespace {

using namespace ember;
using qm::PinHead;

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PinHeadTest, SetUpBuildsTheGraphInItsOrder) {
    writeData(40);
    Ref<PinHead> part;
    ASSERT_TRUE(build(part)) << posttest::readLog();
    Node* root = part->scene()->root();
    EXPECT_EQ(root->mask, -1);

    // Head, pin, room, cube and line materials, in that order, by program.
    const char* programs[5] = {"marrow/head", "marrow/pin", "deferred/geometry_dot3", "marrow/vs_draw",
                               "marrow/lines"};
    Node* child = root->firstChild();
    for (const char* name : programs) {
        ASSERT_NE(child, nullptr) << name;
        ASSERT_EQ(child->type(), NodeType::State) << name;
        EXPECT_EQ(static_cast<Material*>(child)->program.get(), programRegistry().get(name).get()) << name;
        child = child->nextSibling();
    }
    EXPECT_EQ(child, nullptr);

    // The four turning nodes share one controller and turn in place.
    ASSERT_EQ(part->rotatingNodes().size(), 4u);
    for (const Ref<Node>& node : part->rotatingNodes()) {
        EXPECT_EQ(node->transform.flags, 0x42u);
        ASSERT_EQ(node->controllers().size(), 1u);
        EXPECT_EQ(node->controllers()[0].get(), part->headRotation());
    }
    EXPECT_EQ(part->rotatingNodes()[3].get(), part->linesNode());

    // The line overlay: disabled, mask 1 down to both line parts.
    Material* lines = part->linesNode();
    EXPECT_FALSE(lines->enabled);
    EXPECT_EQ(lines->mask, 1);
    Node* model = lines->firstChild();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->mask, 1);
    int lineParts = 0;
    for (Node* n = model->firstChild(); n; n = n->nextSibling()) {
        EXPECT_EQ(n->mask, 1);
        EXPECT_EQ(static_cast<SubModel*>(n)->instances, 0);
        ++lineParts;
    }
    EXPECT_EQ(lineParts, 2);

    // The room's 26 layers are hidden voxel sources; both projectors are collected.
    EXPECT_EQ(part->voxels().voxelSources.size(), 26u);
    for (const Ref<Node>& node : part->voxels().voxelSources) EXPECT_FALSE(node->enabled);
    EXPECT_EQ(part->projLights().size(), 2u);
    EXPECT_EQ(part->pinCount(), 40);
    EXPECT_EQ(static_cast<SubModel*>(part->pinModel())->instances, 40);
    EXPECT_EQ(part->headPointCount(), 64);

    // Parameters from the file.
    const ParameterSpec spec;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(part->linesParams()[i], spec.linesParams[i]);
    EXPECT_EQ(part->flicker(), spec.flicker);
    EXPECT_EQ(part->composite()->passCounts[0], 2);

    // The dust: a shell lifted by 20, unit drift, mote size 20.
    const qm::ParticleSystem* dust = part->dust()->particles();
    ASSERT_EQ(dust->size(), PinHead::DustParticles);
    for (const qm::Particle& p : *const_cast<qm::ParticleSystem*>(dust)) {
        const float r = Vec3(p.position[0], p.position[1] - 20.0f, p.position[2]).length();
        EXPECT_GE(r, 24.0f - 1e-3f);
        EXPECT_LE(r, 50.0f + 1e-3f);
        EXPECT_NEAR(Vec3(p.normal[0], p.normal[1], p.normal[2]).length(), 1.0f, 1e-5f);
        EXPECT_EQ(p.color[0] + p.color[1] + p.color[2], 0.0f);
        EXPECT_EQ(p.tangent[0], 20.0f);
    }
    // The cone: 256 slices of 8 points, unfilled.
    EXPECT_EQ(part->lightCones()->mesh()->bins()[0].indexCount, 3072u);
    EXPECT_EQ(part->lightCones()->mesh()->vertexCount(), 2048u);
    // The part's own programs take every texture it hands them.
    const std::string log = posttest::readLog();
    EXPECT_EQ(log.find("marrow/"), std::string::npos) << log;
    EXPECT_EQ(log.find("GL_INVALID"), std::string::npos) << log;
    part->terminate();
}

TEST_F(PinHeadTest, TheHeadItemTurnsEverythingTogether) {
    writeData(8);
    Ref<PinHead> part;
    ASSERT_TRUE(build(part)) << posttest::readLog();
    part->update(256.0f, 0.0f);
    // Half way through the part the head has turned a quarter (negated by the controller).
    for (const Ref<Node>& node : part->rotatingNodes()) {
        EXPECT_NEAR(node->transform.rotation.x, -3.1415927f * 0.5f, 1e-4f);
        EXPECT_EQ(node->transform.position.length(), 0.0f);
    }
    EXPECT_EQ(posttest::readLog().find("nothing turns"), std::string::npos);
    part->terminate();
}

TEST_F(PinHeadTest, WithoutTheHeadItemThePartPlaysStandingStill) {
    writeScene(SceneSpec{false, 2});
    writeParameters(ParameterSpec());
    writePointFiles(8);
    Ref<PinHead> part;
    ASSERT_TRUE(build(part)) << posttest::readLog();
    const std::string log = posttest::readLog();
    EXPECT_EQ(countOf(log, "PinHead::buildScene() the scene has no item \"head.lwo\": nothing turns"), 1u)
        << log;
    for (float beat : {224.0f, 250.0f, 287.0f}) {
        frame(*part, beat);
        for (const Ref<Node>& node : part->rotatingNodes()) {
            const Vec3& r = node->transform.rotation;
            EXPECT_EQ(r.x, 0.0f);
            EXPECT_EQ(r.y, 0.0f);
            EXPECT_EQ(r.z, 0.0f);
        }
    }
    part->terminate();
}

TEST_F(PinHeadTest, TheSwitchShowsCubesOnlyAboveOneHalf) {
    const struct {
        float value;
        bool cubes;
    } cases[] = {{0.0f, false}, {0.5f, false}, {0.50001f, true}, {1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::filesystem::remove_all("data");
        writeScene(SceneSpec());
        ParameterSpec spec;
        spec.voxelSwitch = c.value;
        writeParameters(spec);
        writePointFiles(8);
        Ref<PinHead> part;
        ASSERT_TRUE(build(part)) << posttest::readLog();
        frame(*part, 240.0f);
        for (const Ref<Node>& node : part->voxels().voxelSources) EXPECT_EQ(node->enabled, !c.cubes);
        EXPECT_EQ(part->voxels().cubesModel->enabled, c.cubes);
        if (c.cubes) {
            EXPECT_GT(part->voxels().voxelScape->count(), 0);
        }
        part->terminate();
    }
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
}

TEST_F(PinHeadTest, NoneOrOnePinDrawsOnePinWithoutInstancing) {
    const struct {
        int pins;
        int plain;
        int instanced;
    } cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 0, 1}, {300, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pins);
        std::filesystem::remove_all("data");
        writeData(c.pins);
        Ref<PinHead> part;
        ASSERT_TRUE(build(part)) << posttest::readLog();
        EXPECT_EQ(part->pinCount(), c.pins);
        EXPECT_EQ(static_cast<SubModel*>(part->pinModel())->instances, c.pins);
        GLCalls calls;
        record(&calls);
        frame(*part, 230.0f);
        record(nullptr);
        const auto pinDraws = [&](const std::vector<GLsizei>& counts) {
            return std::count(counts.begin(), counts.end(), static_cast<GLsizei>(pinIndices_));
        };
        EXPECT_EQ(pinDraws(calls.plainCounts), c.plain);
        EXPECT_EQ(pinDraws(calls.instancedCounts), c.instanced);
        for (size_t i = 0; i < calls.instancedCounts.size(); ++i)
            if (calls.instancedCounts[i] == static_cast<GLsizei>(pinIndices_)) {
                EXPECT_EQ(calls.instancedInstances[i], c.pins);
            }
        part->terminate();
    }
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
}

TEST_F(PinHeadTest, AfterLightingDrawsDustConesAndLines) {
    writeData(8);
    Ref<PinHead> part;
    ASSERT_TRUE(build(part)) << posttest::readLog();
    frame(*part, 232.0f);
    // The line uniforms of the frame.
    EXPECT_EQ(part->uvOffset()[0], 0.0f);
    EXPECT_EQ(part->uvOffset()[1], 29.0f);
    EXPECT_FALSE(part->linesNode()->enabled);
    // The lines read the frame's inverse target size as "viewport".
    const GLuint lines = programRegistry().get("marrow/lines")->glName();
    GLfloat viewport[2] = {0.0f, 0.0f};
    glGetUniformfv(lines, glGetUniformLocation(lines, "viewport"), viewport);
    EXPECT_EQ(viewport[0], 1.0f / lighttest::kWidth);
    EXPECT_EQ(viewport[1], 1.0f / lighttest::kHeight);

    const Mat4 view = static_cast<Camera*>(part->camera.get())->view;
    GLCalls calls;
    record(&calls);
    // Every mote goes through the pipeline once.
    GLuint queries[2] = {0, 0};  // one per target: a query object keeps its first target
    glGenQueries(2, queries);
    glBeginQuery(GL_PRIMITIVES_GENERATED, queries[0]);
    static_cast<ember::DeferredScene&>(*part).afterLighting(device_.get(), view, 240.0f);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    record(nullptr);
    GLuint primitives = 0;
    glGetQueryObjectuiv(queries[0], GL_QUERY_RESULT, &primitives);
    EXPECT_EQ(part->uvOffset()[1], 30.0f);
    const GLuint volslice = programRegistry().get("marrow/volslice")->glName();
    EXPECT_EQ(std::count(calls.programs.begin(), calls.programs.end(), volslice), 1);
    // The dust first (after the state reset's program 0), with its own
    // program, once; the cones draw in the states it left.
    const GLuint dust = programRegistry().get("marrow/dust")->glName();
    const auto first =
        std::find_if(calls.programs.begin(), calls.programs.end(), [](GLuint p) { return p != 0; });
    ASSERT_NE(first, calls.programs.end());
    EXPECT_EQ(*first, dust);
    EXPECT_EQ(std::count(calls.programs.begin(), calls.programs.end(), dust), 1);
    EXPECT_LT(std::find(calls.programs.begin(), calls.programs.end(), dust) - calls.programs.begin(),
              std::find(calls.programs.begin(), calls.programs.end(), volslice) - calls.programs.begin());
    // One cone per projector, then both line parts (the pins and head are not drawn).
    EXPECT_EQ(std::count(calls.plainCounts.begin(), calls.plainCounts.end(), 3072), 2);
    EXPECT_EQ(calls.instancedCounts.size(), 0u);
    EXPECT_EQ(calls.plainCounts.size(), 4u);
    // The motes as points, then the cones' and the lines' triangles: without
    // the dust the count falls short by all of it.
    GLuint triangles = 0;
    for (GLsizei count : calls.plainCounts) triangles += static_cast<GLuint>(count) / 3;
    EXPECT_EQ(primitives, static_cast<GLuint>(PinHead::DustParticles) + triangles);
    // And the motes reach the picture: the dust alone, in the frame's states,
    // passes fragments.
    glBeginQuery(GL_SAMPLES_PASSED, queries[1]);
    part->dust()->render(qm::LitFrame::of(*part, device_.get(), view, 240.0f));
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    glGetQueryObjectuiv(queries[1], GL_QUERY_RESULT, &samples);
    glDeleteQueries(2, queries);
    EXPECT_GT(samples, 0u);
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
    part->terminate();
}

TEST_F(PinHeadTest, TheConesDepthTestLeavesTheirHazeAsItWas) {
    // The slices behind the head fade to nothing against the G-buffer; the
    // depth test leaves them out before they cost anything, and must change
    // no pixel the haze reaches. Afterwards the light accumulation is bound
    // again, for the lines.
    writeData(8);
    Ref<PinHead> part;
    ASSERT_TRUE(build(part)) << posttest::readLog();
    frame(*part, 232.0f);
    const Mat4 view = static_cast<Camera*>(part->camera.get())->view;
    expectDepthTestKeepsTheHaze(*part->lightCones(), qm::LitFrame::of(*part, device_.get(), view, 240.0f),
                                part->projLights());
    part->terminate();
}

TEST_F(PinHeadTest, WithoutProjectorsTheConePassDoesNothing) {
    writeScene(SceneSpec{true, 0});
    writeParameters(ParameterSpec());
    writePointFiles(8);
    Ref<PinHead> part;
    ASSERT_TRUE(build(part)) << posttest::readLog();
    EXPECT_TRUE(part->projLights().empty());
    frame(*part, 232.0f);
    const Mat4 view = static_cast<Camera*>(part->camera.get())->view;

    GLCalls calls;
    record(&calls);
    static_cast<ember::DeferredScene&>(*part).afterLighting(device_.get(), view, 240.0f);
    record(nullptr);
    const GLuint volslice = programRegistry().get("marrow/volslice")->glName();
    EXPECT_EQ(std::count(calls.programs.begin(), calls.programs.end(), volslice), 0);
    EXPECT_EQ(std::count(calls.plainCounts.begin(), calls.plainCounts.end(), 3072), 0);
    EXPECT_EQ(calls.plainCounts.size(), 2u);  // the two line parts

    // The cone step on its own makes no GL call at all.
    const uint64_t before = glCheckCount();
    part->lightCones()->render(qm::LitFrame::of(*part, device_.get(), view, 240.0f), part->projLights());
    EXPECT_EQ(glCheckCount(), before);
    part->terminate();
}

// The bytes of a voxel file with count n and `present` points.
std::string voxelBytes(uint32_t n, uint32_t present, size_t extra = 0) {
    std::string s = "VOXP" + std::string(12, '\0');
    for (int i = 0; i < 4; ++i) s.push_back(char((n >> (8 * i)) & 0xff));
    s += std::string(12, '\0');
    return s + std::string(size_t(present) * 16 + extra, '\0');
}

std::string orientationBytes(uint32_t n, uint32_t present, size_t extra = 0) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(char((n >> (8 * i)) & 0xff));
    return s + std::string(size_t(present) * 64 + extra, '\0');
}

TEST_F(PinHeadTest, DamagedPointFilesFailTheSetUpWithOneLine) {
    const struct {
        const char* file;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"head.vox", "", "data/models/head.vox: header cut short"},
        {"head.vox", voxelBytes(10, 0).substr(0, 20), "data/models/head.vox: header cut short"},
        {"head.vox", voxelBytes(10, 9), "data/models/head.vox: 10 points announced, fewer present"},
        {"head.vox", voxelBytes(10, 10, 3), "data/models/head.vox: 10 points announced, more present"},
        {"head.vox", voxelBytes(0xffffffffu, 2),
         "data/models/head.vox: 4294967295 points announced, more than"},
        {"pinhead.ori", "", "data/models/pinhead.ori: missing record count"},
        {"pinhead.ori", orientationBytes(3, 2),
         "data/models/pinhead.ori: 3 records announced, fewer present"},
        {"pinhead.ori", orientationBytes(3, 3, 64),
         "data/models/pinhead.ori: 3 records announced, more present"},
        {"pinhead.ori", orientationBytes(0x40000000u, 1),
         "data/models/pinhead.ori: 1073741824 records announced, more than"},
        {"absent.vox", "", "Unable to open point file data/models/head.vox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove_all("data");
        writeData(4);
        if (std::string(c.file) == "absent.vox") {
            std::filesystem::remove("data/models/head.vox");
        } else {
            std::ofstream out(std::string("data/models/") + c.file, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        Logger::instance().close();
        Logger::instance().open("log.txt");
        Ref<PinHead> part;
        EXPECT_FALSE(build(part));
        const std::string log = posttest::readLog();
        EXPECT_EQ(countOf(log, c.line), 1u) << log;
        EXPECT_EQ(countOf(log, "\n"), 1u) << log;
        part->terminate();
    }
}

}  // namespace
}  // namespace pinheadtest
