// "dance.avbo": a figure of small cubes dancing a two-bar loop at 140 BPM,
// eight frames per beat (64 frames; the Intro's dance envelope advances eight
// frames a beat, and the loop starts on the downbeat at beat 64).
//
// The dance is a step-touch groove: on beats 1 and 3 of each bar the weight
// lands on the other foot (the figure steps to the side and the free foot
// closes in on its toes), the knees sink on every beat and the hips drop on
// the loaded side. The arms hit on 2 and 4: in the first bar a "raise the
// roof" push overhead, then a clap at the chest; in the second bar the disco
// point, up and out, then down and across, the other hand on the hip. Each
// hit snaps in over the last 0.4 beat and lands on the beat, holds, and lets
// go on the next weight beat.
//
// The body has human proportions (about seven heads tall): head, neck, a
// torso of elliptic rings from the hips to the shoulders, capsule limbs,
// hands and feet, all as a skin of cubes a little under a pitch apart. Every
// part's skin is laid out in the bone's own frame with fixed lengths, so each
// frame holds the same number of cubes in the same order and record k is the
// same spot of the body in every frame (the programs' per-cube tint stays on
// its cube). Records are (x, y, z, size) in figure space: y up, z toward the
// viewer, the soles at y = -1.82.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "Canvas.h"
#include "FileWriter.h"
#include "Generator.h"
#include "core/Math.h"
#include "shared/InstanceFile.h"

namespace qmgen {
namespace {

using ember::Vec3;

constexpr int kFramesPerBeat = 8;
constexpr int kBeats = 8;
// Spacing of the skin's cubes: small enough for hands and feet to read at
// 720p, large enough to keep the figure at a few thousand cubes.
constexpr float kPitch = 0.042f;
constexpr float kPi = 3.14159265f;
constexpr float kFigureScale = 0.92f;
constexpr float kFigureDrop = 0.25f;

// Bone lengths and the body's layout, figure units (the head is 0.47 tall).
constexpr float kThigh = 0.84f, kShin = 0.8f;
constexpr float kUpperArm = 0.6f, kForearm = 0.52f;
constexpr float kHipHalf = 0.17f;
constexpr float kShoulderHalf = 0.4f;
constexpr float kGround = -1.72f;
constexpr float kAnkleHeight = 0.08f;

float smooth01(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// A right-handed frame: side (x), up (y), front (z).
struct Frame {
    Vec3 side{1, 0, 0}, up{0, 1, 0}, front{0, 0, 1};

    Vec3 operator()(Vec3 v) const { return side * v.x + up * v.y + front * v.z; }

    // The frame whose up is `up`, its front as close to `front` as it can be.
    static Frame along(Vec3 up, Vec3 front) {
        Frame f;
        f.up = up.normalized();
        Vec3 s = f.up.cross(front);
        if (s.length() < 1e-4f)
            s = f.up.cross(Vec3(0, 0, 1)).length() > 1e-4f ? f.up.cross(Vec3(0, 0, 1))
                                                           : f.up.cross(Vec3(1, 0, 0));
        f.side = s.normalized();
        f.front = f.side.cross(f.up);
        return f;
    }
    // Turned about its up by yaw, then leaned sideways by roll.
    static Frame turned(float yaw, float roll) {
        Frame f;
        const float cy = std::cos(yaw), sy = std::sin(yaw), cr = std::cos(roll), sr = std::sin(roll);
        f.side = Vec3(cy * cr, sr, -sy * cr);
        f.up = Vec3(-cy * sr, cr, sy * sr);
        f.front = f.side.cross(f.up);
        return f;
    }
};

// The knee or elbow of a two-bone chain from root toward target, bending
// toward hint, and the end the chain reaches (the target, or as close as the
// bones allow).
void solveChain(Vec3 root, Vec3 target, float l1, float l2, Vec3 hint, Vec3& joint, Vec3& end) {
    Vec3 axis = target - root;
    const float d = std::clamp(axis.length(), 0.05f, l1 + l2 - 1e-3f);
    axis = axis.normalized();
    const float a = (l1 * l1 - l2 * l2 + d * d) / (2.0f * d);
    const float h = std::sqrt(std::max(0.0f, l1 * l1 - a * a));
    Vec3 side = hint - axis * hint.dot(axis);
    if (side.length() < 1e-4f) side = axis.cross(Vec3(1, 0, 0));
    joint = root + axis * a + side.normalized() * h;
    end = joint + (target - joint).normalized() * l2;
}

class Figure {
public:
    std::vector<float> records;

    void cube(Vec3 p, uint32_t part, uint32_t i, uint32_t j) {
        const float size = kPitch * (0.86f + 0.12f * hash01(i, j, part));
        records.insert(records.end(), {p.x, p.y, p.z, size});
    }

    // A ring of cubes around centre in the plane of a and b (the ellipse's
    // two half axes as vectors); count fixed by the nominal radii.
    void ring(Vec3 centre, Vec3 a, Vec3 b, float ra, float rb, uint32_t part, uint32_t index) {
        const float perimeter = kPi * (3.0f * (ra + rb) - std::sqrt((3.0f * ra + rb) * (ra + 3.0f * rb)));
        const int n = std::max(3, int(std::lround(perimeter / kPitch)));
        const float offset = (index & 1u) ? 0.5f : 0.0f;  // bricked, so rows do not line up
        for (int k = 0; k < n; ++k) {
            const float t = 2.0f * kPi * (float(k) + offset) / float(n);
            cube(centre + a * (ra * std::cos(t)) + b * (rb * std::sin(t)), part, index, uint32_t(k));
        }
    }

    // An ellipsoid with half axes rx, ry, rz along the frame's side, up and
    // front, centred at c: rings of latitude a pitch apart over its meridian.
    void ellipsoid(Vec3 c, const Frame& f, float rx, float ry, float rz, uint32_t part) {
        const float meridian = kPi * 0.5f * (ry + 0.5f * (rx + rz));
        const int rings = std::max(2, int(std::lround(meridian / kPitch)));
        for (int i = 0; i <= rings; ++i) {
            const float phi = kPi * float(i) / float(rings);
            const float s = std::sin(phi);
            const Vec3 centre = c + f.up * (-ry * std::cos(phi));
            if (s * std::max(rx, rz) < kPitch * 0.5f) {
                cube(centre, part, uint32_t(i), 0u);
                continue;
            }
            ring(centre, f.side, f.front, rx * s, rz * s, part, uint32_t(i));
        }
    }

    // A tapered capsule from a to b: rings along the bone a pitch apart and a
    // half ball over each end. front fixes the rings' roll.
    void capsule(Vec3 a, Vec3 b, float ra, float rb, float length, Vec3 front, uint32_t part) {
        const Frame f = Frame::along(b - a, front);
        const int steps = std::max(1, int(std::lround(length / kPitch)));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            ring(lerp(a, b, t), f.side, f.front, ra + (rb - ra) * t, ra + (rb - ra) * t, part, uint32_t(i));
        }
        cap(a, f, -1.0f, ra, part + 1000u);
        cap(b, f, 1.0f, rb, part + 2000u);
    }

    // Half a ball of radius r over c, toward dir (+1 the frame's up, -1 down).
    void cap(Vec3 c, const Frame& f, float dir, float r, uint32_t part) {
        const int rings = std::max(1, int(std::lround(kPi * 0.5f * r / kPitch)));
        for (int i = 1; i <= rings; ++i) {
            const float phi = 0.5f * kPi * float(i) / float(rings);
            const Vec3 centre = c + f.up * (dir * r * std::sin(phi));
            const float rr = r * std::cos(phi);
            if (rr < kPitch * 0.5f)
                cube(centre, part, uint32_t(i), 0u);
            else
                ring(centre, f.side, f.front, rr, rr, part, uint32_t(i));
        }
    }
};

// One arm pose: where the wrist goes (from the shoulder, in the chest's
// frame with x toward the arm's own side), where the elbow points, and how
// far the hand turns its fingers up instead of following the forearm.
struct ArmPose {
    Vec3 wrist;
    Vec3 elbow;
    float handUp;
};

ArmPose blend(const ArmPose& a, const ArmPose& b, float t) {
    return {lerp(a.wrist, b.wrist, t), lerp(a.elbow, b.elbow, t), a.handUp + (b.handUp - a.handUp) * t};
}

// The arm poses of the dance (x toward the arm's side).
const ArmPose kRest{{0.16f, -0.7f, 0.34f}, {0.35f, -0.3f, -0.9f}, 0.0f};
const ArmPose kRoof{{0.22f, 0.92f, 0.12f}, {1.0f, -0.3f, -0.2f}, 0.0f};
const ArmPose kClap{{-0.33f, -0.08f, 0.46f}, {1.0f, -0.6f, -0.1f}, 0.9f};
const ArmPose kPointUp{{0.6f, 0.88f, 0.16f}, {0.2f, -1.0f, -0.3f}, 0.0f};
const ArmPose kPointDown{{-0.52f, -0.88f, 0.36f}, {1.0f, 0.3f, -0.5f}, 0.0f};
const ArmPose kHip{{-0.12f, -0.78f, 0.02f}, {1.0f, 0.0f, -0.35f}, 0.0f};

struct ArmKey {
    float beat;
    const ArmPose* pose;
};

// Keys of one arm over the two-bar loop: each hit moves from the previous
// key during the 0.4 beat before its beat; between keys of the same pose the
// arm holds. The list wraps (the last key leads into the first).
const ArmKey kRightArm[] = {{0.6f, &kRest}, {1.0f, &kRoof},      {1.45f, &kRoof},      {2.0f, &kRest},
                            {2.6f, &kRest}, {3.0f, &kClap},      {3.45f, &kClap},      {4.0f, &kRest},
                            {4.6f, &kRest}, {5.0f, &kPointUp},   {5.5f, &kPointUp},    {6.0f, &kRest},
                            {6.6f, &kRest}, {7.0f, &kPointDown}, {7.45f, &kPointDown}, {8.0f, &kRest}};
const ArmKey kLeftArm[] = {{0.6f, &kRest}, {1.0f, &kRoof}, {1.45f, &kRoof}, {2.0f, &kRest},
                           {2.6f, &kRest}, {3.0f, &kClap}, {3.45f, &kClap}, {4.0f, &kRest},
                           {4.6f, &kRest}, {5.0f, &kHip},  {7.45f, &kHip},  {8.0f, &kRest}};

template <size_t N>
ArmPose armAt(const ArmKey (&keys)[N], float b) {
    // The first key after b, and the one before it (wrapping round the loop).
    size_t next = 0;
    while (next < N && keys[next].beat <= b) ++next;
    const ArmKey& to = keys[next % N];
    const ArmKey& from = keys[(next + N - 1) % N];
    const float end = next == N ? to.beat + kBeats : to.beat;
    const float start = next == 0 ? from.beat - kBeats : from.beat;
    if (from.pose == to.pose) return *to.pose;
    // Hits snap in and settle: quick out of the old pose, easing into the new.
    const float u = std::clamp((b - start) / (end - start), 0.0f, 1.0f);
    const float eased = 1.0f - (1.0f - u) * (1.0f - u) * (1.0f - u);
    return blend(*from.pose, *to.pose, smooth01(eased * 0.6f + u * 0.4f));
}

// One foot over the four-beat step pattern (the other foot runs two beats
// later, mirrored): x across, lift of the ankle, and 1 when it stands on its
// toes. The left foot lands out at beat 0, closes in on its toes at 2.5-3,
// and steps out again at 3.55-4.
struct FootState {
    float x, lift, toes;
};

FootState footAt(float b) {
    constexpr float out = -0.31f, in = 0.09f;
    b = std::fmod(b, 4.0f);
    if (b < 2.5f) return {out, 0.0f, 0.0f};
    if (b < 3.0f) {
        const float u = (b - 2.5f) / 0.5f;
        return {out + (in - out) * smooth01(u), 0.1f * std::sin(kPi * u), smooth01(u * 1.5f)};
    }
    if (b < 3.55f) return {in, 0.0f, 1.0f};
    const float u = (b - 3.55f) / 0.45f;
    return {in + (out - in) * smooth01(u), 0.13f * std::sin(kPi * u), 1.0f - smooth01(u * 1.3f)};
}

// The weight: -1 over the left foot, +1 over the right, moving as the
// stepping foot lands (arriving just after beats 0 and 2).
float weightAt(float b) {
    b = std::fmod(b, 4.0f);
    if (b < 1.75f) return b < 0.15f ? 1.0f - 2.0f * smooth01((b + 0.25f) / 0.4f) : -1.0f;
    if (b < 3.75f) return -1.0f + 2.0f * smooth01((b - 1.75f) / 0.4f);
    return 1.0f - 2.0f * smooth01((b - 3.75f) / 0.4f);
}

// Poses the figure at beat b of the loop and appends its cubes.
void pose(Figure& fig, float b) {
    const float weight = weightAt(b);
    // Sinks on every beat: lowest on the beat, up on the off-beat.
    const float sink = 0.5f + 0.5f * std::cos(2.0f * kPi * b);
    const float armLift = smooth01(b < 4.0f ? 1.0f - std::fabs(b - 2.0f) * 0.5f : 0.0f);

    const Vec3 pelvis{0.22f * weight, -0.12f - 0.1f * sink, 0.0f};
    // The loaded hip rides up, the shoulders tilt against it, and the chest
    // turns into the disco point.
    const Frame hips = Frame::turned(0.12f * weight, 0.14f * weight);
    const float point = b >= 4.0f ? smooth01((b - 4.6f) / 0.4f) * (1.0f - smooth01((b - 7.6f) / 0.4f)) : 0.0f;
    const float twist = -0.16f * weight - 0.3f * point;
    const Frame chestFrame = Frame::turned(twist, -0.08f * weight - 0.03f * armLift);
    // The spine: a curve from below the hips to the neck, bowed by the lean,
    // its length fixed so the torso keeps its rings.
    const Vec3 bottom = pelvis + hips(Vec3{0.0f, -0.14f, 0.0f});
    const Vec3 neck = bottom + Vec3{-0.1f * weight, 1.275f, 0.03f};
    const Vec3 bow = (bottom + neck) * 0.5f + Vec3{-0.05f * weight, 0.0f, 0.03f + 0.02f * sink};
    auto spine = [&](float t) {
        const float u = 1.0f - t;
        return bottom * (u * u) + bow * (2.0f * u * t) + neck * (t * t);
    };
    const Vec3 chest = spine(0.86f);

    // Legs: the feet from the step pattern, the knees forward and a little out.
    for (int side = -1; side <= 1; side += 2) {
        const FootState foot = footAt(side < 0 ? b : b + 2.0f);
        const float x = side < 0 ? foot.x : -foot.x;
        const Vec3 hip = pelvis + hips(Vec3{kHipHalf * side, -0.02f, 0.0f});
        const Vec3 ankle{x, kGround + kAnkleHeight + foot.lift + 0.14f * foot.toes, 0.03f};
        Vec3 knee, reached;
        solveChain(hip, ankle, kThigh, kShin, Vec3{0.18f * side, 0.0f, 1.0f}, knee, reached);
        const uint32_t id = side < 0 ? 0u : 100u;
        fig.capsule(hip, knee, 0.118f, 0.078f, kThigh, Vec3{0, 0, 1}, 10u + id);
        fig.capsule(knee, reached, 0.078f, 0.052f, kShin, Vec3{0, 0, 1}, 20u + id);
        // The foot points forward and a little out; on its toes it tips down.
        const float tip = 0.6f * foot.toes;
        const Vec3 toward = Vec3{0.18f * side, -std::sin(tip), std::cos(tip)}.normalized();
        const Frame footFrame = Frame::along(toward, Vec3{0, 1, 0});
        fig.ellipsoid(reached + toward * 0.1f + Vec3{0, -0.035f, 0}, footFrame, 0.06f, 0.16f, 0.05f,
                      30u + id);
    }

    // Torso: elliptic rings along the spine, turning from the hips' frame
    // into the chest's.
    {
        struct Section {
            float t, rx, rz;
        };
        const Section profile[] = {{0.0f, 0.22f, 0.14f},  {0.12f, 0.26f, 0.16f}, {0.3f, 0.24f, 0.15f},
                                   {0.48f, 0.21f, 0.14f}, {0.7f, 0.27f, 0.17f},  {0.86f, 0.32f, 0.16f},
                                   {0.95f, 0.3f, 0.13f},  {1.0f, 0.16f, 0.09f}};
        constexpr float kLength = 1.28f;
        const int steps = int(std::lround(kLength / kPitch));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            const Vec3 p = spine(t);
            size_t k = 1;
            while (k + 1 < std::size(profile) && profile[k].t < t) ++k;
            const Section& lo = profile[k - 1];
            const Section& hi = profile[k];
            const float w = smooth01((t - lo.t) / (hi.t - lo.t));
            const float s = smooth01((t - 0.25f) / 0.5f);
            const Vec3 side = lerp(hips.side, chestFrame.side, s).normalized();
            const Vec3 front = lerp(hips.front, chestFrame.front, s).normalized();
            fig.ring(p, side, front, lo.rx + (hi.rx - lo.rx) * w, lo.rz + (hi.rz - lo.rz) * w, 60u,
                     uint32_t(i));
        }
        // Closed at the crotch and across the shoulders.
        fig.ellipsoid(bottom + hips(Vec3{0.0f, 0.02f, 0.0f}), hips, 0.2f, 0.07f, 0.12f, 61u);
    }
    fig.capsule(neck, neck + chestFrame(Vec3{0.0f, 0.14f, 0.01f}), 0.07f, 0.065f, 0.14f, chestFrame.front,
                62u);

    // Head: a nod down on every beat, tilted with the shoulders; a nose and a
    // jaw give it a face and a front.
    const float nod = 0.1f * sink;
    const Frame headFrame = Frame::along(chestFrame(Vec3{0.05f * weight, 1.0f, -nod}), Vec3{0, 0, 1});
    const Vec3 head = neck + chestFrame(Vec3{0.0f, 0.14f, 0.0f}) + headFrame(Vec3{0.0f, 0.2f, 0.02f});
    fig.ellipsoid(head, headFrame, 0.16f, 0.2f, 0.185f, 63u);
    fig.ellipsoid(head + headFrame(Vec3{0.0f, -0.1f, 0.06f}), headFrame, 0.11f, 0.09f, 0.12f, 64u);
    fig.ellipsoid(head + headFrame(Vec3{0.0f, 0.0f, 0.18f}), headFrame, 0.025f, 0.05f, 0.04f, 65u);

    // Arms and hands.
    for (int side = -1; side <= 1; side += 2) {
        ArmPose arm = side > 0 ? armAt(kRightArm, b) : armAt(kLeftArm, b);
        // The resting arms swing against the hips.
        arm.wrist.z += 0.08f * weight * side;
        auto mirrored = [&](Vec3 v) { return chestFrame(Vec3{v.x * side, v.y, v.z}); };
        const Vec3 shoulder = chest + chestFrame(Vec3{kShoulderHalf * side, 0.02f, -0.02f});
        Vec3 elbow, wrist;
        solveChain(shoulder, shoulder + mirrored(arm.wrist), kUpperArm, kForearm, mirrored(arm.elbow), elbow,
                   wrist);
        const uint32_t id = side < 0 ? 0u : 100u;
        fig.ellipsoid(shoulder + chestFrame(Vec3{0.0f, -0.02f, 0.0f}), chestFrame, 0.09f, 0.08f, 0.085f,
                      40u + id);
        fig.capsule(shoulder, elbow, 0.068f, 0.05f, kUpperArm, chestFrame.front, 41u + id);
        fig.capsule(elbow, wrist, 0.05f, 0.038f, kForearm, chestFrame.front, 50u + id);
        const Vec3 along = (wrist - elbow).normalized();
        const Vec3 fingers = lerp(along, Vec3{0.0f, 1.0f, 0.15f}, arm.handUp).normalized();
        const Frame hand = Frame::along(fingers, chestFrame.front);
        fig.ellipsoid(wrist + fingers * 0.1f, hand, 0.055f, 0.1f, 0.03f, 55u + id);
        fig.ellipsoid(wrist + fingers * 0.05f + hand.side * (0.05f * -side), hand, 0.02f, 0.045f, 0.02f,
                      56u + id);
    }
}

bool writeDance(const std::string& dataDir) {
    qm::InstanceFile file;
    for (int frame = 0; frame < kFramesPerBeat * kBeats; ++frame) {
        Figure fig;
        pose(fig, float(frame) / kFramesPerBeat);
        // Smaller and lower than modelled, so the raised hands stay inside the
        // fixed camera's picture with the head well clear of its top.
        for (size_t i = 0; i < fig.records.size(); i += 4) {
            fig.records[i + 1] -= kFigureDrop;
            for (size_t k = 0; k < 4; ++k) fig.records[i + k] *= kFigureScale;
        }
        file.frames.push_back(file.recordCount());
        file.frames.push_back(int32_t(fig.records.size() / 4));
        file.records.insert(file.records.end(), fig.records.begin(), fig.records.end());
    }
    const std::string path = dataDir + "/models/dance.avbo";
    std::ostringstream bytes;
    if (!file.write(bytes, true) || !FileWriter::write(path, bytes.str(), FileWriter::Plain)) return false;
    std::printf("  %s: %d frames, %d cubes\n", path.c_str(), file.frameCount(), file.recordCount());
    return true;
}

}  // namespace

QM_CONTENT_GENERATOR("dance", writeDance);

}  // namespace qmgen
