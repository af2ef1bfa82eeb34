/*
 * Tests the scene draw walk and a forward-shaded render driven by it. The first test builds a tree
 * of states and drawables that record into one shared journal. It renders the tree under several
 * masks and checks which applies, draws and unapplies happen and in what order. The second fixture
 * builds a lit shader, a cube-and-ground mesh, an offscreen colour and depth framebuffer and a
 * three-material scene. Its renderAt updates the scene to a time, draws into the framebuffer and
 * reads the pixels back. The test projects world points to pixels to check which colour dominates
 * there, and writes one frame as a PNG compared against a review image.
 */
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SceneGLSupport.h"
#include "SceneTestSupport.h"
#include "rend/DeviceTestSupport.h"
#include "rend/Texture2D.h"
#include "scene/Camera.h"
#include "scene/Drawable.h"
#include "scene/Group.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/Scene.h"
#include "scene/StateSet.h"
#include "scene/SubModel.h"
#include "scene/VAOModel.h"
#include "support/ReviewImage.h"

namespace {

using namespace ember;
using devicetest::DeviceTest;
using scenetest::FunctionController;

// Records every draw and apply of the walk in one shared journal.
class JournalDrawable : public Drawable {
public:
    JournalDrawable(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    // The time is truncated to an int, so the expected strings stay exact; after
    // scene->update(7.0f) a draw records "a@7".
    void draw(Device&, float time) override { journal_.push_back(name_ + "@" + std::to_string(int(time))); }

private:
    // This is a reference, so the vector must outlive the node. Every node of a test shares it, so
    // the order across nodes is captured in one list.
    std::vector<std::string>& journal_;
    std::string name_;
};

class JournalState : public State {
public:
    JournalState(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    // Apply logs "+name" and unapply logs "-name", so a state's entries bracket those of the
    // children drawn under it.
    void apply(StateSet&) override { journal_.push_back("+" + name_); }
    void unapply(StateSet&) override { journal_.push_back("-" + name_); }

private:
    std::vector<std::string>& journal_;
    std::string name_;
};

class DrawWalkTest : public DeviceTest {};

TEST_F(DrawWalkTest, MasksAndEnabledFlagsHideWholeSubtrees) {
    std::vector<std::string> journal;
    Ref<Group> root(new Group());
    root->mask = 2;
    Ref<JournalState> state(new JournalState(journal, "s"));
    state->mask = 2;
    Ref<JournalDrawable> inState(new JournalDrawable(journal, "a"));
    inState->mask = 2;
    Ref<JournalDrawable> unmasked(new JournalDrawable(journal, "b"));  // mask 0
    Ref<JournalState> offState(new JournalState(journal, "off"));
    offState->enabled = false;
    offState->mask = 2;
    Ref<JournalDrawable> underOff(new JournalDrawable(journal, "c"));
    underOff->mask = 2;
    Ref<Group> hider(new Group());  // mask 0 hides d from masked renders
    Ref<JournalDrawable> underHider(new JournalDrawable(journal, "d"));
    underHider->mask = 2;
    root->addChild(state.get());
    state->addChild(inState.get());
    state->addChild(unmasked.get());
    root->addChild(offState.get());
    offState->addChild(underOff.get());
    root->addChild(hider.get());
    hider->addChild(underHider.get());
    Ref<Scene> scene(new Scene(root.get()));
    // The drawables report the time given to the last update, which is why every expected draw
    // ends in "@7".
    scene->update(7.0f);
    Ref<StateSet> context(new StateSet(device_.get()));
    context->reset();

    struct Case {
        int32_t mask;
        std::vector<std::string> expected;
    };
    // With mask 0 nothing is filtered, and only the disabled "off" subtree is skipped. With mask
    // 2, b (mask 0) and the mask-0 hider with its child d drop out. With mask 4 the root's own
    // mask 2 does not match, so the whole tree is hidden.
    const Case cases[] = {
        {0, {"+s", "a@7", "b@7", "-s", "d@7"}},
        {2, {"+s", "a@7", "-s"}},
        {4, {}},
    };
    for (const Case& c : cases) {
        journal.clear();
        scene->render(Mat4(), context.get(), c.mask);
        EXPECT_EQ(journal, c.expected) << "mask " << c.mask;
        // drawMask reports the mask of the most recent render call.
        EXPECT_EQ(scene->drawMask(), c.mask);
    }
    // The view matrices are stored for code that reads them.
    const Mat4 view = Mat4::translation(1, 2, 3);
    scene->render(view, context.get(), 0);
    // Element 3 holds the x translation, so the stored view has x = 1 and its inverse has x = -1.
    EXPECT_EQ(device_->matrix(StandardMatrix::ViewMatrix)[3], 1.0f);
    EXPECT_EQ(device_->matrix(StandardMatrix::ViewMatrixInverse)[3], -1.0f);
    // A null root draws nothing and keeps the context usable.
    Ref<Scene> empty(new Scene());
    journal.clear();
    empty->render(view, context.get(), 0);
    EXPECT_TRUE(journal.empty());
}

const char* const kForwardVS = R"(#version 330 core
in vec4 POSITION;
in vec3 NORMAL;
uniform mat4 ModelViewProjectionMatrix;
uniform mat3 NormalMatrix;
out vec3 viewNormal;
void main() {
    viewNormal = NormalMatrix * NORMAL;
    gl_Position = ModelViewProjectionMatrix * POSITION;
}
)";
// Uses Lambert shading with a fixed view-space light plus 0.3 ambient. A face turned away still
// shows 30% of its colour: red 0.9 gives about 69 of 255, which passes dominant's threshold of 60.
const char* const kForwardFS = R"(#version 330 core
in vec3 viewNormal;
uniform vec4 color;
out vec4 fragColor;
void main() {
    vec3 l = normalize(vec3(0.4, 0.8, 0.6));
    float d = max(dot(normalize(viewNormal), l), 0.0);
    fragColor = vec4(color.rgb * (0.3 + 0.7 * d), 1.0);
}
)";

// Writes 8-bit RGBA. It returns false only when the file cannot be opened.
bool writePNG(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = h - 1; y >= 0; --y)  // GL rows start at the bottom
        png_write_row(png, const_cast<unsigned char*>(&rgba[static_cast<size_t>(y) * w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

class SceneRenderTest : public DeviceTest {
protected:
    static constexpr int kSize = 256;

    void SetUp() override {
        DeviceTest::SetUp();
        // A skipped or failed device setup leaves nothing to build on, so the method returns
        // before touching GL.
        if (HasFatalFailure() || IsSkipped()) return;
        program_ = scenetest::buildProgram("scene_forward", kForwardVS, kForwardFS);
        ASSERT_TRUE(program_);
        // The cube is added first and the ground quad at y = -0.5 second, matching bins[0] and
        // bins[1] as used by cube() and buildScene.
        mesh_.addCube(0.5f);
        mesh_.addQuad({{-4, -0.5f, 4}, {4, -0.5f, 4}, {4, -0.5f, -4}, {-4, -0.5f, -4}}, {0, 1, 0});
        vao_ = mesh_.build(program_.get());
        ASSERT_TRUE(vao_);
        colour_ = new Texture2D();
        colour_->create(kSize, kSize, TextureFormat::RGBA8);
        depth_ = new Texture2D();
        depth_->create(kSize, kSize, TextureFormat::Depth24);
        // The depth attachment gives the render depth testing, so nearer cubes cover the ground
        // behind them.
        target_ = new Framebuffer();
        target_->setAttachment(Attachment::Color0, colour_.get());
        target_->setAttachment(Attachment::Depth, depth_.get());
        ASSERT_TRUE(target_->create());
        buildScene();
    }
    void TearDown() override {
        // The scene and context are released before the base fixture's TearDown runs.
        scene_.reset();
        context_.reset();
        DeviceTest::TearDown();
    }

    Ref<Material> material(const float* colour) {
        MaterialBuilder builder;
        builder.begin(false, true);
        builder.setProgram(program_.get());
        // EXPECT is used rather than ASSERT because this helper returns a value.
        EXPECT_TRUE(builder.uniformsBuilder.addVector4f("color", colour));
        return builder.finish();
    }

    Ref<SubModel> cube(const Vec3& position, float scale) {
        Ref<SubModel> s(new SubModel(mesh_.bins[0], 0));
        s->transform.position = position;
        s->transform.scale = Vec3(scale, scale, scale);
        // This is called after the components are set, so the flags reflect them.
        s->transform.updateComponentFlags();
        return s;
    }

    // Red: a cube circling the origin (heading = time) with a small cube riding
    // on it. Blue: the ground and a static cube. Green: a disabled cube right in
    // front of the camera. The camera is a top-level sibling of the tree.
    void buildScene() {
        Ref<Group> root(new Group());
        camera_ = new Camera(50.0f, 0.5f, 100.0f);
        camera_->transform.position = Vec3(0, 2.5f, 8);
        camera_->transform.rotation = Vec3(0, 0.25f, 0);
        camera_->transform.updateComponentFlags();
        // Aspect 1 matches the square kSize by kSize target.
        camera_->setProjection(1.0f);
        // As the root's sibling, the camera is reached by scene update, which refreshes
        // camera_->view before renderAt reads it.
        root->insertSibling(camera_.get(), true);

        Ref<Material> red = material(red_);
        Ref<VAOModel> redModel(new VAOModel(vao_.get()));
        spinner_ = new Group();
        // Animated makes the walk rebuild this rotation on every update, from the heading the
        // controller sets to the time. orbiting and rider inherit it through their world matrices.
        spinner_->transform.flags = Transform::Animated | Transform::Rotation;
        spinner_->addController(
            new FunctionController([](Node& n, float t) { n.transform.rotation = Vec3(t, 0, 0); }));
        Ref<SubModel> orbiting = cube(Vec3(-2, 0, 0), 1.0f);
        Ref<SubModel> rider = cube(Vec3(0, 0.8f, 0), 0.3f);
        root->addChild(red.get());
        red->addChild(redModel.get());
        redModel->addChild(spinner_.get());
        spinner_->addChild(orbiting.get());
        orbiting->addChild(rider.get());

        Ref<Material> blue = material(blue_);
        Ref<VAOModel> blueModel(new VAOModel(vao_.get()));
        root->addChild(blue.get());
        blue->addChild(blueModel.get());
        blueModel->addChild(new SubModel(mesh_.bins[1], 0));
        blueModel->addChild(cube(Vec3(2, 0, 0), 1.0f).get());

        Ref<Material> green = material(green_);
        // A disabled node hides its whole subtree, so this cube between the camera and the scene
        // is never drawn.
        green->enabled = false;
        Ref<VAOModel> greenModel(new VAOModel(vao_.get()));
        root->addChild(green.get());
        green->addChild(greenModel.get());
        greenModel->addChild(cube(Vec3(0, 1.5f, 4), 1.0f).get());

        scene_ = new Scene(root.get());
        // Transforms are cached once the tree is complete and before any update.
        scene_->cacheTransforms();
        context_ = new StateSet(device_.get());
    }

    std::vector<unsigned char> renderAt(float time) {
        // Update comes first so the spinner and the camera view reflect this time. The framebuffer
        // is bound and cleared before drawing and unbound after the readback.
        scene_->update(time);
        device_->resetDevice();
        device_->setFramebuffer(target_.get());
        context_->reset();
        device_->setClearColor(0.05f, 0.05f, 0.08f, 1.0f);
        device_->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The projection goes to the device directly; the view is passed to render, which stores
        // it.
        device_->setMatrix(StandardMatrix::ProjectionMatrix, camera_->projection);
        scene_->render(camera_->view, context_.get(), 0);
        std::vector<unsigned char> pixels = scenetest::readPixels(target_.get(), 0, 0, kSize, kSize);
        device_->setFramebuffer(nullptr);
        return pixels;
    }

    // Pixel (x, y from the bottom) where the camera sees world point p.
    std::pair<int, int> pixelOf(const Vec3& p) const {
        Vec4 c = camera_->projection * (camera_->view * Vec4(p, 1.0f));
        return {int((c.x / c.w * 0.5f + 0.5f) * kSize), int((c.y / c.w * 0.5f + 0.5f) * kSize)};
    }
    static const unsigned char* at(const std::vector<unsigned char>& px, std::pair<int, int> xy) {
        return &px[(static_cast<size_t>(xy.second) * kSize + xy.first) * 4];
    }
    // The channel must beat each other channel by at least 40 and exceed 60 itself. For example,
    // (69, 11, 8) is red-dominant, while (69, 40, 8) is not.
    static bool dominant(const unsigned char* p, int channel) {
        for (int c = 0; c < 3; ++c)
            if (c != channel && p[channel] < p[c] + 40) return false;
        return p[channel] > 60;
    }

    float red_[4] = {0.9f, 0.15f, 0.1f, 1.0f};
    float blue_[4] = {0.15f, 0.3f, 0.9f, 1.0f};
    float green_[4] = {0.1f, 0.9f, 0.1f, 1.0f};
    Ref<Program> program_;
    scenetest::MeshData mesh_;
    Ref<VertexArrayObject> vao_;
    Ref<Texture2D> colour_, depth_;
    Ref<Framebuffer> target_;
    Ref<Camera> camera_;
    Ref<Group> spinner_;
    Ref<Scene> scene_;
    Ref<StateSet> context_;
};

TEST_F(SceneRenderTest, ObjectsAppearWhereTheCameraSeesThem) {
    std::vector<unsigned char> start = renderAt(0.0f);
    // Time 0: the orbiting cube sits at (-2, 0, 0), the blue one at (2, 0, 0).
    EXPECT_TRUE(dominant(at(start, pixelOf(Vec3(-2, 0, 0.5f))), 0));
    EXPECT_TRUE(dominant(at(start, pixelOf(Vec3(2, 0, 0.5f))), 2));
    EXPECT_TRUE(dominant(at(start, pixelOf(Vec3(-2, 0.8f, 0))), 0));  // the rider above it
    // Above the horizon nothing is placed: background.
    const unsigned char* sky = at(start, {kSize / 2, kSize - 4});
    EXPECT_LT(sky[0], 30);
    EXPECT_LT(sky[2], 40);
    // The disabled green cube is nowhere.
    for (size_t i = 0; i < start.size(); i += 4) ASSERT_FALSE(dominant(&start[i], 1)) << i / 4;

    // A quarter turn of heading later the red cube has moved to (0, 0, -2).
    const float quarter = 1.5707964f;
    std::vector<unsigned char> later = renderAt(quarter);
    // Heading π/2 maps x = -2 to z = -2, so the sample point sits on the moved cube, and the old
    // spot now shows no red.
    EXPECT_TRUE(dominant(at(later, pixelOf(Vec3(0, 0.3f, -1.5f))), 0));
    EXPECT_FALSE(dominant(at(later, pixelOf(Vec3(-2, 0, 0.5f))), 0));
    EXPECT_TRUE(dominant(at(later, pixelOf(Vec3(2, 0, 0.5f))), 2));

    // Output goes under the build directory, which is created on first use.
    const std::string dir = std::string(EMBER_BINARY_DIR) + "/review";
    std::filesystem::create_directories(dir);
    std::vector<unsigned char> frame = renderAt(0.7f);
    ASSERT_TRUE(writePNG(dir + "/scene-forward.png", kSize, kSize, frame));
    std::string why;
    EXPECT_TRUE(
        embertest::ReviewImage::matches(dir + "/scene-forward.png", kSize, kSize, 4, frame, true, &why))
        << why;
    // The whole render sequence must have left no GL error in the log.
    scenetest::expectNoGLErrorLogged();
}

}  // namespace
