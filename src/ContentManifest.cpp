/*
 * Loads the demo manifest XML and fills the process registries. The song's element is read first
 * so that it decodes while the framebuffers, shaders, textures and models load, always in that
 * order. The song is opened last. Progress is reported over fixed shares: 0 to 0.1 for
 * framebuffers, 0.1 to 0.2 for shaders, 0.2 to 0.8 for textures and 0.8 to 1.0 for models. Any
 * failure is logged, the "content" log section is closed and false is returned. Objects registered
 * before the failure stay in their registries.
 */
#include "ContentManifest.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "loaders/ImagePrefetcher.h"
#include "loaders/JPEGLoader.h"
#include "loaders/Mesh.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/ShaderLoader.h"
#include "loaders/XmlFile.h"
#include "rend/Device.h"
#include "rend/DeviceError.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/RenderBuffer.h"
#include "rend/Sampler.h"
#include "rend/Texture2D.h"
#include "rend/TextureCube.h"
#include "sound/Song.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// Defined only when the GL headers lack this token, so the anisotropy call in loadTextures
// compiles either way.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

namespace ember {

namespace {

const char* const kSource = "src/ContentManifest";

Logger& log() {
    return Logger::instance();
}

// ---- manifest name tables -------------------------------------------------

// One row of a name table: the manifest's word for a value.
template <class T>
struct Name {
    // Compared with strcmp, so the manifest word must match exactly, including case and inner
    // spaces.
    const char* text;
    T value;
};

// Looks text up in a name table; names that match nothing (and a missing
// attribute) leave the field unchanged. True when the name was found.
template <class T, size_t N>
bool lookupName(const Name<T> (&names)[N], const char* text, T& field) {
    // A null attribute is treated as absent. The scan is linear and the first matching row wins.
    if (!text) return false;
    for (const Name<T>& name : names) {
        if (std::strcmp(name.text, text) != 0) continue;
        field = name.value;
        return true;
    }
    return false;
}

// Render-target formats. Any text outside the table selects None, which the
// callers reject.
constexpr Name<TextureFormat> kFormats[] = {
    {"red_8", TextureFormat::R8},
    {"red_green_88", TextureFormat::RG8},
    {"rgb_888", TextureFormat::RGB8},
    {"rgba_8888", TextureFormat::RGBA8},
    {"depth_16", TextureFormat::Depth16},
    {"depth_24", TextureFormat::Depth24},
    {"depth_32", TextureFormat::Depth32},
    {"depth_stencil_24_8", TextureFormat::Depth24Stencil8},
    {"red_fp16", TextureFormat::R16F},
    {"red_fp32", TextureFormat::R32F},
    {"depth_fp32", TextureFormat::Depth32F},
    {"rgba_fp16", TextureFormat::RGBA16F},
    {"rgba_fp32", TextureFormat::RGBA32F},
    {"rgb_fp32", TextureFormat::RGB32F},
    {"red_green_fp32", TextureFormat::RG32F},
    {"depth_stencil_fp32_8", TextureFormat::Depth32FStencil8},
};

// Multi-word names must be written exactly as listed, for example "linear mipmap linear".
constexpr Name<TextureFilter> kFilters[] = {
    {"nearest", TextureFilter::Nearest},
    {"linear", TextureFilter::Linear},
    {"nearest mipmap nearest", TextureFilter::NearestMipmapNearest},
    {"linear mipmap nearest", TextureFilter::LinearMipmapNearest},
    {"nearest mipmap linear", TextureFilter::NearestMipmapLinear},
    {"linear mipmap linear", TextureFilter::LinearMipmapLinear},
};

// "clamp" and "edge" both give ClampToEdge.
constexpr Name<TextureWrap> kWraps[] = {
    {"edge", TextureWrap::ClampToEdge},     {"repeat", TextureWrap::Repeat},
    {"border", TextureWrap::ClampToBorder}, {"mirrored repeat", TextureWrap::MirroredRepeat},
    {"clamp", TextureWrap::ClampToEdge},
};

// These names are read from a program sampler's "depth" child, as "mode".
constexpr Name<CompareMode> kCompareModes[] = {
    {"ref", CompareMode::RefToTexture},
    {"none", CompareMode::None},
};

// These names are read from a program sampler's "depth" child, as "func".
constexpr Name<CompareFunc> kCompareFuncs[] = {
    {"always", CompareFunc::Always},    {"less", CompareFunc::Less},
    {"lequal", CompareFunc::LessEqual}, {"equal", CompareFunc::Equal},
    {"nequal", CompareFunc::NotEqual},  {"gequal", CompareFunc::GreaterEqual},
    {"greater", CompareFunc::Greater},  {"never", CompareFunc::Never},
};

// Attachment types are validated: a name outside the table fails the framebuffer.
constexpr Name<Attachment> kAttachments[] = {
    {"color0", Attachment::Color0},
    {"color1", Attachment::Color1},
    {"color2", Attachment::Color2},
    {"color3", Attachment::Color3},
    {"color4", Attachment::Color4},
    {"color5", Attachment::Color5},
    {"color6", Attachment::Color6},
    {"color7", Attachment::Color7},
    {"depth", Attachment::Depth},
    {"stencil", Attachment::Stencil},
    {"depth_stencil", Attachment::DepthStencil},
};

// A render-target size: a decimal integer, or a text holding "screen" (the
// configured size), divided by N when "/N" follows. A divisor of 0 or below
// gives size 0, which the caller rejects as invalid instead of dividing.
int32_t parseSize(const char* text, int32_t screen) {
    // Examples with screen = 1280: "screen" and "screen/x" give 1280, "screen/2" gives 640,
    // "screen/0" and "screen/-2" give 0, "512" gives 512, "100000" gives 65536, "-5" gives -1 and
    // "abc" gives 1280.
    if (!text) return screen;
    // "screen" is found anywhere in the text, so anything before it is ignored.
    const char* s = std::strstr(text, "screen");
    if (s) {
        const char* slash = std::strchr(s, '/');
        if (!slash) return screen;
        char* end = nullptr;
        long divisor = std::strtol(slash + 1, &end, 10);
        if (end == slash + 1) return screen;
        if (divisor <= 0) return 0;
        return static_cast<int32_t>(screen / divisor);
    }
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text) return screen;
    if (value > 1 << 16) value = 1 << 16;
    // Negative values collapse to -1, and the caller rejects any size below 1.
    if (value < -1) value = -1;
    return static_cast<int32_t>(value);
}

// Returns "" for an unnamed element so the log calls always get a valid string.
const char* nameOf(TiXmlElement* e) {
    const char* name = e->Attribute("name");
    return name ? name : "";
}

// The progress each entry of section adds when the section takes share of
// the whole load.
float progressStep(TiXmlElement* section, float share) {
    // Every child element is counted, whatever its tag. Example: four children sharing 0.1 give
    // steps of 0.025.
    int children = 0;
    for (TiXmlElement* e = section->FirstChildElement(); e; e = e->NextSiblingElement()) ++children;
    return children > 0 ? share / static_cast<float>(children) : 0.0f;
}

bool startsWith(const char* text, const char* prefix) {
    // Matches on the prefix alone, so a tag such as "image2d" counts as "image".
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Applies a render target's "sampler" child to state; false after the logged
// reason when "filtering" or "wrap" is empty.
bool readTargetSampler(TiXmlElement* element, TextureState& state) {
    TiXmlElement* sampler = element->FirstChildElement("sampler");
    // Without a sampler child, the caller's defaults are kept.
    if (!sampler) return true;
    if (TiXmlElement* filtering = sampler->FirstChildElement("filtering")) {
        const char* mag = filtering->Attribute("mag");
        const char* min = filtering->Attribute("min");
        // One of the two attributes is enough. The other field, or any unknown name, keeps its
        // current value.
        if (!mag && !min) {
            log().writeFormatted("Unable to find filtering attributes for texture %s", nameOf(element));
            return false;
        }
        lookupName(kFilters, mag, state.magFilter);
        lookupName(kFilters, min, state.minFilter);
    }
    if (TiXmlElement* wrap = sampler->FirstChildElement("wrap")) {
        const char* s = wrap->Attribute("s");
        const char* t = wrap->Attribute("t");
        const char* r = wrap->Attribute("r");
        // Any one of the three axes is enough. An axis that is not named keeps its current value.
        if (!s && !t && !r) {
            log().writeFormatted("Unable to find wrap attributes for texture %s", nameOf(element));
            return false;
        }
        lookupName(kWraps, s, state.wrapS);
        lookupName(kWraps, t, state.wrapT);
        lookupName(kWraps, r, state.wrapR);
    }
    return true;
}

float floatAttribute(TiXmlElement* e, const char* name, float fallback) {
    float value = fallback;
    // A missing or non-numeric attribute gives the fallback.
    if (e->QueryFloatAttribute(name, &value) != TIXML_SUCCESS) return fallback;
    return value;
}

// The six faces data/textures/<file>_c00.png to _c05.png as one cube map
// (linear, clamped); null when a face is missing or does not match the first.
Ref<TextureCube> loadCubeMap(PNGLoader& png, const std::string& path) {
    // Index i maps to faces[i], so file _c00 is +X, _c01 is -X, and so on to _c05, which is -Z.
    static const CubeFace faces[6] = {CubeFace::PositiveX, CubeFace::NegativeX, CubeFace::PositiveY,
                                      CubeFace::NegativeY, CubeFace::PositiveZ, CubeFace::NegativeZ};
    Ref<TextureCube> cube;
    for (int i = 0; i < 6; ++i) {
        char suffix[16];
        // For example, i = 3 gives "_c03.png", appended to the path without its extension.
        std::snprintf(suffix, sizeof(suffix), "_c%02d.png", i);
        DecodedImage image;
        // A face that cannot be read yields a null cube, even if earlier faces loaded.
        if (!png.readImage(path + suffix, image)) {
            cube.reset();
            break;
        }
        // The first face fixes the cube's size and format. Its sampling state is set while it is
        // bound, and the cube stays bound for the uploads that follow.
        if (i == 0) {
            cube = new TextureCube();
            if (!cube->create(image.width, image.height, image.format)) {
                cube.reset();
                break;
            }
            TextureState state = cube->textureState();
            state.magFilter = state.minFilter = TextureFilter::Linear;
            state.wrapS = state.wrapT = state.wrapR = TextureWrap::ClampToEdge;
            cube->bind();
            cube->setTextureState(state);
        } else if (image.width != cube->width() || image.height != cube->height() ||
                   image.format != cube->format()) {
            // A face that does not match the first would be read past its end.
            log().writeFormatted("Cube map face %s%s does not match the first face", path.c_str(), suffix);
            cube->unbind();
            cube.reset();
            break;
        }
        cube->uploadData(image.pixels, faces[i]);
        // Unbinds only after the sixth upload. The faces are uploaded one after another into the
        // cube that stays bound.
        if (i == 5) cube->unbind();
    }
    return cube;
}

// The sampling state a manifest texture starts from, by its type.
TextureState defaultTextureState(const Texture& texture) {
    // Starts from the texture's current state, so fields that are not set below, such as the
    // comparison settings, carry over.
    TextureState state = texture.textureState();
    switch (texture.type()) {
        case TextureType::Texture1D:
            state.magFilter = state.minFilter = TextureFilter::Linear;
            state.wrapS = state.wrapT = TextureWrap::ClampToEdge;
            break;
        // 2D textures are mipmapped by their loaders, which is why trilinear minification and
        // repeat wrap are used here.
        case TextureType::Texture2D:
            state.magFilter = TextureFilter::Linear;
            state.minFilter = TextureFilter::LinearMipmapLinear;
            state.wrapS = state.wrapT = TextureWrap::Repeat;
            break;
        // 3D textures sample without interpolation and clamp on all three axes.
        case TextureType::Texture3D:
            state.magFilter = state.minFilter = TextureFilter::Nearest;
            state.wrapS = state.wrapT = state.wrapR = TextureWrap::ClampToEdge;
            break;
        case TextureType::TextureCube:
            state.magFilter = state.minFilter = TextureFilter::Linear;
            state.wrapS = state.wrapT = state.wrapR = TextureWrap::ClampToEdge;
            break;
        default:
            break;
    }
    return state;
}

// The sampler objects a program element names (sampler children, each
// named once), in document order. False after the logged reason.
bool readProgramSamplers(TiXmlElement* e, const char* name,
                         std::vector<std::pair<std::string, SamplerState>>& samplers) {
    std::set<std::string> samplerNames;
    // Unlike render targets, these samplers read the wrap modes from attributes named "wrapS",
    // "wrapT" and "wrapR", and they also accept depth, lod and border children.
    for (TiXmlElement* s = e->FirstChildElement("sampler"); s; s = s->NextSiblingElement("sampler")) {
        SamplerState state;
        if (TiXmlElement* filtering = s->FirstChildElement("filtering")) {
            lookupName(kFilters, filtering->Attribute("mag"), state.magFilter);
            lookupName(kFilters, filtering->Attribute("min"), state.minFilter);
        }
        if (TiXmlElement* wrap = s->FirstChildElement("wrap")) {
            lookupName(kWraps, wrap->Attribute("wrapS"), state.wrapS);
            lookupName(kWraps, wrap->Attribute("wrapT"), state.wrapT);
            lookupName(kWraps, wrap->Attribute("wrapR"), state.wrapR);
        }
        if (TiXmlElement* depth = s->FirstChildElement("depth")) {
            lookupName(kCompareModes, depth->Attribute("mode"), state.compareMode);
            lookupName(kCompareFuncs, depth->Attribute("func"), state.compareFunc);
        }
        if (TiXmlElement* lod = s->FirstChildElement("lod")) {
            // Each lod or border attribute that is missing or not a number keeps the SamplerState
            // default.
            state.minLod = floatAttribute(lod, "min", state.minLod);
            state.maxLod = floatAttribute(lod, "max", state.maxLod);
            state.lodBias = floatAttribute(lod, "bias", state.lodBias);
        }
        if (TiXmlElement* border = s->FirstChildElement("border")) {
            state.borderColor[0] = floatAttribute(border, "r", state.borderColor[0]);
            state.borderColor[1] = floatAttribute(border, "g", state.borderColor[1]);
            state.borderColor[2] = floatAttribute(border, "b", state.borderColor[2]);
            state.borderColor[3] = floatAttribute(border, "a", state.borderColor[3]);
        }
        const char* samplerName = s->Attribute("name");
        // The name is checked only after the state has been parsed, but a missing name still fails
        // the whole program.
        if (!samplerName) {
            log().writeFormatted("Program sampler without name: %s", name);
            return false;
        }
        // std::set::insert reports a repeat, so a second sampler with the same name fails the
        // program.
        if (!samplerNames.insert(samplerName).second) {
            log().writeFormatted("Program sampler %s redefined: %s", samplerName, name);
            return false;
        }
        samplers.emplace_back(samplerName, state);
    }
    return true;
}

}  // namespace

// progress may be empty, in which case showProgress does nothing.
ContentManifest::ContentManifest(int32_t screenWidth, int32_t screenHeight, float anisotropy,
                                 float maxAnisotropy, SoundDevice* soundDevice,
                                 std::function<void(float)> progress)
    : screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      anisotropy_(anisotropy),
      maxAnisotropy_(maxAnisotropy),
      soundDevice_(soundDevice),
      progress_(std::move(progress)) {}

void ContentManifest::showProgress(float progress) {
    if (progress_) progress_(progress);
}

bool ContentManifest::load(const std::string& path, SongChoice& song) {
    // Every exit below goes through fail or the final endSection, so the section is always closed.
    log().beginSection("content");
    auto fail = [] {
        log().endSection("content");
        return false;
    };

    TiXmlDocument document;
    if (!XmlFile::load(path, document)) {
        log().writeFormatted("Unable to load %s", path.c_str());
        // TinyXML's error text is added when the parse itself failed.
        if (document.Error() && document.ErrorDesc()) log().writeFormatted("XML: %s", document.ErrorDesc());
        return fail();
    }
    TiXmlElement* demo = document.FirstChildElement("demo");
    if (!demo) {
        log().writeLine("Unable to find demo element");
        return fail();
    }
    // The song goes before the sections so that its decoding runs during them.
    if (!loadSong(demo, song)) return fail();

    // The sections are read in this order whatever their order in the file.
    using SectionLoader = bool (ContentManifest::*)(TiXmlElement*);
    // The table fixes the loading order. Framebuffers come first, for example, because their
    // targets must exist before anything refers to them.
    static const struct {
        const char* name;
        SectionLoader load;
    } sections[] = {
        {"framebuffers", &ContentManifest::loadFramebuffers},
        {"shaders", &ContentManifest::loadShaders},
        {"textures", &ContentManifest::loadTextures},
        {"models", &ContentManifest::loadModels},
    };
    for (const auto& section : sections) {
        TiXmlElement* element = demo->FirstChildElement(section.name);
        if (!element) {
            log().writeFormatted("Unable to find %s element", section.name);
            return fail();
        }
        // Calls the member loader through its pointer. A missing section or a failing loader stops
        // the whole load.
        if (!(this->*section.load)(element)) return fail();
    }
    // Opened last to give the background decode the whole section load to finish.
    if (!openSong(song)) return fail();

    log().endSection("content");
    return true;
}

bool ContentManifest::loadSong(TiXmlElement* demo, SongChoice& song) {
    TiXmlElement* element = demo->FirstChildElement("song");
    if (!element) {
        log().writeLine("Unable to find song element");
        return false;
    }
    const char* file = element->Attribute("file");
    if (!file) {
        log().writeLine("Song without file attribute");
        return false;
    }
    int bpm = 0;
    // A bpm of 0 is treated like a missing one.
    if (element->QueryIntAttribute("bpm", &bpm) != TIXML_SUCCESS || bpm == 0) {
        log().writeLine("Song without bpm attribute");
        return false;
    }

    // Defaults, for the cases where the optional attributes are not read.
    song.start = 0.0f;
    song.stop = -1.0f;
    song.looping = false;
    if (element->QueryFloatAttribute("start", &song.start) != TIXML_SUCCESS) {
        song.start = 0.0f;
    } else if (element->QueryFloatAttribute("stop", &song.stop) != TIXML_SUCCESS) {
        song.stop = 0.0f;
    } else if (element->QueryBoolAttribute("looping", &song.looping) != TIXML_SUCCESS) {
        song.looping = false;
    }

    // The song decodes (a few seconds of CPU for a whole track) while the
    // other sections load.
    songPath_ = std::string("data/") + file;
    songTempo_ = bpm;
    // openSong consumes this result, so it must follow exactly one loadSong.
    songDecoding_ = Song::decodeAhead(songPath_);
    return true;
}

bool ContentManifest::openSong(SongChoice& song) {
    // Hands over the decoding begun in loadSong, along with the same path and the sound device.
    song.song = Song::open(std::move(songDecoding_), songPath_, soundDevice_);
    if (!song.song) {
        log().writeLine("Unable to load song");
        return false;
    }
    // The tempo is the bpm checked as non-zero in loadSong.
    song.song->setTempo(songTempo_);
    return true;
}

bool ContentManifest::loadFramebuffers(TiXmlElement* section) {
    float progress = 0.0f;
    // The framebuffer section has 0.1 of the whole load.
    const float step = progressStep(section, 0.1f);

    // Render targets first, then cube maps, render buffers and framebuffers,
    // so that attachments can name any target whatever the document order.
    // Each target kind needs name, size and format; `word` names it in messages.
    struct Target {
        const char* name;
        int32_t width, height;
        TextureFormat format;
    };
    auto readTarget = [&](TiXmlElement* e, const char* word, Target& t) {
        t.name = e->Attribute("name");
        const char* width = e->Attribute("width");
        const char* height = e->Attribute("height");
        const char* format = e->Attribute("format");
        // All four attributes are required before any of them is parsed.
        if (!t.name || !width || !height || !format) {
            log().writeFormatted("Missing attributes in %s %s", word, nameOf(e));
            return false;
        }
        t.width = parseSize(width, screenWidth_);
        t.height = parseSize(height, screenHeight_);
        // Starts at None so that an unknown format name is rejected by the check below.
        t.format = TextureFormat::None;
        lookupName(kFormats, format, t.format);
        // Example: width "screen/0" parses to 0 and fails here.
        if (t.format == TextureFormat::None || t.width < 1 || t.height < 1) {
            log().writeFormatted("Invalid attributes in %s %s", word, t.name);
            return false;
        }
        return true;
    };
    // Applies the target's sampling state (nearest, clamped, and whatever its
    // "sampler" child says), then registers it.
    auto finishTarget = [&](TiXmlElement* e, Texture* texture, TextureState state, const char* name) {
        // Targets default to nearest filtering with edge clamping, and a sampler child may
        // override either.
        state.magFilter = state.minFilter = TextureFilter::Nearest;
        state.wrapS = state.wrapT = state.wrapR = TextureWrap::ClampToEdge;
        if (!readTargetSampler(e, state)) return false;
        texture->bind();
        texture->setTextureState(state);
        texture->unbind();
        // Registered only after its sampling state is set. An fbo attachment finds it by this
        // name.
        textureRegistry().add(name, texture);
        showProgress(progress += step);
        return true;
    };

    for (TiXmlElement* e = section->FirstChildElement("texture"); e; e = e->NextSiblingElement("texture")) {
        Target t;
        if (!readTarget(e, "texture", t)) return false;
        Ref<Texture2D> texture(new Texture2D());
        if (!texture->create(t.width, t.height, t.format)) {
            log().writeFormatted("Unable to create texture %s", t.name);
            return false;
        }
        // Render targets are read as plain values: no depth comparison.
        TextureState state = texture->textureState();
        // Applies to 2D render targets only. Cube targets keep the state returned by textureState.
        state.compare = false;
        if (!finishTarget(e, texture.get(), state, t.name)) return false;
    }

    for (TiXmlElement* e = section->FirstChildElement("cubemap"); e; e = e->NextSiblingElement("cubemap")) {
        Target t;
        if (!readTarget(e, "texture", t)) return false;
        Ref<TextureCube> cube(new TextureCube());
        if (!cube->create(t.width, t.height, t.format)) {
            log().writeFormatted("Unable to create texture %s", t.name);
            return false;
        }
        if (!finishTarget(e, cube.get(), cube->textureState(), t.name)) return false;
    }

    for (TiXmlElement* e = section->FirstChildElement("renderbuffer"); e;
         e = e->NextSiblingElement("renderbuffer")) {
        Target t;
        if (!readTarget(e, "renderbuffer", t)) return false;
        Ref<RenderBuffer> buffer(new RenderBuffer());
        if (!buffer->create(t.width, t.height, t.format)) {
            log().writeFormatted("Unable to create renderbuffer %s", t.name);
            return false;
        }
        // Render buffers share the texture registry, so fbo attachments find them with the same
        // lookup as textures.
        textureRegistry().add(t.name, buffer);
        showProgress(progress += step);
    }

    for (TiXmlElement* e = section->FirstChildElement("fbo"); e; e = e->NextSiblingElement("fbo")) {
        const char* name = e->Attribute("name");
        if (!name) {
            log().writeLine("FBO without name");
            return false;
        }
        Ref<Framebuffer> framebuffer(new Framebuffer());
        for (TiXmlElement* a = e->FirstChildElement("attachment"); a;
             a = a->NextSiblingElement("attachment")) {
            const char* type = a->Attribute("type");
            const char* buffer = a->Attribute("buffer");
            Attachment attachment;
            // An unknown or missing type fails the whole section. attachment is only read after a
            // successful lookup.
            if (!lookupName(kAttachments, type, attachment)) {
                log().writeFormatted("FBO %s unknown attachment type %s", name, type ? type : "");
                return false;
            }
            // A missing buffer attribute is reported like a name that is not registered.
            Ref<Texture> texture = buffer ? textureRegistry().get(buffer) : Ref<Texture>();
            if (!texture) {
                log().writeFormatted("Unable to find attachment %s FBO %s", buffer ? buffer : "", name);
                return false;
            }
            framebuffer->setAttachment(attachment, texture.get());
        }
        // Created only after every attachment is set, so all of them are in place when it is
        // built.
        if (!framebuffer->create()) {
            log().writeFormatted("Unable to create FBO %s", name);
            return false;
        }
        framebufferRegistry().add(name, framebuffer);
        showProgress(progress += step);
    }
    return true;
}

bool ContentManifest::loadShaders(TiXmlElement* section) {
    // Starts where the framebuffer share ends and adds up to another 0.1.
    float progress = 0.1f;
    const float step = progressStep(section, 0.1f);
    Ref<ShaderLoader> loader(new ShaderLoader("data/shaders/"));

    for (TiXmlElement* e = section->FirstChildElement("program"); e; e = e->NextSiblingElement("program")) {
        static const char* const stageNames[5] = {"vert", "geom", "frag", "tess", "comp"};
        bool on[5] = {false, false, false, false, false};
        bool anyPresent = false;
        // Any stage attribute counts as present, but only "yes" turns a stage on. Example:
        // geom="no" alone turns off the vert+frag default, so a plain program is then rejected.
        for (int i = 0; i < 5; ++i) {
            const char* value = e->Attribute(stageNames[i]);
            if (value) anyPresent = true;
            on[i] = value && std::strcmp(value, "yes") == 0;
        }
        if (!anyPresent) on[0] = on[2] = true;
        const bool vert = on[0], geom = on[1], frag = on[2], tess = on[3], comp = on[4];

        const char* name = e->Attribute("name");
        if (!name) {
            log().writeLine("Program without name");
            return false;
        }

        TiXmlElement* feedback = e->FirstChildElement("feedback");
        TransformFeedbackMode mode = TransformFeedbackMode::Interleaved;
        std::vector<std::string> varyings;
        if (feedback) {
            const char* type = feedback->Attribute("type");
            // Any other type, or none, stays Interleaved.
            if (type && std::strcmp(type, "separate") == 0) mode = TransformFeedbackMode::Separate;
            for (TiXmlElement* v = feedback->FirstChildElement("varying"); v;
                 v = v->NextSiblingElement("varying")) {
                const char* varying = v->Attribute("name");
                if (!varying) {
                    log().writeFormatted("Feedback varying without name: %s", name);
                    return false;
                }
                varyings.push_back(varying);
            }
        }

        std::vector<std::pair<std::string, SamplerState>> samplers;
        if (!readProgramSamplers(e, name, samplers)) return false;

        // Example: name "marrow/voxelscape" gives files such as
        // "data/shaders/marrow/voxelscape.vert".
        const std::string base = std::string("data/shaders/") + name;
        Ref<Program> program(new Program(name));
        auto attach = [&](ShaderStage stage, const char* extension) {
            Ref<Shader> shader = loader->load(base + extension, stage);
            if (shader) program->setShader(stage, shader.get());
            return bool(shader);
        };
        // A stage the program is built from must load: without it the rest
        // may still link into a program that draws nothing useful. Only the
        // feedback programs' geometry stage is optional.
        bool linked = false;
        // A feedback child overrides the stage attributes. The vertex stage must load, while the
        // geometry stage's result is ignored.
        if (feedback) {
            const bool loaded = attach(ShaderStage::Vertex, ".vert");
            attach(ShaderStage::Geometry, ".geom");
            std::vector<const char*> names;
            for (const std::string& v : varyings) names.push_back(v.c_str());
            // With no varyings, a null array is passed instead of a pointer to an empty vector.
            linked = loaded && program->compile(static_cast<int32_t>(names.size()),
                                                names.empty() ? nullptr : names.data(), mode);
        } else if (comp) {
            linked = attach(ShaderStage::Compute, ".comp") && program->compile();
        } else if (tess) {
            bool loaded = attach(ShaderStage::Vertex, ".vert");
            // attach sits left of &&, so every stage is tried even after an earlier one failed.
            loaded = attach(ShaderStage::TessControl, ".ctrl") && loaded;
            loaded = attach(ShaderStage::TessEvaluation, ".eval") && loaded;
            loaded = attach(ShaderStage::Fragment, ".frag") && loaded;
            linked = loaded && program->compile();
        } else if (!vert || !frag) {
            log().writeFormatted("Program without valid shader setup: %s", name);
            return false;
        } else {
            bool loaded = attach(ShaderStage::Vertex, ".vert");
            loaded = attach(ShaderStage::Fragment, ".frag") && loaded;
            if (geom) loaded = attach(ShaderStage::Geometry, ".geom") && loaded;
            linked = loaded && program->compile();
        }
        if (!linked) {
            log().writeFormatted("Unable to load program %s", name);
            return false;
        }
        // Registered before the samplers are attached. The loop below fetches the program back
        // from the registry.
        programRegistry().add(name, program);

        // Sampler objects go to the program only on NVIDIA's driver, where they
        // were tuned; other drivers keep the textures' own state.
        if (!samplers.empty() && !vendorIsNotNvidia) {
            Ref<Program> registered = programRegistry().get(name);
            for (auto& [samplerName, state] : samplers) {
                // A sampler the program does not use is logged and skipped; it does not fail the
                // load.
                if (!registered->findSampler(samplerName)) {
                    log().writeFormatted("Unable to map sampler %s to program (probably harmless): %s",
                                         samplerName.c_str(), name);
                    continue;
                }
                registered->attachSampler(samplerName, state);
            }
        }
        showProgress(progress += step);
    }
    return true;
}

bool ContentManifest::loadTextures(TiXmlElement* section) {
    // Textures take the largest share, 0.6, starting at 0.2.
    float progress = 0.2f;
    const float step = progressStep(section, 0.6f);

    // Byte alignment lets rows of any byte width upload unpadded. An RGB row of 3 × width bytes is
    // an example.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    checkGLError(__LINE__, "ContentManifest::loadTextures", kSource);

    // Every 2D image is mipmapped: the loaders build the chain from the
    // decoded pixels as they make the texture.
    Ref<PNGLoader> png(new PNGLoader());
    Ref<JPEGLoader> jpeg(new JPEGLoader());
    png->setMipmaps(true);
    jpeg->setMipmaps(true);

    TiXmlElement* first = section->FirstChildElement("image");
    // Iteration starts at the first image, or at the first cubemap when there are no images, and
    // then covers every sibling element after it.
    if (!first) first = section->FirstChildElement("cubemap");

    // The images decode on worker threads, in file order, while this thread
    // makes textures of those already done; an entry the loop below refuses
    // is not decoded.
    std::vector<ImagePrefetcher::Job> jobs;
    // One slot per element visited, holding that element's job index or kNoJob, so the second loop
    // can find each job by position.
    std::vector<size_t> jobOf;
    constexpr size_t kNoJob = ~size_t(0);
    for (TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        const char* file = e->Attribute("file");
        jobOf.push_back(kNoJob);
        // Cubemaps and entries without a name or file get no job. The second loop handles them
        // itself.
        if (!name || !file || !startsWith(e->Value(), "image")) continue;
        ImagePrefetcher::Job job;
        job.path = std::string("data/textures/") + file;
        // JPEG is used only when the PNG loader declines the path. A path that neither loader
        // takes gets no job.
        job.jpeg = !png->canLoad(job.path);
        if (job.jpeg && !jpeg->canLoad(job.path)) continue;
        const char* premult = e->Attribute("premult");
        // Premultiplication applies only to PNG images with premult="yes".
        job.premultiply = !job.jpeg && premult && std::strcmp(premult, "yes") == 0;
        jobOf.back() = jobs.size();
        jobs.push_back(std::move(job));
    }
    // Without a worker the images decode here, as they are taken.
    ImagePrefetcher prefetcher;
    prefetcher.start(std::move(jobs), true);

    size_t index = 0;
    // index advances over the same elements as the first loop, so jobOf[index] belongs to e.
    for (TiXmlElement* e = first; e; e = e->NextSiblingElement(), ++index) {
        const char* name = e->Attribute("name");
        const char* file = e->Attribute("file");
        if (!name || !file) {
            log().writeLine("malformed image/cubemap element");
            return false;
        }
        const std::string path = std::string("data/textures/") + file;
        const char* kind = e->Value();
        Ref<Texture> texture;
        if (startsWith(kind, "image")) {
            ImageLoader* loader = nullptr;
            if (png->canLoad(path))
                loader = png.get();
            else if (jpeg->canLoad(path))
                loader = jpeg.get();
            if (!loader) {
                log().writeFormatted("ERROR! Unable to find suitable loader for %s\n", path.c_str());
                return false;
            }
            // Every image a loader takes has its job.
            PreparedImage prepared;
            // If take fails, texture stays null and the entry is refused below.
            if (prefetcher.take(jobOf[index], prepared)) texture = loader->createPreparedTexture(prepared);
        } else if (startsWith(kind, "cubemap")) {
            texture = loadCubeMap(*png, path);
        }
        if (!texture) {
            log().writeFormatted("Unable to load image/cubemap %s\n", name);
            return false;
        }
        // Registered before its sampling state is read, so a bad sampler child fails the load with
        // the texture already registered.
        textureRegistry().add(name, texture);

        TextureState state = defaultTextureState(*texture);
        // Each texture starts from the configured anisotropy. Its sampler may lower it.
        float textureAnisotropy = anisotropy_;
        if (!readTextureSampler(e, state, textureAnisotropy)) return false;
        texture->bind();
        texture->setTextureState(state);
        const bool is2D = texture->type() == TextureType::Texture2D;
        // Anisotropy is only set on 2D textures, and only above 1.
        if (is2D && textureAnisotropy > 1.0f) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, textureAnisotropy);
            checkGLError(__LINE__, "ContentManifest::loadTextures", kSource);
        }
        texture->unbind();
        showProgress(progress += step);
    }
    return true;
}

bool ContentManifest::readTextureSampler(TiXmlElement* e, TextureState& state, float& anisotropy) {
    TiXmlElement* sampler = e->FirstChildElement("sampler");
    if (!sampler) return true;
    if (TiXmlElement* filtering = sampler->FirstChildElement("filtering")) {
        const char* mag = filtering->Attribute("mag");
        const char* min = filtering->Attribute("min");
        if (!mag && !min) {
            log().writeLine("Unable to find filtering attributes");
            return false;
        }
        float value = 0.0f;
        // Only used when anisotropy is on (above 1). Example: configured 8, maximum 16 and
        // anisotropic="0.25" give min(8, 0.25 × 16 + 1) = 5.
        if (filtering->QueryFloatAttribute("anisotropic", &value) == TIXML_SUCCESS && anisotropy_ > 1.0f)
            anisotropy = std::min(anisotropy_, value * maxAnisotropy_ + 1.0f);
        lookupName(kFilters, mag, state.magFilter);
        lookupName(kFilters, min, state.minFilter);
    }
    if (TiXmlElement* wrap = sampler->FirstChildElement("wrap")) {
        const char* s = wrap->Attribute("s");
        const char* t = wrap->Attribute("t");
        const char* r = wrap->Attribute("r");
        if (!s && !t && !r) {
            log().writeLine("Unable to find wrap attributes");
            return false;
        }
        lookupName(kWraps, s, state.wrapS);
        lookupName(kWraps, t, state.wrapT);
        lookupName(kWraps, r, state.wrapR);
    }
    return true;
}

bool ContentManifest::loadModels(TiXmlElement* section) {
    // Models fill the last 0.2 of progress, starting at 0.8.
    float progress = 0.8f;
    const float step = progressStep(section, 0.2f);
    Ref<RAWMeshLoader> loader(new RAWMeshLoader());
    for (TiXmlElement* e = section->FirstChildElement("mesh"); e; e = e->NextSiblingElement("mesh")) {
        const char* name = e->Attribute("name");
        const char* file = e->Attribute("file");
        if (!name || !file) {
            log().writeLine("Unable to find mesh attributes");
            return false;
        }
        // Mesh files are taken relative to "data/models/".
        Ref<Mesh> mesh = loader->loadMesh(std::string("data/models/") + file);
        if (!mesh) {
            log().writeFormatted("Unable to load mesh %s", file);
            return false;
        }
        meshRegistry().add(name, mesh);
        showProgress(progress += step);
    }
    return true;
}
}  // namespace ember
