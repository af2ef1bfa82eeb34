// Cost of the scene graph's per-frame walks on a 10,000-node scene: the update
// walk alone (pure CPU), and update + draw walk into a small off-screen target
// on the real driver (the driver's submission work included, the frame
// finished with glFinish). GL calls are counted through the engine's per-call
// error checks; they split into one draw and the declared standard matrices per
// drawable, and the state changes of the materials. Run under Xvfb + llvmpipe
// like the GL tests.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "SceneGLSupport.h"
#include "core/Logger.h"
#include "rend/Device.h"
#include "rend/DeviceError.h"
#include "rend/Texture2D.h"
#include "scene/Group.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/Scene.h"
#include "scene/StateSet.h"
#include "scene/SubModel.h"
#include "scene/VAOModel.h"
#include "support/GLTestContext.h"

using namespace ember;

namespace {

// Twenty materials, each with 24 groups of 20 items, give 9,600 drawables; with the root, one
// material and one model per material and the 480 groups, the scene has 10,121 nodes.
constexpr int kMaterials = 20;
constexpr int kGroupsPerMaterial = 24;
constexpr int kItemsPerGroup = 20;
constexpr int kDrawables = kMaterials * kGroupsPerMaterial * kItemsPerGroup;

// The two matrix uniforms declared here are the standard matrices the draw walk uploads for each
// drawable, which is why the call split below counts two uploads per drawable.
const char* const kVS = R"(#version 330 core
in vec4 POSITION;
in vec3 NORMAL;
uniform mat4 ModelViewProjectionMatrix;
uniform mat3 NormalMatrix;
out vec3 n;
void main() { n = NormalMatrix * NORMAL; gl_Position = ModelViewProjectionMatrix * POSITION; }
)";
const char* const kFS = R"(#version 330 core
in vec3 n;
uniform vec4 color;
out vec4 c;
void main() { c = color * max(n.z, 0.2); }
)";

// Spins the animated groups, as a rotation controller would.
class Spin : public Controller {
public:
    // Only the groups carry this controller, so each update walk rewrites 480 rotations and moves
    // the 20 items under each group with it.
    void update(Node& node, float time) override { node.transform.rotation = Vec3(time, 0, 0); }
};

struct Fixture {
    Ref<Device> device;
    Ref<Program> program;
    scenetest::MeshData mesh;
    Ref<VertexArrayObject> vao;
    Ref<Texture2D> colour, depth;
    Ref<Framebuffer> target;
    Ref<Scene> scene;
    Ref<StateSet> context;
    float colours[kMaterials][4];
    int nodes = 0;

    // Returns false when there is no context or program, or the off-screen target fails; `scene`
    // is then never set, which is what the benchmarks test for.
    bool build() {
        if (!embertest::GLTestContext::acquire()) return false;
        Logger::instance().open("scene_bench_log.txt");
        device = new Device();
        device->resetDevice();
        program = scenetest::buildProgram("bench", kVS, kFS);
        if (!program) return false;
        mesh.addCube(0.05f);
        vao = mesh.build(program.get());
        colour = new Texture2D();
        colour->create(64, 64, TextureFormat::RGBA8);
        depth = new Texture2D();
        depth->create(64, 64, TextureFormat::Depth24);
        target = new Framebuffer();
        target->setAttachment(Attachment::Color0, colour.get());
        target->setAttachment(Attachment::Depth, depth.get());
        if (!target->create()) return false;

        // The tree is root, then a material, its model, a group and the items, so each material's
        // state is set once for its 480 items.
        Ref<Group> root(new Group());
        Ref<Controller> spin(new Spin());
        nodes = 1;
        for (int m = 0; m < kMaterials; ++m) {
            // Colours run from red towards blue across the materials; material 10 gets (0.5, 0.5,
            // 0.5, 1).
            colours[m][0] = float(m) / kMaterials;
            colours[m][1] = 0.5f;
            colours[m][2] = 1.0f - float(m) / kMaterials;
            colours[m][3] = 1.0f;
            MaterialBuilder builder;
            builder.begin(false, true);
            builder.setProgram(program.get());
            builder.uniformsBuilder.addVector4f("color", colours[m]);
            Ref<Material> material = builder.finish();
            Ref<VAOModel> model(new VAOModel(vao.get()));
            root->addChild(material.get());
            material->addChild(model.get());
            nodes += 2;
            for (int g = 0; g < kGroupsPerMaterial; ++g) {
                Ref<Group> group(new Group());
                // Groups spread from x = -10 to 9 and y = -1.2 to 1.1, twelve units in front of
                // the camera.
                group->transform.position = Vec3(float(m) - kMaterials / 2, float(g) * 0.1f - 1.2f, -12.0f);
                group->transform.flags = Transform::Animated | Transform::Position | Transform::Rotation;
                group->addController(spin.get());
                model->addChild(group.get());
                ++nodes;
                for (int i = 0; i < kItemsPerGroup; ++i) {
                    Ref<SubModel> item(new SubModel(mesh.bins[0], 0));
                    // Items step 0.04 along x, from 0 to 0.76 inside their group.
                    item->transform.position = Vec3(float(i) * 0.04f, 0, 0);
                    item->transform.updateComponentFlags();
                    group->addChild(item.get());
                    ++nodes;
                }
            }
        }
        scene = new Scene(root.get());
        scene->cacheTransforms();
        context = new StateSet(device.get());
        // Aspect 1.0 matches the square 64 x 64 target.
        Mat4 projection = Mat4::perspective(0.9f, 1.0f, 0.5f, 100.0f);
        device->setMatrix(StandardMatrix::ProjectionMatrix, projection);
        return true;
    }

    // Update runs before the draw walk so the drawn transforms are this frame's; the state set is
    // reset each frame so every frame starts from the same state.
    void frame(float time) {
        scene->update(time);
        device->setFramebuffer(target.get());
        context->reset();
        device->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene->render(Mat4(), context.get(), 0);
    }
};

// The statics make `build` run once for both benchmarks; a failed build prints its message on
// every call.
Fixture& fixture() {
    static Fixture f;
    static bool ok = f.build();
    if (!ok) std::fprintf(stderr, "scene_bench: no GL context or program\n");
    return f;
}

void BM_UpdateWalk(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.scene) {
        state.SkipWithError("no GL context");
        return;
    }
    float t = 0;
    // Advancing `t` makes Spin change every rotation on each pass, so no iteration works on
    // unchanged transforms.
    for (auto _ : state) {
        f.scene->update(t);
        t += 0.01f;
    }
    state.counters["nodes"] = f.nodes;
}
BENCHMARK(BM_UpdateWalk)->Unit(benchmark::kMicrosecond);

void BM_UpdateAndDrawWalk(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.scene) {
        state.SkipWithError("no GL context");
        return;
    }
    float t = 0;
    uint64_t calls = 0;
    for (auto _ : state) {
        // The count covers the update and draw walk only, not glFinish; the counters keep the last
        // iteration's frame.
        uint64_t before = glCheckCount();
        f.frame(t);
        calls = glCheckCount() - before;
        glFinish();
        t += 0.01f;
    }
    // Per drawable: one draw and two matrix uploads (the program declares
    // ModelViewProjectionMatrix and NormalMatrix); the rest is state.
    const double perDrawable = 3.0 * kDrawables;
    state.counters["nodes"] = f.nodes;
    state.counters["drawables"] = kDrawables;
    state.counters["materials"] = kMaterials;
    state.counters["gl_calls_per_frame"] = double(calls);
    state.counters["state_gl_calls_per_frame"] = double(calls) - perDrawable;
    state.counters["state_gl_calls_per_material"] = (double(calls) - perDrawable) / kMaterials;
}
BENCHMARK(BM_UpdateAndDrawWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
