#include "TunnelFigures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Canvas.h"
#include "SdfSculpt.h"
#include "TunnelLayout.h"

namespace qmgen {

using ember::Mat4;
using ember::Vec2;
using ember::Vec3;

namespace {

// The legs' joints, left side, shared by both walkers: the gait (pace and
// hip drop) is computed from them, so both plant their feet alike.
const Vec3 kHip(0.09f, 0.95f, 0.0f), kKnee(0.095f, 0.5f, 0.01f), kAnkle(0.095f, 0.08f, -0.01f);
// The torso turns about the small of the back.
const Vec3 kTorsoPivot(0.0f, 1.0f, 0.0f);
// Cell sizes of the sculpts. The walkers are voxelised every frame in the
// climax and drawn into four shadow maps, and those pay for every source
// triangle: the cloth's broad forms are cut coarse, and only what the light
// has to model at a small scale (the face, the hands, the shoes) finer.
constexpr float kBodyVoxel = 0.019f;
constexpr float kLimbVoxel = 0.017f;
constexpr float kHeadVoxel = 0.007f;
constexpr float kHandVoxel = 0.0085f;
constexpr float kShoeVoxel = 0.011f;
constexpr float kAdaptivity = 0.3f;

Vec3 mirror(const Vec3& v, float s) {
    return Vec3(v.x * s, v.y, v.z);
}

// A rigid turn about the x axis through pivot (pitch, the walk's swing).
Sdf turnedAbout(const Sdf& a, const Vec3& pivot, float angle) {
    const Mat4 m = Mat4::translation(pivot.x, pivot.y, pivot.z) * Mat4::rotationX(angle) *
                   Mat4::translation(-pivot.x, -pivot.y, -pivot.z);
    return Sdf::transformed(a, m);
}

float smoothMax(float a, float b, float k) {
    const float h = std::clamp(0.5f - 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h + k * h * (1.0f - h);
}

// Everything between two heights.
Sdf between(float lo, float hi) {
    return Sdf([lo, hi](const Vec3& p) { return std::max(lo - p.y, p.y - hi); });
}

// A box of half extents h along the orthonormal axes (u, v, u x v), edges
// rounded by r: a scarf's end lying on a slope.
Sdf orientedBox(const Vec3& c, const Vec3& u, const Vec3& v, const Vec3& h, float r) {
    const Vec3 w = u.cross(v);
    return Sdf([c, u, v, w, h, r](const Vec3& p) {
        const Vec3 d = p - c;
        const Vec3 q(std::fabs(d.dot(u)) - h.x + r, std::fabs(d.dot(v)) - h.y + r,
                     std::fabs(d.dot(w)) - h.z + r);
        const Vec3 outside(std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f));
        return outside.length() + std::min(std::max({q.x, q.y, q.z}), 0.0f) - r;
    });
}

// Where a line parallel to z at (x, y) first enters the form from the front:
// the place for buttons and a scarf's end to sit on the cloth.
float frontOf(const Sdf& form, float x, float y) {
    float z = 0.45f;
    for (int i = 0; i < 200 && z > -0.3f; ++i) {
        const float d = form(Vec3(x, y, z));
        if (d < 1e-4f) break;
        z -= std::max(d, 1e-3f);
    }
    return z;
}

// Cloth hanging from top to hem around a vertical axis at x = cx: an
// elliptic section whose half widths (x, z) and centre z run linearly from
// upper to lower, held beyond them (the caller cuts its ends).
Sdf hanging(float top, float hem, float cx, const Vec3& upper, const Vec3& lower) {
    return Sdf([=](const Vec3& p) {
        const float t = std::clamp((top - p.y) / (top - hem), 0.0f, 1.0f);
        const Vec3 e = upper + (lower - upper) * t;
        const float r =
            std::sqrt((p.x - cx) * (p.x - cx) / (e.x * e.x) + (p.z - e.z) * (p.z - e.z) / (e.y * e.y));
        return (r - 1.0f) * e.y;
    });
}

// The toolkit's bust cut to the head and neck, moved so that the middle of
// the cranium is at crown.
Sdf headAt(const Vec3& crown) {
    const Sdf head = Sdf::smoothIntersect(Figures::head(), between(0.15f, 1.0f), 0.01f);
    const Vec3 d = crown - Vec3(0.0f, 0.35f, -0.012f);
    return Sdf::transformed(head, Mat4::translation(d.x, d.y, d.z));
}

struct Component {
    Sdf shape;
    TunnelFigures::Band band;
};

// One closed surface of a piece, meshed on its own grid.
struct Sculpt {
    std::vector<Component> parts;
    float blend;  // smooth-union radius between the parts
    float voxel;
    Vec3 lo, hi;
};

struct Piece {
    FigureLimb limb;
    std::vector<Sculpt> sculpts;
};

Sdf unionOf(const std::vector<Component>& parts, float k) {
    Sdf all = parts.front().shape;
    for (size_t i = 1; i < parts.size(); ++i) all = Sdf::smoothUnion(all, parts[i].shape, k);
    return all;
}

// How the two people differ above the legs.
struct Build {
    Vec3 shoulder;  // left shoulder joint
    Vec3 crown;     // middle of the cranium
    Vec3 chest;     // radii of the rib cage
    float cloth;    // how far the coat stands off the body
    float sleeve;   // the upper sleeve's radius at the shoulder
};

Build buildOf(int w) {
    if (w == 0) return {{0.19f, 1.44f, -0.02f}, {0.0f, 1.655f, 0.0f}, {0.152f, 0.16f, 0.104f}, 0.022f, 0.06f};
    return {{0.176f, 1.4f, -0.016f}, {0.0f, 1.6f, 0.0f}, {0.142f, 0.148f, 0.097f}, 0.016f, 0.053f};
}

// The body under the clothes: rib cage, waist, pelvis, shoulders sloping
// from the neck.
Sdf bodyOf(const Build& b) {
    const float chestY = b.shoulder.y - 0.15f;
    Sdf ribs = Sdf::ellipsoid({0.0f, chestY, 0.0f}, b.chest);
    Sdf waist = Sdf::roundCone({0.0f, 1.0f, 0.0f}, {0.0f, chestY - 0.08f, 0.0f}, 0.12f, b.chest.x * 0.82f);
    Sdf pelvis = Sdf::ellipsoid({0.0f, 0.955f, -0.005f}, {0.14f, 0.105f, 0.1f});
    Sdf girdle = Sdf::mirrorX(Sdf::capsule({0.045f, b.shoulder.y + 0.012f, b.shoulder.z - 0.01f},
                                           b.shoulder + Vec3(-0.01f, 0.0f, -0.005f), 0.05f));
    return Sdf::smoothUnion(Sdf::smoothUnion(pelvis, waist, 0.07f), Sdf::smoothUnion(ribs, girdle, 0.07f),
                            0.06f);
}

// A collar standing round the neck, cut lower at the front than behind;
// its edges rounded so the coarse cloth grid draws them clean.
Sdf collarOf(const Vec3& base, float radius, float height, float thickness) {
    return Sdf([=](const Vec3& p) {
        const Vec3 q = p - base;
        const float t = std::clamp(q.y / height, 0.0f, 1.0f);
        const float ring =
            std::fabs(std::sqrt(q.x * q.x + q.z * q.z) - radius * (1.0f - 0.1f * t)) - thickness;
        const float top = height - 0.55f * height * std::max(q.z, 0.0f) / radius;
        return smoothMax(ring, std::max(-q.y, q.y - top), thickness);
    });
}

Piece torsoOf(int w) {
    const Build b = buildOf(w);
    const Sdf body = bodyOf(b);
    const Vec3 neckBase(0.0f, b.shoulder.y + 0.01f, -0.025f);
    Piece p;
    p.limb = {"torso", Sdf(), Vec3(), Vec3(), kTorsoPivot, -1};
    Sculpt cloth{{}, 0.01f, kBodyVoxel, {-0.32f, 0.7f, -0.25f}, {0.32f, b.shoulder.y + 0.2f, 0.28f}};
    Sculpt head{
        {}, 0.008f, kHeadVoxel, b.crown + Vec3(-0.2f, -0.24f, -0.22f), b.crown + Vec3(0.2f, 0.2f, 0.23f)};
    if (w == 0) {
        // The long coat: double-breasted under a turned-up collar,
        // belted where its skirt begins (the thighs carry the skirt, the
        // belt hides the seam).
        Sdf coat = Sdf::smoothIntersect(Sdf::offset(body, b.cloth), between(0.975f, 2.0f), 0.008f);
        std::vector<Component> trim;
        trim.push_back({Sdf::smoothIntersect(Sdf::offset(coat, 0.009f), between(0.97f, 1.03f), 0.008f),
                        TunnelFigures::CoatA});
        // No buckle: at the body's voxel size a buckle comes out a ragged
        // dark notch in the belt; a tied belt reads cleaner.
        for (int side = 0; side < 2; ++side) {
            const float s = side ? -1.0f : 1.0f;
            for (float y : {1.11f, 1.19f, 1.27f}) {
                const float x = 0.06f * s;
                trim.push_back(
                    {Sdf::ellipsoid({x, y, frontOf(coat, x, y) + 0.002f}, {0.012f, 0.012f, 0.007f}),
                     TunnelFigures::Shoes});
            }
        }
        Sdf dressed = coat;
        for (const Component& c : trim)
            if (c.band == TunnelFigures::CoatA) dressed = Sdf::smoothUnion(dressed, c.shape, 0.008f);
        cloth.parts.push_back({dressed, TunnelFigures::CoatA});
        for (const Component& c : trim)
            if (c.band != TunnelFigures::CoatA) cloth.parts.push_back(c);
        cloth.parts.push_back({collarOf(neckBase, 0.1f, 0.15f, 0.013f), TunnelFigures::CoatA});
        // The head under a felt hat: crown pinched at the top, a ribbon, a
        // brim turned down at the front.
        head.parts.push_back({headAt(b.crown), TunnelFigures::Skin});
        const Vec3 c = b.crown + Vec3(0.0f, 0.085f, -0.012f);
        Sdf crown = Sdf::smoothIntersect(Sdf::ellipsoid(c, {0.092f, 0.11f, 0.108f}),
                                         between(0.0f, c.y + 0.075f), 0.02f);
        crown = Sdf::smoothSubtract(
            crown, Sdf::ellipsoid(c + Vec3(0.0f, 0.115f, 0.0f), {0.022f, 0.05f, 0.075f}), 0.015f);
        crown = Sdf::smoothIntersect(crown, between(c.y - 0.05f, 9.0f), 0.004f);
        const Sdf brim = Sdf([c](const Vec3& p) {
            const Vec3 q = p - c;
            // Rolled up a little at the sides, down at front and back.
            const float roll = 0.65f * q.x * q.x - 0.42f * q.z * q.z;
            const float r = std::sqrt(q.x * q.x / (0.175f * 0.175f) + q.z * q.z / (0.195f * 0.195f));
            const float flat = std::fabs(q.y + 0.045f - roll) - 0.006f;
            return std::max(flat, (r - 1.0f) * 0.175f);
        });
        head.parts.push_back({Sdf::smoothUnion(crown, brim, 0.012f), TunnelFigures::Hair});
        head.parts.push_back({Sdf::smoothIntersect(Sdf::ellipsoid(c, {0.096f, 0.114f, 0.112f}),
                                                   between(c.y - 0.04f, c.y - 0.005f), 0.002f),
                              TunnelFigures::Shoes});
        head.hi.y += 0.06f;
        head.lo.x -= 0.02f, head.hi.x += 0.02f, head.lo.z -= 0.02f, head.hi.z += 0.02f;
        p.sculpts.push_back(cloth);
        p.sculpts.push_back(head);
    } else {
        // The short jacket: a ribbed hem at the hips, a zip, hanging straight
        // over the hips; the trousers' seat below it; a scarf wound twice
        // round the neck in place of a collar, one end hanging down the front.
        const Sdf hang = Sdf::smoothUnion(
            Sdf::offset(body, b.cloth),
            Sdf::smoothIntersect(
                hanging(1.1f, 0.82f, 0.0f, {0.13f, 0.098f, -0.008f}, {0.142f, 0.104f, -0.014f}),
                between(0.0f, 1.1f), 0.03f),
            0.05f);
        Sdf jacket = Sdf::smoothIntersect(hang, between(0.86f, 2.0f), 0.016f);
        const Sdf rib = Sdf::smoothIntersect(Sdf::offset(hang, 0.01f), between(0.82f, 0.885f), 0.014f);
        jacket = Sdf::smoothUnion(jacket, rib, 0.008f);
        const float zipZ = frontOf(jacket, 0.0f, 1.15f);
        jacket = Sdf::smoothSubtract(
            jacket, Sdf::roundBox({0.0f, 1.17f, zipZ}, {0.006f, 0.28f, 0.012f}, 0.004f), 0.008f);
        cloth.parts.push_back({jacket, TunnelFigures::CoatB});
        cloth.parts.push_back(
            {Sdf::offset(Sdf::ellipsoid({0.0f, 0.93f, -0.005f}, {0.124f, 0.09f, 0.09f}), 0.006f),
             TunnelFigures::TrousersB});
        head.parts.push_back({headAt(b.crown), TunnelFigures::Skin});
        // Short hair over the cranium, from a hairline over the brow to the
        // nape, clear of the ears.
        const Vec3 cr = b.crown + Vec3(0.0f, 0.0f, -0.012f);
        const Sdf line = Sdf([cr](const Vec3& p) {
            const Vec3 q = p - cr;
            const float hairline = 0.02f - 0.085f * std::clamp(-q.z / 0.1f, 0.0f, 1.0f) +
                                   0.03f * std::clamp(q.z / 0.08f, 0.0f, 1.0f);
            const float ears = 0.055f - std::fabs(q.x) < 0.0f && q.z > -0.04f ? -0.015f : 0.0f;
            return (hairline + ears - q.y) * 0.8f;
        });
        head.parts.push_back(
            {Sdf::smoothIntersect(Sdf::ellipsoid(cr + Vec3(0.0f, 0.01f, -0.006f), {0.086f, 0.1f, 0.108f}),
                                  line, 0.01f),
             TunnelFigures::Hair});
        p.sculpts.push_back(cloth);
        p.sculpts.push_back(head);
        // The scarf, knitted thick.
        Sculpt scarf{
            {}, 0.012f, kHandVoxel * 1.3f, {-0.16f, 1.12f, -0.16f}, {0.16f, b.shoulder.y + 0.16f, 0.2f}};
        const Vec3 ring = neckBase + Vec3(0.0f, 0.03f, 0.005f);
        Sdf wound = Sdf::smoothUnion(
            Sdf::torus(ring, {0.0f, 1.0f, 0.12f}, 0.078f, 0.03f),
            Sdf::torus(ring + Vec3(0.0f, 0.036f, -0.008f), {0.0f, 1.0f, 0.05f}, 0.07f, 0.026f), 0.02f);
        const float endX = 0.055f, endY = 1.27f;
        const float endZ = frontOf(jacket, endX, endY) + 0.012f;
        const Vec3 top(0.04f, ring.y - 0.01f, frontOf(jacket, 0.04f, ring.y - 0.03f) + 0.035f);
        const Vec3 foot(endX + 0.01f, 1.21f, endZ);
        const Vec3 along = (top - foot).normalized();
        const Vec3 across = Vec3(0.0f, 0.0f, 1.0f).cross(along).normalized();
        Sdf end = orientedBox((top + foot) * 0.5f, across, along,
                              {0.032f, (top - foot).length() * 0.5f, 0.007f}, 0.006f);
        scarf.parts.push_back({Sdf::smoothUnion(wound, end, 0.02f), TunnelFigures::Scarf});
        p.sculpts.push_back(scarf);
    }
    return p;
}

Piece armOf(int w, int side) {
    const Build b = buildOf(w);
    const float s = side ? -1.0f : 1.0f;
    const bool coat = w == 0;
    const TunnelFigures::Band cloth = coat ? TunnelFigures::CoatA : TunnelFigures::CoatB;
    const Vec3 shoulder = mirror(b.shoulder, s);
    const Vec3 elbow = shoulder + Vec3(0.028f * s, -0.29f, -0.012f);
    const Vec3 wrist = elbow + Vec3(0.016f * s, -0.255f, 0.03f);
    // The forearm carried a little forward.
    const float bend = -0.3f;
    Piece p;
    p.limb = {side ? "armR" : "armL", Sdf(), Vec3(), Vec3(), shoulder, 0};
    const Vec3 along = (wrist - elbow).normalized();
    Sdf upper = Sdf::roundCone(shoulder, elbow, b.sleeve, b.sleeve * 0.8f);
    Sdf lower = Sdf::roundCone(elbow, wrist + Vec3(0.0f, 0.035f, 0.0f), b.sleeve * 0.78f, b.sleeve * 0.66f);
    // The sleeve ends in a cuff, a turned band that catches the light.
    Sdf cuff = Sdf::torus(wrist + along * -0.045f, along, b.sleeve * 0.6f, coat ? 0.011f : 0.009f);
    Sculpt sleeve{
        {}, 0.01f, kLimbVoxel, shoulder + Vec3(-0.12f, -0.62f, -0.12f), shoulder + Vec3(0.12f, 0.1f, 0.22f)};
    sleeve.parts.push_back({Sdf::smoothUnion(Sdf::smoothUnion(upper, turnedAbout(lower, elbow, bend), 0.04f),
                                             turnedAbout(cuff, elbow, bend), 0.01f),
                            cloth});
    p.sculpts.push_back(sleeve);

    // A relaxed hand, palm to the thigh: the fingers curl in, the thumb lies
    // along the front.
    const Vec3 in(-s, 0.0f, 0.0f);
    std::vector<Sdf> bits;
    bits.push_back(
        Sdf::roundCone(wrist + Vec3(0.0f, 0.03f, 0.0f), wrist + Vec3(0.0f, -0.02f, 0.004f), 0.024f, 0.022f));
    bits.push_back(Sdf::roundBox(wrist + Vec3(0.0f, -0.055f, 0.004f), {0.014f, 0.042f, 0.038f}, 0.012f));
    const float fingerZ[4] = {0.027f, 0.009f, -0.009f, -0.025f};
    const float fingerLength[4] = {0.04f, 0.045f, 0.042f, 0.034f};
    for (int f = 0; f < 4; ++f) {
        const Vec3 knuckle = wrist + Vec3(0.0f, -0.092f, 0.004f + fingerZ[f]);
        const Vec3 middle = knuckle + in * 0.01f + Vec3(0.0f, -fingerLength[f], fingerZ[f] * 0.1f);
        const Vec3 tip = middle + in * 0.022f + Vec3(0.0f, -fingerLength[f] * 0.55f, 0.0f);
        bits.push_back(Sdf::roundCone(knuckle, middle, 0.0095f, 0.0085f));
        bits.push_back(Sdf::roundCone(middle, tip, 0.0085f, 0.0075f));
    }
    bits.push_back(Sdf::roundCone(wrist + in * 0.008f + Vec3(0.0f, -0.03f, 0.03f),
                                  wrist + in * 0.02f + Vec3(0.0f, -0.085f, 0.05f), 0.013f, 0.009f));
    Sdf hand = bits.front();
    for (size_t i = 1; i < bits.size(); ++i) hand = Sdf::smoothUnion(hand, bits[i], i > 2 ? 0.008f : 0.015f);
    Sculpt handSculpt{{}, 0.0f, kHandVoxel, Vec3(), Vec3()};
    handSculpt.parts.push_back({turnedAbout(hand, elbow, bend), TunnelFigures::Skin});
    // Bounds of the hand after the bend: around the turned wrist.
    const Vec3 w0 = wrist - elbow;
    const float c = std::cos(bend), sn = std::sin(bend);
    const Vec3 turned = elbow + Vec3(w0.x, w0.y * c - w0.z * sn, w0.y * sn + w0.z * c);
    handSculpt.lo = turned + Vec3(-0.07f, -0.22f, -0.1f);
    handSculpt.hi = turned + Vec3(0.07f, 0.08f, 0.12f);
    p.sculpts.push_back(handSculpt);
    return p;
}

Piece thighOf(int w, int side) {
    const float s = side ? -1.0f : 1.0f;
    const Vec3 hip = mirror(kHip, s), knee = mirror(kKnee, s);
    Piece p;
    p.limb = {side ? "thighR" : "thighL", Sdf(), Vec3(), Vec3(), hip, 0};
    Sculpt leg{{}, 0.01f, kLimbVoxel, hip + Vec3(-0.2f, -0.56f, -0.2f), hip + Vec3(0.2f, 0.12f, 0.2f)};
    if (w == 0) {
        // Trousers under the coat's skirt, which hangs from here to just
        // below the knee, so it opens and closes with the stride.
        leg.parts.push_back({Sdf::roundCone(hip, knee, 0.086f, 0.06f), TunnelFigures::TrousersA});
        // Each thigh carries nearly the whole width of the skirt: at rest
        // the two lie as one, in the stride the leading knee pushes its
        // side forward and the coat parts at the front.
        const float top = hip.y + 0.045f, hem = knee.y - 0.03f;
        Sdf skirt = hanging(top, hem, 0.028f * s, {0.158f, 0.112f, -0.01f}, {0.188f, 0.136f, -0.022f});
        skirt = Sdf::smoothIntersect(skirt, between(hem, top), 0.02f);
        // A stitched hem a hand above the edge.
        skirt = Sdf::smoothSubtract(
            skirt, Sdf::torus(knee + Vec3(0.0f, 0.01f, -0.03f), {0, 1, 0}, 0.142f, 0.005f), 0.004f);
        leg.parts.push_back({skirt, TunnelFigures::CoatA});
    } else {
        leg.parts.push_back({Sdf::roundCone(hip, knee, 0.082f, 0.058f), TunnelFigures::TrousersB});
        leg.hi.x = hip.x + 0.14f, leg.lo.x = hip.x - 0.14f;
    }
    p.sculpts.push_back(leg);
    return p;
}

Piece shinOf(int w, int side) {
    const float s = side ? -1.0f : 1.0f;
    const Vec3 knee = mirror(kKnee, s), ankle = mirror(kAnkle, s);
    const TunnelFigures::Band trousers = w == 0 ? TunnelFigures::TrousersA : TunnelFigures::TrousersB;
    Piece p;
    p.limb = {side ? "shinR" : "shinL", Sdf(), Vec3(), Vec3(), knee, 0};
    // The trouser leg ends in a flat hem resting on the shoe.
    Sculpt leg{{}, 0.01f, kLimbVoxel, knee + Vec3(-0.11f, -0.5f, -0.12f), knee + Vec3(0.11f, 0.08f, 0.12f)};
    Sdf trouser = Sdf::roundCone(knee, ankle + Vec3(0.0f, 0.02f, 0.0f), w == 0 ? 0.062f : 0.059f, 0.052f);
    trouser = Sdf::smoothIntersect(trouser, between(ankle.y + 0.005f, 2.0f), 0.012f);
    leg.parts.push_back({trouser, trousers});
    p.sculpts.push_back(leg);
    // The shoe: heel, instep and a rounded toe on a sole cut from their own
    // outline, flat on the road.
    const Vec3 a = ankle;
    Sdf upper = Sdf::roundBox(a + Vec3(0.0f, -0.03f, -0.04f), {0.041f, 0.035f, 0.046f}, 0.026f);
    upper = Sdf::smoothUnion(
        upper,
        Sdf::roundCone(a + Vec3(0.0f, -0.005f, 0.0f), a + Vec3(0.006f * s, -0.045f, 0.125f), 0.045f, 0.034f),
        0.03f);
    upper = Sdf::smoothUnion(
        upper, Sdf::ellipsoid(a + Vec3(0.007f * s, -0.05f, 0.14f), {0.041f, 0.028f, 0.055f}), 0.02f);
    upper = Sdf::smoothIntersect(upper, between(0.012f, 2.0f), 0.006f);
    const Sdf sole = Sdf::smoothIntersect(Sdf::offset(upper, 0.005f), between(0.0f, 0.022f), 0.002f);
    Sculpt shoe{{}, 0.004f, kShoeVoxel, a + Vec3(-0.08f, -0.1f, -0.12f), a + Vec3(0.08f, 0.08f, 0.25f)};
    shoe.parts.push_back({Sdf::smoothUnion(upper, sole, 0.004f), TunnelFigures::Shoes});
    p.sculpts.push_back(shoe);
    return p;
}

std::vector<Piece> pieces(int w) {
    std::vector<Piece> out;
    out.push_back(torsoOf(w));
    for (int side = 0; side < 2; ++side) {
        out.push_back(armOf(w, side));
        const int thigh = static_cast<int>(out.size());
        out.push_back(thighOf(w, side));
        out.push_back(shinOf(w, side));
        out.back().limb.parent = thigh;
    }
    for (Piece& p : out) {
        p.limb.lo = p.sculpts.front().lo, p.limb.hi = p.sculpts.front().hi;
        std::vector<Component> all;
        for (const Sculpt& s : p.sculpts) {
            all.push_back({unionOf(s.parts, s.blend), s.parts.front().band});
            p.limb.lo = Vec3(std::min(p.limb.lo.x, s.lo.x), std::min(p.limb.lo.y, s.lo.y),
                             std::min(p.limb.lo.z, s.lo.z));
            p.limb.hi = Vec3(std::max(p.limb.hi.x, s.hi.x), std::max(p.limb.hi.y, s.hi.y),
                             std::max(p.limb.hi.z, s.hi.z));
        }
        p.limb.shape = unionOf(all, 0.0f);
    }
    return out;
}

// Rows of band b in texture coordinates: the image's top row is v = 1.
void bandRange(int b, float& v0, float& v1) {
    const float h = 1.0f / TunnelFigures::BandCount;
    // Half a texel in from each edge at 512 rows and a margin against the
    // neighbours' mip levels.
    v1 = 1.0f - b * h - 0.12f * h;
    v0 = 1.0f - (b + 1) * h + 0.12f * h;
}

}  // namespace

std::vector<FigureLimb> TunnelFigures::limbs(int w) {
    std::vector<FigureLimb> out;
    for (Piece& p : pieces(w)) out.push_back(p.limb);
    return out;
}

MeshSurface TunnelFigures::pieceMesh(int w, int k) {
    std::vector<Piece> all = pieces(w);
    const Piece& piece = all[static_cast<size_t>(k)];
    std::vector<MeshSurface> sculpts;
    float yLo = 1e9f, yHi = -1e9f;
    for (const Sculpt& s : piece.sculpts) {
        sculpts.push_back(SdfSculpt::mesh(unionOf(s.parts, s.blend), s.lo, s.hi, s.voxel, kAdaptivity));
        // u around the piece's own axis (a vertical line through its
        // joint), about half a metre of cloth per repeat.
        sculpts.back().cylindricalUVs(piece.limb.pivot, 0.12f, 0.5f);
        for (const MeshVertex& v : sculpts.back().vertices)
            yLo = std::min(yLo, v.position.y), yHi = std::max(yHi, v.position.y);
    }
    const float span = std::max(yHi - yLo, 1e-3f);

    // Each triangle takes the band of the clothing whose surface lies
    // nearest its centre; a vertex shared by triangles of two bands splits,
    // so no triangle blends across the atlas.
    MeshSurface out;
    for (size_t n = 0; n < sculpts.size(); ++n) {
        const MeshSurface& sculpt = sculpts[n];
        const std::vector<Component>& parts = piece.sculpts[n].parts;
        std::map<std::pair<uint32_t, int>, uint32_t> split;
        for (size_t t = 0; t < sculpt.triangleCount(); ++t) {
            const MeshVertex* v[3];
            for (int i = 0; i < 3; ++i) v[i] = &sculpt.vertices[sculpt.indices[3 * t + i]];
            const Vec3 centre = (v[0]->position + v[1]->position + v[2]->position) * (1.0f / 3.0f);
            int band = parts.front().band;
            float best = 1e9f;
            for (const Component& c : parts) {
                const float d = std::fabs(c.shape(centre));
                if (d < best) best = d, band = c.band;
            }
            float v0, v1;
            bandRange(band, v0, v1);
            for (int i = 0; i < 3; ++i) {
                const uint32_t index = sculpt.indices[3 * t + i];
                const auto key = std::make_pair(index, band);
                const auto found = split.find(key);
                if (found != split.end()) {
                    out.indices.push_back(found->second);
                    continue;
                }
                MeshVertex copy = sculpt.vertices[index];
                const float f = (copy.position.y - yLo) / span;
                copy.uv = Vec2(copy.uv.x, v0 + (v1 - v0) * f);
                out.vertices.push_back(copy);
                const uint32_t added = static_cast<uint32_t>(out.vertices.size() - 1);
                split[key] = added;
                out.indices.push_back(added);
            }
        }
    }
    out.computeTangents();
    return out;
}

void TunnelFigures::legAngles(float fraction, float& thigh, float& shin) {
    // The cycle the scene writes, read back through the envelopes themselves.
    static const std::pair<ember::Ref<ember::Envelope>, ember::Ref<ember::Envelope>> cycle = [] {
        LightwaveSceneWriter scene;
        const std::vector<FigureLimb> figure = limbs(0);
        const int root = scene.addNull("walker");
        const std::vector<int> items = Figures::rig(scene, figure, "walker.lwo", 1, root);
        Figures::walkCycle(scene, figure, items, 0.0f, TunnelLayout::StrideBeats);
        return std::make_pair(scene.item(items[2]).channels[4], scene.item(items[3]).channels[4]);
    }();
    const float t = fraction * TunnelLayout::StrideBeats;
    thigh = cycle.first ? cycle.first->evaluate(t) : 0.0f;
    shin = cycle.second ? cycle.second->evaluate(t) : 0.0f;
}

namespace {

// The ankle of a leg with these pitch values, in the figure's frame (a
// negative pitch swings the limb forward, toward +z).
Vec3 ankleAt(float thigh, float shin) {
    auto turn = [](const Vec3& v, float a) {
        return Vec3(v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a));
    };
    return kHip + turn(kKnee - kHip, thigh) + turn(kAnkle - kKnee, thigh + shin);
}

// The foot carrying the body at a fraction of the stride: the left from its
// heel strike (0) to its toe-off (1/2), then the right; local is the
// fraction of that half.
Vec3 stanceAnkle(float fraction, float& local) {
    const float f = fraction - std::floor(fraction);
    const bool left = f < 0.5f;
    local = left ? f : f - 0.5f;
    float t, s;
    TunnelFigures::legAngles(left ? f : f - 0.5f, t, s);
    return ankleAt(t, s);
}

}  // namespace

float TunnelFigures::pace() {
    // The stance foot travels from in front of the hip to behind it in half
    // a stride; the body must cover as much for it to stay put.
    float local;
    const Vec3 strike = stanceAnkle(0.0f, local), off = stanceAnkle(0.4999f, local);
    return (strike.z - off.z) / (0.5f * TunnelLayout::StrideBeats);
}

std::vector<float> TunnelFigures::hipDrop() {
    std::vector<float> drop;
    for (int i = 0; i < 8; ++i) {
        float local;
        const Vec3 ankle = stanceAnkle(i / 8.0f, local);
        // The heel lifts toward toe-off, so the ankle may rise there.
        const float target = kAnkle.y + 0.06f * smoothstep(0.3f, 0.5f, local);
        drop.push_back(target - ankle.y);
    }
    return drop;
}

}  // namespace qmgen
