/*
 * Configures and loads the Quillmoor demo on the ember DemoApplication runtime. It supplies
 * default window settings, runs a settings dialog before start, registers procedural textures once
 * content has loaded, and places the five parts on the timeline from Schedule's beat spans.
 * onConfigure stores whatever the dialog leaves in the settings and keeps the anisotropy as a
 * float member. onContentLoaded fills the texture registry under fixed names. The anonymous
 * helpers give each vector texture the same nearest, repeating state, with alpha read as one.
 */
#include "Quillmoor.h"

#include "Schedule.h"
#include "Timeline.h"
#include "application/SettingsDialog.h"
#include "generators/ProceduralTextures.h"
#include "parts/Flow.h"
#include "parts/House.h"
#include "parts/Intro.h"
#include "parts/PinHead.h"
#include "parts/Tunnel.h"
#include "rend/Registry.h"
#include "rend/Texture1D.h"
#include "rend/Texture2D.h"
#include "rend/Texture3D.h"

namespace qm {

using namespace ember;

namespace {

// Nearest filtering, repeating, alpha read as one: the state every procedural
// vector texture shares.
void applyVectorState(Texture* texture) {
    TextureState state = texture->textureState();
    state.magFilter = state.minFilter = TextureFilter::Nearest;
    state.wrapS = state.wrapT = TextureWrap::Repeat;
    // The RG32F and RGB32F formats used below carry no alpha, so the fourth channel is pinned to
    // one rather than left to the format's default.
    state.swizzle[3] = Swizzle::One;
    texture->setTextureState(state);
}

// Creates a float vector texture of kind T and the given size, uploads data and
// registers it under name.
template <class T, class... Size>
void addVectorTexture(const char* name, const std::vector<float>& data, TextureFormat format, Size... size) {
    Ref<T> texture(new T());
    // The size pack expands before the format, so a Texture2D gets create(w, h, format) and a
    // Texture3D gets create(w, h, d, format), as with curl_vel_3d below.
    texture->create(size..., format);
    texture->bind();
    applyVectorState(texture.get());
    texture->uploadData(data.data());
    texture->unbind();
    // The registry receives the Ref under name, so the texture outlives this function.
    textureRegistry().add(name, texture);
}

}  // namespace

Quillmoor::Quillmoor() = default;
Quillmoor::~Quillmoor() = default;

ApplicationSettings Quillmoor::defaultSettings() {
    ApplicationSettings s;
    s.title = "Quillmoor / Marrowgate";
    s.width = 1280;
    s.height = 720;
    s.fullscreen = true;
    s.verticalSync = true;
    s.samples = 1;
    s.anisotropy = 1;
    s.glVersion = 3;
    s.sRGB = false;
    return s;
}

bool Quillmoor::onConfigure() {
    ApplicationSettings s = defaultSettings();
    // The dialog edits s in place, and those settings are stored even when it returns false and
    // the demo does not run.
    bool run = showSettingsDialog(s, "data/loading/dialog.png");
    setSettings(s);
    anisotropy = static_cast<float>(s.anisotropy);
    return run;
}

bool Quillmoor::onInitiate() {
    return DemoApplication::onInitiate();
}

void Quillmoor::onTerminate() {
    DemoApplication::onTerminate();
}

bool Quillmoor::onContentLoaded() {
    // Gradients: a manifest texture of the same name stays registered.
    static const char* const gradients[] = {"qm_gradient"};
    for (const char* name : gradients) {
        // The ramp is uploaded as gradientWidth RGB8 texels, so it must hold at least
        // gradientWidth * 3 bytes.
        std::vector<uint8_t> ramp = ProceduralTextures::gradient(ProceduralTextures::gradientPath(name));
        Ref<Texture1D> texture(new Texture1D());
        texture->create(ProceduralTextures::gradientWidth, TextureFormat::RGB8);
        texture->bind();
        texture->uploadData(ramp.data());
        TextureState state = texture->textureState();
        // Linear filtering with clamping keeps each end of the ramp from blending into the other
        // end, which Repeat would do.
        state.magFilter = state.minFilter = TextureFilter::Linear;
        state.wrapS = state.wrapT = state.wrapR = TextureWrap::ClampToEdge;
        texture->setTextureState(state);
        texture->unbind();
        textureRegistry().add(name, texture);
    }

    // Each generated texture is square or cubic: one size is passed for every side.
    const int normals = ProceduralTextures::randomNormalsSize;
    addVectorTexture<Texture2D>("random_normals", ProceduralTextures::randomNormals(), TextureFormat::RGB32F,
                                normals, normals);
    const int curl2D = ProceduralTextures::curl2DSize;
    addVectorTexture<Texture2D>("curl_vel_2d", ProceduralTextures::curlVelocity2D(), TextureFormat::RG32F,
                                curl2D, curl2D);
    const int curl3D = ProceduralTextures::curl3DSize;
    addVectorTexture<Texture3D>("curl_vel_3d", ProceduralTextures::curlVelocity3D(), TextureFormat::RGB32F,
                                curl3D, curl3D, curl3D);
    return true;
}

bool Quillmoor::registerParts() {
    // The five parts back to back on the song's beats; the demo ends at the
    // first beat no part contains, when the song has faded out.
    auto add = [](const PartSpan& span, Part* part) {
        // ember::addPart takes the end after the part, not next to begin as in PartSpan.
        ember::addPart(span.name, span.begin, part, span.end);
    };
    // Registration follows the order of Schedule::Parts, whose spans meet end to begin.
    add(Schedule::Intro, new Intro());
    add(Schedule::Flow, new Flow());
    add(Schedule::PinHead, new PinHead());
    add(Schedule::House, new House());
    add(Schedule::Tunnel, new Tunnel());
    return true;
}

}  // namespace qm
