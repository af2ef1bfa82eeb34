/*
 * Tests for FlowSolver2D. The solver keeps particles as four-float vertices in two buffers and
 * advances them with transform feedback. initiate uploads into buffer 0. Each advect renders the
 * front buffer into the back one, ends a count query without reading it, and swaps the two
 * indexes. draw renders the front buffer. The fixture needs a GL context, clears pending GL
 * errors, and opens log.txt. A GL error is detected by finding " : GL_" in the log. Programs
 * capture the "outParticle" varying interleaved.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "loaders/ImageLoader.h"
#include "loaders/ShaderLoader.h"
#include "parts/FlowModel.h"
#include "parts/FlowSolver2D.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Shader.h"
#include "support/GLTestContext.h"

namespace {

using namespace ember;
using qm::FlowParticle;
using qm::FlowSolver2D;

// Reads the whole log, so compile and GL messages can be attached to failures.
std::string readLog() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Moves every particle by (1, 2) per unit of "timeStep"; z and w pass through.
constexpr const char* kShiftSource = R"(#version 330 core
layout(location = 0) in vec4 POSITION;
uniform float timeStep;
out vec4 outParticle;
void main() { outParticle = POSITION + vec4(1.0, 2.0, 0.0, 0.0) * timeStep; }
)";

class FlowSolver2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        EMBER_REQUIRE_GL();
        // This empties GL's error flags, so errors raised before the test are not counted against
        // it.
        while (glGetError() != GL_NO_ERROR) {
        }
        ASSERT_TRUE(Logger::instance().open("log.txt"));
        device_ = new Device();
        device_->resetDevice();
    }
    void TearDown() override {
        device_ = nullptr;
        Logger::instance().close();
    }

    // Captures the single varying "outParticle" interleaved, one vec4 per particle as the solver's
    // 16-byte stride expects.
    Ref<Program> compileFeedbackProgram(Program* program) {
        const char* varyings[] = {"outParticle"};
        EXPECT_TRUE(program->compile(1, varyings, TransformFeedbackMode::Interleaved)) << readLog();
        return Ref<Program>(program);
    }

    // A vertex-only program built from kShiftSource. Its output is captured by feedback, not
    // drawn.
    Ref<Program> shiftProgram() {
        Ref<Program> program(new Program("marrow/shift"));
        Ref<Shader> shader(new Shader(ShaderStage::Vertex, "marrow/shift"));
        shader->setSource(kShiftSource);
        program->setShader(ShaderStage::Vertex, shader.get());
        return compileFeedbackProgram(program.get());
    }

    // One frame's advection pass as the part runs it: discard on, program bound, one step.
    void advect(Program* program, FlowSolver2D& solver, float timeStep) {
        // The uniform is set after the program is bound, and rasterization stays off only for the
        // step. Both are restored so a later draw works.
        device_->disableRasterization();
        device_->setProgram(program);
        program->setUniform1f("timeStep", timeStep);
        solver.advect(device_.get());
        device_->enableRasterization();
        device_->setProgram(nullptr);
    }

    // A program of the demo from its stage files, as the manifest loads it: a feedback program
    // from its vertex and geometry stages, a drawing program from vertex and fragment stages.
    Ref<Program> demoProgram(const std::string& name, bool feedback) {
        // EMBER_SOURCE_DIR points the loader at the repository's shader files.
        const std::string dir = std::string(EMBER_SOURCE_DIR) + "/data/shaders/";
        ShaderLoader loader(dir);
        Ref<Program> program(new Program(name));
        const ShaderStage second = feedback ? ShaderStage::Geometry : ShaderStage::Fragment;
        Ref<Shader> vertex = loader.load(dir + name + ".vert", ShaderStage::Vertex);
        Ref<Shader> other = loader.load(dir + name + (feedback ? ".geom" : ".frag"), second);
        // On a missing stage, this records the log as a failure and returns an empty Ref, which
        // the callers' ASSERT_TRUE(program) stops on.
        if (!vertex || !other) {
            ADD_FAILURE() << readLog();
            return Ref<Program>();
        }
        program->setShader(ShaderStage::Vertex, vertex.get());
        program->setShader(second, other.get());
        if (feedback) return compileFeedbackProgram(program.get());
        EXPECT_TRUE(program->compile()) << readLog();
        return program;
    }

    // Reads count vec4s back from the buffer through the array-buffer binding.
    static std::vector<float> contents(VertexBuffer* buffer, int count) {
        std::vector<float> v(static_cast<size_t>(count) * 4);
        buffer->bind();
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data());
        buffer->unbind();
        return v;
    }

    static void expectNoGLError() { EXPECT_EQ(readLog().find(" : GL_"), std::string::npos) << readLog(); }

    Ref<Device> device_;
};

TEST_F(FlowSolver2DTest, InitiateFillsTheFrontBufferAndPingPongsWithoutCopies) {
    Ref<Program> program = shiftProgram();
    // Particle 0 carries nonzero z and w, to show they pass through unchanged.
    const std::vector<FlowParticle> start = {{0, 0, 0.5f, 0.25f}, {1, 1, 0, 0}, {-2, 3, 0, 0}};
    FlowSolver2D solver;
    ASSERT_TRUE(solver.initiate(program.get(), start.data(), 3));
    EXPECT_EQ(solver.front(), 0);
    EXPECT_EQ(solver.back(), 1);
    EXPECT_EQ(solver.count(), 3);
    EXPECT_EQ(solver.buffer(0)->stride(), 16);
    EXPECT_EQ(solver.buffer(0)->usage(), BufferUsage::DynamicDraw);
    std::vector<float> v = contents(solver.buffer(0), 3);
    // Index 2 is particle 0's z, and index 9 is particle 2's y.
    EXPECT_EQ(v[2], 0.5f);
    EXPECT_EQ(v[9], 3.0f);
    const GLuint names[2] = {solver.buffer(0)->glName(), solver.buffer(1)->glName()};

    // A timeStep of 0.5 shifts every particle by (0.5, 1). For example, (-2, 3) becomes (-1.5, 4).
    advect(program.get(), solver, 0.5f);
    EXPECT_EQ(solver.front(), 1);
    EXPECT_EQ(solver.back(), 0);
    // The frame path never waits for the count: the query has ended but holds no result yet.
    EXPECT_TRUE(solver.query(1)->ended());
    EXPECT_EQ(solver.query(1)->result(), 0u);
    EXPECT_EQ(solver.query(1)->getResult(), 3u);
    v = contents(solver.buffer(1), 3);
    const float once[12] = {0.5f, 1.0f, 0.5f, 0.25f, 1.5f, 2.0f, 0, 0, -1.5f, 4.0f, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)], once[i]) << i;

    // A timeStep of 1 adds (1, 2) more, so (0.5, 1) becomes (1.5, 3) and -1.5 becomes -0.5.
    advect(program.get(), solver, 1.0f);
    EXPECT_EQ(solver.front(), 0);
    EXPECT_EQ(solver.query(0)->getResult(), 3u);
    v = contents(solver.buffer(0), 3);
    EXPECT_FLOAT_EQ(v[0], 1.5f);
    EXPECT_FLOAT_EQ(v[1], 3.0f);
    EXPECT_FLOAT_EQ(v[8], -0.5f);
    // The GL names never change, so ping-ponging swaps indexes without reallocating or copying
    // buffers.
    EXPECT_EQ(solver.buffer(0)->glName(), names[0]);
    EXPECT_EQ(solver.buffer(1)->glName(), names[1]);
    EXPECT_FALSE(device_->transformFeedbackActive());
    expectNoGLError();
}

TEST_F(FlowSolver2DTest, AnEmptySystemSetsUpAndDrawsNothing) {
    Ref<Program> program = shiftProgram();
    ember::DecodedImage blank;
    blank.width = 8;
    blank.height = 4;
    blank.channels = 4;
    // An all-zero image gives no text particles, so the solver is initiated with count 0.
    blank.pixels = static_cast<uint8_t*>(std::calloc(8 * 4 * 4, 1));
    const std::vector<FlowParticle> particles = qm::FlowModel::textParticles(blank);
    ASSERT_TRUE(particles.empty());
    FlowSolver2D solver;
    ASSERT_TRUE(solver.initiate(program.get(), particles.data(), 0));
    EXPECT_EQ(solver.count(), 0);
    advect(program.get(), solver, 1.0f);
    // Advecting zero particles still completes a query, and its count is 0.
    EXPECT_EQ(solver.query(solver.front())->getResult(), 0u);
    device_->setProgram(program.get());
    solver.draw(device_.get());
    device_->setProgram(nullptr);
    expectNoGLError();
}

TEST_F(FlowSolver2DTest, RefusesBadArguments) {
    Ref<Program> program = shiftProgram();
    FlowSolver2D solver;
    const FlowParticle one;
    // Each of these is refused: a null program, null data with a positive count, and a negative
    // count.
    EXPECT_FALSE(solver.initiate(nullptr, &one, 1));
    EXPECT_FALSE(solver.initiate(program.get(), nullptr, 4));
    EXPECT_FALSE(solver.initiate(program.get(), &one, -1));
    // After the refusals no buffer exists, and the log names the refusing function.
    EXPECT_EQ(solver.buffer(0), nullptr);
    EXPECT_NE(readLog().find("FlowSolver2D::initiate"), std::string::npos);
    // Advecting or drawing a solver that was never set up does nothing.
    solver.advect(device_.get());
    solver.draw(device_.get());
    EXPECT_EQ(solver.front(), 0);
}

// The demo's own advection program: one four-float output per particle, every output finite
// and inside the region the field wraps around, text particles kept as text.
TEST_F(FlowSolver2DTest, TheDemoAdvectionWritesOneOutputPerParticle) {
    Ref<Program> program = demoProgram("marrow/updateflow", true);
    ASSERT_TRUE(program);

    std::vector<FlowParticle> field = qm::FlowModel::fieldParticles();
    // This keeps the first 4096 grid particles, the first 16 rows of the field.
    field.resize(4096);
    // One text particle is appended, marked by w = 0.00001.
    field.push_back({0.5f, 0.25f, 0.00001f, 0.00001f});
    FlowSolver2D solver;
    ASSERT_TRUE(solver.initiate(program.get(), field.data(), static_cast<int32_t>(field.size())));

    qm::FlowModel model;
    model.initiateShapes();
    // updateShapes fills shapeInfo and shapeParams before they are uploaded as uniforms.
    model.updateShapes(100.0f, 0.016f);
    device_->disableRasterization();
    device_->setProgram(program.get());
    program->setUniform1f("time", 100.0f);
    program->setUniform1f("timeStep", 0.016f);
    program->setUniform1f("deltaX", model.deltaX);
    // The 8 vec4 uniforms are read from the first record's x, which treats the array as contiguous
    // four-float records.
    program->setUniform4fv("shapeInfo", 8, &model.shapeInfo[0].x);
    program->setUniform4fv("shapeParams", 8, &model.shapeParams[0].x);
    program->setUniform1f("envelope", model.envelope);
    program->setUniform1f("noiseLengthScale", model.noiseLengthScale);
    program->setUniform1f("noiseGain", model.noiseGain);
    // After three swaps the front index is 1.
    for (int frame = 0; frame < 3; ++frame) solver.advect(device_.get());
    device_->enableRasterization();
    device_->setProgram(nullptr);

    // The feedback count equals the input count, so the geometry stage emits exactly one output
    // per particle.
    EXPECT_EQ(solver.query(solver.front())->getResult(), static_cast<uint32_t>(field.size()));
    const std::vector<float> v = contents(solver.buffer(solver.front()), static_cast<int>(field.size()));
    for (size_t i = 0; i < field.size(); ++i) {
        ASSERT_TRUE(std::isfinite(v[i * 4]) && std::isfinite(v[i * 4 + 1])) << i;
        EXPECT_LE(std::fabs(v[i * 4] - field[i].x), 0.5f) << i;  // a few frames move little
        // w is compared exactly, so the shader must copy it unchanged.
        EXPECT_EQ(v[i * 4 + 3], field[i].w) << i;
    }
    expectNoGLError();
}

// Drawing a system and then binding another program must leave the system's vertex arrays
// intact: the device disables a program's inputs in the bound vertex array when it switches, so
// a vertex array left bound would feed the next advection the constant (0, 0, 0, 1).
TEST_F(FlowSolver2DTest, DrawingAndSwitchingProgramsKeepsTheVertexArraysIntact) {
    // shift advances the particles, and the demo's drawing program renders them between steps.
    Ref<Program> update = shiftProgram();
    Ref<Program> draw = demoProgram("marrow/drawflow", false);
    ASSERT_TRUE(draw);
    const std::vector<FlowParticle> start = {{2, 3, 0.5f, 0.001f}, {-1, -2, 0.25f, 0.001f}};
    FlowSolver2D solver;
    ASSERT_TRUE(solver.initiate(update.get(), start.data(), 2));
    // Each frame advects, draws, then switches to the update program and unbinds it. That
    // reproduces the program switches that disable inputs in a still-bound vertex array.
    for (int frame = 0; frame < 3; ++frame) {
        advect(update.get(), solver, 1.0f);
        device_->setProgram(draw.get());
        solver.draw(device_.get());
        device_->setProgram(update.get());
        device_->setProgram(nullptr);
    }
    const std::vector<float> v = contents(solver.buffer(solver.front()), 2);
    // Three unit steps add (3, 6): (2, 3) becomes (5, 9) and (-1, -2) becomes (2, 4). A constant
    // (0, 0, 0, 1) input would give other values.
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    EXPECT_FLOAT_EQ(v[1], 9.0f);
    EXPECT_FLOAT_EQ(v[3], 0.001f);
    EXPECT_FLOAT_EQ(v[4], 2.0f);
    EXPECT_FLOAT_EQ(v[7], 0.001f);
    expectNoGLError();
}

}  // namespace
