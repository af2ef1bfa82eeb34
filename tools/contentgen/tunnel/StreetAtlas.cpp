#include "StreetAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <vector>

#include "Fonts.h"
#include "Generator.h"
#include "ImageWriter.h"
#include "MaterialTextures.h"
#include "MeshSurface.h"
#include "TextRenderer.h"
#include "TileNoise.h"

namespace qmgen {
namespace {

constexpr int kSize = StreetAtlas::TileSize;

// Bricks in running bond, 12 across and 32 courses over one repeat (2.5 m of
// wall): each brick its own shade, mortar joints pressed in, soot and damp
// streaks running down from the sills, patches of a later repair.
Material brick(uint32_t seed, uint32_t faceHex, uint32_t mortarHex, float soot) {
    Material m(kSize);
    const Rgb face = hexColor(faceHex), mortar = hexColor(mortarHex), dark = hexColor(0x1b1512);
    const int across = 12, courses = 32;
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float cy = v * courses;
        const int row = int(std::floor(cy));
        const float cx = u * across + ((row & 1) ? 0.5f : 0.0f);
        const int col = int(std::floor(cx)) % across;
        const float fx = fract(cx), fy = fract(cy);
        // Joints: a soft groove around each brick.
        const float jx = std::min(fx, 1.0f - fx) * 0.208f, jy = std::min(fy, 1.0f - fy) * 0.078f;
        const float joint = 1.0f - smoothstep(0.004f, 0.009f, std::min(jx, jy));
        const float tone = TileNoise::hash(col, row, seed);
        const float burnt = TileNoise::hash(col, row, seed + 1) > 0.86f ? 1.0f : 0.0f;
        const float grain = TileNoise::fbm(u, v, 64, 2, 0.5f, seed + 2);
        const float chip = smoothstep(0.55f, 0.75f, TileNoise::fbm(u, v, 24, 3, 0.5f, seed + 3));
        Rgb c = face * (0.72f + 0.5f * tone + 0.12f * grain);
        c = mix(c, dark, 0.45f * burnt);
        c = mix(c, mortar * (0.9f + 0.2f * grain), joint);
        // Streaks down the wall and grime towards the foot of the tile.
        const float streak = clamp01(TileNoise::fbm(u, v, 12, 1, 2, 0.5f, seed + 4) * 1.6f + 0.1f);
        const float grime = clamp01(0.5f + TileNoise::fbm(u, v, 2, 4, 0.5f, seed + 5));
        c = c * (1.0f - soot * (0.45f * streak + 0.35f * grime));
        m.albedo[p] = c;
        m.height[p] = 1.5f * (1.0f - joint) + 0.3f * grain - 0.8f * chip * (1.0f - joint);
        m.specular[p] = clamp01(0.06f + 0.1f * (1.0f - joint) * tone + 0.1f * streak);
    });
    m.bumpStrength = 2.0f;
    return m;
}

// Render over the wall: the toolkit's plaster tinted, with damp streaks,
// cracks and a few patches where it fell away and the brick shows.
Material render(uint32_t seed, uint32_t tint) {
    Material m = MaterialTextures::tinted(MaterialTextures::plaster(kSize, seed), tint);
    const Material under = brick(seed + 9, 0x6b3a2a, 0x7a746a, 0.3f);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float damp = clamp01(TileNoise::fbm(u, v, 9, 1, 3, 0.5f, seed + 11) * 1.4f);
        const float fallen = smoothstep(0.42f, 0.47f, TileNoise::fbm(u, v, 3, 4, 0.55f, seed + 12));
        const TileNoise::Cells crack = TileNoise::cells(u, v, 5, seed + 13);
        const float crackLine = (1.0f - smoothstep(0.0f, 0.015f, crack.f2 - crack.f1)) *
                                clamp01(TileNoise::fbm(u, v, 3, 3, 0.5f, seed + 14) * 3.0f);
        Rgb c = m.albedo[p] * (1.0f - 0.35f * damp) * (1.0f - 0.6f * crackLine);
        m.albedo[p] = mix(c, under.albedo[p] * 0.8f, fallen);
        m.height[p] = m.height[p] + (under.height[p] - 2.0f - m.height[p]) * fallen - 2.0f * crackLine;
        m.specular[p] = clamp01(m.specular[p] + 0.05f * damp);
    });
    return m;
}

// Dressed stone (sills, lintels, cornices, quoins): pale, fine-grained,
// weathered darker in the hollows; faint joints every half repeat.
Material stone(uint32_t seed) {
    Material m(kSize);
    const Rgb pale = hexColor(0xb7ab97), shade = hexColor(0x6f675c);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float grain = TileNoise::fbm(u, v, 48, 3, 0.5f, seed);
        const float mottle = TileNoise::fbm(u, v, 4, 5, 0.55f, seed + 1);
        const float fu = fract(u * 2.0f), fv = fract(v * 3.0f + (fract(u * 2.0f) > 0.5f ? 0.0f : 0.0f));
        const float joint =
            1.0f - smoothstep(0.004f, 0.01f, std::min({fu, 1.0f - fu, fv * 0.66f, (1.0f - fv) * 0.66f}));
        const float weather = clamp01(0.5f + 1.2f * mottle);
        Rgb c = mix(pale, shade, 0.55f * weather) * (0.92f + 0.16f * grain);
        m.albedo[p] = c * (1.0f - 0.5f * joint);
        m.height[p] = 0.6f * grain + 0.8f * mottle - 1.5f * joint + 0.1f * TileNoise::hash(x, y, seed + 2);
        m.specular[p] = clamp01(0.1f + 0.08f * grain);
    });
    m.bumpStrength = 1.6f;
    return m;
}

// Dark window glass: a faint reflection of the street's glow in a soft
// gradient, grime at the edges of the panes; shiny.
Material glassDark(uint32_t seed) {
    Material m(kSize);
    const Rgb deep = hexColor(0x0b1016), sheen = hexColor(0x2c3a48), warm = hexColor(0x3a2a1c);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float cloud = TileNoise::fbm(u, v, 3, 4, 0.55f, seed);
        const float smear = TileNoise::fbm(u, v, 16, 2, 3, 0.5f, seed + 1);
        Rgb c = mix(deep, sheen, clamp01(0.35f + 0.6f * cloud));
        c = mix(c, warm, clamp01(0.3f - 0.8f * cloud) * 0.6f);
        m.albedo[p] = c * (0.9f + 0.15f * smear);
        m.height[p] = 0.05f * smear;
        m.specular[p] = clamp01(0.75f - 0.25f * std::fabs(smear));
    });
    return m;
}

// A lit room seen through its window: warm light falling from a lamp near
// the ceiling, curtains half drawn in folds, the odd blind; rooms vary in
// colour from lamp-amber to a cooler lampshade white, some dimmer.
Material glassLit(uint32_t seed) {
    Material m(kSize);
    const Rgb amber = hexColor(0xffb35c), paleLamp = hexColor(0xffd9a0), rose = hexColor(0xe0805a);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        // Rooms: cells of about a window each (the wall's repeat spans two).
        const int rx = int(std::floor(u * 2.0f)), ry = int(std::floor(v * 2.0f));
        const float pick = TileNoise::hash(rx, ry, seed);
        const Rgb room = pick < 0.45f ? amber : (pick < 0.8f ? paleLamp : rose);
        const float lu = fract(u * 2.0f), lv = fract(v * 2.0f);
        // Brightest under the ceiling lamp, falling towards the floor.
        const float lamp = std::exp(-((lu - 0.5f) * (lu - 0.5f) * 5.0f + (lv - 0.95f) * (lv - 0.95f) * 6.0f));
        const float base = 0.35f + 0.65f * lamp;
        // Curtains: folds from each side, drawn to a width of their own.
        const float open = 0.18f + 0.25f * TileNoise::hash(rx, ry, seed + 1);
        const float side = std::min(lu, 1.0f - lu);
        const float curtain = 1.0f - smoothstep(open - 0.02f, open + 0.02f, side);
        const float folds =
            0.6f + 0.4f * std::sin(lu * 90.0f + 3.0f * TileNoise::fbm(u, v, 8, 2, 0.5f, seed + 2));
        // A blind pulled halfway down in some.
        const bool blind = TileNoise::hash(rx, ry, seed + 3) > 0.7f;
        const float blindLine = blind ? smoothstep(0.55f, 0.57f, lv) : 0.0f;
        const float slats = blind ? 0.8f + 0.2f * std::sin(lv * 300.0f) : 1.0f;
        float light = base * (1.0f - 0.55f * curtain * folds);
        light *= 1.0f - blindLine * (1.0f - 0.55f * slats);
        const float dim = 0.55f + 0.45f * TileNoise::hash(rx, ry, seed + 4);
        m.albedo[p] = room * (light * dim);
        m.height[p] = 0.0f;
        m.specular[p] = 0.6f;
    });
    return m;
}

// A shop window at night: a warm interior lit from above, shelves of goods
// in muted colours, darker towards each shelf's back and underside, so the
// window glows without reading as a printed grid.
Material shopLit(uint32_t seed) {
    Material m(kSize);
    const Rgb light = hexColor(0xf0d8b0), shade = hexColor(0x6a5440);
    const Rgb goods[4] = {hexColor(0x8c5a44), hexColor(0x56747a), hexColor(0xa89060), hexColor(0x6a7058)};
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float shelfV = fract(v * 5.0f);
        const int shelf = int(std::floor(v * 5.0f));
        const float board = smoothstep(0.0f, 0.04f, shelfV) * (1.0f - smoothstep(0.06f, 0.1f, shelfV));
        const float item = u * 14.0f + TileNoise::hash(shelf, 0, seed) * 3.0f;
        const int itemId = int(std::floor(item));
        const float itemH = 0.35f + 0.45f * TileNoise::hash(itemId, shelf, seed + 1);
        const float inItem = (shelfV > 0.1f && shelfV < 0.1f + itemH && fract(item) > 0.12f) ? 1.0f : 0.0f;
        const Rgb ware = goods[int(TileNoise::hash(itemId, shelf, seed + 2) * 4.0f) & 3] *
                         (0.8f + 0.3f * TileNoise::hash(itemId, shelf, seed + 3));
        // The strip light under each shelf above, and the room falling off
        // towards the floor.
        const float strip = std::exp(-(shelfV - 0.95f) * (shelfV - 0.95f) * 40.0f);
        const float room = 0.55f + 0.3f * v;
        Rgb c = mix(shade, light, clamp01(room + 0.25f * strip));
        // Goods lit from above: brighter on their tops.
        const float top = clamp01((shelfV - 0.1f) / std::max(itemH, 0.01f));
        c = mix(c, ware * (0.6f + 0.4f * top) * room, inItem * 0.8f);
        c = mix(c, hexColor(0x3a2c22), board * 0.8f);
        m.albedo[p] = c;
        m.specular[p] = 0.6f;
    });
    return m;
}

// Painted panels (doors): aged wood under a gloss coat of the given colour,
// worn through at the edges.
Material paintedWood(uint32_t seed, uint32_t colour) {
    Material wood = MaterialTextures::agedWood(kSize, seed);
    const Rgb paint = hexColor(colour);
    eachTexel(wood, [&](int, int, float u, float v, size_t p) {
        const float wear = smoothstep(0.45f, 0.6f, TileNoise::fbm(u, v, 6, 4, 0.55f, seed + 1));
        const float grain = TileNoise::fbm(u, v, 2, 64, 2, 0.5f, seed + 2);
        wood.albedo[p] = mix(paint * (0.9f + 0.15f * grain), wood.albedo[p], wear);
        wood.specular[p] = 0.45f + (wood.specular[p] - 0.45f) * wear;
    });
    return wood;
}

// Car paint: a deep gloss colour with a clear coat's faint orange peel and
// road dirt towards the sills (the low v of a repeat).
Material carPaint(uint32_t seed, uint32_t colour) {
    Material m(kSize);
    const Rgb base = hexColor(colour), dirt = hexColor(0x2e2a24);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float peel = TileNoise::fbm(u, v, 64, 2, 0.5f, seed);
        const float flake = TileNoise::hash(x, y, seed + 1);
        const float splash = clamp01(TileNoise::fbm(u, v, 8, 3, 0.5f, seed + 2) + 0.2f);
        Rgb c = base * (0.95f + 0.1f * flake);
        c = mix(c, dirt, 0.25f * splash);
        m.albedo[p] = c;
        m.height[p] = 0.15f * peel;
        m.specular[p] = clamp01(0.85f - 0.3f * splash);
    });
    return m;
}

// Shop signs: painted boards, one name to a band (StreetAtlas.h), set in
// the production's faces with FreeType: raised letters in cream enamel or
// gilt with a painted shade below and to the right of each stroke, a thin
// gilt line above and below, the paint worn and the letters chipped. The
// faces are what the street's shops would have had painted in the fifties:
// a geometric sans for most, a bold serif for the hotel, the café and the
// watchmaker. An empty material when a face cannot be read.
struct ShopSign {
    const char* words;
    Fonts::Face face;
    uint32_t ground, letter;
};
constexpr uint32_t kCream = 0xd9ccae, kGilt = 0xe2c47e;
constexpr ShopSign kShopSigns[StreetAtlas::SignBands] = {
    {"PHARMACY", Fonts::SpartanBold, 0x1d3b35, kCream},
    {"HOTEL MARROW", Fonts::SerifBold, 0x1c2540, kGilt},
    {"LAUNDRY", Fonts::SpartanBold, 0x5a1e1a, kCream},
    {"TOBACCO \u00b7 NEWS", Fonts::SpartanBold, 0x3a2a18, kCream},
    {"BAKERY", Fonts::SpartanBold, 0x1c2540, kCream},
    {"CAF\u00c9 ROYAL", Fonts::SerifBold, 0x5a1e1a, kGilt},
    {"HARDWARE", Fonts::SpartanBold, 0x1d3b35, kCream},
    {"WATCH REPAIRS", Fonts::SerifBold, 0x3a2a18, kGilt},
};

// A band's letters: the name centred, its capitals a little under half the
// band tall, narrowed in size where the name would leave the plain strip
// about the seam too thin.
bool letterMask(const ShopSign& sign, int width, int height, Mask& out) {
    TextRenderer font;
    if (!font.open(Fonts::files(sign.face))) return false;
    const float tracking = 0.08f;
    const float widest = width * (1.0f - 2.0f * StreetAtlas::SignPlain) - 0.04f * width;
    // The size whose capitals are the height wanted, then narrower if the
    // name is too long for it.
    if (!font.setPixelSize(0.42f * height)) return false;
    const float cap = font.capHeight();
    if (cap <= 0.0f) return false;
    float size = 0.42f * height * 0.42f * height / cap;
    if (!font.setPixelSize(size)) return false;
    const TextExtent full = font.measure(sign.words, tracking);
    if (full.inkRight - full.inkLeft > widest) {
        size *= widest / (full.inkRight - full.inkLeft);
        if (!font.setPixelSize(size)) return false;
    }
    const TextExtent e = font.measure(sign.words, tracking);
    out = Mask(width, height);
    const float baseline = 0.5f * height + 0.5f * font.capHeight();
    font.draw(out, 0.5f * width - 0.5f * (e.inkLeft + e.inkRight), baseline, sign.words, tracking);
    return true;
}

Material signboard(uint32_t seed) {
    const int bandRows = kSize / StreetAtlas::SignBands;
    std::vector<Mask> letters(StreetAtlas::SignBands), shades(StreetAtlas::SignBands),
        raised(StreetAtlas::SignBands);
    for (int b = 0; b < StreetAtlas::SignBands; ++b) {
        if (!letterMask(kShopSigns[b], kSize, bandRows, letters[b])) return Material();
        // The shade: the letters moved down and right by a texel and softened.
        Mask shade(kSize, bandRows);
        for (int y = 1; y < bandRows; ++y)
            for (int x = 1; x < kSize; ++x) shade.at(x, y) = letters[b].at(x - 1, y - 1);
        shade.blur(0.7f);
        shades[b] = shade;
        // The relief: rounded over the strokes' edges.
        raised[b] = letters[b];
        raised[b].blur(0.8f);
    }
    Material m(kSize);
    const Rgb gilt = hexColor(0xc8a050);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const int band = y / bandRows, row = y % bandRows;
        const ShopSign& sign = kShopSigns[band];
        const float bv = (row + 0.5f) / bandRows;
        const float line = (1.0f - smoothstep(0.0f, 0.018f, std::fabs(bv - 0.12f))) +
                           (1.0f - smoothstep(0.0f, 0.018f, std::fabs(bv - 0.88f)));
        const float worn = TileNoise::fbm(u, v, 8, 3, 0.5f, seed + 2);
        const float chip = smoothstep(0.5f, 0.7f, TileNoise::fbm(u, v, 32, 3, 0.55f, seed + 3));
        const float ink = letters[band].at(x, row) * (1.0f - 0.7f * chip);
        const float shade = shades[band].at(x, row) * (1.0f - letters[band].at(x, row));
        Rgb c = hexColor(sign.ground) * (1.0f - 0.55f * shade);
        c = mix(c, hexColor(sign.letter), ink);
        c = mix(c, gilt, clamp01(line));
        m.albedo[p] = c * (0.85f + 0.2f * worn);
        m.height[p] = 1.2f * raised[band].at(x, row) + 0.2f * worn;
        const float shine = sign.letter == kGilt ? 0.55f : 0.35f;
        m.specular[p] = clamp01(0.22f + shine * ink + 0.3f * line - 0.1f * chip);
    });
    return m;
}

// The road after rain: the asphalt darker and glossy under a film of water
// that lies thicker in broad patches, where it also fills the texture
// between the stones, so the lamps and the searchlights streak in it.
Material wetAsphalt(uint32_t seed) {
    Material m = MaterialTextures::asphalt(kSize, seed);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float film = smoothstep(-0.2f, 0.3f, TileNoise::fbm(u, v, 3, 4, 0.5f, seed + 11));
        m.albedo[p] = m.albedo[p] * (0.8f - 0.3f * film);
        m.height[p] *= 1.0f - 0.7f * film;
        m.specular[p] = clamp01(0.32f + 0.45f * film + 0.4f * (m.specular[p] - 0.12f));
    });
    return m;
}

// Paving slabs of the sidewalks, half a metre square at one repeat per
// two metres, a kerb-dark line at each joint.
Material paving(uint32_t seed) {
    Material m = MaterialTextures::concrete(kSize, seed);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float fu = fract(u * 4.0f), fv = fract(v * 4.0f);
        const float joint = 1.0f - smoothstep(0.006f, 0.02f, std::min({fu, 1.0f - fu, fv, 1.0f - fv}));
        const float slab = TileNoise::hash(int(u * 4.0f), int(v * 4.0f), seed + 1);
        m.albedo[p] = m.albedo[p] * (0.55f + 0.2f * slab) * (1.0f - 0.6f * joint);
        m.height[p] -= 2.0f * joint;
        m.specular[p] = clamp01(m.specular[p] + 0.15f);
    });
    return m;
}

Material tile(int t) {
    switch (t) {
        case StreetAtlas::BrickRed:
            return brick(801u, 0x7a3b28, 0x8a8274, 0.35f);
        case StreetAtlas::BrickSooty:
            return brick(802u, 0x55382c, 0x5c574f, 0.6f);
        case StreetAtlas::RenderCream:
            return render(803u, 0xc4b494);
        case StreetAtlas::RenderSlate:
            return render(804u, 0x7d8a92);
        case StreetAtlas::Stone:
            return stone(805u);
        case StreetAtlas::Concrete:
            return MaterialTextures::tinted(MaterialTextures::concrete(kSize, 806u), 0x8a8a86);
        case StreetAtlas::GlassDark:
            return glassDark(807u);
        case StreetAtlas::GlassLit:
            return glassLit(808u);
        case StreetAtlas::ShopLit:
            return shopLit(809u);
        case StreetAtlas::Door:
            return paintedWood(810u, 0x1f3a33);
        case StreetAtlas::Iron:
            return MaterialTextures::tinted(MaterialTextures::brushedMetal(kSize, 811u), 0x2c3034);
        case StreetAtlas::Asphalt:
            return wetAsphalt(812u);
        case StreetAtlas::Paving:
            return paving(813u);
        case StreetAtlas::PaintRed:
            return carPaint(814u, 0x6e1414);
        case StreetAtlas::PaintTeal:
            return carPaint(815u, 0x1d4a55);
        default:
            return signboard(816u);
    }
}

}  // namespace

ember::Vec2 StreetAtlas::encode(Tile t, const ember::Vec2& uv) {
    return ember::Vec2(uv.x + TileStride * float(t), uv.y);
}

void StreetAtlas::assign(MeshSurface& s, Tile t) {
    if (s.vertices.empty()) return;
    float u0 = s.vertices[0].uv.x, v0 = s.vertices[0].uv.y;
    for (const MeshVertex& v : s.vertices) u0 = std::min(u0, v.uv.x), v0 = std::min(v0, v.uv.y);
    const float du = std::floor(u0), dv = std::floor(v0);
    for (MeshVertex& v : s.vertices) v.uv = encode(t, ember::Vec2(v.uv.x - du, v.uv.y - dv));
}

bool StreetAtlas::write(const std::string& dir) {
    std::vector<std::future<Material>> tiles;
    for (int t = 0; t < TileCount; ++t)
        tiles.push_back(std::async(std::launch::async, [t] { return tile(t); }));
    const int size = Grid * TileSize;
    Material atlas(size);
    for (int t = 0; t < TileCount; ++t) {
        const Material m = tiles[static_cast<size_t>(t)].get();
        if (m.size != TileSize) {
            std::fprintf(stderr, "street atlas: tile %d could not be made (a face missing?)\n", t);
            return false;
        }
        // Row 0 of the grid is at the bottom (v = 0); images run top down.
        const int x0 = (t % Grid) * TileSize, y0 = (Grid - 1 - t / Grid) * TileSize;
        for (int y = 0; y < TileSize; ++y)
            for (int x = 0; x < TileSize; ++x) {
                const size_t from = m.at(x, y), to = atlas.at(x0 + x, y0 + y);
                atlas.albedo[to] = m.albedo[from];
                atlas.specular[to] = m.specular[from];
                atlas.height[to] = m.height[from] * m.bumpStrength / 1.6f;
            }
    }
    atlas.bumpStrength = 1.6f * 512.0f / float(size);
    return MaterialTextures::write(atlas, dir, "street");
}

namespace {

bool writeStreetAtlas(const std::string& dataDir) {
    return StreetAtlas::write(dataDir + "/textures");
}

}  // namespace

QM_CONTENT_GENERATOR("tunnel-street-atlas", writeStreetAtlas);

}  // namespace qmgen
