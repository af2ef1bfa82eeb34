#pragma once
// Shared fixture of the PinHead tests on a real context: the lighting
// fixture (G-buffer, light and composite programs, targets) plus the part's
// own programs from the source tree, small meshes built in code under the
// names the part looks up ("head" with two line parts, "pin", a "house" of
// 26 pieces, "cubes"), plain textures under the material names, and a data
// folder written by the test: a scene file through the toolkit's writer,
// the two point files and the parameter file through the part's own save.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VoxelTestSupport.h"
#include "parts/PinHead.h"

namespace pinheadtest {

// What the written scene holds.
struct SceneSpec {
    // The item whose rotation turns the head; renamed when false.
    bool headItem = true;
    // Projective lights (type 5), besides one point light.
    int projectors = 2;
};

// What the written parameter file holds.
struct ParameterSpec {
    float voxelSwitch = 0.0f;
    float voxelSize = 0.5f;
    float linesParams[4] = {1.5f, 0.25f, 0.5f, 2.0f};
    float flicker = 0.3f;
};

// Counts of the draws and program bindings issued while a recorder is on:
// the GL entry points are swapped for counting ones that call through.
struct GLCalls {
    std::vector<GLuint> programs;             // every glUseProgram, in order
    std::vector<GLsizei> plainCounts;         // index count of each glDrawRangeElements
    std::vector<GLsizei> instancedCounts;     // index count of each glDrawElementsInstanced
    std::vector<GLsizei> instancedInstances;  // its instance count
};

class PinHeadTest : public voxeltest::VoxelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes data/scenes/pinhead.lwz.
    static void writeScene(const SceneSpec& spec);
    // Writes data/pinhead.dat.
    static void writeParameters(const ParameterSpec& spec);
    // Writes data/models/head.vox (points on a sphere) and
    // data/models/pinhead.ori (pins records, each a turned and moved matrix).
    static void writePointFiles(int pins);
    // All of it with the defaults.
    static void writeData(int pins = 40);

    // A new part, initiated (false when initiate fails).
    bool build(ember::Ref<qm::PinHead>& part);
    // update and render at beat.
    void frame(qm::PinHead& part, float beat);

    // One mesh of several parts (one bin each) in the G-buffer layout.
    static ember::Ref<ember::Mesh> makeParts(const std::vector<lighttest::MeshData>& parts,
                                             const std::string& name);
    // Starts and stops recording GL calls into calls.
    static void record(GLCalls* calls);

    // The pin mesh's index count (to tell its draws apart).
    uint32_t pinIndices_ = 0;
};

}  // namespace pinheadtest
