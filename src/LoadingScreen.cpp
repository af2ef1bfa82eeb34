/*
 * Builds and draws the loading picture. initiate uploads a quad to a vertex buffer, loads and sets
 * up the texture, and links a program from two shader files; it then ties them together in a
 * sampler set and a vertex array. render binds those objects and draws the quad. render uses
 * program_ without checking it, so initiate must have succeeded first. The texture and program are
 * shared through named registries, and the destructor removes those entries after dropping its own
 * references.
 */
#include "LoadingScreen.h"

#include "core/Logger.h"
#include "loaders/JPEGLoader.h"
#include "loaders/ShaderLoader.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Sampler.h"
#include "rend/Texture.h"
#include "rend/VertexArrayObject.h"

namespace ember {

namespace {
const char* const kTextureName = "loadingScreen";
const char* const kProgramName = "loading";
}  // namespace

LoadingScreen::LoadingScreen() = default;

LoadingScreen::~LoadingScreen() {
    program_.reset();
    samplers_.reset();
    vertices_.reset();
    vertexArray_.reset();
    textureRegistry().remove(kTextureName);
    programRegistry().remove(kProgramName);
}

bool LoadingScreen::initiate() {
    // A unit quad as a triangle strip; the vertex shader maps it onto the screen.
    static const float quad[8] = {1, 1, 0, 1, 1, 0, 0, 0};
    Ref<VertexBuffer> vertices(new VertexBuffer());
    // The quad holds 8 floats, which is 4 vertices of 2 floats each, 32 bytes in all; a stride of
    // 8 bytes matches one vertex, so the buffer gives the four vertices render draws.
    vertices->setStride(8);
    vertices->addAttribute(AttributeSemantic::Position, 0, 2);
    vertices->create();
    vertices->bind();
    vertices->bufferData(BufferUsage::StaticDraw, sizeof(quad), quad);
    vertices->unbind();
    vertices_ = vertices;

    Ref<JPEGLoader> jpeg(new JPEGLoader());
    Ref<Texture> picture = jpeg->loadTexture("data/loading/loading.jpg");
    if (!picture) {
        // The JPEG loader says nothing about a file that does not open.
        Logger::instance().writeLine("Unable to load data/loading/loading.jpg");
        return false;
    }
    // The texture's own state is copied and only its filters and wrap are changed. Clamping keeps
    // the linear filter from blending the opposite edge into the picture's borders.
    TextureState state = picture->textureState();
    state.magFilter = TextureFilter::Linear;
    state.minFilter = TextureFilter::Linear;
    state.wrapS = TextureWrap::ClampToEdge;
    state.wrapT = TextureWrap::ClampToEdge;
    picture->bind();
    picture->setTextureState(state);
    picture->unbind();
    // The texture is registered before the program is built, so the failure path below has to
    // remove it again.
    textureRegistry().add(kTextureName, picture);

    Ref<Program> program(new Program(kProgramName));
    Ref<ShaderLoader> shaders(new ShaderLoader());
    Ref<Shader> vs = shaders->load("data/loading/loading.vs", ShaderStage::Vertex);
    Ref<Shader> fs = shaders->load("data/loading/loading.fs", ShaderStage::Fragment);
    // Both stages must load: a program linked from one of them draws nothing.
    if (vs) program->setShader(ShaderStage::Vertex, vs.get());
    if (fs) program->setShader(ShaderStage::Fragment, fs.get());
    // On failure the program is never registered and program_ stays null; vertices_ is already set
    // and is released by the destructor.
    if (!vs || !fs || !program->compile()) {
        textureRegistry().remove(kTextureName);
        return false;
    }
    programRegistry().add(kProgramName, program);
    program_ = program;

    SamplerSetBuilder builder;
    builder.setProgram(program_.get());
    builder.addTexture(kTextureName, kProgramName);
    samplers_ = builder.samplerSet();

    // Passing no index buffer matches the unindexed drawArrays call in render.
    vertexArray_ = VertexArrayObjectBuilder::buildVertexArrayObject(program_.get(), vertices_.get(), nullptr);
    return true;
}

void LoadingScreen::render(Device* device, float alpha, float progress) {
    device->setProgram(program_.get());
    // The uniform is set only when the shader declares it, so a shader without params still draws;
    // alpha arrives as x and progress as y.
    if (program_->findUniform("params")) program_->setUniform2f("params", alpha, progress);
    device->setSamplerSet(samplers_.get());
    device->setVertexArrayObject(vertexArray_.get());
    // Four vertices from index 0 make two triangles of the strip, which together cover the quad.
    device->drawArrays(PrimitiveType::TriangleStrip, 0, 4);
    // The vertex array is unbound so that later drawing does not pick up this quad.
    device->setVertexArrayObject(nullptr);
}

}  // namespace ember
