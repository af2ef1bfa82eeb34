// Cost of the voxel pass and of the dust draw on whatever driver the context
// gets, in milliseconds and in full-screen passes of the same target size
// measured in the same run (a full-screen pass: one textured quad into an
// RGBA16F target of 1280 x 720). The voxel pass is measured as a part runs
// it: program, uniforms, capture, the wait for the count. Its cost is that of
// the source triangles plus the points written, so the source is a sphere
// of 4,608 triangles at the grid size that writes about 10k, 100k and 1M
// points. The dust is 8,192 motes of size 20 spread 5 to 25 units in front of
// the camera (sprites of about 7 to 35 pixels), heavier than the parts' dust.
//
// Build and run (from any scratch directory, under a display):
//   ninja -C build voxel_bench && LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a build/benchmarks/voxel_bench
//
// Recorded figures: see the comment at the end of this file.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "core/Logger.h"
#include "generators/Random.h"
#include "loaders/ShaderLoader.h"
#include "post/FullScreenQuad.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Sampler.h"
#include "rend/Texture2D.h"
#include "rend/VertexArrayObject.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"
#include "shared/AdditiveStates.h"
#include "shared/ParticleSystem.h"
#include "shared/VoxelScapeFields.h"
#include "support/GLTestContext.h"

using namespace ember;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

Ref<Program> loadProgram(const std::string& name, bool geometry, const char* varying) {
    ShaderLoader loader(std::string(EMBER_SOURCE_DIR) + "/data/shaders/");
    const std::string base = std::string(EMBER_SOURCE_DIR) + "/data/shaders/" + name;
    Ref<Program> program(new Program(name));
    Ref<Shader> vertex = loader.load(base + ".vert", ShaderStage::Vertex);
    if (!vertex) return {};
    program->setShader(ShaderStage::Vertex, vertex.get());
    Ref<Shader> second = loader.load(base + (geometry ? ".geom" : ".frag"),
                                     geometry ? ShaderStage::Geometry : ShaderStage::Fragment);
    if (!second) return {};
    program->setShader(geometry ? ShaderStage::Geometry : ShaderStage::Fragment, second.get());
    const char* varyings[] = {varying};
    if (!program->compile(varying ? 1 : 0, varying ? varyings : nullptr)) return {};
    return program;
}

Ref<Program> sourceProgram(const char* vertexSource, const char* fragmentSource) {
    Ref<Program> program(new Program("bench"));
    Ref<Shader> vertex(new Shader(ShaderStage::Vertex, "bench"));
    vertex->setSource(vertexSource);
    Ref<Shader> fragment(new Shader(ShaderStage::Fragment, "bench"));
    fragment->setSource(fragmentSource);
    program->setShader(ShaderStage::Vertex, vertex.get());
    program->setShader(ShaderStage::Fragment, fragment.get());
    return program->compile() ? program : Ref<Program>();
}

Ref<Texture2D> texture(int w, int h, TextureFormat format, const void* pixels) {
    Ref<Texture2D> t(new Texture2D());
    t->create(w, h, format);
    t->bind();
    TextureState state = t->textureState();
    state.magFilter = state.minFilter = TextureFilter::Linear;
    state.wrapS = state.wrapT = TextureWrap::ClampToEdge;
    state.compare = false;
    t->setTextureState(state);
    if (pixels) t->uploadData(pixels);
    t->unbind();
    return t;
}

struct Fixture {
    Ref<Device> device;
    Ref<Texture2D> target, source, normalDepth, sprite, noise;
    Ref<Framebuffer> framebuffer;
    Ref<Program> quadProgram, voxelProgram, dustProgram;
    Ref<VertexBuffer> quad;
    Ref<VertexArrayObject> quadArray, dustArray;
    Ref<Mesh> sphere;
    Ref<SubModel> sphereNode;
    Ref<SamplerSet> dustSamplers;
    Ref<qm::ParticleSystem> dust;
    Mat4 view, projection;
    double fullScreenMs = 0.0;

    bool build() {
        if (!embertest::GLTestContext::acquire()) return false;
        Logger::instance().open("voxel_bench_log.txt");
        device = new Device();
        device->resetDevice();
        target = texture(kWidth, kHeight, TextureFormat::RGBA16F, nullptr);
        framebuffer = new Framebuffer();
        framebuffer->setAttachment(Attachment::Color0, target.get());
        if (!framebuffer->create()) return false;
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 128);
        source = texture(kWidth, kHeight, TextureFormat::RGBA8, pixels.data());
        std::vector<float> depth(size_t(kWidth) * kHeight * 4, 0.0f);
        for (size_t i = 0; i < depth.size(); i += 4) depth[i + 2] = 1.0f, depth[i + 3] = 40.0f;
        normalDepth = texture(kWidth, kHeight, TextureFormat::RGBA32F, depth.data());
        std::vector<uint8_t> glow(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float dx = (x + 0.5f) / 32.0f - 1.0f, dy = (y + 0.5f) / 32.0f - 1.0f;
                const float a = std::max(0.0f, 1.0f - dx * dx - dy * dy);
                for (int c = 0; c < 4; ++c)
                    glow[(y * 64 + x) * 4 + c] = uint8_t(255.0f * (c == 3 ? a * a : 1.0f));
            }
        sprite = texture(64, 64, TextureFormat::RGBA8, glow.data());
        std::vector<uint8_t> grey(64 * 64 * 4, 200);
        noise = texture(64, 64, TextureFormat::RGBA8, grey.data());

        quadProgram = sourceProgram(R"(#version 330 core
in vec2 POSITION;
out vec2 uv;
void main() { uv = POSITION; gl_Position = vec4(POSITION * 2.0 - 1.0, 0.0, 1.0); }
)",
                                    R"(#version 330 core
uniform sampler2D tex;
in vec2 uv;
out vec4 color;
void main() { color = texture(tex, uv); }
)");
        voxelProgram = loadProgram("marrow/voxelscape", true, "voxel");
        dustProgram = loadProgram("marrow/dust", false, nullptr);
        if (!quadProgram || !voxelProgram || !dustProgram) return false;
        quad = FullScreenQuad::create();
        quadArray = VertexArrayObjectBuilder::buildVertexArrayObject(quadProgram.get(), quad.get(), nullptr);

        lighttest::MeshData data;
        data.sphere(Vec3(0, 0, 0), 3.0f, 48, 48);
        Ref<VertexBuffer> vertices(new VertexBuffer());
        vertices->setStride(48);
        vertices->addAttribute(AttributeSemantic::Position, 0, 3);
        vertices->create();
        vertices->bufferData(BufferUsage::StaticDraw, GLsizeiptr(data.vertices.size() * 4),
                             data.vertices.data());
        vertices->unbind();
        Ref<IndexBuffer> indices(new IndexBuffer());
        indices->setIndexSize(4);
        indices->create();
        indices->bufferData(BufferUsage::StaticDraw, GLsizeiptr(data.indices.size() * 4),
                            data.indices.data());
        indices->unbind();
        MeshBin bin;
        bin.indexCount = uint32_t(data.indices.size());
        bin.maxIndex = data.count() - 1;
        sphere = new Mesh(vertices, indices, {bin});
        sphereNode = new SubModel(bin, 0);

        dust = new qm::ParticleSystem();
        dust->create(8192);
        qm::Random random(171717);
        for (qm::Particle& p : *dust) {
            const float values[12] = {10.0f * random.next(),
                                      4.0f * random.next(),
                                      -15.0f + 10.0f * random.next(),
                                      random.next(),
                                      random.next(),
                                      random.next(),
                                      0,
                                      0,
                                      0,
                                      20.0f,
                                      0,
                                      0};
            std::copy(values, values + 12, &p.position[0]);
        }
        dust->upload();
        dustArray = VertexArrayObjectBuilder::buildVertexArrayObject(dustProgram.get(), dust->vertexBuffer(),
                                                                     nullptr);
        dustSamplers = new SamplerSet();
        dustSamplers->add(normalDepth.get(), dustProgram->findSampler("normal_depth")->unit);
        dustSamplers->add(sprite.get(), dustProgram->findSampler("particle")->unit);
        dustSamplers->add(noise.get(), dustProgram->findSampler("noise")->unit);
        projection = Mat4::perspective(45.0f, float(kWidth) / kHeight, 0.25f, 100.0f);
        device->storeMatrix(StandardMatrix::ProjectionMatrix, projection);
        fullScreenMs = median([&] { fullScreenPass(); }, 21);
        return true;
    }

    void fullScreenPass() {
        device->setFramebuffer(framebuffer.get());
        device->setProgram(quadProgram.get());
        glActiveTexture(GL_TEXTURE0);
        source->bind();
        quadProgram->setUniform1i("tex", 0);
        device->setVertexArrayObject(quadArray.get());
        device->drawArrays(PrimitiveType::TriangleStrip, 0, FullScreenQuad::VertexCount);
        device->setVertexArrayObject(nullptr);
    }

    void dustDraw(float beat) {
        device->setFramebuffer(framebuffer.get());
        qm::AdditiveStates::apply(device.get());
        device->programPointSize(true);
        device->setProgram(dustProgram.get());
        const float projCoeffs[5] = {projection.inverse()(0, 0), projection.inverse()(1, 1),
                                     projection.inverse()(2, 3), projection.inverse()(3, 2),
                                     projection.inverse()(3, 3)};
        dustProgram->setUniform2f("viewport", 1.0f / kWidth, 1.0f / kHeight);
        dustProgram->setUniform1fv("projCoeffs", 5, projCoeffs);
        dustProgram->setUniform1f("time", beat);
        device->setSamplerSet(dustSamplers.get());
        device->setVertexArrayObject(dustArray.get());
        setModelMatrices(Mat4(), *device, dustProgram->usedMatrices());
        device->drawArrays(PrimitiveType::Points, 0, dust->size());
        device->setVertexArrayObject(nullptr);
        device->programPointSize(false);
        device->resetDevice();
        device->storeMatrix(StandardMatrix::ProjectionMatrix, projection);
    }

    template <class F>
    static double median(F run, int count) {
        std::vector<double> times;
        for (int i = 0; i < count + 2; ++i) {
            glFinish();
            const auto start = std::chrono::steady_clock::now();
            run();
            glFinish();
            const auto end = std::chrono::steady_clock::now();
            if (i >= 2) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
};

Fixture* fixture = nullptr;

// The grid size at which the sphere writes about target points.
float sizeFor(qm::VoxelScapeFields& fields, int32_t target) {
    float size = 0.1f;
    for (int i = 0; i < 6; ++i) {
        fields.setVoxelSize(size);
        fields.voxelize(fixture->device.get(), 0.0f);
        const int32_t count = std::max(fields.voxelScape->count(), 1);
        size *= std::sqrt(float(count) / float(target));
    }
    fields.setVoxelSize(size);
    return size;
}

void BM_FullScreenPass(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fixture->fullScreenPass();
        glFinish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["passes"] = 1.0;
}

void BM_Voxelize(benchmark::State& state) {
    qm::VoxelScapeFields fields;
    fields.setup(fixture->voxelProgram.get(), fixture->sphere.get());
    fields.cubesModel = new SubModel(MeshBin(), 0);
    fields.voxelSources.push_back(fixture->sphereNode.get());
    fields.camPos = Vec3(0, 0, 12);
    fields.camDir = Vec3(0, 0, -1);
    const float size = sizeFor(fields, int32_t(state.range(0)));
    double total = 0.0;
    for (auto _ : state) {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        fields.voxelize(fixture->device.get(), 0.0f);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double ms = 1000.0 * total / double(state.iterations());
    state.counters["points"] = fields.voxelScape->count();
    state.counters["voxel_size"] = size;
    state.counters["ms"] = ms;
    state.counters["passes"] = ms / fixture->fullScreenMs;
    fixture->device->resetDevice();
}

void BM_DustDraw(benchmark::State& state) {
    double total = 0.0;
    float beat = 0.0f;
    for (auto _ : state) {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        fixture->dustDraw(beat);
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        beat += 0.25f;
    }
    const double ms = 1000.0 * total / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["passes"] = ms / fixture->fullScreenMs;
}

}  // namespace

BENCHMARK(BM_FullScreenPass)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Voxelize)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_DustDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    Fixture f;
    if (!f.build()) {
        std::printf("set-up failed: %s (see voxel_bench_log.txt)\n",
                    embertest::GLTestContext::error().c_str());
        return 1;
    }
    fixture = &f;
    std::printf("%s, full-screen pass %dx%d RGBA16F: %.3f ms (median of 21)\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kWidth, kHeight, f.fullScreenMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}

// Recorded figures (manual wall time to glFinish / the count read back; the
// full-screen pass measured in the same run): llvmpipe (LLVM 15.0.6, 256
// bits), Mesa, under Xvfb on a 2-core machine shared with other builds (load
// average 7 to 9), 2026-12-13. One full-screen pass 1280x720 RGBA16F: 8.4 ms
// (median of 21 at start-up); 14.0 ms as the benchmark loop measured it.
//
//   voxelize, 10,755 points (grid 0.49)       146.6 ms   17.5 full-screen passes
//   voxelize, 100,145 points (grid 0.059)     360.0 ms   42.9 full-screen passes
//   voxelize, 1,000,030 points (grid 0.0146)  1735 ms    206.8 full-screen passes
//   dust, 8,192 motes of 7-35 px               59.7 ms    7.1 full-screen passes
//
// The voxel pass pays about 140 ms on llvmpipe for the 4,608 source triangles
// alone (32 geometry invocations each, most of which find no column of their
// own), then roughly 1.6 ms per 1,000 points written. No GPU machine was lent
// to this session, so there are no hardware figures yet.
