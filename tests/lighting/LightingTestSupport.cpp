/*
 * Sets up and drives GPU lighting tests: it builds small textures, meshes and a lit scene with a
 * chosen set of lights, creates the G-buffer, light-accumulation, shadow and window framebuffers,
 * renders frames and reads the results back. SetUp must run before makeScene and renderFrame,
 * because the scene takes the point texture, cube texture and two depth maps that SetUp creates,
 * and renderFrame draws into the shadow targets it builds. Meshes look up the
 * "deferred/geometry_dot3" program in the registry, so that program has to be registered first, as
 * registerLightPrograms does. After a frame, tests probe brightness at projected world points or
 * write row-flipped PNG review images that are read back and compared.
 */
#include "LightingTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "capture/PngWriter.h"
#include "rend/Texture2D.h"
#include "scene/AmbientLight.h"
#include "scene/AreaLight.h"
#include "scene/CubeLight.h"
#include "scene/DirectionalLight.h"
#include "scene/LinearLight.h"
#include "scene/PointLight.h"
#include "scene/ProjectiveLight.h"
#include "scene/SpotLight.h"
#include "support/ReviewImage.h"

namespace lighttest {

using namespace ember;

namespace {

// Radians per degree; light cone angles below are written in degrees and scaled by this, so 30 *
// kDegree is about 0.5236 rad.
constexpr float kDegree = 0.017453292f;

// Builds a 2x2 RGBA8 texture of one colour: 16 bytes are four pixels of four channels each.
// Nearest filtering makes every sample return exactly the given colour.
Ref<Texture2D> solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t pixels[16] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
    Ref<Texture2D> texture(new Texture2D());
    // Filter state and pixel data are set while the texture is bound, and it is unbound again
    // before returning.
    texture->create(2, 2, TextureFormat::RGBA8);
    texture->bind();
    TextureState state = texture->textureState();
    state.magFilter = state.minFilter = TextureFilter::Nearest;
    texture->setTextureState(state);
    texture->uploadData(pixels);
    texture->unbind();
    return texture;
}

// Makes one kShadowSize square 24-bit depth texture for a shadow pass. Clamping keeps lookups
// outside the light's frustum at the edge texels, and with compare off the shaders read raw depth
// values rather than comparison results.
Ref<Texture2D> depthMap() {
    Ref<Texture2D> texture(new Texture2D());
    texture->create(kShadowSize, kShadowSize, TextureFormat::Depth24);
    texture->bind();
    TextureState state = texture->textureState();
    state.magFilter = state.minFilter = TextureFilter::Nearest;
    state.wrapS = state.wrapT = TextureWrap::ClampToEdge;
    state.compare = false;
    texture->setTextureState(state);
    texture->unbind();
    return texture;
}

}  // namespace

// Uploads interleaved vertices of 48 bytes each: position (3 floats at byte 0), normal (3 at 12),
// tangent (4 at 24) and texcoord (2 at 40), so 12 + 12 + 16 + 8 = 48. `vertices` is a flat float
// array, so a 4-vertex quad holds 48 floats and uploads 192 bytes.
Ref<VertexBuffer> MeshData::uploadVertices() const {
    Ref<VertexBuffer> buffer(new VertexBuffer());
    buffer->setStride(48);
    buffer->addAttribute(AttributeSemantic::Position, 0, 3);
    buffer->addAttribute(AttributeSemantic::Normal, 12, 3);
    buffer->addAttribute(AttributeSemantic::Tangent, 24, 4);
    buffer->addAttribute(AttributeSemantic::TexCoord, 40, 2);
    buffer->create();
    buffer->bufferData(BufferUsage::StaticDraw, static_cast<GLsizeiptr>(vertices.size() * 4),
                       vertices.data());
    buffer->unbind();
    return buffer;
}

// Indices are stored as 32-bit values, so the byte size is the index count times 4; addMesh sets
// the VAO's index size to match.
Ref<IndexBuffer> MeshData::uploadIndices() const {
    Ref<IndexBuffer> buffer(new IndexBuffer());
    buffer->setIndexSize(4);
    buffer->create();
    buffer->bufferData(BufferUsage::StaticDraw, static_cast<GLsizeiptr>(indices.size() * 4), indices.data());
    buffer->unbind();
    return buffer;
}

// The bin draws every index of the mesh at once, with maxIndex one below count().
MeshBin MeshData::triangleBin() const {
    MeshBin bin;
    bin.indexCount = static_cast<uint32_t>(indices.size());
    bin.maxIndex = count() - 1;
    bin.primitiveType = 4;
    return bin;
}

// Wraps an existing mesh in a dot3 material with the named diffuse and bump textures. The new
// VAOModel is handed back through `model` as well as being made the material's child, so the
// caller keeps its own reference.
Ref<Material> dot3Material(Mesh& mesh, const std::string& diffuse, const std::string& bump,
                           Ref<VAOModel>& model) {
    Program* dot3 = programRegistry().get("deferred/geometry_dot3").get();
    Ref<VertexArrayObject> vao =
        VertexArrayObjectBuilder::buildVertexArrayObject(dot3, mesh.vertexBuffer(), mesh.indexBuffer());
    vao->setIndexSize(mesh.indexBuffer()->indexSize());
    MaterialBuilder builder;
    builder.begin(true, true);
    builder.setProgram(dot3);
    builder.samplerBuilder.addTexture(diffuse, "diffuse");
    builder.samplerBuilder.addTexture(bump, "bump");
    Ref<Material> material = builder.finish();
    model = new VAOModel(vao.get());
    material->addChild(model.get());
    return material;
}

// Uploads a mesh, gives it a dot3 material with the plain white diffuse and flat bump textures,
// and adds it under `parent`. Tint and specular level are stored in tints_ and speculars_, and the
// uniforms are given the addresses of those stored entries rather than of the arguments.
Node* LitTestScene::addMesh(Node* parent, const MeshData& mesh, const Vec4& tint, float specular) {
    Ref<VertexBuffer> vertices = mesh.uploadVertices();
    Ref<IndexBuffer> indices = mesh.uploadIndices();
    Program* dot3 = programRegistry().get("deferred/geometry_dot3").get();
    Ref<VertexArrayObject> vao =
        VertexArrayObjectBuilder::buildVertexArrayObject(dot3, vertices.get(), indices.get());
    vao->setIndexSize(4);

    tints_.push_back(tint);
    speculars_.push_back(specular);
    MaterialBuilder builder;
    builder.begin(true, true);
    builder.setProgram(dot3);
    builder.samplerBuilder.addTexture("test/white", "diffuse");
    builder.samplerBuilder.addTexture("test/flat", "bump");
    builder.uniformsBuilder.addVector4f("diffuseTint", &tints_.back().x);
    builder.uniformsBuilder.addFloat("specularLevel", 1, &speculars_.back());
    Ref<Material> material = builder.finish();
    Ref<VAOModel> model(new VAOModel(vao.get()));
    // One SubModel spans the mesh's whole triangle bin, starting at index 0.
    Ref<SubModel> part(new SubModel(mesh.triangleBin(), 0));
    // Bit 2: drawn into shadow maps.
    material->mask = model->mask = part->mask = 2;
    model->addChild(part.get());
    material->addChild(model.get());
    parent->addChild(material.get());
    // The material is the node that was added to `parent`, with the model and part below it.
    return material.get();
}

// Builds the test scene: a camera, four fixed meshes (floor, cube, sphere, pillar) and one light
// for each flag set in lightBits_, followed by every entry of extraLights. Lights are added in
// flag order, and the two shadow-casting lights are remembered in shadowSpot and shadowProjective
// so renderFrame can fill their depth maps.
Ref<Scene> LitTestScene::buildScene() {
    root = new Group();
    root->mask = 2;
    Ref<Camera> cam(new Camera(50.0f, 0.5f, 100.0f));
    // lookAt yields a view matrix; its inverse is the camera's placement in the world.
    cam->transform.local = Mat4::lookAt(layout.eye, layout.target, Vec3(0, 1, 0)).inverse();
    root->addChild(cam.get());
    camera = cam;
    cameras.push_back(cam);

    MeshData floor;
    // A 15 by 15 floor starting at the origin and spanning +X and -Z.
    floor.quad(Vec3(0, 0, 0), Vec3(15, 0, 0), Vec3(0, 0, -15));
    addMesh(root.get(), floor, Vec4(0.55f, 0.52f, 0.5f, 1.0f), 0.2f);
    MeshData cube;
    cube.box(layout.cubeCenter, Vec3(1, 1, 1));
    addMesh(root.get(), cube, Vec4(0.8f, 0.35f, 0.2f, 1.0f), 0.5f);
    MeshData sphere;
    sphere.sphere(layout.sphereCenter, 1.2f, 24, 48);
    addMesh(root.get(), sphere, Vec4(0.7f, 0.75f, 0.8f, 1.0f), 0.9f);
    MeshData pillar;
    pillar.box(Vec3(0, 2, -3), Vec3(0.4f, 2.0f, 0.4f));
    addMesh(root.get(), pillar, Vec4(0.3f, 0.6f, 0.65f, 1.0f), 0.4f);

    // Every light is parented to the root group, beside the camera and meshes.
    auto add = [this](Light* light) { root->addChild(light); };
    const Layout& l = layout;
    if (lightBits_ & WithDirectional) {
        Ref<Light> light(new DirectionalLight(Vec3(1.0f, 0.85f, 0.7f), 0.5f));
        place(*light, Vec3(0, 10, 0), Vec3(-0.4f, -1.0f, -0.3f));
        add(light.get());
    }
    if (lightBits_ & WithPoint) {
        Ref<Light> light(new PointLight(Vec3(0.25f, 0.84f, 0.9f), 3.0f, l.pointRange));
        place(*light, l.pointPosition, Vec3(0, 0, 1));
        add(light.get());
    }
    if (lightBits_ & WithSpot) {
        Ref<Light> light(
            new SpotLight(Vec3(1.0f, 0.7f, 0.28f), 4.0f, l.spotRange, 30.0f * kDegree, 8.0f * kDegree));
        place(*light, l.spotPosition, l.spotTarget - l.spotPosition);
        // Kept so tests can reach the non-shadowing spot light directly.
        plainSpot = light.get();
        add(light.get());
    }
    if (lightBits_ & WithShadowSpot) {
        Ref<Light> light(
            new SpotLight(Vec3(1.0f, 0.6f, 0.2f), 5.0f, l.spotRange, 30.0f * kDegree, 8.0f * kDegree));
        // Aimed at the cube so its shadow falls within the spot's cone; its depth comes from
        // spotMap_, which the test fixture shares with the shadow framebuffer.
        place(*light, l.shadowSpotPosition, l.cubeCenter - l.shadowSpotPosition);
        light->castsShadow = true;
        light->shadowMap = spotMap_;
        shadowSpot = light.get();
        add(light.get());
    }
    if (lightBits_ & WithArea) {
        Ref<Light> light(new AreaLight(Vec3(1.0f, 0.45f, 0.1f), 3.0f, l.areaRange));
        place(*light, l.areaPosition, Vec3(0, 0, 1));
        add(light.get());
    }
    if (lightBits_ & WithLinear) {
        Ref<Light> light(new LinearLight(Vec3(0.25f, 0.84f, 0.9f), 3.0f, l.linearLength, l.linearReach));
        place(*light, l.linearStart, Vec3(1, 0, 0));
        add(light.get());
    }
    if (lightBits_ & WithCube) {
        Ref<Light> light(new CubeLight(Vec3(1, 1, 1), 4.0f, cubeTexture_.get(), l.cubeRange));
        place(*light, l.cubePosition, Vec3(0, 0, 1));
        add(light.get());
    }
    // An ambient light has no position, so it is added without a call to place.
    if (lightBits_ & WithAmbient) {
        Ref<Light> light(new AmbientLight(Vec3(0.1f, 0.5f, 0.55f), 0.15f));
        add(light.get());
    }
    if (lightBits_ & WithProjective) {
        Ref<Light> light(new ProjectiveLight(Vec3(1, 1, 1), 5.0f, l.projectiveRange, 40.0f, 25.0f * kDegree,
                                             6.0f * kDegree, 1.0f, pointTexture_.get()));
        place(*light, l.projectivePosition, l.projectiveTarget - l.projectivePosition);
        add(light.get());
    }
    if (lightBits_ & WithShadowProjective) {
        Ref<Light> light(new ProjectiveLight(Vec3(1.0f, 0.85f, 0.6f), 6.0f, l.projectiveRange, 40.0f,
                                             25.0f * kDegree, 6.0f * kDegree, 1.0f, pointTexture_.get()));
        // Aimed at the sphere; its depth map is projectiveMap_, rendered by renderFrame before the
        // main pass.
        place(*light, l.shadowProjectivePosition, l.sphereCenter - l.shadowProjectivePosition);
        light->castsShadow = true;
        light->shadowMap = projectiveMap_;
        shadowProjective = light.get();
        add(light.get());
    }
    // Extra lights added by a test come last, after all flagged lights.
    for (Ref<Light>& light : extraLights) add(light.get());

    Ref<Scene> scene(new Scene(root.get()));
    return scene;
}

// Returns early if the base fixture failed or skipped. Each ASSERT_TRUE here ends SetUp on
// failure, so later resources stay unset.
void LightingTest::SetUp() {
    PostTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    registerTargets(kWidth, kHeight);
    registerLookups();
    auto& textures = textureRegistry();
    gbuffer_ = new Framebuffer();
    // The G-buffer writes two colour targets and uses the shared backbuffer depth.
    gbuffer_->setAttachment(Attachment::Color0, textures.get("diffuse_specular").get());
    gbuffer_->setAttachment(Attachment::Color1, textures.get("normal_depth").get());
    gbuffer_->setAttachment(Attachment::DepthStencil, textures.get("backbuffer_depth").get());
    ASSERT_TRUE(gbuffer_->create());
    framebufferRegistry().add("gbuffer", gbuffer_);
    // As the manifest has it: the light accumulation with the scene's depth.
    Ref<Framebuffer> lightDepth(new Framebuffer());
    lightDepth->setAttachment(Attachment::Color0, textures.get("light_accumulation").get());
    // Sharing backbuffer_depth lets the light pass depth-test against the geometry the G-buffer
    // pass drew.
    lightDepth->setAttachment(Attachment::DepthStencil, textures.get("backbuffer_depth").get());
    ASSERT_TRUE(lightDepth->create());
    framebufferRegistry().add("light_accumulation_depth", lightDepth);

    textures.add("test/white", solidTexture(255, 255, 255, 255));
    // A colour of (128, 128, 255) in a bump texture reads as a normal pointing almost straight out
    // of the surface, so meshes given "test/flat" light as if they had no bump detail.
    textures.add("test/flat", solidTexture(128, 128, 255, 255));

    // The light textures as the content tool generates them.
    const std::string data = std::string(EMBER_RUN_DIR) + "/data/textures/";
    PNGLoader png;
    pointTexture_ = png.loadTexture(data + "pointlight.png");
    ASSERT_TRUE(pointTexture_) << "run the content tool first (ninja content)";
    // As the manifest sets it up for an image without mipmaps of its own: clamped, linear.
    pointTexture_->bind();
    TextureState pointState = pointTexture_->textureState();
    pointState.magFilter = pointState.minFilter = TextureFilter::Linear;
    pointState.wrapS = pointState.wrapT = TextureWrap::ClampToEdge;
    pointTexture_->setTextureState(pointState);
    pointTexture_->unbind();
    textures.add("pointlight", pointTexture_);
    // The cube light's texture comes from six files _c00 to _c05, uploaded in turn to +X, -X, +Y,
    // -Y, +Z and -Z. Its size and format are taken from the first face.
    Ref<TextureCube> cube(new TextureCube());
    static const CubeFace faces[6] = {CubeFace::PositiveX, CubeFace::NegativeX, CubeFace::PositiveY,
                                      CubeFace::NegativeY, CubeFace::PositiveZ, CubeFace::NegativeZ};
    for (int i = 0; i < 6; ++i) {
        DecodedImage image;
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "_c%02d.png", i);
        ASSERT_TRUE(png.readImage(data + "cubemaps/viruslight" + suffix, image));
        if (i == 0) {
            ASSERT_TRUE(cube->create(image.width, image.height, image.format));
            cube->bind();
            TextureState state = cube->textureState();
            state.magFilter = state.minFilter = TextureFilter::Linear;
            state.wrapS = state.wrapT = state.wrapR = TextureWrap::ClampToEdge;
            cube->setTextureState(state);
        }
        // An unpack alignment of 1 lets rows whose byte length is not a multiple of 4 upload
        // correctly, e.g. a 5-pixel RGB row of 15 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        cube->uploadData(image.pixels, faces[i]);
    }
    cube->unbind();
    cubeTexture_ = cube;
    textures.add("cubemaps/viruslight", cubeTexture_);

    // The spot and projective shadows each get their own depth map and depth-only framebuffer, so
    // one shadow pass never overwrites the other.
    spotMap_ = depthMap();
    projectiveMap_ = depthMap();
    spotTarget_ = new Framebuffer();
    spotTarget_->setAttachment(Attachment::Depth, spotMap_.get());
    ASSERT_TRUE(spotTarget_->create());
    projectiveTarget_ = new Framebuffer();
    projectiveTarget_->setAttachment(Attachment::Depth, projectiveMap_.get());
    ASSERT_TRUE(projectiveTarget_->create());

    // An offscreen colour target stands in for the window, so anything drawn to the window lands
    // in windowColor_, which saveComposite reads back.
    windowColor_ = makeTexture(kWidth, kHeight, TextureFormat::RGBA8);
    window_ = new Framebuffer();
    window_->setAttachment(Attachment::Color0, windowColor_.get());
    ASSERT_TRUE(window_->create());
    Framebuffer::setWindowStandIn(window_.get());
}

void LightingTest::TearDown() {
    // The next test's device starts from GL's defaults (depth writes on among
    // them); the light pass leaves them off.
    if (device_) device_->resetDevice();
    Framebuffer::setWindowStandIn(nullptr);
    PostTest::TearDown();
}

// Loads name.vert, an optional name.geom and name.frag from the shader directory. The geometry
// stage is skipped only when its file is missing; any stage that fails to load, or a failed
// compile, yields an empty Ref.
Ref<Program> LightingTest::loadLightProgram(const std::string& name) {
    ShaderLoader loader(std::string(EMBER_SOURCE_DIR) + "/data/shaders/");
    const std::string base = std::string(EMBER_SOURCE_DIR) + "/data/shaders/" + name;
    Ref<Program> program(new Program(name));
    const struct {
        ShaderStage stage;
        const char* extension;
    } stages[3] = {
        {ShaderStage::Vertex, ".vert"}, {ShaderStage::Geometry, ".geom"}, {ShaderStage::Fragment, ".frag"}};
    for (const auto& s : stages) {
        if (s.stage == ShaderStage::Geometry && !std::filesystem::exists(base + s.extension)) continue;
        Ref<Shader> shader = loader.load(base + s.extension, s.stage);
        if (!shader) return {};
        program->setShader(s.stage, shader.get());
    }
    if (!program->compile()) return {};
    return program;
}

// Like loadLightProgram, but all three stages are required and the geometry source gets
// LIGHT_FULLSCREEN defined. The define goes after the first line, where a #version line has to
// stay first; with no newline, find returns npos, npos + 1 wraps to 0 and the define goes at the
// very start.
Ref<Program> LightingTest::fullScreenLightProgram(const std::string& name) {
    ShaderLoader loader(std::string(EMBER_SOURCE_DIR) + "/data/shaders/");
    const std::string base = std::string(EMBER_SOURCE_DIR) + "/data/shaders/" + name;
    Ref<Program> program(new Program(name));
    Ref<Shader> vertex = loader.load(base + ".vert", ShaderStage::Vertex);
    Ref<Shader> geometry = loader.load(base + ".geom", ShaderStage::Geometry);
    Ref<Shader> fragment = loader.load(base + ".frag", ShaderStage::Fragment);
    if (!vertex || !geometry || !fragment) return {};
    std::string source = geometry->source();
    source.insert(source.find('\n') + 1, "#define LIGHT_FULLSCREEN\n");
    geometry->setSource(source);
    program->setShader(ShaderStage::Vertex, vertex.get());
    program->setShader(ShaderStage::Geometry, geometry.get());
    program->setShader(ShaderStage::Fragment, fragment.get());
    if (!program->compile()) return {};
    return program;
}

// Registers the light programs a frame draws: every light kind below KindCount, plus the spot and
// projective shadow variants and the particle program only when withShadowVariants is set. Other
// program indices are never loaded. The dot3 geometry program and the spot shadow program are
// always added last.
void LightingTest::registerLightPrograms(bool withShadowVariants) {
    for (int32_t i = 0; i < DeferredScene::ProgramCount; ++i) {
        const bool drawn = i < DeferredScene::KindCount || i == DeferredScene::SpotShadowProgram ||
                           i == DeferredScene::ProjectiveShadowProgram || i == DeferredScene::ParticleProgram;
        if (!drawn || (!withShadowVariants && i >= DeferredScene::KindCount)) continue;
        Ref<Program> program = loadLightProgram(DeferredScene::programName(i));
        ASSERT_TRUE(program) << DeferredScene::programName(i) << "\n" << posttest::readLog();
        programRegistry().add(DeferredScene::programName(i), program);
    }
    for (const char* name : {"deferred/geometry_dot3", "shadows/spotlight"}) {
        Ref<Program> program = loadLightProgram(name);
        ASSERT_TRUE(program) << name << "\n" << posttest::readLog();
        programRegistry().add(name, program);
    }
}

// Creates a scene with the given light flags, wired to the textures and depth maps made in SetUp.
// With withComposite, a blit engine is attached; its EXPECT lets the test continue if it fails to
// initiate.
Ref<LitTestScene> LightingTest::makeScene(uint32_t lights, bool withComposite) {
    Ref<LitTestScene> scene(new LitTestScene(lights, pointTexture_.get(), cubeTexture_.get(), spotMap_.get(),
                                             projectiveMap_.get()));
    if (withComposite) {
        Ref<BlitEngine> blit(new BlitEngine());
        EXPECT_TRUE(blit->initiate("qm_gradient", kWidth, kHeight)) << posttest::readLog();
        blit->passCounts[0] = 2;
        scene->setBlit(blit.get());
    }
    return scene;
}

// Resets the device, updates the scene to `beat`, fills any shadow maps before the main pass so
// shadowed lights sample this frame's depth, then renders. glFinish makes sure the GPU work is
// done before any readback.
void LightingTest::renderFrame(LitTestScene& scene, float beat) {
    device_->resetDevice();
    scene.update(beat, 0.0f);
    if (scene.shadowSpot) scene.renderSpotShadow(device_.get(), spotTarget_.get(), scene.shadowSpot);
    if (scene.shadowProjective)
        scene.renderProjectiveShadow(device_.get(), projectiveTarget_.get(), scene.shadowProjective);
    scene.render(device_.get(), beat, 0.0f);
    glFinish();
}

// Reads the accumulated light as floats, four per pixel, row by row from the bottom row up.
std::vector<float> LightingTest::lightImage() {
    return readTexture(textureRegistry().get("light_accumulation").get(), kWidth, kHeight);
}

// Maps a world point to a pixel and returns false if it lies behind the camera (w <= 0) or off
// screen. NDC x of 0 lands on column kWidth / 2, and NDC x of 1 gives kWidth, which is rejected; y
// counts up from the bottom, matching the rows of lightImage.
bool LightingTest::project(const LitTestScene& scene, const Vec3& p, int32_t& x, int32_t& y) {
    const Camera* cam = static_cast<const Camera*>(scene.camera.get());
    const Vec4 clip = cam->projection * (cam->view * Vec4(p, 1.0f));
    if (clip.w <= 0.0f) return false;
    x = static_cast<int32_t>(std::floor((clip.x / clip.w * 0.5f + 0.5f) * kWidth));
    y = static_cast<int32_t>(std::floor((clip.y / clip.w * 0.5f + 0.5f) * kHeight));
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
}

// Rec. 709 luminance of one RGBA float pixel; x and y need to be on screen, as project's accepted
// results are.
float LightingTest::luminanceAt(const std::vector<float>& image, int32_t x, int32_t y) {
    const float* p = &image[(static_cast<size_t>(y) * kWidth + x) * 4];
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

namespace {

// Writes the top-first RGB frame to review/name.png under the build directory, creating the folder
// if needed, then reads the file back and checks it matches the bytes written.
void writeReview(const std::string& name, const std::vector<uint8_t>& rgbTopFirst) {
    const std::string dir = std::string(EMBER_BINARY_DIR) + "/review";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name + ".png";
    std::string error;
    ASSERT_TRUE(qm::PngWriter::write(path, kWidth, kHeight, rgbTopFirst, &error)) << error;
    // What people look at must be the frame the test saw.
    std::string why;
    EXPECT_TRUE(embertest::ReviewImage::matches(path, kWidth, kHeight, 3, rgbTopFirst, false, &why)) << why;
}

}  // namespace

// Tone-maps the light buffer for viewing: negatives clamp to 0, then v / (1 + v) and gamma 1/2.2.
// For v = 1 this gives 0.5, then about 0.73, stored as 186.
void LightingTest::saveLightImage(const std::string& name) {
    const std::vector<float> image = lightImage();
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const float v = image[(static_cast<size_t>(y) * kWidth + x) * 4 + c];
                // Reinhard and display gamma, enough to look at the raw lighting.
                const float mapped = std::pow(std::max(v, 0.0f) / (1.0f + std::max(v, 0.0f)), 1.0f / 2.2f);
                // Rows are flipped because the readback starts at the bottom row and the PNG
                // starts at the top.
                rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3 + c] =
                    static_cast<uint8_t>(std::lround(std::min(mapped, 1.0f) * 255.0f));
            }
    writeReview(name, rgb);
}

void LightingTest::saveComposite(const std::string& name) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    glFinish();
    windowColor_->bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    windowColor_->unbind();
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3 + c] =
                    rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + c];
    writeReview(name, rgb);
}

}  // namespace lighttest
