// The House's own texture sets, written into data/textures:
//
// - "furniture-diff" (RGBA: sRGB albedo, specular level in alpha),
//   "furniture-spec", "furniture-dot3": the furniture atlas of
//   FurnitureAtlas.h, 2048 x 2048. Fabrics in the palette's warm and cool
//   (deep teal, oxblood, ochre velvet), walnut and oak with their grain,
//   the floors' aged planks, brass, marble and soot for the hearth, linen
//   shades, leather, iron, bark; a rug with border, field lattice and
//   medallion; sixteen book spines with gilt bands and title labels; the
//   mirror's dark glass; a night landscape for the picture;
// - "housewall-diff", "housewall-spec": the House's damask, 512 x 512,
//   tiling at one repeat per metre, its motif strong enough to read across
//   the hall under lamp light (the other parts keep their "house" paper).
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "Canvas.h"
#include "FurnitureAtlas.h"
#include "Generator.h"
#include "ImageWriter.h"
#include "MaterialTextures.h"
#include "TileNoise.h"

namespace qmgen {
namespace {

constexpr float kTwoPi = 6.2831853f;

// One texel of a region: linear albedo, specular level, relief (in texels of
// the normal map's slope).
struct Texel {
    Rgb albedo;
    float specular = 0.0f;
    float height = 0.0f;
};

// Cabinet wood: continuous flat-sawn grain along u (no planks), growth rings
// as soft dark bands, fine pores, a varnish that shines.
Material cabinetWood(int size, uint32_t seed, uint32_t lightHex, uint32_t darkHex, float varnish) {
    Material m(size);
    const Rgb light = hexColor(lightHex), dark = hexColor(darkHex);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float warp = TileNoise::fbm(u, v, 1, 3, 4, 0.5f, seed);
        const float rings = v * 11.0f + 1.0f * warp + 0.25f * TileNoise::fbm(u, v, 2, 6, 2, 0.5f, seed + 1);
        const float ring = std::pow(0.5f + 0.5f * std::sin(kTwoPi * rings), 3.0f);
        const float streak = TileNoise::fbm(u, v, 3, 96, 3, 0.6f, seed + 2);
        const float pore = std::max(0.0f, TileNoise::fbm(u, v, 24, 384, 2, 0.5f, seed + 3) - 0.25f);
        const float figure = clamp01(0.5f + 0.7f * TileNoise::fbm(u, v, 2, 4, 3, 0.5f, seed + 4));
        Rgb c = mix(light, dark, clamp01(0.25f + 0.5f * ring + 0.3f * streak + 0.2f * (figure - 0.5f)));
        c = c * (1.0f - 0.9f * pore);
        m.albedo[p] = c;
        m.specular[p] = clamp01(varnish - 0.12f * ring - 0.3f * pore);
        m.height[p] = 0.5f * ring + 0.35f * streak - 1.5f * pore;
    });
    m.bumpStrength = 1.0f;
    return m;
}

// Velvet: the pile crushed in soft patches that catch the light differently,
// a fine fibre texture, a faint rib; it shines a little where the pile lies.
Material velvet(int size, uint32_t seed, uint32_t colourHex) {
    Material m(size);
    const Rgb base = hexColor(colourHex);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float crush = TileNoise::fbm(u, v, 3, 5, 0.55f, seed);
        const float nap = TileNoise::fbm(u, v, 12, 3, 0.5f, seed + 1);
        const float fibre = TileNoise::hash(x, y, seed + 2) - 0.5f;
        const float rib = std::sin(kTwoPi * v * float(size / 4));
        const float lift = clamp01(0.5f + 0.9f * crush);
        m.albedo[p] = base * (0.72f + 0.5f * lift + 0.08f * nap + 0.1f * fibre + 0.03f * rib);
        m.specular[p] = clamp01(0.06f + 0.1f * lift * lift);
        m.height[p] = 0.35f * crush + 0.2f * fibre + 0.08f * rib;
    });
    m.bumpStrength = 1.0f;
    return m;
}

// Polished stone: a pale warm ground with grey veins swept across it.
Material marble(int size, uint32_t seed) {
    Material m(size);
    const Rgb ground = hexColor(0xd9d1c4), vein = hexColor(0x7d7a78), cloud = hexColor(0xbdb3a4);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float warp = TileNoise::fbm(u, v, 3, 5, 0.55f, seed);
        const float a = std::fabs(std::sin(kTwoPi * (2.0f * u + v + 0.9f * warp)));
        const float b = std::fabs(std::sin(kTwoPi * (u - 3.0f * v + 0.6f * warp + 0.3f)));
        const float veins =
            std::max(1.0f - smoothstep(0.0f, 0.07f, a), 0.6f * (1.0f - smoothstep(0.0f, 0.04f, b)));
        const float clouds = clamp01(0.5f + TileNoise::fbm(u, v, 2, 4, 0.5f, seed + 1));
        m.albedo[p] = mix(mix(ground, cloud, 0.5f * clouds), vein, 0.7f * veins);
        m.specular[p] = 0.55f - 0.15f * veins;
        m.height[p] = -0.3f * veins;
    });
    return m;
}

// Fired brick and soot: the firebox's blackened lining.
Material soot(int size, uint32_t seed) {
    Material m(size);
    const Rgb black = hexColor(0x1b1714), brown = hexColor(0x3a2a20);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float row = v * 8.0f;
        const float course = std::floor(row);
        const float brickU = fract(u * 4.0f + (int(course) % 2 ? 0.5f : 0.0f));
        const float joint =
            std::min(smoothstep(0.0f, 0.04f, fract(row)) * smoothstep(0.0f, 0.04f, 1.0f - fract(row)),
                     smoothstep(0.0f, 0.02f, brickU) * smoothstep(0.0f, 0.02f, 1.0f - brickU));
        const float smoke = clamp01(0.5f + TileNoise::fbm(u, v, 3, 4, 0.55f, seed));
        m.albedo[p] = mix(brown, black, 0.4f + 0.6f * smoke) * (0.5f + 0.5f * joint);
        m.specular[p] = 0.04f;
        m.height[p] = 1.5f * joint + 0.2f * TileNoise::hash(x, y, seed + 1);
    });
    return m;
}

// Leather: a dark tan hide, creased in cells, rubbed lighter on the rises.
Material leather(int size, uint32_t seed) {
    Material m(size);
    const Rgb hide = hexColor(0x5c3220), rubbed = hexColor(0x8a5a38);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const TileNoise::Cells c = TileNoise::cells(u, v, 28, seed);
        const float crease = 1.0f - smoothstep(0.0f, 0.12f, c.f2 - c.f1);
        const float rub = clamp01(0.5f + TileNoise::fbm(u, v, 3, 4, 0.5f, seed + 1));
        m.albedo[p] = mix(hide, rubbed, 0.35f * rub * rub) * (1.0f - 0.35f * crease);
        m.specular[p] = clamp01(0.3f - 0.15f * crease);
        m.height[p] = -1.0f * crease + 0.2f * rub;
    });
    return m;
}

// Bark: deep furrows running along the log, grey-brown and dry.
Material bark(int size, uint32_t seed) {
    Material m(size);
    const Rgb ridge = hexColor(0x4a3c30), furrow = hexColor(0x1e1712);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const TileNoise::Cells c = TileNoise::cells(u * 0.999f, v, 10, seed);
        const float f = TileNoise::fbm(u, v, 2, 16, 3, 0.5f, seed + 1);
        const float groove = clamp01(0.5f + 1.2f * f) * (1.0f - smoothstep(0.0f, 0.3f, c.f2 - c.f1));
        m.albedo[p] = mix(ridge, furrow, clamp01(groove + 0.2f * TileNoise::hash(x, y, seed + 2)));
        m.specular[p] = 0.03f;
        m.height[p] = -2.0f * groove;
    });
    return m;
}

// A plain material: a colour with a little mottling.
Material plain(int size, uint32_t seed, uint32_t colourHex, float mottle, float specular) {
    Material m(size);
    const Rgb c = hexColor(colourHex);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float n = TileNoise::fbm(u, v, 4, 4, 0.5f, seed);
        m.albedo[p] = c * (1.0f + mottle * n);
        m.specular[p] = specular;
        m.height[p] = 0.3f * n;
    });
    return m;
}

Material darkened(Material m, float factor) {
    for (Rgb& c : m.albedo) c = c * factor;
    return m;
}

// The tiling regions' materials, each the size of its region.
Material tileFor(FurnitureAtlas::Region r) {
    const int n = FurnitureAtlas::pixels(r).width;
    switch (r) {
        case FurnitureAtlas::Boards:
            return MaterialTextures::agedWood(n, 31);
        case FurnitureAtlas::Walnut:
            return cabinetWood(n, 51, 0x6a3e22, 0x26130a, 0.3f);
        case FurnitureAtlas::Oak:
            return cabinetWood(n, 53, 0xa67c48, 0x5e3e20, 0.25f);
        case FurnitureAtlas::TealVelvet:
            return velvet(n, 55, 0x07323a);
        case FurnitureAtlas::OxbloodVelvet:
            return velvet(n, 57, 0x4c120e);
        case FurnitureAtlas::OchreVelvet:
            return velvet(n, 59, 0x7c4e16);
        case FurnitureAtlas::Brass:
            return MaterialTextures::tinted(MaterialTextures::polishedMetal(n, 61), 0xd2a24c);
        case FurnitureAtlas::Marble:
            return marble(n, 63);
        case FurnitureAtlas::Soot:
            return soot(n, 65);
        case FurnitureAtlas::Linen:
            return MaterialTextures::cloth(n, 67, 0xeadcbc);
        case FurnitureAtlas::Leather:
            return leather(n, 69);
        case FurnitureAtlas::Iron:
            return darkened(MaterialTextures::tinted(MaterialTextures::brushedMetal(n, 71), 0x5a5e66), 0.45f);
        case FurnitureAtlas::Bark:
            return bark(n, 73);
        case FurnitureAtlas::Ember:
            return plain(n, 75, 0xffe4b0, 0.05f, 0.0f);
        case FurnitureAtlas::Frost:
            return plain(n, 77, 0xb4c2cc, 0.12f, 0.45f);
        default:
            return Material(n);
    }
}

// Picture regions: a texel from the region's own coordinates (0..1, v up).
Texel rugTexel(float lu, float lv, int px, int py) {
    const float X = lu * 3.0f, Y = lv * 2.2f;  // metres
    const float d = std::min({X, 3.0f - X, Y, 2.2f - Y});
    const Rgb ivory = hexColor(0xc0b090), indigo = hexColor(0x18203a), madder = hexColor(0x7a2418),
              deepRed = hexColor(0x4e150e), ochre = hexColor(0xa87a34), teal = hexColor(0x1d5a5a);
    Rgb c;
    float relief = 0.0f;
    if (d < 0.035f) {
        c = ivory;
    } else if (d < 0.06f) {
        c = indigo * 0.7f;
    } else if (d < 0.3f) {
        // The border: a running chain of lozenges along the nearer edge.
        const bool alongX = std::min(Y, 2.2f - Y) < std::min(X, 3.0f - X);
        const float s = alongX ? X : Y;
        const float across = std::fabs((d - 0.18f) / 0.12f);
        const float lozenge = std::fabs(fract(s / 0.24f) - 0.5f) * 2.0f + across;
        c = indigo;
        if (lozenge < 0.85f) c = ochre;
        if (lozenge < 0.55f) c = madder;
        if (lozenge < 0.22f) c = ivory;
        if (std::fabs(lozenge - 0.85f) < 0.06f) relief = 1.0f;
    } else if (d < 0.33f) {
        c = ochre;
    } else if (d < 0.36f) {
        c = ivory;
    } else {
        // The field: a lattice of small diamonds, teal crosses at its nodes.
        const float a = fract((X + Y) / 0.2f), b = fract((X - Y) / 0.2f);
        const float line = std::min(std::fabs(a - 0.5f), std::fabs(b - 0.5f));
        c = madder;
        if (line < 0.06f) c = deepRed;
        const float nodeA = std::fabs(a - 0.5f), nodeB = std::fabs(b - 0.5f);
        if (nodeA < 0.1f && nodeB < 0.1f) c = teal;
        // Corner spandrels: quarter lozenges in indigo with an ochre edge.
        for (float cx : {0.36f, 2.64f})
            for (float cy : {0.36f, 1.84f}) {
                const float q = std::fabs(X - cx) / 0.75f + std::fabs(Y - cy) / 0.55f;
                if (q < 1.0f) c = q > 0.9f ? ochre : indigo;
                if (q < 0.5f && q > 0.42f) c = ivory;
            }
        // The medallion: nested lozenges about the middle.
        const float m = std::fabs(X - 1.5f) / 0.85f + std::fabs(Y - 1.1f) / 0.6f;
        if (m < 1.0f) {
            if (m > 0.92f)
                c = ivory;
            else if (m > 0.56f) {
                const float petal = std::fabs(std::sin(std::atan2(Y - 1.1f, X - 1.5f) * 8.0f));
                c = petal > 0.7f && m > 0.62f && m < 0.86f ? ochre : indigo;
            } else if (m > 0.48f)
                c = ivory;
            else if (m > 0.2f)
                c = teal;
            else
                c = m > 0.12f ? ochre : ivory;
            if (std::fabs(m - 0.92f) < 0.02f || std::fabs(m - 0.56f) < 0.02f) relief = 1.0f;
        }
    }
    // Wool: knots, a soft abrash across the field, wear down the middle.
    const float knot = TileNoise::hash(px, py, 811u) - 0.5f;
    const float abrash = TileNoise::fbm(lu, lv, 3, 2, 3, 0.5f, 813u);
    const float wear = std::exp(-std::pow((X - 1.5f) / 0.9f, 2.0f) - std::pow((Y - 1.1f) / 0.7f, 2.0f));
    Texel t;
    t.albedo = c * (0.6f + 0.07f * knot + 0.08f * abrash) * (1.0f - 0.15f * wear);
    t.specular = 0.04f;
    t.height = 0.6f * knot + 0.8f * relief;
    return t;
}

Texel spineTexel(float lu, float lv, int column, int px, int py) {
    static const uint32_t palette[FurnitureAtlas::BookSpines] = {
        0x6e1f1c, 0x1d5c5e, 0xa8731e, 0x2c4a2a, 0x1f2a4a, 0x8a6a48, 0x1c1a18, 0xcdbf9c,
        0x8c3a1a, 0x4a2238, 0x5a5a2a, 0x3e4a52, 0x5a1a1a, 0xb89030, 0x4a3020, 0x2a6a5a};
    const uint32_t seed = 900u + uint32_t(column);
    const Rgb cover = hexColor(palette[column]);
    const Rgb gilt = hexColor(0xe0b050);
    const bool leatherBound = TileNoise::hash(column, 1, seed) < 0.6f;
    // Where the title label sits and how the bands fall, per book.
    const float labelTop = 0.8f - 0.08f * TileNoise::hash(column, 2, seed);
    const float labelBottom = labelTop - 0.12f - 0.08f * TileNoise::hash(column, 3, seed);
    const Rgb label = TileNoise::hash(column, 4, seed) < 0.5f ? hexColor(0x141210) : cover * 0.45f;
    Rgb c = cover;
    float spec = leatherBound ? 0.22f : 0.1f;
    float relief = 0.0f;
    const float grain = TileNoise::hash(px / 2, py / 3, seed) - 0.5f;
    c = c * (0.9f + 0.2f * grain);
    auto band = [&](float at, float width) { return std::fabs(lv - at) < width; };
    bool isGilt = false;
    if (lv > labelBottom && lv < labelTop) {
        c = label;
        // The title: short gilt strokes down the middle of the label.
        const int row = int(lv * 512.0f / 5.0f);
        const bool letter = std::fabs(lu - 0.5f) < 0.2f && TileNoise::hash(row, column, seed + 5) < 0.65f &&
                            int(lv * 512.0f) % 5 < 3;
        if (letter) isGilt = true;
    }
    if (band(labelTop + 0.02f, 0.006f) || band(labelBottom - 0.02f, 0.006f) || band(0.94f, 0.008f) ||
        band(0.05f, 0.008f))
        isGilt = true;
    if (leatherBound)
        for (float rib : {0.35f, 0.5f, 0.65f})
            if (band(rib * labelBottom / 0.7f, 0.012f)) {
                relief = 1.0f;
                c = c * 1.15f;
                if (band(rib * labelBottom / 0.7f, 0.004f)) isGilt = true;
            }
    if (isGilt) {
        c = gilt * (0.85f + 0.3f * grain);
        spec = 0.75f;
        relief = std::max(relief, 0.5f);
    }
    // The spine rounds away at its edges.
    const float edge = std::min(lu, 1.0f - lu);
    c = c * (0.55f + 0.45f * smoothstep(0.0f, 0.22f, edge));
    Texel t;
    t.albedo = c;
    t.specular = spec;
    t.height = relief + 0.2f * grain;
    return t;
}

Texel glassTexel(float lu, float lv, int px, int py) {
    const Rgb deep = hexColor(0x0b0e13), sheen = hexColor(0x2a3440), silver = hexColor(0x5a5a54);
    // Two soft diagonal sheens, as a mirror catches the room's light.
    const float s = lu * 0.75f + lv * 1.12f;
    const float glow = std::exp(-std::pow((s - 0.62f) / 0.09f, 2.0f)) +
                       0.6f * std::exp(-std::pow((s - 0.85f) / 0.04f, 2.0f));
    // The silvering ages at the rim.
    const float r = std::pow((lu - 0.5f) * 2.0f, 2.0f) + std::pow((lv - 0.5f) * 2.0f, 2.0f);
    const float spots = clamp01(TileNoise::fbm(lu, lv, 6, 4, 0.6f, 907u) * 2.0f) * smoothstep(0.6f, 0.95f, r);
    const float smudge = clamp01(0.4f + TileNoise::fbm(lu, lv, 3, 4, 0.5f, 909u));
    Texel t;
    t.albedo = mix(mix(deep, sheen, 0.55f * glow), silver, 0.5f * spots);
    t.specular = clamp01(0.97f - 0.25f * smudge * smudge - 0.4f * spots);
    t.height = 0.05f * (TileNoise::hash(px, py, 911u) - 0.5f);
    return t;
}

Texel paintingTexel(float lu, float lv, int px, int py) {
    // A moonlit hillside with one lit window, in brush strokes.
    const Rgb skyHigh = hexColor(0x0c1628), skyLow = hexColor(0x22505a), hill = hexColor(0x0e1612),
              field = hexColor(0x1e2c22), wall = hexColor(0x2a2a30), window = hexColor(0xffb347);
    const float stroke = TileNoise::fbm(lu, lv, 6, 48, 2, 0.5f, 913u);
    const float moon = std::exp(-(std::pow(lu - 0.67f, 2.0f) + std::pow(lv - 0.67f, 2.0f)) / 0.02f);
    Rgb c = mix(skyLow, skyHigh, smoothstep(0.3f, 0.95f, lv)) + hexColor(0x6f8a90) * (0.5f * moon);
    const float ridge = 0.34f + 0.06f * std::sin(lu * 5.0f + 1.0f) + 0.03f * std::sin(lu * 13.0f);
    if (lv < ridge) c = mix(hill, field, smoothstep(0.0f, ridge, lv) * 0.6f);
    // The cottage on the ridge.
    if (lu > 0.22f && lu < 0.36f && lv > ridge - 0.02f && lv < ridge + 0.09f) c = wall;
    if (lu > 0.27f && lu < 0.31f && lv > ridge + 0.02f && lv < ridge + 0.055f) c = window;
    Texel t;
    t.albedo = c * (0.9f + 0.2f * stroke);
    t.specular = 0.25f;
    t.height = 0.6f * stroke + 0.1f * (TileNoise::hash(px, py, 917u) - 0.5f);
    return t;
}

Texel pictureTexel(FurnitureAtlas::Region r, float lu, float lv, int lx, int ly, int px, int py) {
    switch (r) {
        case FurnitureAtlas::Rug:
            return rugTexel(lu, lv, px, py);
        case FurnitureAtlas::Books: {
            const int w = FurnitureAtlas::pixels(r).width / FurnitureAtlas::BookSpines;
            const int column = std::clamp(lx / w, 0, FurnitureAtlas::BookSpines - 1);
            return spineTexel((lx - column * w + 0.5f) / float(w), lv, column, px, ly);
        }
        case FurnitureAtlas::Glass:
            return glassTexel(lu, lv, px, py);
        default:
            return paintingTexel(lu, lv, px, py);
    }
}

bool writeFurnitureAtlas(const std::string& dir) {
    const int n = FurnitureAtlas::Size, border = FurnitureAtlas::Border;
    std::vector<Texel> atlas(size_t(n) * n);
    for (Texel& t : atlas) t.albedo = hexColor(0x404040);
    // Each region computes and fills its own texels (disjoint), in parallel.
    std::vector<std::future<void>> done;
    for (int r = 0; r < FurnitureAtlas::RegionCount; ++r)
        done.push_back(std::async(std::launch::async, [&atlas, n, border, r] {
            const FurnitureAtlas::Region region = FurnitureAtlas::Region(r);
            const FurnitureAtlas::Pixels p = FurnitureAtlas::pixels(region);
            const bool tiles = FurnitureAtlas::tiles(region);
            const Material m = tiles ? tileFor(region) : Material(0);
            for (int py = std::max(0, p.y - border); py < std::min(n, p.y + p.height + border); ++py)
                for (int px = std::max(0, p.x - border); px < std::min(n, p.x + p.width + border); ++px) {
                    // Region texels with v up; the border wraps a tile or extends a picture.
                    int lx = px - p.x, ly = p.y + p.height - 1 - py;
                    Texel t;
                    if (tiles) {
                        const size_t i = m.at(lx, ly);
                        t.albedo = m.albedo[i];
                        t.specular = m.specular[i];
                        t.height = m.height[i] * m.bumpStrength;
                    } else {
                        lx = std::clamp(lx, 0, p.width - 1);
                        ly = std::clamp(ly, 0, p.height - 1);
                        t = pictureTexel(region, (lx + 0.5f) / p.width, (ly + 0.5f) / p.height, lx, ly, px,
                                         p.y + p.height - 1 - ly);
                    }
                    atlas[size_t(py) * n + px] = t;
                }
        }));
    for (std::future<void>& f : done) f.get();

    Image8 diffuse{n, n, 4, std::vector<uint8_t>(size_t(n) * n * 4)};
    Image8 specular{n, n, 1, std::vector<uint8_t>(size_t(n) * n)};
    Image8 normal{n, n, 3, std::vector<uint8_t>(size_t(n) * n * 3)};
    auto height = [&](int x, int y) {
        return atlas[size_t(std::clamp(y, 0, n - 1)) * n + size_t(std::clamp(x, 0, n - 1))].height;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = size_t(y) * n + x;
            const Texel& t = atlas[i];
            diffuse.pixels[4 * i] = toByte(linearToSrgb(clamp01(t.albedo.r)));
            diffuse.pixels[4 * i + 1] = toByte(linearToSrgb(clamp01(t.albedo.g)));
            diffuse.pixels[4 * i + 2] = toByte(linearToSrgb(clamp01(t.albedo.b)));
            diffuse.pixels[4 * i + 3] = toByte(clamp01(t.specular));
            specular.pixels[i] = toByte(clamp01(t.specular));
            // Rows run down while v runs up: the row slope enters with its sign
            // (as MaterialTextures::normalImage does).
            const float dx = (height(x + 1, y) - height(x - 1, y)) * 0.5f;
            const float dy = (height(x, y + 1) - height(x, y - 1)) * 0.5f;
            const float l = std::sqrt(dx * dx + dy * dy + 1.0f);
            normal.pixels[3 * i] = toByte(0.5f - 0.5f * dx / l);
            normal.pixels[3 * i + 1] = toByte(0.5f + 0.5f * dy / l);
            normal.pixels[3 * i + 2] = toByte(0.5f + 0.5f / l);
        }
    return writePNG(dir + "/furniture-diff.png", diffuse) &&
           writePNG(dir + "/furniture-spec.png", specular) && writePNG(dir + "/furniture-dot3.png", normal);
}

// The House's damask: a deep green-grey ground, gilt medallions in a drop
// match with leaves between them and a fine double stripe; faded in
// blotches, the motif printed with a little sheen.
Material damask(int size, uint32_t seed, uint32_t groundHex, uint32_t motifHex) {
    Material m(size);
    const Rgb ground = hexColor(groundHex), motif = hexColor(motifHex), paper = hexColor(0x8a8470);
    const int repeats = 3;
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float cy = v * repeats, row = std::floor(cy);
        const float cx = u * repeats + (int(row) % 2 ? 0.5f : 0.0f);
        const float fx = fract(cx) - 0.5f, fy = fract(cy) - 0.5f;
        const float ax = std::fabs(fx), ay = std::fabs(fy);
        // A pointed oval, its outline doubled, a fleur inside.
        const float oval = ax * 1.8f + std::pow(ay, 1.25f) * 1.3f;
        const float outline = std::max(1.0f - smoothstep(0.012f, 0.03f, std::fabs(oval - 0.44f)),
                                       1.0f - smoothstep(0.008f, 0.02f, std::fabs(oval - 0.38f)));
        const float petals = std::fabs(std::sin(std::atan2(fy, fx) * 3.0f));
        const float fleur =
            (1.0f - smoothstep(0.2f, 0.24f, oval / (0.6f + 0.4f * petals))) * smoothstep(0.02f, 0.05f, oval);
        const float leafDist = std::hypot(ax - 0.36f, fy * 1.6f + 0.12f * std::sin(fx * 18.0f));
        const float leaf = 1.0f - smoothstep(0.05f, 0.075f, leafDist);
        const float sx = std::fabs(fract(u * repeats * 2.0f + 0.25f) - 0.5f);
        const float stripe = 1.0f - smoothstep(0.004f, 0.01f, std::fabs(sx - 0.49f));
        const float pattern = clamp01(std::max({outline, fleur * 0.9f, leaf * 0.85f, stripe * 0.45f}));
        const float fade = clamp01(0.5f + 0.8f * TileNoise::fbm(u, v, 3, 4, 0.5f, seed));
        const float fibre = TileNoise::fbm(u, v, 128, 16, 2, 0.5f, seed + 1);
        Rgb c = mix(ground, motif, pattern * (0.68f - 0.25f * fade));
        c = mix(c, paper, 0.08f * fade);
        m.albedo[p] = c * (0.94f + 0.08f * fibre);
        m.height[p] = 0.5f * pattern + 0.25f * fibre;
        m.specular[p] = clamp01(0.08f + 0.3f * pattern * (1.0f - 0.5f * fade));
    });
    return m;
}

bool writeHouseTextures(const std::string& dataDir) {
    const std::string dir = dataDir + "/textures";
    const Material paper = damask(512, 23, 0x34463e, 0xc8a060);
    return writePNG(dir + "/housewall-diff.png", MaterialTextures::diffuseImage(paper)) &&
           writePNG(dir + "/housewall-spec.png", MaterialTextures::specularImage(paper)) &&
           writeFurnitureAtlas(dir);
}

}  // namespace

QM_CONTENT_GENERATOR("house-textures", writeHouseTextures);

}  // namespace qmgen
