/*
 * Generates tileable surface materials procedurally and turns them into 8-bit images. Each recipe
 * builds a Material of size by size texels and fills albedo, height and specular for every texel
 * through eachTexel, using seeded TileNoise functions of the tile coordinates. It then sets
 * bumpStrength, and some recipes press scratches into the result. The image functions read those
 * arrays: the diffuse image carries albedo converted to sRGB with specular in alpha, the specular
 * image is a grey copy, and the normal map comes from height differences scaled by bumpStrength
 * and size. write() saves all three as PNGs under one name.
 */
#include "MaterialTextures.h"

#include <algorithm>
#include <cmath>

#include "TileNoise.h"

namespace qmgen {

namespace {

constexpr float kTwoPi = 6.2831853f;

// Hairline scratches: short straight strokes of random direction pressed into
// the height (wrapping around the tile) and lightening the specular.
void scratches(Material& m, int count, float depth, float maxLength, uint32_t seed) {
    // Each stroke's start, direction, length and strength come from TileNoise::hash of the stroke
    // index with the seed, so the same seed gives the same strokes. Length is 20-100 % of
    // maxLength times the tile size. Example: maxLength 0.15 at 512 texels gives up to about 77
    // texels, sampled every half texel.
    for (int i = 0; i < count; ++i) {
        const float x0 = TileNoise::hash(i, 1, seed) * m.size, y0 = TileNoise::hash(i, 2, seed) * m.size;
        const float a = TileNoise::hash(i, 3, seed) * kTwoPi;
        const float length = (0.2f + 0.8f * TileNoise::hash(i, 4, seed)) * maxLength * m.size;
        const float strength = 0.3f + 0.7f * TileNoise::hash(i, 5, seed);
        for (float t = 0.0f; t < length; t += 0.5f) {
            const int x = int(std::floor(x0 + std::cos(a) * t)), y = int(std::floor(y0 + std::sin(a) * t));
            const float fadeEnds = std::sin(3.14159265f * t / length);
            // at() is relied on to wrap coordinates, so strokes that run off one edge continue on
            // the opposite edge.
            const size_t p = m.at(x, y);
            // min keeps the deepest stroke where strokes cross and never raises the surface.
            // fadeEnds is the sine of 0 to pi along the stroke, so depth and added shine are zero
            // at both ends and full in the middle.
            m.height[p] = std::min(m.height[p], -depth * strength * fadeEnds);
            m.specular[p] = clamp01(m.specular[p] + 0.08f * strength * fadeEnds);
        }
    }
}

}  // namespace

Material MaterialTextures::plaster(int size, uint32_t seed) {
    Material m(size);
    const Rgb base = hexColor(0xd9d0c1), stain = hexColor(0xa89a86);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float trowel = TileNoise::fbm(u, v, 3, 5, 0.5f, seed);
        // The swirl layer's u is displaced by the trowel value, so the fine swirls bend along the
        // broad trowel marks.
        const float swirl = TileNoise::fbm(u + 0.2f * trowel, v, 6, 3, 0.55f, seed + 1);
        const float grain = TileNoise::fbm(u, v, 64, 2, 0.5f, seed + 2);
        const float blotch = clamp01(0.5f + 0.9f * TileNoise::fbm(u, v, 2, 4, 0.55f, seed + 3));
        // Squaring blotch keeps the stain faint except where blotch nears 1, where it reaches at
        // most 35 % stain.
        m.albedo[p] = mix(base, stain, 0.35f * blotch * blotch) * (0.97f + 0.05f * grain + 0.03f * swirl);
        m.height[p] =
            1.2f * trowel + 0.8f * std::fabs(swirl) + 0.25f * grain + 0.15f * TileNoise::hash(x, y, seed);
        m.specular[p] = clamp01(0.08f + 0.06f * swirl);
    });
    m.bumpStrength = 2.5f;
    return m;
}

Material MaterialTextures::wallpaper(int size, uint32_t seed, uint32_t groundHex, uint32_t motifHex) {
    Material m(size);
    const Rgb ground = hexColor(groundHex), motif = hexColor(motifHex), paper = hexColor(0xcfc3a8);
    // Four motif cells across the tile; each feature below is drawn in cell-local coordinates fx,
    // fy running from -0.5 to 0.5.
    const int repeats = 4;  // motifs across one tile
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        // Cell coordinates with every second row shifted half a cell (a drop match).
        const float cy = v * repeats;
        const float row = std::floor(cy);
        // Example: v = 0.3 gives cy = 1.2, which is in row 1 (odd), so u shifts half a cell there,
        // while rows 0 and 2 do not shift.
        const float cx = u * repeats + (int(row) % 2 ? 0.5f : 0.0f);
        const float fx = fract(cx) - 0.5f, fy = fract(cy) - 0.5f;
        // A damask-like medallion: a pointed oval with an inner ring and a
        // leaf on each side.
        const float oval = std::fabs(fx) * 1.9f + std::pow(std::fabs(fy), 1.3f) * 1.35f;
        const float outline = 1.0f - smoothstep(0.02f, 0.05f, std::fabs(oval - 0.42f));
        const float core = 1.0f - smoothstep(0.14f, 0.18f, oval);
        const float leafDist = std::hypot(std::fabs(fx) - 0.33f, fy * 1.8f + 0.1f * std::sin(fx * 20.0f));
        const float leaf = 1.0f - smoothstep(0.06f, 0.09f, leafDist);
        const float stripe =
            1.0f - smoothstep(0.004f, 0.012f, std::fabs(fract(u * repeats * 2.0f) - 0.5f) - 0.47f);
        // Features combine by max, so where they overlap the strongest one wins instead of the
        // values adding up.
        const float pattern = clamp01(std::max({outline, core * 0.8f, leaf * 0.9f, stripe * 0.5f}));
        // Age: the ink faded in blotches, the paper yellowed, fibres.
        const float fade = clamp01(0.5f + 0.8f * TileNoise::fbm(u, v, 3, 4, 0.5f, seed));
        const float fibre = TileNoise::fbm(u, v, 128, 16, 2, 0.5f, seed + 1);
        // Ink strength runs from 1 down to 0.75 times the pattern, weakest where fade is highest.
        // The same fade also yellows the paper and lowers the pattern's shine.
        Rgb c = mix(ground, motif, pattern * (0.75f + 0.25f * (1.0f - fade)));
        c = mix(c, paper, 0.12f * fade);
        m.albedo[p] = c * (0.95f + 0.06f * fibre);
        m.height[p] = 0.5f * pattern + 0.25f * fibre + 0.1f * TileNoise::hash(x, y, seed + 2);
        m.specular[p] = clamp01(0.1f + 0.25f * pattern * (1.0f - 0.5f * fade));
    });
    m.bumpStrength = 1.5f;
    return m;
}

Material MaterialTextures::agedWood(int size, uint32_t seed) {
    Material m(size);
    const Rgb light = hexColor(0x8a6242), dark = hexColor(0x3e281a), grey = hexColor(0x6a5e52);
    const int planks = 4;
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        // Shifted half a plank so the tile's edge runs along a plank's middle.
        const float pv = v * planks + 0.5f;
        const int plank = int(std::floor(pv)) % planks;
        const float across = fract(pv);  // 0..1 across the plank
        // r0 shifts each plank's ring phase and overall tone; r1 places its joint along u.
        const float r0 = TileNoise::hash(plank, 0, seed), r1 = TileNoise::hash(plank, 1, seed);
        // Each plank's boards end somewhere along u: a butt joint.
        // Each plank's board ends somewhere along u: a butt joint.
        const float joint = fract(u + r1);
        // The joint sits where u + r1 wraps past 1. Its distance is measured both ways and
        // converted to texels, so the joint line keeps the same width at any size.
        const float jointDistance = std::min(joint, 1.0f - joint) * float(m.size);  // texels
        // Flat-sawn grain: long streaks with a slow wave, the growth rings
        // showing as soft darker bands.
        const float warp = TileNoise::fbm(u, v, 1, 4, 3, 0.5f, seed + 2);
        const float rings = across * 5.0f + 1.2f * warp + r0 * 7.0f;
        // Raising the 0-1 sine to the fourth power narrows the dark rings into bands with wide
        // lighter wood between them.
        const float ring = 0.45f * std::pow(0.5f + 0.5f * std::sin(kTwoPi * rings), 4.0f);
        // Fine grain: long thin fibres along the plank.
        const float streak = TileNoise::fbm(u, v, 4, 128, 4, 0.65f, seed + 3) +
                             0.5f * TileNoise::fbm(u, v, 16, 256, 2, 0.5f, seed + 5);
        const float wear = clamp01(0.5f + TileNoise::fbm(u, v, 3, 4, 0.5f, seed + 4));
        Rgb c = mix(light, dark, clamp01(0.35f + 0.45f * ring + 0.3f * streak + 0.3f * (r0 - 0.5f)));
        c = mix(c, grey, 0.3f * wear);
        // Dark gaps between planks and at the joints.
        const float gap = std::min({smoothstep(0.0f, 0.025f, across), smoothstep(0.0f, 0.025f, 1.0f - across),
                                    0.25f + 0.75f * smoothstep(0.5f, 2.0f, jointDistance)});
        m.albedo[p] = c * (0.35f + 0.65f * gap);
        m.height[p] = 0.6f * ring + 0.5f * streak + 2.5f * (gap - 1.0f) + 0.1f * TileNoise::hash(x, y, seed);
        m.specular[p] = clamp01((0.18f + 0.12f * (1.0f - ring) - 0.1f * wear) * gap);
    });
    m.bumpStrength = 1.2f;
    return m;
}

Material MaterialTextures::brushedMetal(int size, uint32_t seed) {
    Material m(size);
    const Rgb steel = hexColor(0x8d939b), dark = hexColor(0x5b616a);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float brush = TileNoise::fbm(u, v, 2, 256, 3, 0.6f, seed);
        // Dividing x by 4 repeats each hash over four texels in a row, giving short streaks along
        // x instead of single-texel speckle.
        const float fine = TileNoise::hash(x / 4, y, seed + 1) - 0.5f;
        const float blotch = clamp01(0.5f + TileNoise::fbm(u, v, 2, 4, 0.5f, seed + 2));
        m.albedo[p] = mix(steel, dark, 0.35f * blotch) * (0.9f + 0.25f * brush + 0.05f * fine);
        m.height[p] = 0.8f * brush + 0.25f * fine;
        m.specular[p] = clamp01(0.62f + 0.3f * brush - 0.2f * blotch);
    });
    // Scratches are pressed in after the fill, so they override the height and add to the shine
    // just set.
    scratches(m, 60, 0.6f, 0.15f, seed + 3);
    m.bumpStrength = 1.0f;
    return m;
}

Material MaterialTextures::polishedMetal(int size, uint32_t seed) {
    Material m(size);
    const Rgb chrome = hexColor(0xc4c9d1), smudgeTone = hexColor(0x9aa0a8);
    eachTexel(m, [&](int, int, float u, float v, size_t p) {
        const float smudge = clamp01(0.3f + 1.2f * TileNoise::fbm(u, v, 3, 5, 0.55f, seed));
        const float ripple = TileNoise::fbm(u, v, 8, 3, 0.5f, seed + 1);
        // Faint: a polished surface is seen through its reflections, not its albedo.
        m.albedo[p] = mix(chrome, smudgeTone, 0.15f * smudge * smudge);
        m.height[p] = 0.15f * ripple;
        // Squaring smudge leaves most of the surface near 0.97 and dulls only the strongest
        // smudges, down to 0.67 where smudge reaches 1.
        m.specular[p] = clamp01(0.97f - 0.3f * smudge * smudge);
    });
    // Many short strokes (220, up to 8 % of the tile) instead of brushed metal's 60 strokes up to
    // 15 %.
    scratches(m, 220, 0.8f, 0.08f, seed + 2);
    m.bumpStrength = 0.8f;
    return m;
}

Material MaterialTextures::concrete(int size, uint32_t seed) {
    Material m(size);
    const Rgb grey = hexColor(0x8e8b85), darkGrey = hexColor(0x5f5d59), warm = hexColor(0x9a9183);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float mottle = TileNoise::fbm(u, v, 3, 6, 0.55f, seed);
        const float sand = TileNoise::hash(x, y, seed + 1) - 0.5f;
        const TileNoise::Cells pores = TileNoise::cells(u, v, 48, seed + 2);
        // Only cells whose id hashes below 0.35 carry a pore, a pit that is full where f1 is below
        // 0.05 and gone above 0.16. A pore darkens the colour and sinks the height by up to 2.
        const float pore = (TileNoise::hash(int(pores.id), 0, seed) < 0.35f)
                               ? 1.0f - smoothstep(0.05f, 0.16f, pores.f1)
                               : 0.0f;
        const float stain = clamp01(0.5f + 1.3f * TileNoise::fbm(u, v, 2, 3, 0.5f, seed + 3));
        Rgb c = mix(grey, warm, clamp01(0.5f + mottle));
        // The stain term is squared, so only strong stains darken much, while pores add up to 0.6
        // more darkening on top.
        c = mix(c, darkGrey, 0.45f * stain * stain + 0.6f * pore);
        m.albedo[p] = c * (1.0f + 0.08f * sand);
        m.height[p] = 0.5f * mottle + 0.35f * sand - 2.0f * pore;
        m.specular[p] = clamp01(0.1f + 0.04f * sand - 0.08f * pore);
    });
    m.bumpStrength = 1.4f;
    return m;
}

Material MaterialTextures::asphalt(int size, uint32_t seed) {
    Material m(size);
    const Rgb binder = hexColor(0x252527), stoneLight = hexColor(0x6e6c68), stoneDark = hexColor(0x3c3b3a);
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        // Aggregate at two sizes; only some stones are pale, most are as dark
        // as the binder they sit in.
        const TileNoise::Cells coarse = TileNoise::cells(u, v, 80, seed);
        const TileNoise::Cells fine = TileNoise::cells(u, v, 170, seed + 7);
        // Texels whose coarse f1 is below 0.3 take the coarse stone; all others fall back to the
        // finer cells.
        const bool useCoarse = coarse.f1 < 0.3f;
        const TileNoise::Cells& s = useCoarse ? coarse : fine;
        const float stoneTone = TileNoise::hash(int(s.id), 1, seed);
        const float radius = useCoarse ? 0.3f : 0.38f;
        const float stone = 1.0f - smoothstep(radius - 0.1f, radius, s.f1 + 0.1f * (stoneTone - 0.5f));
        // Stones with a tone above 0.7 are fully pale; the rest get at most 0.245, so most stones
        // stay close to stoneDark.
        const float pale = stoneTone > 0.7f ? 1.0f : 0.35f * stoneTone;
        const TileNoise::Cells crack =
            TileNoise::cells(u + 0.05f * TileNoise::fbm(u, v, 4, 3, 0.5f, seed + 1), v, 3, seed + 2);
        // f2 - f1 is small near the borders between the three-per-tile crack cells, which are
        // domain-warped by fbm; that gives a line about 0.02 wide. The clamped fbm factor removes
        // the line wherever that noise is not positive, so cracks break off instead of outlining
        // whole cells.
        const float crackLine = (1.0f - smoothstep(0.0f, 0.02f, crack.f2 - crack.f1)) *
                                clamp01(TileNoise::fbm(u, v, 2, 3, 0.5f, seed + 3) * 2.0f);
        const float patch = clamp01(0.5f + TileNoise::fbm(u, v, 2, 4, 0.5f, seed + 4));
        const float grit = TileNoise::hash(x, y, seed + 5) - 0.5f;
        Rgb c = mix(binder, mix(stoneDark, stoneLight, pale), stone * 0.8f);
        c = c * (0.85f + 0.3f * patch + 0.1f * grit);
        m.albedo[p] = c * (1.0f - 0.7f * crackLine);
        m.height[p] = 1.0f * stone + 0.3f * grit - 3.0f * crackLine;
        m.specular[p] = clamp01(0.12f + 0.25f * stone * pale - 0.1f * crackLine);
    });
    m.bumpStrength = 1.3f;
    return m;
}

Material MaterialTextures::cloth(int size, uint32_t seed, uint32_t colour) {
    Material m(size);
    const Rgb base = hexColor(colour);
    const int threads = 64;  // threads across one tile in each direction
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        const float tu = u * threads, tv = v * threads;
        const int iu = int(std::floor(tu)), iv = int(std::floor(tv));
        // A plain weave: the warp lies on top where the cell parity is even.
        const bool warpUp = ((iu + iv) & 1) == 0;
        const float across = warpUp ? fract(tu) : fract(tv);
        const float along = warpUp ? fract(tv) : fract(tu);
        // thread peaks at the middle of the yarn's width and arch peaks midway between crossings;
        // together they shade and raise each visible float.
        const float thread = std::sin(3.14159265f * across);
        const float arch = std::sin(3.14159265f * along);
        const float slub = TileNoise::fbm(u, v, warpUp ? 2 : 64, warpUp ? 64 : 2, 2, 0.5f, seed);
        const float fade = clamp01(0.5f + TileNoise::fbm(u, v, 2, 3, 0.5f, seed + 1));
        m.albedo[p] = base * (0.65f + 0.35f * thread * (0.8f + 0.2f * arch) + 0.1f * slub - 0.08f * fade);
        m.height[p] =
            1.2f * thread * (0.6f + 0.4f * arch) + 0.2f * slub + 0.05f * TileNoise::hash(x, y, seed + 2);
        m.specular[p] = clamp01(0.04f + 0.06f * thread * arch);
    });
    m.bumpStrength = 1.6f;
    return m;
}

Material MaterialTextures::cubePanel(int size, uint32_t seed, bool bright) {
    Material m(size);
    const Rgb face = bright ? hexColor(0xe9e5dc) : hexColor(0x646b74);
    const Rgb edge = bright ? hexColor(0xbdb6aa) : hexColor(0x3b4048);
    // Set before slopeScale reads it below; moving it later would change the bevel's depth.
    m.bumpStrength = 1.5f;
    // The rounded edge: the cube is flat faces, so the normals tilt toward
    // every border, 45 degrees at the border itself (a slope of one after
    // normalImage's scale), rising inward over the outer 8 %.
    const float width = 0.08f, slopeScale = m.bumpStrength * float(size) / 512.0f;
    // The bevel is a parabola in the distance to the edge, reaching 0 with zero slope at width.
    // Its slope per texel at the border is 1/slopeScale, which normalImage's scale turns into
    // exactly 1. Example: size 512 gives slopeScale 1.5 and a depth of about -13.65 at the border.
    auto bevel = [&](float t) {
        const float d = std::min(t, 1.0f - t);
        return d < width ? -float(size) * (width - d) * (width - d) / (2.0f * width * slopeScale) : 0.0f;
    };
    eachTexel(m, [&](int x, int y, float u, float v, size_t p) {
        // Distance to the face's border and a groove 10 % in.
        const float d = std::min({u, 1.0f - u, v, 1.0f - v});
        // A Gaussian groove centred 10 % in from the border, about 0.012 wide; rim darkens the
        // outer 6 %.
        const float groove = std::exp(-std::pow((d - 0.1f) / 0.012f, 2.0f));
        const float rim = 1.0f - smoothstep(0.0f, 0.06f, d);
        const float brush = TileNoise::fbm(u, v, 2, 128, 3, 0.6f, seed);
        const float wear = clamp01(0.5f + TileNoise::fbm(u, v, 3, 4, 0.5f, seed + 1));
        Rgb c = mix(face, edge, clamp01(0.6f * groove + 0.4f * rim + 0.25f * wear));
        m.albedo[p] = c * (0.94f + 0.12f * brush);
        // Adding bevel(u) and bevel(v) makes the corners slope in both directions at once.
        m.height[p] = -1.5f * groove - 0.8f * rim + 0.3f * brush + 0.05f * TileNoise::hash(x, y, seed + 2) +
                      bevel(u) + bevel(v);
        m.specular[p] = clamp01((bright ? 0.35f : 0.6f) + 0.2f * brush - 0.3f * groove - 0.2f * wear);
    });
    return m;
}

Material MaterialTextures::tinted(const Material& m, uint32_t colour) {
    Material out = m;
    const Rgb t = hexColor(colour);
    // Normalised so the tint sets the hue and the recipe the lightness.
    const float l = std::max(0.0722f * t.b + 0.7152f * t.g + 0.2126f * t.r, 1e-4f);
    for (Rgb& c : out.albedo) {
        const float cl = 0.0722f * c.b + 0.7152f * c.g + 0.2126f * c.r;
        c = t * (cl / l);
    }
    return out;
}

Image8 MaterialTextures::diffuseImage(const Material& m) {
    Image8 img{m.size, m.size, 4, std::vector<uint8_t>(size_t(m.size) * m.size * 4)};
    // Albedo is clamped to 0-1 and converted to sRGB per channel; specular goes into alpha, with
    // toByte doing the clamping. This relies on albedo and specular each holding size * size
    // entries.
    for (size_t i = 0; i < m.albedo.size(); ++i) {
        const Rgb& c = m.albedo[i];
        img.pixels[4 * i] = toByte(linearToSrgb(clamp01(c.r)));
        img.pixels[4 * i + 1] = toByte(linearToSrgb(clamp01(c.g)));
        img.pixels[4 * i + 2] = toByte(linearToSrgb(clamp01(c.b)));
        img.pixels[4 * i + 3] = toByte(m.specular[i]);
    }
    return img;
}

Image8 MaterialTextures::specularImage(const Material& m) {
    Image8 img{m.size, m.size, 1, std::vector<uint8_t>(size_t(m.size) * m.size)};
    for (size_t i = 0; i < m.specular.size(); ++i) img.pixels[i] = toByte(m.specular[i]);
    return img;
}

Image8 MaterialTextures::normalImage(const Material& m) {
    Image8 img{m.size, m.size, 3, std::vector<uint8_t>(size_t(m.size) * m.size * 3)};
    // Slopes scale with the texel size so a recipe reads the same at any size.
    const float scale = m.bumpStrength * float(m.size) / 512.0f;
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) {
            // Central differences of the neighbours on both sides, wrapped by at() at the edges
            // and halved to a per-texel slope. Example: flat height gives the normal (0, 0, 1),
            // stored as the middle level in red and green and 255 in blue.
            const float dx = (m.height[m.at(x + 1, y)] - m.height[m.at(x - 1, y)]) * 0.5f * scale;
            const float dy = (m.height[m.at(x, y + 1)] - m.height[m.at(x, y - 1)]) * 0.5f * scale;
            // Image rows run down while the texture's v runs up (the loader
            // puts the bottom row at v = 0): the row slope enters with its sign.
            float nx = -dx, ny = dy, nz = 1.0f;
            const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
            const size_t p = (size_t(y) * m.size + x) * 3;
            img.pixels[p] = toByte(0.5f + 0.5f * nx / l);
            img.pixels[p + 1] = toByte(0.5f + 0.5f * ny / l);
            img.pixels[p + 2] = toByte(0.5f + 0.5f * nz / l);
        }
    return img;
}

bool MaterialTextures::write(const Material& m, const std::string& dir, const std::string& name) {
    // && stops at the first failed write, leaving the later files unwritten; the three files are
    // dir/name-diff.png, name-spec.png and name-dot3.png.
    return writePNG(dir + "/" + name + "-diff.png", diffuseImage(m)) &&
           writePNG(dir + "/" + name + "-spec.png", specularImage(m)) &&
           writePNG(dir + "/" + name + "-dot3.png", normalImage(m));
}

}  // namespace qmgen
