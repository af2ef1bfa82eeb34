// The Tunnel walkers' clothes and skin: "walker-diff" (RGBA, the specular
// level in alpha) and "walker-spec", an atlas of eight horizontal bands, one
// material each (TunnelFigures::Band). The two people must part at a glance
// under the cyan beams, which flatten hue, so they differ in value first: a
// near-black wool coat and felt hat over charcoal trousers; a lighter tan
// jacket over dark denim, a deep red scarf. Cloth is the toolkit's woven
// recipe; leather, skin and hair are made here.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Generator.h"
#include "ImageWriter.h"
#include "MaterialTextures.h"
#include "TileNoise.h"
#include "TunnelFigures.h"

namespace qmgen {
namespace {

constexpr int kAtlasSize = 512;

// Leather and skin: smooth materials with a little structure.
Material smoothMaterial(uint32_t colour, float specular, float variation, int period, uint32_t seed) {
    Material m(kAtlasSize);
    const Rgb base = hexColor(colour);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float n = TileNoise::fbm(u, v, period, 4, 0.55f, seed);
        const float fine = TileNoise::fbm(u, v, period * 8, 2, 0.5f, seed + 1);
        m.albedo[p] = base * (1.0f + variation * n + 0.3f * variation * fine);
        m.specular[p] = std::clamp(specular * (1.0f + 0.5f * fine), 0.0f, 1.0f);
        m.height[p] = 0.4f * fine;
    });
    return m;
}

// Hair and the hat's felt: fine streaks running along v, a soft sheen.
Material hair() {
    Material m(kAtlasSize);
    const Rgb base = hexColor(0x1e1713);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float strands = TileNoise::fbm(u, v, 96, 2, 2, 0.6f, 611u);
        m.albedo[p] = base * (0.85f + 0.35f * strands);
        m.specular[p] = std::clamp(0.28f + 0.25f * strands, 0.0f, 1.0f);
    });
    return m;
}

bool writeWalkerAtlas(const std::string& dataDir) {
    const std::string dir = dataDir + "/textures";
    std::vector<Material> bands(TunnelFigures::BandCount);
    bands[TunnelFigures::CoatA] = MaterialTextures::cloth(kAtlasSize, 501u, 0x24272d);
    bands[TunnelFigures::TrousersA] = MaterialTextures::cloth(kAtlasSize, 502u, 0x303236);
    bands[TunnelFigures::Shoes] = smoothMaterial(0x16110e, 0.45f, 0.12f, 6, 503u);
    bands[TunnelFigures::Skin] = smoothMaterial(0x9a6450, 0.2f, 0.07f, 5, 504u);
    bands[TunnelFigures::Hair] = hair();
    bands[TunnelFigures::CoatB] = MaterialTextures::cloth(kAtlasSize, 506u, 0x7a6248);
    bands[TunnelFigures::TrousersB] = MaterialTextures::cloth(kAtlasSize, 507u, 0x2a3346);
    bands[TunnelFigures::Scarf] = MaterialTextures::cloth(kAtlasSize, 508u, 0x80241c);
    Material atlas(kAtlasSize);
    const int rows = kAtlasSize / TunnelFigures::BandCount;
    for (int b = 0; b < TunnelFigures::BandCount; ++b)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < kAtlasSize; ++x) {
                const size_t from = bands[static_cast<size_t>(b)].at(x, y);
                const size_t to = atlas.at(x, b * rows + y);
                atlas.albedo[to] = bands[static_cast<size_t>(b)].albedo[from];
                atlas.specular[to] = bands[static_cast<size_t>(b)].specular[from];
                atlas.height[to] = bands[static_cast<size_t>(b)].height[from];
            }
    return writePNG(dir + "/walker-diff.png", MaterialTextures::diffuseImage(atlas)) &&
           writePNG(dir + "/walker-spec.png", MaterialTextures::specularImage(atlas));
}

}  // namespace

QM_CONTENT_GENERATOR("walker-textures", writeWalkerAtlas);

}  // namespace qmgen
