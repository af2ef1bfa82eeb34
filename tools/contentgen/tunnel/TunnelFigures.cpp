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

// The joints of the toolkit's figure (Figures::humanFigure), left side.
const Vec3 kShoulder(0.2f, 1.42f, -0.015f), kElbow(0.23f, 1.13f, -0.03f), kWrist(0.245f, 0.88f, 0.0f);
const Vec3 kHip(0.09f, 0.95f, 0.0f), kKnee(0.095f, 0.5f, 0.01f), kAnkle(0.095f, 0.08f, -0.01f);
// How far the sculpt's cells are: the walkers are voxelised every frame in
// the climax, and that pass pays for every source triangle.
constexpr float kTorsoVoxel = 0.026f;
constexpr float kLimbVoxel = 0.019f;

Vec3 mirror(const Vec3& v, float s) {
    return Vec3(v.x * s, v.y, v.z);
}

// A rigid turn about the x axis through pivot (pitch, the walk's swing).
Sdf turnedAbout(const Sdf& a, const Vec3& pivot, float angle) {
    const Mat4 m = Mat4::translation(pivot.x, pivot.y, pivot.z) * Mat4::rotationX(angle) *
                   Mat4::translation(-pivot.x, -pivot.y, -pivot.z);
    return Sdf::transformed(a, m);
}

struct Component {
    Sdf shape;
    TunnelFigures::Band band;
};

struct Piece {
    FigureLimb limb;
    std::vector<Component> parts;
    float blend;  // smooth-union radius between the parts
};

Sdf unionOf(const std::vector<Component>& parts, float k) {
    Sdf all = parts.front().shape;
    for (size_t i = 1; i < parts.size(); ++i) all = Sdf::smoothUnion(all, parts[i].shape, k);
    return all;
}

std::vector<Piece> pieces(int w) {
    const std::vector<FigureLimb> base = Figures::humanFigure();
    const Sdf& torso = base[0].shape;
    const Sdf& head = base[1].shape;
    const bool a = w == 0;
    const TunnelFigures::Band coat = a ? TunnelFigures::CoatA : TunnelFigures::CoatB;
    const TunnelFigures::Band trousers = a ? TunnelFigures::TrousersA : TunnelFigures::TrousersB;
    std::vector<Piece> out;

    // Torso and head, dressed.
    {
        Piece p;
        p.blend = 0.012f;
        std::vector<Component>& c = p.parts;
        if (a) {
            // A long coat to the knee, a raised collar, a hat with a brim.
            Sdf body = Sdf::offset(torso, 0.022f);
            Sdf skirt = Sdf::smoothUnion(
                Sdf::roundCone({-0.055f, 1.02f, -0.01f}, {-0.07f, 0.66f, -0.015f}, 0.15f, 0.165f),
                Sdf::roundCone({0.055f, 1.02f, -0.01f}, {0.07f, 0.66f, -0.015f}, 0.15f, 0.165f), 0.06f);
            Sdf collar = Sdf::torus({0.0f, 1.47f, -0.012f}, {0.0f, 1.0f, 0.0f}, 0.072f, 0.03f);
            c.push_back({Sdf::smoothUnion(Sdf::smoothUnion(body, skirt, 0.05f), collar, 0.03f), coat});
            c.push_back({head, TunnelFigures::Skin});
            Sdf crown = Sdf::roundCone({0.0f, 1.7f, -0.005f}, {0.0f, 1.765f, -0.01f}, 0.088f, 0.078f);
            crown = Sdf::smoothSubtract(crown, Sdf::ellipsoid({0.0f, 1.86f, -0.01f}, {0.02f, 0.03f, 0.07f}),
                                        0.015f);
            Sdf brim = Sdf::ellipsoid({0.0f, 1.716f, 0.004f}, {0.17f, 0.011f, 0.18f});
            c.push_back({Sdf::smoothUnion(crown, brim, 0.012f), TunnelFigures::Hair});
        } else {
            // A short jacket, a scarf with a hanging end, hair tied in a bun.
            Sdf body = Sdf::offset(torso, 0.016f);
            Sdf hem = Sdf::roundCone({0.0f, 1.02f, -0.005f}, {0.0f, 0.86f, -0.008f}, 0.165f, 0.172f);
            c.push_back({Sdf::smoothUnion(body, hem, 0.05f), coat});
            c.push_back({head, TunnelFigures::Skin});
            Sdf hair = Sdf::smoothUnion(Sdf::ellipsoid({0.0f, 1.662f, -0.016f}, {0.081f, 0.097f, 0.098f}),
                                        Sdf::sphere({0.0f, 1.69f, -0.105f}, 0.047f), 0.03f);
            c.push_back({hair, TunnelFigures::Hair});
            Sdf scarf =
                Sdf::smoothUnion(Sdf::torus({0.0f, 1.465f, -0.008f}, {0.0f, 1.0f, 0.0f}, 0.07f, 0.034f),
                                 Sdf::capsule({0.035f, 1.45f, 0.085f}, {0.06f, 1.2f, 0.125f}, 0.026f), 0.02f);
            c.push_back({scarf, TunnelFigures::Scarf});
        }
        p.limb = {"torso", Sdf(), {-0.3f, 0.6f, -0.3f}, {0.3f, 1.86f, 0.3f}, base[0].pivot, -1};
        out.push_back(std::move(p));
    }
    // The two sides: arm (sleeve, bent a little at the elbow, and the hand),
    // thigh, shin with the shoe.
    for (int side = 0; side < 2; ++side) {
        const float s = side ? -1.0f : 1.0f;
        const std::string suffix = side ? "R" : "L";
        const Vec3 shoulder = mirror(kShoulder, s), elbow = mirror(kElbow, s), wrist = mirror(kWrist, s);
        const Vec3 hip = mirror(kHip, s), knee = mirror(kKnee, s), ankle = mirror(kAnkle, s);
        {
            Piece p;
            p.blend = 0.01f;
            // The forearm carried a little forward.
            const float bend = -0.28f;
            Sdf upper = Sdf::roundCone(shoulder, elbow, 0.056f + (a ? 0.014f : 0.01f),
                                       0.046f + (a ? 0.012f : 0.008f));
            Sdf lower =
                turnedAbout(Sdf::roundCone(elbow, wrist + Vec3(0, 0.02f, 0), 0.045f, 0.037f), elbow, bend);
            Sdf hand = turnedAbout(
                Sdf::ellipsoid(wrist + Vec3(0.003f * s, -0.075f, 0.012f), {0.024f, 0.07f, 0.042f}), elbow,
                bend);
            p.parts.push_back({Sdf::smoothUnion(upper, lower, 0.03f), coat});
            p.parts.push_back({hand, TunnelFigures::Skin});
            p.limb = {"arm" + suffix,
                      Sdf(),
                      shoulder + Vec3(-0.11f, -0.68f, -0.12f),
                      shoulder + Vec3(0.11f, 0.1f, 0.22f),
                      shoulder,
                      0};
            out.push_back(std::move(p));
        }
        const int thighIndex = static_cast<int>(out.size());
        {
            Piece p;
            p.blend = 0.01f;
            p.parts.push_back({Sdf::roundCone(hip, knee, 0.088f, 0.06f), trousers});
            p.limb = {"thigh" + suffix,
                      Sdf(),
                      hip + Vec3(-0.13f, -0.55f, -0.13f),
                      hip + Vec3(0.13f, 0.12f, 0.13f),
                      hip,
                      0};
            out.push_back(std::move(p));
        }
        {
            Piece p;
            p.blend = 0.012f;
            p.parts.push_back({Sdf::roundCone(knee, ankle + Vec3(0, 0.04f, 0), 0.06f, 0.048f), trousers});
            Sdf foot = Sdf::roundBox(ankle + Vec3(0.0f, -0.042f, 0.055f), {0.048f, 0.036f, 0.125f}, 0.03f);
            Sdf heel = Sdf::roundBox(ankle + Vec3(0.0f, -0.06f, -0.035f), {0.042f, 0.02f, 0.04f}, 0.015f);
            p.parts.push_back({Sdf::smoothUnion(foot, heel, 0.01f), TunnelFigures::Shoes});
            p.limb = {"shin" + suffix,
                      Sdf(),
                      knee + Vec3(-0.11f, -0.56f, -0.12f),
                      knee + Vec3(0.11f, 0.08f, 0.28f),
                      knee,
                      thighIndex};
            out.push_back(std::move(p));
        }
    }
    for (Piece& p : out) p.limb.shape = unionOf(p.parts, p.blend);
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
    const FigureLimb& limb = piece.limb;
    const float voxel = k == Torso ? kTorsoVoxel : kLimbVoxel;
    MeshSurface sculpt = SdfSculpt::mesh(limb.shape, limb.lo, limb.hi, voxel, 0.25f);
    // u around the piece's own axis (a vertical line through its joint),
    // about half a metre of cloth per repeat.
    sculpt.cylindricalUVs(limb.pivot, 0.12f, 0.5f);

    float yLo = 1e9f, yHi = -1e9f;
    for (const MeshVertex& v : sculpt.vertices)
        yLo = std::min(yLo, v.position.y), yHi = std::max(yHi, v.position.y);
    const float span = std::max(yHi - yLo, 1e-3f);

    // Each triangle takes the band of the clothing whose surface lies
    // nearest its centre; a vertex shared by triangles of two bands splits,
    // so no triangle blends across the atlas.
    MeshSurface out;
    std::map<std::pair<uint32_t, int>, uint32_t> split;
    for (size_t t = 0; t < sculpt.triangleCount(); ++t) {
        const MeshVertex* v[3];
        for (int i = 0; i < 3; ++i) v[i] = &sculpt.vertices[sculpt.indices[3 * t + i]];
        const Vec3 centre = (v[0]->position + v[1]->position + v[2]->position) * (1.0f / 3.0f);
        int band = piece.parts.front().band;
        float best = 1e9f;
        for (const Component& c : piece.parts) {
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
