// The Tunnel part's own images:
//
// - "walker-diff" (RGBA, the specular level in alpha) and "walker-spec": the
//   walkers' clothes and skin as an atlas of eight horizontal bands, one
//   material each (TunnelFigures::Band): two coats, two pairs of trousers and
//   the scarf woven from the toolkit's cloth recipe, leather shoes, skin and
//   hair made here;
// - "endtext": the closing card, 1280 x 720, added over the last picture by
//   "marrow/loading": black is nothing; the production in spaced Inter
//   capitals, a rule from teal to amber, the group, the crafts, the engine.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Fonts.h"
#include "Generator.h"
#include "ImageWriter.h"
#include "MaterialTextures.h"
#include "TextRenderer.h"
#include "TileNoise.h"
#include "TunnelFigures.h"

namespace qmgen {
namespace {

constexpr int kAtlasSize = 512;

// Leather, skin, hair: smooth materials with a little structure.
Material smoothMaterial(uint32_t colour, float specular, float variation, int period, uint32_t seed) {
    Material m(kAtlasSize);
    const Rgb base = hexColor(colour);
    for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
            const float u = (x + 0.5f) / kAtlasSize, v = (y + 0.5f) / kAtlasSize;
            const float n = TileNoise::fbm(u, v, period, 4, 0.55f, seed);
            const float fine = TileNoise::fbm(u, v, period * 8, 2, 0.5f, seed + 1);
            const size_t p = m.at(x, y);
            m.albedo[p] = base * (1.0f + variation * n + 0.3f * variation * fine);
            m.specular[p] = std::clamp(specular * (1.0f + 0.5f * fine), 0.0f, 1.0f);
            m.height[p] = 0.4f * fine;
        }
    return m;
}

// Hair: fine streaks running along v.
Material hair() {
    Material m(kAtlasSize);
    const Rgb base = hexColor(0x231a15);
    for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
            const float u = (x + 0.5f) / kAtlasSize, v = (y + 0.5f) / kAtlasSize;
            const float strands = TileNoise::fbm(u, v, 96, 2, 2, 0.6f, 611u);
            const size_t p = m.at(x, y);
            m.albedo[p] = base * (0.85f + 0.35f * strands);
            m.specular[p] = std::clamp(0.3f + 0.25f * strands, 0.0f, 1.0f);
        }
    return m;
}

bool writeWalkerAtlas(const std::string& dir) {
    std::vector<Material> bands(TunnelFigures::BandCount);
    bands[TunnelFigures::CoatA] = MaterialTextures::cloth(kAtlasSize, 501u, 0x2f333a);
    bands[TunnelFigures::TrousersA] = MaterialTextures::cloth(kAtlasSize, 502u, 0x24272c);
    bands[TunnelFigures::Shoes] = smoothMaterial(0x151312, 0.3f, 0.12f, 6, 503u);
    bands[TunnelFigures::Skin] = smoothMaterial(0xb48468, 0.22f, 0.08f, 5, 504u);
    bands[TunnelFigures::Hair] = hair();
    bands[TunnelFigures::CoatB] = MaterialTextures::cloth(kAtlasSize, 506u, 0x2d4c55);
    bands[TunnelFigures::TrousersB] = MaterialTextures::cloth(kAtlasSize, 507u, 0x38312b);
    bands[TunnelFigures::Scarf] = MaterialTextures::cloth(kAtlasSize, 508u, 0xb4601c);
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

// Sets text with its ink centred on cx into a fresh mask.
Mask centred(TextRenderer& font, int w, int h, const std::string& text, float cx, float baseline,
             float tracking) {
    Mask m(w, h);
    const TextExtent e = font.measure(text, tracking);
    font.draw(m, cx - (e.inkLeft + e.inkRight) * 0.5f, baseline, text, tracking);
    return m;
}

bool writeEndText(const std::string& dir) {
    TextRenderer light, medium;
    if (!light.open(Fonts::files(Fonts::InterLight)) || !medium.open(Fonts::files(Fonts::InterMedium)))
        return false;
    const int w = 1280, h = 720;
    const float cx = w * 0.5f;
    Canvas card(w, h, Rgb(0, 0, 0));

    // The production, large and airy, with a faint warm halo.
    light.setPixelSize(58.0f);
    const float titleBase = 190.0f;
    Mask title = centred(light, w, h, "MARROWGATE", cx, titleBase, 0.42f);
    Mask halo = title;
    halo.blur(10.0f);
    card.addLight(halo, hexColor(0xff9a3a) * 0.18f);
    card.paint(title, hexColor(0xf1e9dd));

    // The rule: teal into amber, soft at the ends.
    Mask rule(w, h);
    drawHorizontalBar(rule, cx - 170.0f, cx + 170.0f, titleBase + 30.0f, 1.3f, 70.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = rule.at(x, y);
            if (a <= 0.0f) continue;
            const float t = smoothstep(cx - 170.0f, cx + 170.0f, x + 0.5f);
            card.at(x, y) = card.at(x, y) + mix(hexColor(0x3fd7e6), hexColor(0xffb347), t) * a;
        }

    medium.setPixelSize(15.0f);
    card.paint(centred(medium, w, h, "A REAL-TIME PRODUCTION BY", cx, titleBase + 68.0f, 0.42f),
               hexColor(0x8f9aa8));
    medium.setPixelSize(30.0f);
    Mask group = centred(medium, w, h, "QUILLMOOR", cx, titleBase + 112.0f, 0.5f);
    Mask groupHalo = group;
    groupHalo.blur(8.0f);
    card.addLight(groupHalo, hexColor(0xff7a1a) * 0.12f);
    card.paint(group, hexColor(0xffb347));
    medium.setPixelSize(13.0f);
    medium.setHinting(true);
    card.paint(centred(medium, w, h, "CODE   MUSIC   DIRECTION   DESIGN", cx, titleBase + 152.0f, 0.38f),
               hexColor(0x7d8896));
    card.paint(centred(medium, w, h, "ENGINE  \u00b7  EMBERLINE", cx, titleBase + 178.0f, 0.38f),
               hexColor(0x5fb9c4));
    return writePNG(dir + "/endtext.png", card.toImage8(0.0f));
}

bool writeTunnelTextures(const std::string& dataDir) {
    const std::string dir = dataDir + "/textures";
    return writeWalkerAtlas(dir) && writeEndText(dir);
}

}  // namespace

QM_CONTENT_GENERATOR("tunnel-textures", writeTunnelTextures);

}  // namespace qmgen
