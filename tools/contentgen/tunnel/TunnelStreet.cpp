#include "TunnelStreet.h"

#include <algorithm>
#include <cmath>

#include "Primitives.h"
#include "StreetAtlas.h"
#include "TileNoise.h"

namespace qmgen {

using ember::Mat4;
using ember::Vec2;
using ember::Vec3;
using ember::Vec4;

namespace {

constexpr float kPi = 3.14159265f;

// A surface's finish: its tile of the street atlas and the metres one
// repeat of it covers.
struct Finish {
    StreetAtlas::Tile tile;
    float scale;
};
constexpr Finish kIron{StreetAtlas::Iron, 1.0f};
constexpr Finish kStone{StreetAtlas::Stone, 1.0f};
constexpr Finish kPaintedWood{StreetAtlas::Door, 1.2f};
constexpr Finish kLamp{StreetAtlas::GlassLit, 1.0f};

// The finishes of one building's front, the share of its windows lit from
// inside, and where copies of its lit glass go for the glow pass (none for
// the mirror image, which the water shows by its own light).
struct Facade {
    Finish wall, trim, frame;
    uint32_t seed;
    float lit;
    MeshSurface* glow;
};

// A flat quad from corner o along edges a (texture u) and b (texture v); it
// faces a x b. Texture coordinates come from the position, so neighbouring
// quads in one plane continue each other's texture.
void quad(MeshSurface& s, const Vec3& o, const Vec3& a, const Vec3& b, float uvScale) {
    const Vec3 n = a.cross(b).normalized();
    const Vec3 t = a.normalized(), bt = b.normalized();
    const uint32_t base = s.vertexCount();
    const Vec3 corners[4] = {o, o + a, o + a + b, o + b};
    for (const Vec3& p : corners) {
        MeshVertex v;
        v.position = p;
        v.normal = n;
        v.tangent = Vec4(t.x, t.y, t.z, 1.0f);
        v.uv = Vec2(p.dot(t) / uvScale, p.dot(bt) / uvScale);
        s.vertices.push_back(v);
    }
    const uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    s.indices.insert(s.indices.end(), idx, idx + 6);
}

// The same quad in a finish: texture coordinates shifted by whole repeats
// (the tile repeats, so nothing shows) to stay near zero, then put into the
// finish's tile of the atlas.
void quad(MeshSurface& s, const Vec3& o, const Vec3& a, const Vec3& b, const Finish& f) {
    MeshSurface q;
    quad(q, o, a, b, f.scale);
    StreetAtlas::assign(q, f.tile);
    s.append(q);
}

// A primitive's mesh in a finish, appended to s.
void add(MeshSurface& s, MeshSurface piece, const Finish& f) {
    StreetAtlas::assign(piece, f.tile);
    s.append(piece);
}

// A planar quad through four corners in order, facing the side `facing`
// points to (the winding is chosen to match).
void quad4(MeshSurface& s, const Vec3 (&p)[4], const Vec3& facing, const Vec3& uAxis, float uvScale) {
    Vec3 n = (p[1] - p[0]).cross(p[2] - p[0]);
    const bool flip = n.dot(facing) < 0.0f;
    n = facing.normalized();
    const Vec3 t = uAxis.normalized(), bt = n.cross(t);
    const uint32_t base = s.vertexCount();
    for (const Vec3& c : p) {
        MeshVertex v;
        v.position = c;
        v.normal = n;
        v.tangent = Vec4(t.x, t.y, t.z, 1.0f);
        v.uv = Vec2(c.dot(t) / uvScale, c.dot(bt) / uvScale);
        s.vertices.push_back(v);
    }
    const uint32_t a[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    const uint32_t b[6] = {base, base + 2, base + 1, base, base + 3, base + 2};
    s.indices.insert(s.indices.end(), flip ? b : a, (flip ? b : a) + 6);
}

// An axis-aligned box from lo to hi, every face outward, textures upright on
// the sides. Faces listed in skip (bit 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z)
// are left out where they would never be seen.
void box(MeshSurface& s, const Vec3& lo, const Vec3& hi, const Finish& uvScale, unsigned skip = 0) {
    const Vec3 d = hi - lo;
    if (!(skip & 1)) quad(s, {hi.x, lo.y, hi.z}, {0, 0, -d.z}, {0, d.y, 0}, uvScale);
    if (!(skip & 2)) quad(s, {lo.x, lo.y, lo.z}, {0, 0, d.z}, {0, d.y, 0}, uvScale);
    if (!(skip & 4)) quad(s, {lo.x, hi.y, hi.z}, {d.x, 0, 0}, {0, 0, -d.z}, uvScale);
    if (!(skip & 8)) quad(s, {lo.x, lo.y, lo.z}, {d.x, 0, 0}, {0, 0, d.z}, uvScale);
    if (!(skip & 16)) quad(s, {lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}, uvScale);
    if (!(skip & 32)) quad(s, {hi.x, lo.y, lo.z}, {-d.x, 0, 0}, {0, d.y, 0}, uvScale);
}

constexpr unsigned kNoBottom = 8, kNoBack = 32;

// A bevelled box placed at centre c.
void bevelled(MeshSurface& s, const Vec3& c, const Vec3& half, float bevel, const Finish& f = kIron) {
    MeshSurface b = Primitives::bevelledBox(half, bevel, 1, f.scale);
    b.transform(Mat4::translation(c.x, c.y, c.z));
    add(s, b, f);
}

// A quad from corner o along edges a and b, facing a x b, with its own
// texture coordinates at the corners o, o + a, o + a + b and o + b (u along
// a, v along b, either way), put into tile.
void mappedQuad(MeshSurface& s, const Vec3& o, const Vec3& a, const Vec3& b, const Vec2 (&uv)[4],
                StreetAtlas::Tile tile) {
    const Vec3 n = a.cross(b).normalized();
    // A texture running against an edge turns its tangent round, and the
    // bitangent's handedness follows from where v grows.
    const Vec3 t = a.normalized() * (uv[1].x >= uv[0].x ? 1.0f : -1.0f);
    const Vec3 vGrows = b.normalized() * (uv[3].y >= uv[0].y ? 1.0f : -1.0f);
    const float w = n.cross(t).dot(vGrows) >= 0.0f ? 1.0f : -1.0f;
    const uint32_t base = s.vertexCount();
    const Vec3 corners[4] = {o, o + a, o + a + b, o + b};
    for (int k = 0; k < 4; ++k) {
        MeshVertex v;
        v.position = corners[k];
        v.normal = n;
        v.tangent = Vec4(t.x, t.y, t.z, w);
        v.uv = StreetAtlas::encode(tile, uv[k]);
        s.vertices.push_back(v);
    }
    const uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    s.indices.insert(s.indices.end(), idx, idx + 6);
}

// Where along a sign band a board's texture reads at t, t in band widths
// from the name's left end: the band itself over [0, 1]; beyond either end
// it turns back and forth inside the plain strip about the band's seam, so
// a board longer than its name is plain paint up to its ends, at the same
// scale and without a repeat of the letters or a seam.
float signU(float t) {
    const float m = StreetAtlas::SignPlain;
    // A triangle wave through 0 rising, m high, 4 m long.
    const auto fold = [m](float d) {
        const float phase = d + m - 4.0f * m * std::floor((d + m) / (4.0f * m));
        return m - std::fabs(phase - 2.0f * m);
    };
    if (t < 0.0f) return fold(t);
    if (t > 1.0f) return 1.0f + fold(t - 1.0f);
    return t;
}

// A painted board from lo to hi, its front facing +z, showing the shop name
// `name` upright across the middle of the front, its letters the height the
// band sets them at the board's height and never stretched: the name is a
// band's width of eight board heights (narrowed only on a board shorter than
// that), the rest of the front, the top, the ends and, with `bottom`, the
// underside are plain paint of the same band.
void signBoard(MeshSurface& s, const Vec3& lo, const Vec3& hi, StreetAtlas::ShopName name, bool bottom) {
    const float width = hi.x - lo.x, height = hi.y - lo.y, depth = hi.z - lo.z;
    const float bandV = 1.0f / float(StreetAtlas::SignBands);
    // Metres one band width covers, and the texel kept clear of the
    // neighbouring bands above and below.
    const float along = std::min(width, height * float(StreetAtlas::SignBands));
    const float inset = 1.0f / float(StreetAtlas::TileSize);
    const float v0 = StreetAtlas::signBandBottom(name) + inset, v1 = v0 + bandV - 2.0f * inset;
    // The plain margins above and below the gilt lines, for the top and the
    // underside.
    const float margin = 0.08f * bandV;
    const float centre = 0.5f * (lo.x + hi.x);
    const auto tOf = [&](float x) { return (x - centre) / along + 0.5f; };
    // The front is cut where signU turns, so each piece maps linearly.
    const float tLeft = tOf(lo.x), tRight = tOf(hi.x), m = StreetAtlas::SignPlain;
    std::vector<float> cuts = {tLeft, 0.0f, 1.0f, tRight};
    for (float t = -m; t > tLeft; t -= 2.0f * m) cuts.push_back(t);
    for (float t = 1.0f + m; t < tRight; t += 2.0f * m) cuts.push_back(t);
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const float ta = cuts[i], tb = cuts[i + 1];
        if (tb - ta < 1e-5f) continue;
        const float xa = centre + (ta - 0.5f) * along, xb = centre + (tb - 0.5f) * along;
        const float ua = signU(ta), ub = signU(tb);
        const Vec3 run(xb - xa, 0.0f, 0.0f);
        const Vec2 front[4] = {{ua, v0}, {ub, v0}, {ub, v1}, {ua, v1}};
        mappedQuad(s, {xa, lo.y, hi.z}, run, {0.0f, height, 0.0f}, front, StreetAtlas::Signboard);
        const Vec2 top[4] = {{ua, v1}, {ub, v1}, {ub, v1 - margin}, {ua, v1 - margin}};
        mappedQuad(s, {xa, hi.y, hi.z}, run, {0.0f, 0.0f, -depth}, top, StreetAtlas::Signboard);
        if (bottom) {
            const Vec2 under[4] = {{ua, v0 + margin}, {ub, v0 + margin}, {ub, v0}, {ua, v0}};
            mappedQuad(s, {xa, lo.y, lo.z}, run, {0.0f, 0.0f, depth}, under, StreetAtlas::Signboard);
        }
    }
    // The ends: the plain strip, the gilt lines running round the corners.
    const float e = 0.5f * depth / along;
    const Vec2 end[4] = {{-e, v0}, {e, v0}, {e, v1}, {-e, v1}};
    mappedQuad(s, {lo.x, lo.y, lo.z}, {0.0f, 0.0f, depth}, {0.0f, height, 0.0f}, end, StreetAtlas::Signboard);
    mappedQuad(s, {hi.x, lo.y, hi.z}, {0.0f, 0.0f, -depth}, {0.0f, height, 0.0f}, end,
               StreetAtlas::Signboard);
}

// A small plate or box painted like the boards but bare of letters (number
// plates, street-name blades, a push-button box): coordinates from its
// positions about its middle, u along `across` and v up, at `scale` metres
// to a band's width, so it shows the plain strip about the seam of band
// `name` for as long as it is within the strip's width across and the gilt
// lines' distance tall (0.24 and 0.095 times scale).
void plainSign(MeshSurface& s, MeshSurface piece, const Vec3& across, float scale,
               StreetAtlas::ShopName name) {
    if (piece.vertices.empty()) return;
    Vec3 lo = piece.vertices[0].position, hi = lo;
    for (const MeshVertex& v : piece.vertices) {
        lo = Vec3(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z));
        hi = Vec3(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z));
    }
    const Vec3 mid = (lo + hi) * 0.5f;
    const Vec3 a = across.normalized();
    const float vMid = StreetAtlas::signBandBottom(name) + 0.5f / float(StreetAtlas::SignBands);
    for (MeshVertex& v : piece.vertices) {
        const Vec3 d = v.position - mid;
        v.uv = StreetAtlas::encode(StreetAtlas::Signboard, Vec2(d.dot(a) / scale, vMid + d.y / scale));
        v.tangent = Vec4(a.x, a.y, a.z, v.normal.cross(a).y >= 0.0f ? 1.0f : -1.0f);
    }
    s.append(piece);
}

struct Rect {
    float x0, y0, x1, y1;
};

// A façade band: the wall plane z = 0 (facing +z) over [x0, x1] x [y0, y1]
// with rectangular openings recessed by depth. The wall is cut into piers
// between the openings' columns and spandrels between openings of a column.
// What shows through an opening: a door where it starts at the ground, a
// shop's lit window on a shop floor, else a window, lit by chance.
Finish glassOf(const Rect& h, const Facade& f, bool shopFloor) {
    if (h.y0 < 0.01f) return kPaintedWood;
    const float chance =
        TileNoise::hash(int(std::floor(h.x0 * 3.0f + h.y0 * 7.0f)), int(h.y0 * 11.0f), f.seed);
    if (shopFloor) return {chance < 0.8f ? StreetAtlas::ShopLit : StreetAtlas::GlassDark, 3.0f};
    return {chance < f.lit ? StreetAtlas::GlassLit : StreetAtlas::GlassDark, 2.5f};
}

void wallWithOpenings(MeshSurface& s, float x0, float x1, float y0, float y1, const std::vector<Rect>& holes,
                      float depth, const Facade& f, bool shopFloor = false) {
    std::vector<float> xs = {x0, x1};
    for (const Rect& h : holes) xs.push_back(h.x0), xs.push_back(h.x1);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end(), [](float a, float b) { return std::fabs(a - b) < 1e-4f; }),
             xs.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const float a = xs[i], b = xs[i + 1];
        if (b - a < 1e-4f) continue;
        std::vector<std::pair<float, float>> gaps;  // openings over this strip
        for (const Rect& h : holes)
            if (h.x0 <= a + 1e-4f && h.x1 >= b - 1e-4f) gaps.push_back({h.y0, h.y1});
        std::sort(gaps.begin(), gaps.end());
        float y = y0;
        for (const auto& g : gaps) {
            if (g.first > y + 1e-4f) quad(s, {a, y, 0}, {b - a, 0, 0}, {0, g.first - y, 0}, f.wall);
            y = std::max(y, g.second);
        }
        if (y1 > y + 1e-4f) quad(s, {a, y, 0}, {b - a, 0, 0}, {0, y1 - y, 0}, f.wall);
    }
    for (const Rect& h : holes) {
        const float w = h.x1 - h.x0, ht = h.y1 - h.y0;
        quad(s, {h.x0, h.y0, 0}, {0, 0, -depth}, {0, ht, 0}, f.trim);
        quad(s, {h.x1, h.y0, -depth}, {0, 0, depth}, {0, ht, 0}, f.trim);
        quad(s, {h.x0, h.y0, 0}, {w, 0, 0}, {0, 0, -depth}, f.trim);
        quad(s, {h.x0, h.y1, -depth}, {w, 0, 0}, {0, 0, depth}, f.trim);
        const Finish glass = glassOf(h, f, shopFloor);
        quad(s, {h.x0, h.y0, -depth}, {w, 0, 0}, {0, ht, 0}, glass);
        if (f.glow && StreetAtlas::glows(glass.tile))
            quad(*f.glow, {h.x0, h.y0, -depth}, {w, 0, 0}, {0, ht, 0}, glass);
    }
}

// A window set into an opening: frame bars and a sill.
void windowFrame(MeshSurface& s, const Rect& r, float depth, bool transom, const Facade& f) {
    const float z = -depth + 0.06f;
    const float cx = (r.x0 + r.x1) * 0.5f;
    box(s, {cx - 0.035f, r.y0, z - 0.05f}, {cx + 0.035f, r.y1, z + 0.02f}, f.frame, kNoBack);
    if (transom) {
        const float ty = r.y0 + (r.y1 - r.y0) * 0.7f;
        box(s, {r.x0, ty - 0.035f, z - 0.05f}, {r.x1, ty + 0.035f, z + 0.02f}, f.frame, kNoBack);
    }
    box(s, {r.x0 - 0.08f, r.y0 - 0.07f, 0.0f}, {r.x1 + 0.08f, r.y0, 0.12f}, f.trim, kNoBack);
}

// Storeys of windows, the ground floor left to the caller.
struct Grid {
    float ground;  // height of the ground floor
    float storey;
    int bays;
    float windowWidth, windowHeight, sill;
};

std::vector<Rect> gridHoles(float width, float height, const Grid& g) {
    std::vector<Rect> holes;
    const float bay = width / g.bays;
    for (float base = g.ground; base + g.storey <= height - 0.6f; base += g.storey) {
        for (int b = 0; b < g.bays; ++b) {
            const float cx = bay * (b + 0.5f);
            holes.push_back({cx - g.windowWidth * 0.5f, base + g.sill, cx + g.windowWidth * 0.5f,
                             base + g.sill + g.windowHeight});
        }
    }
    return holes;
}

// The shared ground floor: a shop front (a wide recessed window, a door, a
// fascia board above, sometimes an awning) or a plain entrance.
void groundFloor(MeshSurface& s, float width, float ground, uint32_t seed, bool shop, bool mirror,
                 StreetAtlas::ShopName name, const Facade& f) {
    std::vector<Rect> holes;
    const float door = 1.2f;
    const float doorX = width * (0.2f + 0.6f * TileNoise::hash(int(seed), 3, 77u));
    holes.push_back({doorX - door * 0.5f, 0.0f, doorX + door * 0.5f, 2.5f});
    if (shop) {
        if (doorX - door * 0.5f - 0.6f > 1.2f)
            holes.push_back({0.6f, 0.7f, doorX - door * 0.5f - 0.35f, 3.0f});
        if (width - 0.6f - (doorX + door * 0.5f + 0.35f) > 1.2f)
            holes.push_back({doorX + door * 0.5f + 0.35f, 0.7f, width - 0.6f, 3.0f});
    } else {
        for (float x = 1.0f; x + 1.4f < width - 0.6f; x += 2.6f)
            if (x + 1.4f < doorX - door * 0.5f - 0.3f || x > doorX + door * 0.5f + 0.3f)
                holes.push_back({x, 1.1f, x + 1.4f, 2.9f});
    }
    wallWithOpenings(s, 0.0f, width, 0.0f, ground, holes, shop ? 0.45f : 0.3f, f, shop);
    for (size_t i = 1; i < holes.size(); ++i) windowFrame(s, holes[i], shop ? 0.45f : 0.3f, !shop, f);
    // A plinth along the foot of the front.
    box(s, {0.0f, 0.0f, 0.0f}, {width, 0.45f, 0.08f}, f.trim, kNoBack | kNoBottom);
    if (shop) {
        // The fascia board with the shop's name, and an awning on some.
        signBoard(s, {0.3f, 3.25f, 0.0f}, {width - 0.3f, 4.0f, 0.16f}, name, false);
        if (TileNoise::hash(int(seed), 5, 78u) > 0.45f && !mirror) {
            MeshSurface awning;
            const Finish cloth{
                TileNoise::hash(int(seed), 6, 78u) > 0.5f ? StreetAtlas::PaintRed : StreetAtlas::PaintTeal,
                1.5f};
            // It meets the wall under the board, so it hides no letters from
            // the street.
            const float y = 2.9f, rise = 0.3f, out = 1.15f;
            quad(awning, {0.4f, y, out}, {width - 0.8f, 0, 0}, {0, rise, -out}, cloth);
            quad(awning, {width - 0.4f, y, out}, {-(width - 0.8f), 0, 0}, {0, -0.25f, 0}, cloth);
            quad(awning, {width - 0.4f, y, out}, {-(width - 0.8f), 0, 0}, {0, rise, -out}, cloth);
            s.append(awning);
        }
    }
}

// The top of a building: a cornice and a parapet.
void cornice(MeshSurface& s, float width, float height, float depth, const Facade& f) {
    box(s, {-0.15f, height - 0.9f, 0.0f}, {width + 0.15f, height - 0.6f, 0.45f}, f.trim, kNoBack);
    box(s, {-0.05f, height - 0.6f, 0.0f}, {width + 0.05f, height, 0.2f}, f.trim, kNoBack);
    // The roof, seen from the high cameras.
    quad(s, {0.0f, height - 0.2f, 0.0f}, {width, 0, 0}, {0, 0, -depth}, Finish{StreetAtlas::Concrete, 3.0f});
}

// The sides and back, visible where a neighbour is lower.
void shell(MeshSurface& s, float width, float height, float depth, const Facade& f) {
    quad(s, {0.0f, 0.0f, -depth}, {0, 0, depth}, {0, height, 0}, f.wall);
    quad(s, {width, 0.0f, 0.0f}, {0, 0, -depth}, {0, height, 0}, f.wall);
}

// An iron fire escape: landings at each storey joined by zigzag stairs.
void fireEscape(MeshSurface& s, float x0, float x1, float first, float storey, float top) {
    const float out = 1.1f;
    int k = 0;
    for (float y = first; y < top; y += storey, ++k) {
        box(s, {x0, y - 0.08f, 0.0f}, {x1, y, out}, kIron);
        // Railing: top rail and posts.
        box(s, {x0, y + 0.95f, out - 0.04f}, {x1, y + 1.0f, out}, kIron);
        for (float x = x0; x <= x1 + 1e-3f; x += (x1 - x0) / 4.0f)
            box(s, {x - 0.02f, y, out - 0.04f}, {x + 0.02f, y + 0.95f, out}, kIron);
        if (y + storey < top) {
            // A flight from this landing to the next, alternating direction.
            const bool right = k % 2 == 0;
            const float sx = right ? x0 + 0.3f : x1 - 0.3f, ex = right ? x1 - 0.3f : x0 + 0.3f;
            const Vec3 a(sx, y, 0.25f), b(ex, y + storey, 0.25f);
            const Vec3 along = b - a;
            const Vec3 side(0, 0, 0.6f);
            MeshSurface flight;
            quad(flight, a, along, side, 1.0f);
            quad(flight, a + side, along * 1.0f, Vec3(0, 0, -0.6f), 1.0f);
            add(s, flight, kIron);
            // Stringers.
            for (float z : {0.22f, 0.88f}) {
                add(s,
                    Primitives::sweep(Primitives::circle(0.025f, 5),
                                      {Vec3(sx, y + 0.9f, z), Vec3(ex, y + storey + 0.9f, z)}),
                    kIron);
            }
        }
    }
    // The drop ladder's rails below the first landing.
    for (float x : {x0 + 0.2f, x0 + 0.6f})
        box(s, {x, first - 2.2f, out - 0.1f}, {x + 0.04f, first, out - 0.06f}, kIron);
}

// How a lot's building is finished: its wall (brick, render, concrete or
// stone by its style and seed), stone trim, painted or iron window frames,
// and how many of its windows are lit this late.
Facade facadeOf(const TunnelLayout::Lot& lot, MeshSurface* glow) {
    const float pick = TileNoise::hash(int(lot.seed), 2, 91u);
    const Finish brickRed{StreetAtlas::BrickRed, 2.5f}, sooty{StreetAtlas::BrickSooty, 2.5f};
    const Finish cream{StreetAtlas::RenderCream, 3.0f}, slate{StreetAtlas::RenderSlate, 3.0f};
    const Finish concrete{StreetAtlas::Concrete, 3.0f}, ashlar{StreetAtlas::Stone, 2.0f};
    switch (lot.style) {
        case TunnelLayout::Tenement:
            return {pick < 0.45f ? brickRed : (pick < 0.75f ? cream : sooty),
                    kStone,
                    kStone,
                    lot.seed,
                    0.32f,
                    glow};
        case TunnelLayout::Office:
            return {concrete, {StreetAtlas::Concrete, 1.0f}, kIron, lot.seed, 0.22f, glow};
        case TunnelLayout::Warehouse:
            return {sooty, kStone, kIron, lot.seed, 0.12f, glow};
        case TunnelLayout::Tower:
            return {ashlar, {StreetAtlas::Concrete, 1.0f}, kIron, lot.seed, 0.3f, glow};
        case TunnelLayout::Townhouse:
            return {pick < 0.5f ? slate : cream, kStone, kPaintedWood, lot.seed, 0.45f, glow};
        default:
            return {sooty, kStone, kIron, lot.seed, 0.0f, glow};
    }
}

// The glazing of a townhouse's bay, lit by chance like its windows.
void bayWindow(MeshSurface& s, const Vec3& lo, const Vec3& hi, const Facade& f) {
    const Finish glass = glassOf({lo.x, lo.y, hi.x, hi.y}, f, false);
    box(s, lo, hi, glass, kNoBack);
    if (f.glow && StreetAtlas::glows(glass.tile))
        quad(*f.glow, {lo.x, lo.y, hi.z}, {hi.x - lo.x, 0, 0}, {0, hi.y - lo.y, 0}, glass);
}

// The name over a lot's shop: the shops of a side take the names in turn
// down the street, so neighbours differ, the far side starting half way
// round so facing shops differ too. The hotel is one of a kind: it closes
// the street's far end and is not a shop.
StreetAtlas::ShopName shopNameOf(const TunnelLayout::Lot& lot) {
    static const StreetAtlas::ShopName shops[] = {
        StreetAtlas::Pharmacy, StreetAtlas::Laundry,  StreetAtlas::Tobacconist, StreetAtlas::Bakery,
        StreetAtlas::Cafe,     StreetAtlas::Hardware, StreetAtlas::Watchmaker};
    const int count = int(sizeof(shops) / sizeof(shops[0]));
    int before = 0;
    for (const TunnelLayout::Lot& other : TunnelLayout::lots())
        if (other.side == lot.side && other.x0 < lot.x0 &&
            (other.style == TunnelLayout::Tenement || other.style == TunnelLayout::Tower))
            ++before;
    const int first = lot.side < 0 ? 0 : count / 2;
    return shops[(first + before) % count];
}

// A building's front on its lot. For the mirror image (mirror true) only its
// ground floor: the road draws that image with the depth test inverted, so
// of everything along a ray it keeps the farthest surface; the storeys above
// would win over whatever stands in front of them and, unlit by the lamps
// that light the street below, fill the puddles with black. Without them a
// puddle shows the lit shop fronts near the kerb and, elsewhere, its own
// gleam.
MeshSurface building(const TunnelLayout::Lot& lot, bool mirror, MeshSurface* glow) {
    MeshSurface s;
    const float width = lot.x1 - lot.x0;
    const float height = lot.height;
    const float depth = 14.0f;
    const uint32_t seed = lot.seed;
    const float h1 = TileNoise::hash(int(seed), 1, 90u);
    const Facade f = facadeOf(lot, mirror ? nullptr : glow);
    const StreetAtlas::ShopName name = shopNameOf(lot);
    switch (lot.style) {
        case TunnelLayout::Tenement: {
            Grid g{4.2f, 3.1f, std::max(2, int(width / 2.8f)), 1.15f, 1.75f, 0.85f};
            groundFloor(s, width, g.ground, seed, true, mirror, name, f);
            // A string course over the shop floor.
            box(s, {0.0f, g.ground - 0.1f, 0.0f}, {width, g.ground + 0.12f, 0.22f}, f.trim, kNoBack);
            if (mirror) break;
            const std::vector<Rect> holes = gridHoles(width, height, g);
            wallWithOpenings(s, 0.0f, width, g.ground, height - 0.9f, holes, 0.32f, f);
            for (const Rect& r : holes) {
                windowFrame(s, r, 0.32f, true, f);
                // A lintel over each window.
                box(s, {r.x0 - 0.12f, r.y1, 0.0f}, {r.x1 + 0.12f, r.y1 + 0.22f, 0.07f}, f.trim, kNoBack);
            }
            if (h1 > 0.35f) {
                const float bay = width / g.bays;
                const int b0 = g.bays / 2 - (g.bays > 3 ? 1 : 0);
                fireEscape(s, bay * b0 + 0.15f, bay * (b0 + 2 <= g.bays ? b0 + 2 : b0 + 1) - 0.15f,
                           g.ground + g.storey, g.storey, height - 1.5f);
            }
            cornice(s, width, height, depth, f);
            break;
        }
        case TunnelLayout::Office: {
            // Ribbon windows between spandrel bands, vertical fins.
            groundFloor(s, width, 4.8f, seed, false, mirror, name, f);
            box(s, {0.0f, 4.55f, 0.0f}, {width, 4.85f, 0.5f}, f.trim, kNoBack);
            if (mirror) break;
            std::vector<Rect> holes;
            const float storey = 3.6f;
            for (float base = 4.8f; base + storey <= height - 1.0f; base += storey)
                holes.push_back({0.5f, base + 0.9f, width - 0.5f, base + 3.0f});
            wallWithOpenings(s, 0.0f, width, 4.8f, height - 0.9f, holes, 0.28f, f);
            const int fins = std::max(3, int(width / 1.8f));
            for (int k = 0; k <= fins; ++k) {
                const float x = 0.5f + (width - 1.0f) * k / fins;
                box(s, {x - 0.06f, 4.8f, -0.25f}, {x + 0.06f, height - 0.9f, 0.35f}, f.trim,
                    kNoBack | kNoBottom);
            }
            cornice(s, width, height, depth, f);
            break;
        }
        case TunnelLayout::Warehouse: {
            // Tall loading door, tall windows in three storeys, a fire escape.
            std::vector<Rect> ground;
            const float doorW = 3.6f;
            const float doorX = width * (0.25f + 0.5f * h1);
            ground.push_back({doorX - doorW * 0.5f, 0.0f, doorX + doorW * 0.5f, 4.0f});
            for (float x = 0.9f; x + 1.6f < width - 0.6f; x += 3.2f)
                if (x + 1.6f < doorX - doorW * 0.5f - 0.4f || x > doorX + doorW * 0.5f + 0.4f)
                    ground.push_back({x, 1.4f, x + 1.6f, 3.8f});
            wallWithOpenings(s, 0.0f, width, 0.0f, 4.8f, ground, 0.35f, f);
            for (size_t i = 1; i < ground.size(); ++i) windowFrame(s, ground[i], 0.35f, true, f);
            // The door's slats.
            for (float y = 0.3f; y < 4.0f; y += 0.32f)
                box(s, {doorX - doorW * 0.5f, y, -0.33f}, {doorX + doorW * 0.5f, y + 0.06f, -0.27f}, f.trim,
                    kNoBack);
            if (mirror) break;
            Grid g{4.8f, 4.2f, std::max(2, int(width / 3.2f)), 1.6f, 2.6f, 0.8f};
            const std::vector<Rect> holes = gridHoles(width, height, g);
            wallWithOpenings(s, 0.0f, width, 4.8f, height - 0.9f, holes, 0.35f, f);
            for (const Rect& r : holes) windowFrame(s, r, 0.35f, true, f);
            // Brick piers between the bays.
            for (int b = 0; b <= g.bays; ++b) {
                const float x = width * b / g.bays;
                box(s, {x - 0.22f, 0.0f, 0.0f}, {x + 0.22f, height - 0.9f, 0.14f}, f.trim,
                    kNoBack | kNoBottom);
            }
            if (h1 < 0.7f)
                fireEscape(s, width * 0.55f, width * 0.55f + 3.4f, 4.8f + 4.2f, 4.2f, height - 1.5f);
            cornice(s, width, height, depth, f);
            break;
        }
        case TunnelLayout::Tower: {
            // Strong vertical piers, a setback crown.
            groundFloor(s, width, 5.5f, seed, true, mirror, name, f);
            if (mirror) break;
            const float storey = 3.4f;
            const int bays = std::max(3, int(width / 2.4f));
            const float bay = width / bays;
            std::vector<Rect> holes;
            const float shaft = height * 0.78f;
            for (float base = 5.5f; base + storey <= shaft - 0.5f; base += storey)
                for (int b = 0; b < bays; ++b)
                    holes.push_back({bay * b + 0.35f, base + 0.7f, bay * (b + 1) - 0.35f, base + 2.9f});
            wallWithOpenings(s, 0.0f, width, 5.5f, shaft, holes, 0.3f, f);
            for (int b = 0; b <= bays; ++b) {
                const float x = bay * b;
                box(s, {x - 0.18f, 5.5f, 0.0f}, {x + 0.18f, shaft + 1.2f, 0.45f}, f.trim,
                    kNoBack | kNoBottom);
            }
            box(s, {-0.1f, shaft - 0.3f, 0.0f}, {width + 0.1f, shaft + 0.3f, 0.6f}, f.trim, kNoBack);
            {
                // The crown set back from the front, with its own narrow windows.
                const float inset = 1.8f;
                MeshSurface crown, crownGlow;
                Facade crownFacade = f;
                crownFacade.glow = f.glow ? &crownGlow : nullptr;
                std::vector<Rect> top;
                for (float base = shaft + 0.5f; base + 2.6f < height - 1.2f; base += storey)
                    for (int b = 1; b < bays - 1; ++b)
                        top.push_back({bay * b + 0.5f, base + 0.5f, bay * (b + 1) - 0.5f, base + 2.7f});
                wallWithOpenings(crown, inset, width - inset, shaft, height, top, 0.25f, crownFacade);
                crown.transform(Mat4::translation(0.0f, 0.0f, -inset));
                s.append(crown);
                if (f.glow) {
                    crownGlow.transform(Mat4::translation(0.0f, 0.0f, -inset));
                    f.glow->append(crownGlow);
                }
                quad(s, {0.0f, shaft + 0.3f, 0.0f}, {width, 0, 0}, {0, 0, -inset}, f.wall);
                quad(s, {inset, height, -inset}, {width - 2.0f * inset, 0, 0}, {0, 0, -(depth - inset)},
                     f.wall);
                quad(s, {inset, shaft, -depth}, {0, 0, depth - inset}, {0, height - shaft, 0}, f.wall);
                quad(s, {width - inset, shaft, -inset}, {0, 0, -(depth - inset)}, {0, height - shaft, 0},
                     f.wall);
                // An aerial mast.
                MeshSurface mast =
                    Primitives::lathe({{0.0f, 0.0f}, {0.12f, 0.0f}, {0.05f, 7.0f}, {0.0f, 7.2f}}, 6);
                mast.transform(Mat4::translation(width * 0.5f, height, -depth * 0.5f));
                add(s, mast, kIron);
            }
            break;
        }
        case TunnelLayout::Townhouse: {
            // A narrow house: stoop, a bay window on the upper floors.
            Grid g{3.6f, 3.2f, 2, 1.0f, 1.9f, 0.8f};
            std::vector<Rect> ground = {{width * 0.62f, 0.6f, width * 0.62f + 1.2f, 3.0f},
                                        {0.9f, 1.2f, 2.4f, 3.0f}};
            wallWithOpenings(s, 0.0f, width, 0.0f, g.ground, ground, 0.35f, f);
            windowFrame(s, ground[1], 0.35f, true, f);
            // Stoop: three steps up to the door.
            for (int k = 0; k < 3; ++k)
                box(s, {width * 0.62f - 0.2f, 0.0f, 0.0f},
                    {width * 0.62f + 1.4f, 0.2f * (k + 1), 1.2f - 0.35f * k}, f.trim, kNoBack | kNoBottom);
            if (mirror) break;
            std::vector<Rect> holes = gridHoles(width, height, g);
            wallWithOpenings(s, 0.0f, width, g.ground, height - 0.9f, holes, 0.3f, f);
            for (const Rect& r : holes) windowFrame(s, r, 0.3f, false, f);
            // The bay: a box standing out over two storeys.
            if (height > 9.0f) {
                const float top = std::min(height - 1.5f, g.ground + 2.0f * g.storey);
                box(s, {width * 0.18f, g.ground + 0.4f, 0.0f}, {width * 0.82f, top, 0.7f}, f.wall, kNoBack);
                for (float y = g.ground + 1.2f; y + 1.6f < top; y += g.storey)
                    bayWindow(s, {width * 0.25f, y, 0.7f}, {width * 0.75f, y + 1.6f, 0.74f}, f);
            }
            cornice(s, width, height, depth, f);
            break;
        }
        default: {
            // A yard: a wall with a gate, a billboard on legs above it.
            std::vector<Rect> gate = {{width * 0.3f, 0.0f, width * 0.3f + 3.0f, 2.6f}};
            wallWithOpenings(s, 0.0f, width, 0.0f, 3.0f, gate, 0.15f, f);
            for (float x = width * 0.3f + 0.1f; x < width * 0.3f + 3.0f; x += 0.18f)
                box(s, {x, 0.0f, -0.12f}, {x + 0.04f, 2.5f, -0.08f}, kIron, kNoBack);
            box(s, {0.0f, 3.0f, -0.3f}, {width, 3.15f, 0.05f}, f.trim);
            if (!mirror) {
                // The billboard: four of the street's businesses painted one
                // above the other, each a board of a band's proportions; none
                // of them the shops either side of a yard.
                const float bw = std::min(width - 1.0f, 8.0f), bx = (width - bw) * 0.5f;
                for (float x : {bx + 0.8f, bx + bw - 0.8f})
                    box(s, {x - 0.12f, 3.0f, -2.2f}, {x + 0.12f, 7.0f, -1.96f}, kIron);
                const float row = bw / float(StreetAtlas::SignBands);
                const StreetAtlas::ShopName adverts[] = {StreetAtlas::Hotel, StreetAtlas::Cafe,
                                                         StreetAtlas::Bakery, StreetAtlas::Pharmacy};
                for (int k = 0; k < 4; ++k)
                    signBoard(s, {bx, 7.0f + row * float(3 - k), -2.1f},
                              {bx + bw, 7.0f + row * float(4 - k), -1.8f}, adverts[k], false);
                box(s, {bx - 0.1f, 6.9f, -2.15f}, {bx + bw + 0.1f, 7.05f, -1.5f}, f.trim);
            }
            // The back of the yard: the wall of the building behind.
            if (!mirror) quad(s, {0.0f, 0.0f, -depth}, {width, 0, 0}, {0, 14.0f, 0}, f.wall);
            return s;
        }
    }
    shell(s, width, height, depth, f);
    return s;
}

MeshSurface lampPost(MeshSurface* glow) {
    MeshSurface s;
    // Cast base, a tapering pole, a collar; the arm curves out over the road.
    s.append(Primitives::lathe({{0.0f, 0.0f},
                                {0.2f, 0.0f},
                                {0.2f, 0.35f},
                                {0.13f, 0.55f},
                                {0.1f, 0.9f},
                                {0.075f, 5.9f},
                                {0.09f, 6.0f},
                                {0.09f, 6.15f},
                                {0.06f, 6.3f},
                                {0.0f, 6.36f}},
                               12, 1.0f));
    StreetAtlas::assign(s, StreetAtlas::Iron);
    std::vector<Vec3> arm;
    for (int i = 0; i <= 8; ++i) {
        const float t = i / 8.0f;
        const float a = t * kPi * 0.5f;
        arm.push_back(Vec3(0.0f, 6.0f + 0.6f * std::sin(a), 0.6f * (1.0f - std::cos(a)) + 1.4f * t));
    }
    add(s, Primitives::sweep(Primitives::circle(0.05f, 8), arm), kIron);
    // The head: a housing over a diffuser that faces the road.
    MeshSurface housing = Primitives::bevelledBox({0.2f, 0.08f, 0.42f}, 0.05f, 2);
    housing.transform(Mat4::translation(0.0f, 6.66f, 2.0f));
    add(s, housing, kIron);
    MeshSurface diffuser = Primitives::bevelledBox({0.15f, 0.035f, 0.33f}, 0.03f, 2);
    diffuser.transform(Mat4::translation(0.0f, 6.56f, 2.02f));
    add(s, diffuser, kLamp);
    if (glow) add(*glow, diffuser, kLamp);
    return s;
}

MeshSurface searchlight() {
    MeshSurface s;
    // The lamp drum along +z (the beam), its rim and lens, a yoke about the
    // joint at the origin.
    MeshSurface drum = Primitives::lathe({{0.0f, -0.32f},
                                          {0.17f, -0.3f},
                                          {0.2f, -0.1f},
                                          {0.22f, 0.28f},
                                          {0.25f, 0.3f},
                                          {0.25f, 0.36f},
                                          {0.19f, 0.36f},
                                          {0.0f, 0.33f}},
                                         16, 0.5f);
    drum.transform(Mat4::rotationX(kPi * 0.5f));
    drum.transform(Mat4::translation(0.0f, 0.0f, 0.05f));
    add(s, drum, kIron);
    for (float x : {-0.27f, 0.27f}) box(s, {x - 0.03f, -0.05f, -0.08f}, {x + 0.03f, 0.3f, 0.08f}, kIron);
    box(s, {-0.3f, 0.3f, -0.08f}, {0.3f, 0.36f, 0.08f}, kIron);
    // Cooling fins on the back.
    for (int k = 0; k < 4; ++k) {
        const float z = -0.24f + 0.06f * k;
        box(s, {-0.2f, -0.2f, z}, {0.2f, 0.2f, z + 0.015f}, kIron);
    }
    return s;
}

// The dry road: carriageway, kerbs and sidewalks, and the floor of the
// tunnel, in strips of 20 m so no triangle spans the whole street: asphalt
// on the carriageway and the tunnel's floor, paving slabs on the sidewalks,
// stone kerbs.
MeshSurface pavement() {
    MeshSurface s;
    const float x0 = TunnelLayout::StreetBegin, x1 = TunnelLayout::GateFront, x2 = TunnelLayout::TunnelEnd;
    const float k = TunnelLayout::KerbZ, f = TunnelLayout::FacadeZ, h = TunnelLayout::KerbHeight;
    const float a = TunnelLayout::ArchHalfWidth;
    const Finish road{StreetAtlas::Asphalt, 4.0f}, slabs{StreetAtlas::Paving, 2.0f};
    for (float x = x0; x < x2 - 1e-3f; x += 20.0f) {
        const float xe = std::min(x + 20.0f, x2);
        const float xs = std::min(xe, x1);
        if (x < x1 - 1e-3f) {
            quad(s, {x, 0.0f, k}, {xs - x, 0, 0}, {0, 0, -2.0f * k}, road);
            // Sidewalks and kerb faces.
            quad(s, {x, h, f}, {xs - x, 0, 0}, {0, 0, k - f}, slabs);
            quad(s, {xs, 0.0f, k}, {-(xs - x), 0, 0}, {0, h, 0}, kStone);
            quad(s, {x, h, -k}, {xs - x, 0, 0}, {0, 0, k - f}, slabs);
            quad(s, {x, 0.0f, -k}, {xs - x, 0, 0}, {0, h, 0}, kStone);
        }
        if (xs < xe) quad(s, {xs, 0.0f, a}, {xe - xs, 0, 0}, {0, 0, -2.0f * a}, road);
    }
    return s;
}

// A flat blob of water at height y: an ellipse with a wavering rim.
void puddle(MeshSurface& s, float cx, float cz, float rx, float rz, float y, uint32_t seed) {
    const int n = 28;
    const uint32_t base = s.vertexCount();
    MeshVertex centre;
    centre.position = Vec3(cx, y, cz);
    centre.normal = Vec3(0, 1, 0);
    centre.tangent = Vec4(1, 0, 0, 1);
    centre.uv = Vec2(cx / 3.0f, -cz / 3.0f);
    s.vertices.push_back(centre);
    for (int i = 0; i < n; ++i) {
        const float t = 2.0f * kPi * i / n;
        const float wobble = 0.78f + 0.22f * TileNoise::gradient(float(i) / n, 0.5f, 4, seed) +
                             0.12f * TileNoise::gradient(float(i) / n, 0.25f, 9, seed + 1);
        MeshVertex v = centre;
        v.position = Vec3(cx + rx * wobble * std::cos(t), y, cz + rz * wobble * std::sin(t));
        v.uv = Vec2(v.position.x / 3.0f, -v.position.z / 3.0f);
        s.vertices.push_back(v);
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t idx[3] = {base, base + 1 + uint32_t((i + 1) % n), base + 1 + uint32_t(i)};
        s.indices.insert(s.indices.end(), idx, idx + 3);
    }
}

// The water the road holds after rain: a wet band along each kerb whose
// inner edge wanders, puddles reaching from it into the lanes, a few more in
// the lanes (never on the crown the walkers follow), and the wet floor of
// the tunnel. Raised by the surface lift (the part draws it lowered again)
// and a few millimetres above the road it lies on.
MeshSurface water() {
    MeshSurface s;
    const float y = TunnelLayout::SurfaceLift + 0.006f;
    const float k = TunnelLayout::KerbZ;
    const float x0 = TunnelLayout::StreetBegin, x1 = TunnelLayout::GateFront;
    const float step = 0.5f;
    for (int side : {-1, 1}) {
        const float sd = float(side);
        for (float x = x0; x < x1 - 1e-3f; x += step) {
            auto width = [&](float at) {
                const float n = TileNoise::fbm(at / 40.0f, side > 0 ? 0.3f : 0.7f, 8, 3, 0.5f, 313u);
                return 0.4f + 0.8f * std::max(0.0f, n + 0.3f);
            };
            const float w0 = width(x), w1 = width(x + step);
            const Vec3 a(x, y, sd * k), b(x + step, y, sd * k);
            const Vec3 c(x + step, y, sd * (k - w1)), d(x, y, sd * (k - w0));
            const Vec3 corners[4] = {a, b, c, d};
            quad4(s, corners, Vec3(0, 1, 0), Vec3(1, 0, 0), 3.0f);
        }
    }
    // Puddles: where the gutters spread, and a few out in the lanes.
    for (int i = 0; i < 30; ++i) {
        const float r1 = TileNoise::hash(i, 1, 919u), r2 = TileNoise::hash(i, 2, 919u),
                    r3 = TileNoise::hash(i, 3, 919u);
        const float x = x0 + 6.0f + (x1 - x0 - 12.0f) * (i + 0.3f * r1) / 30.0f;
        const float sd = (i % 2 == 0) ? -1.0f : 1.0f;
        const bool lane = i % 5 == 2;
        const float z = sd * (lane ? 2.6f + 1.2f * r2 : 4.9f + 0.6f * r2);
        const float size = lane ? 0.5f : 1.0f;
        puddle(s, x, z, size * (0.9f + 1.4f * r3), size * (0.45f + 0.5f * r1), y + 0.001f,
               700u + uint32_t(i));
    }
    // The tunnel's floor, wet from wall to wall.
    const float a = TunnelLayout::ArchHalfWidth;
    for (float x = x1; x < TunnelLayout::TunnelEnd - 1e-3f; x += 12.0f) {
        const float l = std::min(12.0f, TunnelLayout::TunnelEnd - x);
        quad(s, {x, y, a - 0.4f}, {l, 0, 0}, {0, 0, -2.0f * a + 0.8f}, 3.0f);
    }
    return s;
}

// The gate closing the street, with the tunnel mouth through it.
// A tenement across the street's start: a camera looking back down the street
// sees a façade there instead of the open end.
MeshSurface streetEnd(MeshSurface* glow) {
    MeshSurface s;
    const float width = 2.0f * (TunnelLayout::FacadeZ + 6.0f), height = 30.0f;
    const Grid g{4.2f, 3.1f, int(width / 2.8f), 1.15f, 1.75f, 0.85f};
    MeshSurface lit;
    const Facade f{{StreetAtlas::BrickRed, 2.5f}, kStone, kStone, 0x51E7u, 0.35f, glow ? &lit : nullptr};
    groundFloor(s, width, g.ground, 0x51E7u, true, false, StreetAtlas::Hotel, f);
    box(s, {0.0f, g.ground - 0.1f, 0.0f}, {width, g.ground + 0.12f, 0.22f}, f.trim, kNoBack);
    const std::vector<Rect> holes = gridHoles(width, height, g);
    wallWithOpenings(s, 0.0f, width, g.ground, height - 0.9f, holes, 0.32f, f);
    for (const Rect& r : holes) {
        windowFrame(s, r, 0.32f, true, f);
        box(s, {r.x0 - 0.12f, r.y1, 0.0f}, {r.x1 + 0.12f, r.y1 + 0.22f, 0.07f}, f.trim, kNoBack);
    }
    cornice(s, width, height, 14.0f, f);
    // Its face (+z) turned to look up the street (+x), centred across it.
    const Mat4 place =
        Mat4::translation(TunnelLayout::StreetBegin, 0.0f, 0.5f * width) * Mat4::rotationY(0.5f * kPi);
    s.transform(place);
    if (glow) {
        lit.transform(place);
        glow->append(lit);
    }
    return s;
}

MeshSurface gate(MeshSurface* glow) {
    MeshSurface s = streetEnd(glow);
    const Finish wall{StreetAtlas::Stone, 2.0f};
    MeshSurface spandrels;
    const float gx = TunnelLayout::GateFront, depth = TunnelLayout::GateBack - TunnelLayout::GateFront;
    const float a = TunnelLayout::ArchHalfWidth, spring = TunnelLayout::ArchHeight - a;
    const float wide = TunnelLayout::FacadeZ + 6.0f, height = 34.0f;
    // The front wall around the arch (facing -x).
    auto front = [&](float z0, float z1, float y0, float y1) {
        quad(s, {gx, y0, z0}, {0, 0, z1 - z0}, {0, y1 - y0, 0}, wall);
    };
    front(-wide, -a, 0.0f, height);
    front(a, wide, 0.0f, height);
    front(-a, a, spring + a, height);
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        const float t0 = kPi * i / n, t1 = kPi * (i + 1) / n;
        const Vec3 p0(gx, spring + a * std::sin(t0), a * std::cos(t0));
        const Vec3 p1(gx, spring + a * std::sin(t1), a * std::cos(t1));
        const Vec3 q0(gx, spring + a, p0.z), q1(gx, spring + a, p1.z);
        // Spandrel between the arch and the line above it.
        const Vec3 corners[4] = {p0, p1, q1, q0};
        quad4(spandrels, corners, Vec3(-1, 0, 0), Vec3(0, 0, 1), wall.scale);
    }
    add(s, spandrels, wall);
    // Voussoirs framing the arch, a keystone, a deep cornice band.
    for (int i = 0; i <= n; i += 2) {
        const float t = kPi * i / n;
        const Vec3 c(gx - 0.15f, spring + (a + 0.5f) * std::sin(t), (a + 0.5f) * std::cos(t));
        MeshSurface stone = Primitives::bevelledBox({0.2f, 0.5f, 0.35f}, 0.04f, 1);
        stone.transform(Mat4::translation(c.x, c.y, c.z) * Mat4::rotationX(0.5f * kPi - t));
        add(s, stone, kStone);
    }
    box(s, {gx - 0.6f, 11.0f, -wide}, {gx, 11.6f, wide}, kStone, 1);
    box(s, {gx - 0.9f, height - 1.4f, -wide}, {gx, height - 0.8f, wide}, kStone, 1);
    // Tall slit windows above the arch, and blind arcades either side.
    for (float z : {-3.0f, -1.0f, 1.0f, 3.0f}) {
        box(s, {gx - 0.05f, 14.0f, z - 0.45f}, {gx + 0.4f, 26.0f, z + 0.45f}, kStone, 1);
    }
    for (float side : {-1.0f, 1.0f})
        for (float z = a + 2.5f; z < wide - 1.0f; z += 3.2f)
            box(s, {gx - 0.3f, 0.0f, side * z - 0.35f}, {gx, 9.0f, side * z + 0.35f}, kStone, 1);
    // Its sides and roof.
    quad(s, {gx + depth, 0.0f, -wide}, {-depth, 0, 0}, {0, height, 0}, wall);
    quad(s, {gx, 0.0f, wide}, {depth, 0, 0}, {0, height, 0}, wall);
    quad(s, {gx, height, -wide}, {0, 0, 2.0f * wide}, {depth, 0, 0}, wall);
    return s;
}

// The tunnel behind the gate: straight walls, a vault, strip lights along
// its crown.
MeshSurface tunnel(MeshSurface* glow) {
    MeshSurface s;
    const Finish lining{StreetAtlas::BrickSooty, 2.5f};
    const float x0 = TunnelLayout::GateFront, x1 = TunnelLayout::TunnelEnd;
    const float a = TunnelLayout::ArchHalfWidth, spring = TunnelLayout::ArchHeight - a;
    for (float x = x0; x < x1 - 1e-3f; x += 12.0f) {
        const float l = std::min(12.0f, x1 - x);
        quad(s, {x, 0.0f, -a}, {l, 0, 0}, {0, spring, 0}, lining);
        quad(s, {x + l, 0.0f, a}, {-l, 0, 0}, {0, spring, 0}, lining);
        const int n = 12;
        for (int i = 0; i < n; ++i) {
            const float t0 = kPi * i / n, t1 = kPi * (i + 1) / n;
            const Vec3 p0(x, spring + a * std::sin(t0), a * std::cos(t0));
            const Vec3 p1(x, spring + a * std::sin(t1), a * std::cos(t1));
            // Inside the vault, facing its axis.
            quad(s, p1, Vec3(l, 0, 0), p0 - p1, lining);
        }
        // Ribs at each segment joint.
        for (int i = 0; i < 12; ++i) {
            const float t = kPi * (i + 0.5f) / 12.0f;
            const Vec3 c(x, spring + (a - 0.1f) * std::sin(t), (a - 0.1f) * std::cos(t));
            MeshSurface rib = Primitives::bevelledBox({0.15f, 0.16f, a * kPi / 24.0f + 0.02f}, 0.03f, 1);
            rib.transform(Mat4::translation(c.x, c.y, c.z) * Mat4::rotationX(0.5f * kPi - t));
            add(s, rib, kStone);
        }
        // Lamp housings along the crown.
        box(s, {x + 4.0f, spring + a - 0.45f, -0.3f}, {x + 8.0f, spring + a - 0.3f, 0.3f}, kIron, 4);
        // The lamp's diffuser under its housing, glowing.
        quad(s, {x + 4.0f, spring + a - 0.46f, 0.28f}, {4.0f, 0, 0}, {0, 0, -0.56f}, kLamp);
        if (glow) quad(*glow, {x + 4.0f, spring + a - 0.46f, 0.28f}, {4.0f, 0, 0}, {0, 0, -0.56f}, kLamp);
    }
    // A wall closing the far end.
    quad(s, {x1, 0.0f, -a}, {0, 0, 2.0f * a}, {0, spring + a, 0}, lining);
    return s;
}

// The brackets every mount has, a junction box on each.
MeshSurface brackets() {
    MeshSurface s;
    for (const TunnelLayout::Mount& m : TunnelLayout::mounts()) {
        const float side = float(m.side);
        const float wallZ = side * TunnelLayout::FacadeZ;
        const Vec3 j = m.joint;
        box(s, {j.x - 0.25f, j.y - 0.4f, std::min(wallZ, wallZ - side * 0.05f)},
            {j.x + 0.25f, j.y + 0.25f, std::max(wallZ, wallZ - side * 0.05f)}, kIron);
        const float z0 = std::min(wallZ, j.z), z1 = std::max(wallZ, j.z);
        box(s, {j.x - 0.05f, j.y + 0.36f, z0}, {j.x + 0.05f, j.y + 0.46f, z1}, kIron);
        box(s, {j.x - 0.12f, j.y - 0.5f, (wallZ + j.z) * 0.5f - 0.1f},
            {j.x + 0.12f, j.y - 0.3f, (wallZ + j.z) * 0.5f + 0.1f}, kIron);
    }
    return s;
}

// A half disc of dark wheel well on the car's side (side -1 or +1 in z)
// over the wheel at x.
void wheelArch(MeshSurface& s, float x, float side) {
    MeshSurface arch;
    const int n = 12;
    const float r = 0.42f, z = side * 0.866f, cy = 0.32f;
    MeshVertex centre;
    centre.position = Vec3(x, cy, z);
    centre.normal = Vec3(0, 0, side);
    centre.tangent = Vec4(1, 0, 0, 1);
    centre.uv = Vec2(0.5f, 0.0f);
    arch.vertices.push_back(centre);
    for (int i = 0; i <= n; ++i) {
        const float t = kPi * i / n;
        MeshVertex v = centre;
        v.position = Vec3(x + r * std::cos(t), cy + r * std::sin(t), z);
        v.uv = Vec2(0.5f + 0.5f * std::cos(t), std::sin(t));
        arch.vertices.push_back(v);
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t a = uint32_t(i + 1), b = uint32_t(i + 2);
        // Wound to face +z or -z with the side.
        const uint32_t idx[3] = {0, side > 0 ? a : b, side > 0 ? b : a};
        arch.indices.insert(arch.indices.end(), idx, idx + 3);
    }
    add(s, arch, {StreetAtlas::Asphalt, 1.0f});
}

MeshSurface car(int variant) {
    MeshSurface s;
    // A saloon, a van and a hatchback, facing +x: the body is the side
    // profile extruded across the car's width with rounded edges, the glass
    // a slightly narrower extrusion of the cabin set into it, then the
    // wheels in their arches, bumpers and lamps.
    struct Profile {
        std::vector<Vec2> body, glass;
        float length;
    };
    Profile p;
    if (variant == 1) {
        p.length = 4.9f;
        p.body = {{-2.45f, 0.3f}, {2.45f, 0.3f},  {2.45f, 1.05f}, {2.2f, 1.25f},
                  {1.65f, 2.05f}, {-2.35f, 2.1f}, {-2.45f, 1.95f}};
        p.glass = {{0.9f, 1.3f}, {2.12f, 1.3f}, {1.62f, 1.95f}, {0.9f, 1.98f}};
    } else if (variant == 2) {
        p.length = 3.9f;
        p.body = {{-1.95f, 0.3f}, {1.95f, 0.3f},   {1.95f, 0.78f}, {1.3f, 0.92f},
                  {0.55f, 1.42f}, {-1.55f, 1.44f}, {-1.95f, 0.98f}};
        p.glass = {{-1.45f, 0.98f}, {1.2f, 0.98f}, {0.52f, 1.36f}, {-1.42f, 1.38f}, {-1.82f, 1.0f}};
    } else {
        p.length = 4.5f;
        p.body = {{-2.25f, 0.32f}, {2.25f, 0.32f}, {2.25f, 0.78f},  {1.05f, 0.9f},
                  {0.45f, 1.38f},  {-1.0f, 1.4f},  {-1.75f, 0.98f}, {-2.25f, 0.92f}};
        p.glass = {{-1.6f, 0.98f}, {0.95f, 0.98f}, {0.4f, 1.32f}, {-0.95f, 1.34f}};
    }
    const Finish paints[3] = {
        {StreetAtlas::PaintTeal, 2.0f}, {StreetAtlas::Iron, 2.0f}, {StreetAtlas::PaintRed, 2.0f}};
    add(s, Primitives::extrusion(p.body, 1.72f, 0.09f, 2, 2.0f, 25.0f), paints[variant % 3]);
    // The glass band stands a few millimetres proud of the body on each side,
    // so the windows read as their own surface.
    add(s, Primitives::extrusion(p.glass, 1.74f, 0.02f, 1, 2.0f, 25.0f), {StreetAtlas::GlassDark, 2.0f});
    for (float x : {-p.length * 0.31f, p.length * 0.32f})
        for (float z : {-0.8f, 0.8f}) {
            MeshSurface wheel = Primitives::lathe({{0.0f, -0.11f},
                                                   {0.28f, -0.11f},
                                                   {0.32f, -0.07f},
                                                   {0.32f, 0.07f},
                                                   {0.28f, 0.11f},
                                                   {0.0f, 0.11f}},
                                                  14, 0.5f);
            wheel.transform(Mat4::translation(x, 0.32f, z) * Mat4::rotationX(kPi * 0.5f));
            add(s, wheel, kIron);
            // The arch: the dark well the tyre turns in, cut into the body's
            // side as a half disc just proud of it.
            wheelArch(s, x, z < 0.0f ? -1.0f : 1.0f);
        }
    const float half = p.length * 0.5f;
    box(s, {half - 0.05f, 0.3f, -0.84f}, {half + 0.06f, 0.48f, 0.84f}, kIron);
    box(s, {-half - 0.06f, 0.3f, -0.84f}, {-half + 0.05f, 0.48f, 0.84f}, kIron);
    // Head lamps (glass, off: the cars are parked), red tail lamps, a plate.
    for (float z : {-0.62f, 0.62f}) {
        box(s, {half - 0.02f, 0.6f, z - 0.16f}, {half + 0.03f, 0.72f, z + 0.16f}, {StreetAtlas::Stone, 0.3f});
        box(s, {-half - 0.03f, 0.64f, z - 0.12f}, {-half + 0.02f, 0.78f, z + 0.12f},
            {StreetAtlas::PaintRed, 0.3f});
    }
    MeshSurface plate;
    box(plate, {half + 0.06f, 0.33f, -0.26f}, {half + 0.075f, 0.45f, 0.26f}, kIron);
    plainSign(s, plate, {0.0f, 0.0f, -1.0f}, 4.0f, StreetAtlas::Bakery);
    return s;
}

MeshSurface kiosk() {
    MeshSurface s;
    // A newsstand: a box with a counter hatch, a roof overhanging it.
    bevelled(s, {0.0f, 1.2f, 0.0f}, {1.0f, 1.2f, 0.75f}, 0.05f, kPaintedWood);
    bevelled(s, {0.0f, 2.55f, 0.1f}, {1.25f, 0.12f, 1.0f}, 0.04f, kIron);
    box(s, {-0.7f, 1.1f, 0.75f}, {0.7f, 1.16f, 1.05f}, kIron);
    box(s, {-0.75f, 1.7f, 0.74f}, {0.75f, 2.2f, 0.78f}, Finish{StreetAtlas::ShopLit, 2.0f});
    signBoard(s, {-0.9f, 2.2f, 0.75f}, {0.9f, 2.42f, 0.8f}, StreetAtlas::Tobacconist, true);
    return s;
}

MeshSurface bench() {
    MeshSurface s;
    for (float x : {-0.8f, 0.8f}) {
        box(s, {x - 0.04f, 0.0f, -0.25f}, {x + 0.04f, 0.45f, 0.2f}, kIron);
        box(s, {x - 0.04f, 0.45f, -0.28f}, {x + 0.04f, 0.85f, -0.22f}, kIron);
    }
    for (int k = 0; k < 3; ++k)
        box(s, {-1.0f, 0.45f, -0.25f + 0.16f * k}, {1.0f, 0.49f, -0.13f + 0.16f * k}, kPaintedWood);
    for (int k = 0; k < 2; ++k)
        box(s, {-1.0f, 0.58f + 0.14f * k, -0.28f}, {1.0f, 0.68f + 0.14f * k, -0.24f}, kPaintedWood);
    return s;
}

MeshSurface bollard() {
    MeshSurface s;
    add(s,
        Primitives::lathe(
            {{0.0f, 0.0f}, {0.11f, 0.0f}, {0.1f, 0.8f}, {0.12f, 0.85f}, {0.1f, 0.92f}, {0.0f, 0.98f}}, 10),
        kIron);
    return s;
}

MeshSurface hydrant() {
    MeshSurface s = Primitives::lathe({{0.0f, 0.0f},
                                       {0.16f, 0.0f},
                                       {0.16f, 0.08f},
                                       {0.12f, 0.1f},
                                       {0.12f, 0.55f},
                                       {0.15f, 0.6f},
                                       {0.1f, 0.72f},
                                       {0.04f, 0.8f},
                                       {0.0f, 0.82f}},
                                      12);
    StreetAtlas::assign(s, StreetAtlas::PaintRed);
    for (float z : {-1.0f, 1.0f}) {
        MeshSurface nozzle =
            Primitives::lathe({{0.0f, 0.0f}, {0.05f, 0.0f}, {0.05f, 0.12f}, {0.0f, 0.14f}}, 8);
        nozzle.transform(Mat4::translation(0.0f, 0.45f, z * 0.1f) * Mat4::rotationX(z * kPi * 0.5f));
        add(s, nozzle, kIron);
    }
    return s;
}

MeshSurface trashCan() {
    MeshSurface s;
    add(s,
        Primitives::lathe(
            {{0.0f, 0.0f}, {0.24f, 0.0f}, {0.28f, 0.9f}, {0.31f, 0.93f}, {0.3f, 1.0f}, {0.0f, 1.03f}}, 14),
        {StreetAtlas::PaintTeal, 1.0f});
    return s;
}

MeshSurface sign(int variant) {
    MeshSurface s;
    // A pole with a plate: round (variant 0), square (1) or a street-name
    // blade pair (2).
    add(s, Primitives::lathe({{0.0f, 0.0f}, {0.04f, 0.0f}, {0.035f, 2.9f}, {0.0f, 2.95f}}, 8), kIron);
    if (variant == 0) {
        MeshSurface plate = Primitives::extrusion(Primitives::circle(0.3f, 20), 0.03f, 0.008f, 1);
        plate.transform(Mat4::translation(0.0f, 2.55f, 0.05f));
        add(s, plate, {StreetAtlas::PaintRed, 1.0f});
    } else if (variant == 1) {
        bevelled(s, {0.0f, 2.45f, 0.05f}, {0.32f, 0.32f, 0.015f}, 0.01f, {StreetAtlas::PaintTeal, 1.0f});
    } else {
        // The blades are plain: a street's name would not read at their size.
        MeshSurface along = Primitives::bevelledBox({0.4f, 0.1f, 0.015f}, 0.01f, 1);
        along.transform(Mat4::translation(0.35f, 2.8f, 0.0f));
        plainSign(s, along, {1.0f, 0.0f, 0.0f}, 4.0f, StreetAtlas::Bakery);
        MeshSurface across = Primitives::bevelledBox({0.015f, 0.1f, 0.4f}, 0.01f, 1);
        across.transform(Mat4::translation(0.0f, 2.6f, 0.35f));
        plainSign(s, across, {0.0f, 0.0f, -1.0f}, 4.0f, StreetAtlas::Bakery);
    }
    return s;
}

MeshSurface trafficLight() {
    MeshSurface s;
    add(s, Primitives::lathe({{0.0f, 0.0f}, {0.12f, 0.0f}, {0.08f, 0.3f}, {0.07f, 5.4f}, {0.0f, 5.45f}}, 10),
        kIron);
    add(s, Primitives::sweep(Primitives::circle(0.05f, 8), {Vec3(0, 5.2f, 0), Vec3(0, 5.25f, 3.2f)}), kIron);
    bevelled(s, {0.0f, 4.75f, 3.0f}, {0.16f, 0.45f, 0.14f}, 0.04f);
    // The lenses under their visors: red, amber, green; the amber one lit.
    const Finish lenses[3] = {{StreetAtlas::PaintRed, 0.5f}, kLamp, {StreetAtlas::PaintTeal, 0.5f}};
    for (int k = 0; k < 3; ++k) {
        MeshSurface lens =
            Primitives::lathe({{0.0f, 0.0f}, {0.095f, 0.0f}, {0.09f, 0.02f}, {0.0f, 0.03f}}, 12);
        lens.transform(Mat4::translation(-0.165f, 5.03f - 0.28f * k, 3.0f) * Mat4::rotationZ(kPi * 0.5f));
        add(s, lens, lenses[k]);
    }
    for (int k = 0; k < 3; ++k) {
        MeshSurface visor =
            Primitives::lathe({{0.09f, 0.0f}, {0.11f, 0.0f}, {0.11f, 0.14f}, {0.09f, 0.14f}}, 10);
        visor.transform(Mat4::translation(-0.16f, 5.03f - 0.28f * k, 3.0f) * Mat4::rotationZ(kPi * 0.5f));
        add(s, visor, kIron);
    }
    MeshSurface button = Primitives::bevelledBox({0.1f, 0.16f, 0.06f}, 0.02f, 1);
    button.transform(Mat4::translation(0.0f, 1.1f, 0.13f));
    plainSign(s, button, {1.0f, 0.0f, 0.0f}, 4.0f, StreetAtlas::Hardware);
    return s;
}

Mat4 frameOf(const TunnelStreet::Placement& p) {
    return Mat4::translation(p.position.x, p.position.y, p.position.z) * Mat4::rotationY(p.heading);
}

}  // namespace

int TunnelStreet::addPart(PartPlan::Kind kind, int lot, int variant, const std::string& label) {
    parts_.push_back({kind, lot, variant, label});
    return static_cast<int>(parts_.size()) - 1;
}

TunnelStreet::TunnelStreet() {
    addPart(PartPlan::Surface, -1, 0, "surface");
    addPart(PartPlan::LampPost, -1, 0, "lamp post");
    addPart(PartPlan::Searchlight, -1, 0, "searchlight");
    addPart(PartPlan::Reflection, -1, 0, "road_orig");
    const int pavementPart = addPart(PartPlan::Pavement, -1, 0, "pavement");

    // Warm: the dry road, the lamp posts, then kiosks and benches to the
    // range's end.
    warm_.push_back({pavementPart, Vec3(0, 0, 0), 0.0f, "pavement"});
    for (const TunnelLayout::Lamp& l : TunnelLayout::lamps())
        warm_.push_back({LampPart, l.base, l.side < 0 ? 0.0f : kPi, "lamp"});
    const int kioskPart = addPart(PartPlan::Kiosk, -1, 0, "kiosk");
    const int benchPart = addPart(PartPlan::Bench, -1, 0, "bench");
    const float warmSpots[][2] = {
        {26.0f, -1.0f}, {62.0f, 1.0f}, {47.0f, -1.0f}, {97.0f, 1.0f}, {118.0f, -1.0f}};
    for (int k = 0; static_cast<int>(warm_.size()) < WarmItems; ++k) {
        const float x = warmSpots[k % 5][0] + 60.0f * float(k / 5), side = warmSpots[k % 5][1];
        const bool isKiosk = k < 2;
        warm_.push_back({isKiosk ? kioskPart : benchPart, Vec3(x, TunnelLayout::KerbHeight, side * 7.6f),
                         side < 0 ? 0.0f : kPi, isKiosk ? "kiosk" : "bench"});
    }

    // Cold: the searchlights first (the scene moves them), the buildings, the
    // gate and tunnel, the brackets, cars, then street furniture to the end.
    for (int k = 0; k < Searchlights; ++k)
        cold_.push_back({SearchlightPart, Vec3(0, 0, 0), 0.0f, "searchlight"});
    const std::vector<TunnelLayout::Lot> lots = TunnelLayout::lots();
    for (size_t i = 0; i < lots.size(); ++i) {
        const TunnelLayout::Lot& lot = lots[i];
        const int part = addPart(PartPlan::Building, static_cast<int>(i), 0, "building");
        const bool left = lot.side < 0;
        cold_.push_back(
            {part, Vec3(left ? lot.x0 : lot.x1, 0.0f, left ? -TunnelLayout::FacadeZ : TunnelLayout::FacadeZ),
             left ? 0.0f : kPi, "building"});
    }
    cold_.push_back({addPart(PartPlan::Gate, -1, 0, "gate"), Vec3(0, 0, 0), 0.0f, "gate"});
    cold_.push_back({addPart(PartPlan::Tunnel, -1, 0, "tunnel"), Vec3(0, 0, 0), 0.0f, "tunnel"});
    cold_.push_back({addPart(PartPlan::Brackets, -1, 0, "brackets"), Vec3(0, 0, 0), 0.0f, "brackets"});
    int carParts[3];
    for (int v = 0; v < 3; ++v) carParts[v] = addPart(PartPlan::Car, -1, v, "car");
    // Parked along both kerbs, nose to tail with gaps, facing the traffic of their side.
    const float carSpots[][2] = {{-6.0f, 1.0f}, {15.0f, -1.0f}, {38.0f, 1.0f},  {53.0f, -1.0f},
                                 {74.0f, 1.0f}, {88.0f, -1.0f}, {112.0f, 1.0f}, {131.0f, -1.0f}};
    for (int k = 0; k < 8; ++k) {
        const float side = carSpots[k][1];
        cold_.push_back(
            {carParts[k % 3], Vec3(carSpots[k][0], 0.0f, side * 4.85f), side < 0 ? 0.0f : kPi, "car"});
    }
    const int lightPart = addPart(PartPlan::TrafficLight, -1, 0, "traffic light");
    cold_.push_back({lightPart, Vec3(70.0f, TunnelLayout::KerbHeight, -6.5f), 0.0f, "traffic light"});
    cold_.push_back({lightPart, Vec3(71.5f, TunnelLayout::KerbHeight, 6.5f), kPi, "traffic light"});
    const int furniture[] = {
        addPart(PartPlan::Bollard, -1, 0, "bollard"),    addPart(PartPlan::Hydrant, -1, 0, "hydrant"),
        addPart(PartPlan::TrashCan, -1, 0, "trash can"), addPart(PartPlan::Sign, -1, 0, "sign"),
        addPart(PartPlan::Sign, -1, 1, "sign"),          addPart(PartPlan::Sign, -1, 2, "sign")};
    const char* const names[] = {"bollard", "hydrant", "trash can", "sign", "sign", "sign"};
    std::vector<float> taken;
    for (const TunnelLayout::Lamp& l : TunnelLayout::lamps()) taken.push_back(l.base.x * float(l.side));
    for (const Placement& p : warm_) taken.push_back(p.position.x * (p.position.z < 0 ? -1.0f : 1.0f));
    for (int k = 0; static_cast<int>(cold_.size()) < ColdItems; ++k) {
        const int type = k % 6;
        const float side = (k / 6) % 2 == 0 ? -1.0f : 1.0f;
        float x = -30.0f + 175.0f * TileNoise::hash(k, 11, 4242u);
        // Keep clear of lamps, kiosks, benches and one another.
        for (int tries = 0; tries < 40; ++tries) {
            bool clear = true;
            for (float t : taken)
                if ((t < 0) == (side < 0) && std::fabs(std::fabs(t) - x) < 2.0f) clear = false;
            if (clear) break;
            x += 2.3f;
            if (x > TunnelLayout::GateFront - 3.0f) x -= 170.0f;
        }
        taken.push_back(x * side);
        const float z = side * (type == 0 ? 6.35f : (type >= 3 ? 6.45f : 6.6f));
        cold_.push_back(
            {furniture[type], Vec3(x, TunnelLayout::KerbHeight, z), side < 0 ? 0.0f : kPi, names[type]});
    }
}

std::vector<Mat4> TunnelStreet::framesOf(int k) const {
    std::vector<Mat4> frames;
    for (const std::vector<Placement>* list : {&warm_, &cold_})
        for (const Placement& p : *list)
            if (p.part == k) frames.push_back(frameOf(p));
    return frames;
}

MeshSurface TunnelStreet::build(int k, MeshSurface* glow) const {
    const PartPlan& plan = parts_[static_cast<size_t>(k)];
    switch (plan.kind) {
        case PartPlan::Surface:
            return water();
        case PartPlan::Pavement:
            return pavement();
        case PartPlan::LampPost:
            return lampPost(glow);
        case PartPlan::Searchlight:
            return searchlight();
        case PartPlan::Building:
            return building(TunnelLayout::lots()[static_cast<size_t>(plan.lot)], false, glow);
        case PartPlan::Gate:
            return gate(glow);
        case PartPlan::Tunnel:
            return tunnel(glow);
        case PartPlan::Brackets:
            return brackets();
        case PartPlan::Car:
            return car(plan.variant);
        case PartPlan::Kiosk:
            return kiosk();
        case PartPlan::Bench:
            return bench();
        case PartPlan::Bollard:
            return bollard();
        case PartPlan::Hydrant:
            return hydrant();
        case PartPlan::TrashCan:
            return trashCan();
        case PartPlan::Sign:
            return sign(plan.variant);
        case PartPlan::TrafficLight:
            return trafficLight();
        case PartPlan::Reflection: {
            // The street upside down under the road: the ground floors of the
            // buildings, mirrored in the road's plane (see building() for
            // why no more).
            MeshSurface mirror;
            const Mat4 flip = Mat4::scaling(1.0f, -1.0f, 1.0f);
            for (size_t j = 0; j < parts_.size(); ++j) {
                const PartPlan& other = parts_[j];
                if (other.kind != PartPlan::Building) continue;
                const MeshSurface piece =
                    building(TunnelLayout::lots()[static_cast<size_t>(other.lot)], true, nullptr);
                for (const Mat4& frame : framesOf(static_cast<int>(j))) {
                    MeshSurface placed = piece;
                    placed.transform(flip * frame);
                    for (MeshVertex& v : placed.vertices) v.tangent.w = -v.tangent.w;
                    mirror.append(placed);
                }
            }
            return mirror;
        }
        default:
            return MeshSurface();
    }
}

}  // namespace qmgen
