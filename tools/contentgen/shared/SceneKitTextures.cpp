// The material texture sets of the scene-file parts and the small images their
// programs sample, all named in the manifest:
//
// - "metal-diff" (RGBA with the specular level in alpha), "metal-spec",
//   "metal-dot3": polished metal, 512 x 512, tiling (the head's chrome, the
//   road's metal). The other recipes of MaterialTextures (plaster,
//   wallpaper, aged wood, brushed metal, concrete, asphalt, cloth) become the
//   parts' own named sets ("house-diff", "walker-diff", ...), written by the
//   parts' generators; the toolkit tests render every recipe on turntables;
// - the house's "house" (wallpaper), "house2" (plaster) and "house3" (aged
//   wood) diffuse and specular maps, 512 x 512, tiling, and "house2-inv-diff"
//   (the plaster, cold and dark);
// - the voxel cubes' panel: "cube2-diff", "cube2-spec", "cube2-dot3" and the
//   pale "cube2w-diff";
// - "default-dot3" (a flat normal), "white", "saltogpepper" (per-texel noise
//   for the dust), "particle2" (a soft mote), "projlight" (the projectors'
//   slide), "shape" (the light cone's cross-section), "line-01" (the line
//   overlay's colour ramp, teal through amber to white).
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "Generator.h"
#include "ImageWriter.h"
#include "MaterialTextures.h"
#include "TileNoise.h"

namespace qmgen {
namespace {

constexpr int kMaterialSize = 512;

uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

Image8 solid(int size, int channels, const uint8_t* value) {
    Image8 img{size, size, channels, std::vector<uint8_t>(size_t(size) * size * channels)};
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = value[i % channels];
    return img;
}

// A soft round mote: bright core, long gentle falloff, zero at the rim.
Image8 particle(int size) {
    Image8 img{size, size, 4, std::vector<uint8_t>(size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2.0f - 1.0f, v = (y + 0.5f) / size * 2.0f - 1.0f;
            const float r2 = u * u + v * v;
            const float a = std::max(0.0f, 1.0f - r2);
            const float glow = a * a * (0.6f * std::exp(-r2 * 6.0f) + 0.4f);
            uint8_t* p = &img.pixels[(size_t(y) * size + x) * 4];
            p[0] = byte(1.0f), p[1] = byte(0.95f), p[2] = byte(0.88f), p[3] = byte(glow);
        }
    return img;
}

// The projectors' slide: a warm beam through a window of four panes with
// dusty glass, falling off towards its rim. The projection shows the central
// half of the image, so the panes fill that half.
Image8 projector(int size) {
    Image8 img{size, size, 3, std::vector<uint8_t>(size_t(size) * size * 3)};
    const Rgb warm = hexColor(0xffb347), hot = hexColor(0xfff1d8);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            const float cu = (u - 0.5f) * 2.0f,
                        cv = (v - 0.5f) * 2.0f;  // -1..1, the projected half is |c| < 0.5
            const float r = std::sqrt(cu * cu + cv * cv) * 2.0f;
            const float spot = std::pow(std::max(0.0f, 1.0f - r * r), 1.5f);
            const float mullion = std::min(smoothstep(0.012f, 0.022f, std::fabs(cu)),
                                           smoothstep(0.012f, 0.022f, std::fabs(cv)));
            const float frame = 1.0f - smoothstep(0.38f, 0.4f, std::max(std::fabs(cu), std::fabs(cv)));
            const float dust = 0.82f + 0.18f * TileNoise::fbm(u, v, 8, 4, 0.6f, 91u);
            const float light = spot * mullion * (0.25f + 0.75f * frame) * dust;
            const Rgb c = mix(warm, hot, std::exp(-r * r * 4.0f)) * light;
            uint8_t* p = &img.pixels[(size_t(y) * size + x) * 3];
            p[0] = byte(linearToSrgb(c.r)), p[1] = byte(linearToSrgb(c.g)), p[2] = byte(linearToSrgb(c.b));
        }
    return img;
}

// The cone's cross-section: a disc, brighter toward its soft rim (a beam seen
// through dust is densest at its edge), black outside.
Image8 coneShape(int size) {
    Image8 img{size, size, 1, std::vector<uint8_t>(size_t(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2.0f - 1.0f, v = (y + 0.5f) / size * 2.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            const float disc = 1.0f - smoothstep(0.85f, 0.98f, r);
            img.pixels[size_t(y) * size + x] = byte(disc * (0.55f + 0.45f * r * r));
        }
    return img;
}

// The line overlay's colour along the lines: dark teal, cyan, amber, a white
// tip; 256 x 4 so it samples as a ramp.
Image8 lineRamp() {
    const int w = 256, h = 4;
    Image8 img{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
    const Rgb stops[5] = {hexColor(0x07090d), hexColor(0x1a7f8c), hexColor(0x3fd7e6), hexColor(0xff7a1a),
                          hexColor(0xffffff)};
    const float at[5] = {0.0f, 0.3f, 0.55f, 0.85f, 1.0f};
    for (int x = 0; x < w; ++x) {
        const float t = x / float(w - 1);
        int k = 0;
        while (k < 3 && t > at[k + 1]) ++k;
        const Rgb c = mix(stops[k], stops[k + 1], smoothstep(at[k], at[k + 1], t));
        for (int y = 0; y < h; ++y) {
            uint8_t* p = &img.pixels[(size_t(y) * w + x) * 3];
            p[0] = byte(linearToSrgb(c.r)), p[1] = byte(linearToSrgb(c.g)), p[2] = byte(linearToSrgb(c.b));
        }
    }
    return img;
}

Image8 saltAndPepper(int size) {
    Image8 img{size, size, 1, std::vector<uint8_t>(size_t(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.pixels[size_t(y) * size + x] = byte(TileNoise::hash(x, y, 4242u));
    return img;
}

bool writeSceneKitTextures(const std::string& dataDir) {
    const std::string dir = dataDir + "/textures";
    const int n = kMaterialSize;
    // Each set is computed and written by a task of its own: the sets share
    // nothing, so the files are the same whatever the order they finish in.
    const std::vector<std::pair<std::string, std::function<Material()>>> sets = {
        {"metal", [n] { return MaterialTextures::polishedMetal(n, 11); }},
        // The voxel cubes: the dark panel's full set (the pale variant's diffuse below).
        {"cube2", [] { return MaterialTextures::cubePanel(256, 19, false); }},
    };
    std::vector<std::future<bool>> done;
    for (const auto& [name, make] : sets)
        done.push_back(std::async(std::launch::async, [&dir, name = name, make = make] {
            return MaterialTextures::write(make(), dir, name);
        }));
    bool ok = true;
    for (std::future<bool>& f : done) ok = f.get() && ok;
    if (!ok) return false;
    // The house's walls and woodwork, shared by every part that builds rooms or streets from
    // the house pieces: faded damask, warm plaster, aged boards. Their materials bump with
    // "default-dot3", so only the diffuse and specular maps are written.
    const std::vector<std::pair<std::string, std::function<Material()>>> houseSets = {
        {"house", [n] { return MaterialTextures::wallpaper(n, 23, 0x8c6f55, 0xb59a74); }},
        {"house2", [n] { return MaterialTextures::tinted(MaterialTextures::plaster(n, 29), 0xd8c8ae); }},
        {"house3", [n] { return MaterialTextures::agedWood(n, 31); }},
    };
    std::vector<std::future<bool>> houses;
    for (const auto& [name, make] : houseSets)
        houses.push_back(std::async(std::launch::async, [&dir, name = name, make = make] {
            const Material m = make();
            return writePNG(dir + "/" + name + "-diff.png", MaterialTextures::diffuseImage(m)) &&
                   writePNG(dir + "/" + name + "-spec.png", MaterialTextures::specularImage(m));
        }));
    for (std::future<bool>& f : houses) ok = f.get() && ok;
    if (!ok) return false;
    // The house's plaster at night: the same structure, cold and dark, for the rooms and
    // streets the cooler parts build from the house pieces.
    if (!writePNG(dir + "/house2-inv-diff.png", MaterialTextures::diffuseImage(MaterialTextures::tinted(
                                                    MaterialTextures::plaster(n, 29), 0x3a4350))))
        return false;
    if (!writePNG(dir + "/cube2w-diff.png",
                  MaterialTextures::diffuseImage(MaterialTextures::cubePanel(256, 19, true))))
        return false;
    const uint8_t flat[3] = {128, 128, 255}, white[4] = {255, 255, 255, 255};
    return writePNG(dir + "/default-dot3.png", solid(8, 3, flat)) &&
           writePNG(dir + "/white.png", solid(8, 4, white)) &&
           writePNG(dir + "/saltogpepper.png", saltAndPepper(256)) &&
           writePNG(dir + "/particle2.png", particle(64)) &&
           writePNG(dir + "/projlight.png", projector(256)) && writePNG(dir + "/shape.png", coneShape(128)) &&
           writePNG(dir + "/line-01.png", lineRamp());
}

}  // namespace

QM_CONTENT_GENERATOR("scene-kit-textures", writeSceneKitTextures);

}  // namespace qmgen
