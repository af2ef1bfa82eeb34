// The House part's scene "scenes/house.lwz" and parameter file "house.dat",
// locked to the song's house section (beats 288 to 356: four-on-the-floor,
// a crash on every phrase start 288, 304, 320, 336, 352, organ stabs on the
// off-beats, a fill from 352 with the kick gone at 354, riser and snare roll
// into 356).
//
// Items, in file order (the loader's indices):
//   0        camera "hall"
//   1 - 48   object layers of mesh "house" (the part builds them as its
//            furniture and voxel sources); their bins are in HouseMesh.cpp
//   49 - 52  cameras "stairs", "study", "gallery", "hearth"
//   53 -     lights: the hearth, the floor lamp, the chandelier, the desk lamp
//            (warm points) and the moon through the hall's west windows and
//            through the study's (cool spots); a light is black in the shots
//            that do not see what it lights
//
// The story on the music:
//   288  crash: the hall, wide. The furniture hangs in the air and drops into
//        place on the beats; the stairs build themselves a pair of steps per
//        beat (289 to 296); the dining chairs slide in on the organ stabs of
//        bar 296; the study door swings open at 300, the landing's door at 302.
//   304  crash: on the stairs, climbing. The furniture turns to voxel cubes,
//        coarse, growing finer with each kick; solid again at 308.
//   320  crash: through the study door to the desk; the lamp, the clock's
//        pendulum ticking on the beat, the chair pushed back on a stab.
//   336  crash: high over the hall from the landing. Cubes again, breathing
//        with the kick; solid at 340, when the front door drifts open; the
//        chairs slide out on the stabs of bar 344.
//   352  crash: close on the hearth, pulling back. The switch stutters with
//        the fill (cubes on the first half of each beat); at 354, where the
//        kick drops out, the pieces float up and apart, as ever larger cubes
//        from 355, the picture swelling into light (gamma, heat shimmer) and
//        letting go at 356.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CompositeLook.h"
#include "Dice.h"
#include "Direction.h"
#include "EnvelopeBuilder.h"
#include "Generator.h"
#include "HouseLayout.h"
#include "HousePieces.h"
#include "LightwaveSceneWriter.h"
#include "PartFile.h"
#include "Schedule.h"
#include "SongAccents.h"
#include "parts/House.h"
#include "scene/Envelope.h"
#include "shared/PartParameters.h"

namespace qmgen {
namespace {

using ember::Envelope;
using ember::Ref;
using ember::Vec3;
using namespace houseplan;

constexpr float kPi = 3.14159265f;
constexpr float kBegin = qm::Schedule::House.begin;
constexpr float kEnd = qm::Schedule::House.end;
constexpr float kLift = 354.0f;  // the kick drops out: the pieces float apart
// The floor lamp in the corner between the hearth and the north window.
constexpr float kFloorLampX = -3.0f, kFloorLampZ = -2.45f;

float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// A channel as a function of the beat, written as linear keys sampled every
// eighth of a beat over the part and thinned where the curve is straight
// (a hold keeps two keys).
Ref<Envelope> sampled(const std::function<float(float)>& f, float step = 0.125f) {
    std::vector<std::pair<float, float>> points;
    for (float t = kBegin - 1.0f; t <= kEnd + 1.0f + 1e-4f; t += step) points.emplace_back(t, f(t));
    std::vector<std::pair<float, float>> kept = {points.front()};
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const auto& a = kept.back();
        const auto& b = points[i];
        const auto& c = points[i + 1];
        const float expected = a.second + (c.second - a.second) * (b.first - a.first) / (c.first - a.first);
        if (std::fabs(expected - b.second) > 1e-4f) kept.push_back(b);
    }
    kept.push_back(points.back());
    EnvelopeBuilder e;
    if (kept.size() == 2 && std::fabs(kept[0].second - kept[1].second) < 1e-6f)
        return e.key(kBegin, kept[0].second).build();
    for (const auto& [t, v] : kept) e.key(t, v, Envelope::Linear);
    return e.build();
}

// One piece of the house: where it rests (plan metres, heading) and how it
// moves about that rest on the music; every function adds to the rest pose.
struct Piece {
    int32_t bin;
    Vec3 rest;
    float heading = 0.0f;
    // Arrival: the piece hangs `fall` metres up, tilted, until it drops to
    // land at beat `land` (0: in place from the start).
    float land = 0.0f;
    float fall = 0.0f;
    // Departure from kLift: up, out from the hall's middle, turning.
    float rise = 0.0f;
    float drift = 0.0f;
    float spin = 0.0f;
    float tumble = 0.0f;
    // Extra motion about the rest pose (plan metres and radians).
    std::function<Vec3(float)> offset;
    std::function<Vec3(float)> turn;  // heading, pitch, bank
    std::function<Vec3(float)> scale;
};

// The drop of a falling piece: hangs until `land - duration`, then falls
// under constant acceleration, touching down at `land` with a small bounce.
float dropHeight(const Piece& p, float t) {
    if (p.land <= 0.0f || p.fall <= 0.0f) return 0.0f;
    const float duration = 0.2f + 0.35f * std::sqrt(p.fall);
    if (t <= p.land - duration) return p.fall;
    if (t < p.land) {
        const float s = (t - (p.land - duration)) / duration;
        return p.fall * (1.0f - s * s);
    }
    const float after = t - p.land;
    if (after < 0.5f) return 0.03f * p.fall * std::sin(after / 0.5f * kPi);
    return 0.0f;
}

Piece piece(int32_t bin, const Vec3& rest, float heading = 0.0f) {
    Piece p;
    p.bin = bin;
    p.rest = rest;
    p.heading = heading;
    return p;
}

float departure(float t) {
    const float s = std::clamp((t - kLift) / (kEnd - kLift), 0.0f, 1.0f);
    return s * s * (1.5f - 0.5f * s);
}

class SceneBuilder {
public:
    SceneBuilder(LightwaveSceneWriter& scene) : scene_(scene) {}

    int32_t add(const Piece& p) {
        const int32_t item = scene_.addObjectLayer("house.lwo", p.bin + 1);
        LightwaveItem& it = scene_.item(item);
        const Vec3 centre = world(-0.5f, 0.0f, 0.0f);
        const Vec3 rest = world(p.rest);
        Vec3 away = Vec3(rest.x - centre.x, 0.0f, rest.z - centre.z);
        away = away.length() > 1e-3f ? away.normalized() : Vec3(1, 0, 0);
        // Tilt while hanging, straightened by the landing.
        const float tiltA = p.fall > 0.0f ? 0.12f : 0.0f;
        const Piece piece = p;
        auto hang = [piece](float t) {
            if (piece.land <= 0.0f) return 0.0f;
            const float duration = 0.2f + 0.35f * std::sqrt(piece.fall);
            return 1.0f - smooth((t - (piece.land - duration)) / duration);
        };
        auto position = [=](float t, int axis) {
            const Vec3 o = piece.offset ? piece.offset(t) : Vec3(0, 0, 0);
            const float up = dropHeight(piece, t) + piece.rise * departure(t);
            const float out = piece.drift * departure(t) * kUnitsPerMetre;
            const Vec3 w = world(piece.rest + o + Vec3(0, up, 0)) + away * out;
            return axis == 0 ? w.x : (axis == 1 ? w.y : w.z);
        };
        for (int axis = 0; axis < 3; ++axis)
            it.channels[axis] = sampled([=](float t) { return position(t, axis); });
        it.channels[3] = sampled([=](float t) {
            const float extra = piece.turn ? piece.turn(t).x : 0.0f;
            return piece.heading + extra + piece.spin * departure(t) + 0.3f * tiltA * hang(t);
        });
        it.channels[4] = sampled([=](float t) {
            const float extra = piece.turn ? piece.turn(t).y : 0.0f;
            return extra + piece.tumble * departure(t) + tiltA * hang(t);
        });
        it.channels[5] = sampled([=](float t) {
            const float extra = piece.turn ? piece.turn(t).z : 0.0f;
            return extra - 0.7f * piece.tumble * departure(t) - 0.6f * tiltA * hang(t);
        });
        if (piece.scale)
            for (int axis = 0; axis < 3; ++axis)
                it.channels[6 + axis] = sampled([=](float t) {
                    const Vec3 s = piece.scale(t);
                    return axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
                });
        return item;
    }

private:
    LightwaveSceneWriter& scene_;
};

// A slide between two offsets, eased over `beats` from `at`.
Vec3 slide(float t, float at, float beats, const Vec3& from, const Vec3& to) {
    const float s = smooth((t - at) / beats);
    return from + (to - from) * s;
}

std::vector<Piece> housePieces() {
    std::vector<Piece> pieces;
    Dice dice{0x40c5e7u};
    auto departing = [&](Piece p, float riseLo, float riseHi) {
        p.rise = dice.range(riseLo, riseHi);
        p.drift = dice.range(0.1f, 0.6f);
        p.spin = dice.range(-0.6f, 0.6f);
        p.tumble = dice.range(-0.35f, 0.35f);
        return p;
    };
    const float hearthZ = kBreastFront - 0.22f;
    // 1-6: the fireplace and its mantel.
    pieces.push_back(departing(piece(Fireplace, {kFireX, 0.0f, kBreastFront}), 0.1f, 0.3f));
    pieces.push_back(departing(piece(Logs, {kFireX, 0.05f, hearthZ}), 0.2f, 0.4f));
    {
        Piece flames = departing(piece(Flames, {kFireX, 0.05f, hearthZ}), 0.2f, 0.4f);
        // Flicker every eighth of a beat, pumped by the kick.
        std::vector<float> flicker;
        Dice d{0xf1a3eu};
        for (int k = 0; k < 8 * 80; ++k) flicker.push_back(d.range(-1.0f, 1.0f));
        flames.scale = [flicker](float t) {
            const float x = (t - kBegin + 8.0f) * 8.0f;
            const int k = std::clamp(int(x), 0, int(flicker.size()) - 2);
            const float f =
                flicker[size_t(k)] + (flicker[size_t(k) + 1] - flicker[size_t(k)]) * (x - float(k));
            const float beat = t - std::floor(t);
            const float kick = t < kLift ? std::exp(-beat * 5.0f) : 0.0f;
            return Vec3(1.0f + 0.06f * f, 1.0f + 0.14f * f + 0.16f * kick, 1.0f + 0.06f * f);
        };
        pieces.push_back(flames);
    }
    {
        Piece mirror = departing(piece(Mirror, {kFireX, 2.1f, kBreastFront}), 0.3f, 0.8f);
        mirror.land = 293.0f;
        mirror.fall = 0.5f;
        pieces.push_back(mirror);
    }
    for (float side : {-0.68f, 0.68f}) {
        Piece c = departing(piece(Candlestick, {kFireX + side, 1.18f, kBreastFront + 0.14f}), 0.5f, 1.2f);
        c.land = side < 0.0f ? 293.5f : 293.75f;
        c.fall = 0.6f;
        pieces.push_back(c);
    }
    // 7-12: the sitting room about the hearth.
    {
        Piece sofa = departing(piece(Sofa, {kFireX, 0.0f, 0.95f}, kPi), 0.2f, 0.35f);
        sofa.land = 289.0f;
        sofa.fall = 2.2f;
        pieces.push_back(sofa);
        Piece west = departing(piece(Armchair, {-2.35f, 0.0f, -1.35f}, 1.86f), 0.3f, 0.6f);
        west.land = 289.5f;
        west.fall = 2.0f;
        pieces.push_back(west);
        Piece east = departing(piece(Armchair, {0.75f, 0.0f, -1.35f}, -1.86f), 0.3f, 0.6f);
        east.land = 290.0f;
        east.fall = 2.0f;
        pieces.push_back(east);
        Piece table = departing(piece(CoffeeTable, {kFireX, 0.02f, -0.45f}), 0.2f, 0.3f);
        table.land = 290.5f;
        table.fall = 1.6f;
        pieces.push_back(table);
        pieces.push_back(departing(piece(Rug, {kFireX, 0.0f, -0.5f}), 0.05f, 0.15f));
        pieces.push_back(departing(piece(FloorLamp, {kFloorLampX, 0.0f, kFloorLampZ}), 0.6f, 1.2f));
    }
    // 13-18: the dining table, its chairs (tucked in on the stabs of bar 296,
    // pulled out on those of bar 344) and the chandelier over it.
    {
        Piece table = departing(piece(DiningTable, {1.65f, 0.0f, 2.3f}, kPi * 0.5f), 0.5f, 0.9f);
        table.land = 291.0f;
        table.fall = 1.8f;
        pieces.push_back(table);
        const float in[4] = {296.5f, 297.5f, 298.75f, 299.5f};
        const float out[4] = {344.5f, 345.5f, 346.75f, 347.5f};
        int k = 0;
        for (float side : {-1.0f, 1.0f})
            for (float z : {1.85f, 2.75f}) {
                Piece chair =
                    departing(piece(Chair, {1.65f + side * 0.55f, 0.0f, z}, -side * kPi * 0.5f), 0.6f, 1.4f);
                const Vec3 back(side * 0.42f, 0.0f, 0.0f);
                const float tIn = in[k], tOut = out[k];
                chair.offset = [=](float t) {
                    return slide(t, tIn - 0.35f, 0.6f, back, Vec3(0, 0, 0)) +
                           slide(t, tOut - 0.3f, 0.7f, Vec3(0, 0, 0), back * 0.8f);
                };
                chair.turn = [=](float t) {
                    return Vec3(slide(t, tOut - 0.3f, 0.7f, Vec3(0, 0, 0), Vec3(side * 0.18f, 0, 0)).x, 0, 0);
                };
                pieces.push_back(chair);
                ++k;
            }
        Piece chandelier = departing(piece(Chandelier, {1.65f, kHallHeight, 2.3f}), 0.0f, 0.0f);
        chandelier.turn = [](float t) {
            const float u = t - kBegin;
            return Vec3(0.0f, 0.018f * std::sin(u * kPi / 5.5f), 0.022f * std::sin(u * kPi / 4.0f));
        };
        chandelier.tumble = 0.2f;
        pieces.push_back(chandelier);
        for (float dz : {-0.32f, 0.32f}) {
            Piece c = departing(piece(Candlestick, {1.65f, 0.77f, 2.3f + dz}), 0.6f, 1.2f);
            c.land = dz < 0.0f ? 295.0f : 295.25f;
            c.fall = 0.6f;
            pieces.push_back(c);
        }
    }
    // 19: the sideboard between the west windows.
    {
        Piece board = departing(piece(Sideboard, {kHallWest, 0.0f, 0.075f}, kPi * 0.5f), 0.4f, 0.8f);
        board.land = 291.5f;
        board.fall = 1.7f;
        pieces.push_back(board);
    }
    // 20-27: the stairs, a pair of steps landing on each beat from 289.
    for (int k = 0; k < kSteps / 2; ++k) {
        Piece pair = departing(piece(StairPair, {0.5f * (kStairWest + kHallEast), 2.0f * k * kRise,
                                                 kStairFoot - 2.0f * k * kGoing}),
                               0.3f, 0.9f);
        pair.land = 289.0f + k;
        pair.fall = 1.6f;
        pieces.push_back(pair);
    }
    // The banister and the landing's balustrade.
    {
        Piece banister = departing(piece(Banister, {kStairWest + 0.035f, 0.0f, kStairFoot}), 0.4f, 0.8f);
        banister.land = 296.5f;
        banister.fall = 1.4f;
        pieces.push_back(banister);
        Piece rail = departing(
            piece(Balustrade, {kStairWest + 0.035f, kLandingHeight, kLandingSouth - 0.04f}, kPi * 0.5f), 0.3f,
            0.7f);
        rail.land = 297.0f;
        rail.fall = 1.0f;
        pieces.push_back(rail);
    }
    // 31-33: the doors. The front door drifts open at 340; the study door
    // swings open at 300, the upper door on the landing at 302.
    {
        Piece front = departing(piece(Door, {kFrontDoor.from + 0.05f, 0.0f, kHallSouth + 0.12f}), 0.2f, 0.5f);
        front.turn = [](float t) { return Vec3(-0.45f * smooth((t - 340.0f) / 2.5f), 0, 0); };
        pieces.push_back(front);
        Piece study =
            departing(piece(Door, {kStudyDoor.from + 0.05f, 0.0f, kHallNorth - kWall * 0.5f}), 0.2f, 0.5f);
        study.turn = [](float t) { return Vec3(1.75f * smooth((t - 300.0f) / 1.6f), 0, 0); };
        pieces.push_back(study);
        Piece upper = departing(
            piece(Door, {kHallEast + kWall * 0.5f, kLandingHeight, kUpperDoor.to - 0.05f}, kPi * 0.5f), 0.2f,
            0.5f);
        upper.turn = [](float t) { return Vec3(-1.45f * smooth((t - 302.0f) / 2.0f), 0, 0); };
        pieces.push_back(upper);
    }
    // 34-35: curtains at the west windows, swaying.
    for (const Opening& w : {kHallWindowNorth, kHallWindowSouth}) {
        Piece c = departing(piece(Curtains, {kHallWest, w.top + 0.2f, 0.5f * (w.from + w.to)}, kPi * 0.5f),
                            0.1f, 0.3f);
        const float phase = w.from;
        c.turn = [phase](float t) {
            const float u = t - kBegin;
            return Vec3(0.0f, 0.02f * std::sin(u * kPi / 6.0f + phase),
                        0.012f * std::sin(u * kPi / 4.0f + phase));
        };
        pieces.push_back(c);
    }
    // 36-37: pictures, dropped onto their nails and swinging out.
    {
        struct Hung {
            Vec3 at;
            float heading, land;
        };
        const Hung hung[] = {{{kHallWest, 2.45f, 0.075f}, kPi * 0.5f, 294.0f},
                             {{-1.62f, 2.35f, kHallSouth}, kPi, 294.5f},
                             {{kHallEast, 3.45f, -0.75f}, -kPi * 0.5f, 295.5f}};
        for (const Hung& h : hung) {
            Piece frame = departing(piece(PictureFrame, h.at, h.heading), 0.3f, 0.8f);
            frame.land = h.land;
            frame.fall = 0.35f;
            const float land = h.land;
            frame.turn = [land](float t) {
                const float after = t - land;
                float swing =
                    after > 0.0f ? 0.12f * std::exp(-after * 0.9f) * std::sin(after * kPi * 1.5f) : 0.0f;
                // The draught of the front door at 340.
                const float draught = t - 340.5f;
                if (draught > 0.0f) swing += 0.05f * std::exp(-draught * 0.7f) * std::sin(draught * kPi);
                return Vec3(0, 0, swing);
            };
            pieces.push_back(frame);
        }
    }
    // 38: the trunk under the landing.
    {
        Piece trunk = departing(piece(Trunk, {3.5f, 0.0f, -3.0f}, kPi * 0.5f), 0.2f, 0.5f);
        trunk.land = 292.0f;
        trunk.fall = 1.2f;
        pieces.push_back(trunk);
    }
    {
        Piece crate = departing(piece(Crate, {3.6f, 0.0f, -2.15f}, 0.2f), 0.2f, 0.5f);
        crate.land = 292.5f;
        crate.fall = 1.4f;
        pieces.push_back(crate);
    }
    // The study: its bookcases, desk and long-case clock are woodwork of the
    // shell; the pieces here move or catch the light.
    {
        Piece chair = departing(piece(Chair, {2.45f, 0.0f, -5.3f}, kPi), 0.3f, 0.6f);
        // Pushed back and turned on a stab, drawn in again two bars later.
        chair.offset = [](float t) {
            return slide(t, 324.4f, 0.6f, Vec3(0, 0, 0), Vec3(0.12f, 0, 0.32f)) +
                   slide(t, 332.4f, 0.8f, Vec3(0, 0, 0), Vec3(-0.12f, 0, -0.32f));
        };
        chair.turn = [](float t) {
            return Vec3(slide(t, 324.4f, 0.6f, Vec3(0, 0, 0), Vec3(0.45f, 0, 0)).x +
                            slide(t, 332.4f, 0.8f, Vec3(0, 0, 0), Vec3(-0.45f, 0, 0)).x,
                        0, 0);
        };
        pieces.push_back(chair);
    }
    pieces.push_back(departing(piece(DeskLamp, {kDeskLampX, kDeskTop, kDeskLampZ}), 0.3f, 0.6f));
    pieces.push_back(departing(piece(Candlestick, {kDeskX + 0.5f, kDeskTop, kDeskZ - 0.18f}), 0.3f, 0.6f));
    {
        // The pendulum hangs from the clock's (0, 1.6, 0.13) and ticks on the beat.
        Piece pendulum =
            departing(piece(Pendulum, {kStudyEast - 0.13f, 1.6f, kClockZ}, -kPi * 0.5f), 0.1f, 0.3f);
        pendulum.turn = [](float t) { return Vec3(0, 0, 0.1f * std::cos((t - kBegin) * kPi)); };
        pieces.push_back(pendulum);
    }
    pieces.push_back(departing(piece(PictureFrame, {3.3f, 2.2f, kStudySouth}, kPi), 0.3f, 0.6f));
    pieces.push_back(departing(piece(PictureFrame, {kStudyEast, 2.15f, -6.55f}, -kPi * 0.5f), 0.3f, 0.6f));
    pieces.push_back(departing(piece(Armchair, {1.3f, 0.0f, -6.85f}, 0.55f), 0.3f, 0.6f));
    return pieces;
}

struct Light {
    const char* name;
    int32_t type;
    Vec3 at;      // plan metres
    Vec3 target;  // plan metres (spots)
    Vec3 color;
    float intensity;
    float range;  // metres
    float cone, edge;
    // Beats [from, to) the light is seen in; a light that lights nothing the
    // camera sees is black there (the renderer spends no pixels on it).
    std::vector<std::pair<float, float>> shown;
};

// A light's intensity: on in its shots, black between them, switched on cuts.
Ref<Envelope> shots(float intensity, const std::vector<std::pair<float, float>>& shown) {
    EnvelopeBuilder e;
    e.key(kBegin - 1.0f, 0.0f, Envelope::Stepped);
    for (const auto& [from, to] : shown) {
        e.key(from, intensity, Envelope::Stepped);
        e.key(to, 0.0f, Envelope::Stepped);
    }
    return e.build();
}

bool writeScene(const std::string& path, Ref<Envelope>& cameraChoice) {
    LightwaveSceneWriter scene(qm::Schedule::Tempo);
    Direction direction(scene, kBegin, kEnd, songAccents(kBegin, kEnd));
    const int32_t hall = direction.addCamera("hall");

    SceneBuilder builder(scene);
    const std::vector<Piece> pieces = housePieces();
    if (pieces.size() != size_t(qm::House::EndItem - qm::House::FirstItem)) {
        std::fprintf(stderr, "house.lwz: %zu pieces for items 1 to 48\n", pieces.size());
        return false;
    }
    for (const Piece& p : pieces) builder.add(p);

    const int32_t stairs = direction.addCamera("stairs");
    const int32_t study = direction.addCamera("study");
    const int32_t gallery = direction.addCamera("gallery");
    const int32_t hearth = direction.addCamera("hearth");
    auto pose = [](Vec3 eye, Vec3 target) { return CameraPose{world(eye), world(target), 0.0f}; };
    // 288: the hall from its south-west corner, drifting east as the stairs build.
    direction.move(hall, 288.0f, pose({-3.2f, 2.1f, 3.15f}, {1.2f, 1.05f, -1.9f}), 304.0f,
                   pose({-2.1f, 1.75f, 3.2f}, {1.9f, 1.2f, -1.9f}));
    // 304: up the stairs, looking west over the hall to the moonlit windows.
    direction.move(stairs, 304.0f, pose({3.5f, 1.75f, 2.35f}, {-2.6f, 0.9f, 0.2f}), 320.0f,
                   pose({3.45f, 4.15f, -1.25f}, {-2.2f, 0.45f, -0.9f}));
    // 320: from the hall through the study door to the desk.
    direction.move(study, 320.0f, pose({1.85f, 1.55f, -2.2f}, {2.3f, 1.0f, -6.3f}), 336.0f,
                   pose({2.0f, 1.45f, -4.55f}, {2.35f, 0.9f, -6.6f}));
    // 336: off the landing, high over the hall.
    direction.move(gallery, 336.0f, pose({2.5f, 4.4f, -2.8f}, {-1.2f, 0.2f, 0.8f}), 352.0f,
                   pose({2.2f, 3.9f, -0.6f}, {-1.5f, 0.3f, -0.3f}));
    // 352: close on the fire, pulling back and up as the house comes apart.
    direction.move(hearth, 352.0f, pose({-0.8f, 1.15f, -1.0f}, {-0.8f, 0.7f, -3.3f}), 356.0f,
                   pose({-0.6f, 2.7f, 2.7f}, {-0.8f, 1.3f, -2.6f}));
    bool cuts = direction.cut(288.0f, hall) && direction.cut(304.0f, stairs) &&
                direction.cut(320.0f, study) && direction.cut(336.0f, gallery) &&
                direction.cut(352.0f, hearth);
    if (!cuts || !direction.finish()) return false;
    cameraChoice = direction.cameraEnvelope();

    const Vec3 warm(1.0f, 0.62f, 0.3f), moon(0.25f, 0.5f, 1.0f);
    const float northWindow = 0.5f * (kHallWindowNorth.from + kHallWindowNorth.to);
    const float southWindow = 0.5f * (kHallWindowSouth.from + kHallWindowSouth.to);
    const float studyWindow = 0.5f * (kStudyWindow.from + kStudyWindow.to);
    // The hall's lights are seen from every camera but the study's; the
    // study's through its opening door (300) and from its own camera.
    const std::vector<std::pair<float, float>> hallShots = {{kBegin, 320.0f}, {336.0f, kEnd + 1.0f}};
    const std::vector<std::pair<float, float>> studyShots = {{299.0f, 304.0f}, {320.0f, 336.0f}};
    const std::vector<std::pair<float, float>> always = {{kBegin, kEnd + 1.0f}};
    const Light lights[] = {
        {"hearth",
         LightwaveSceneWriter::Point,
         {kFireX, 0.05f + HousePieces::HearthLightY, kBreastFront - 0.22f + HousePieces::HearthLightZ},
         {},
         {1.0f, 0.45f, 0.13f},
         1.8f,
         7.0f,
         0,
         0,
         always},
        {"floorlamp",
         LightwaveSceneWriter::Point,
         {kFloorLampX, 1.46f, kFloorLampZ},
         {},
         warm,
         1.5f,
         4.5f,
         0,
         0,
         hallShots},
        {"chandelier",
         LightwaveSceneWriter::Point,
         {1.65f, kHallHeight - 1.7f, 2.3f},
         {},
         {1.0f, 0.7f, 0.4f},
         1.6f,
         5.0f,
         0,
         0,
         hallShots},
        {"desklamp",
         LightwaveSceneWriter::Point,
         {kDeskLampX, kDeskTop + 0.4f, kDeskLampZ + 0.12f},
         {},
         warm,
         1.6f,
         3.8f,
         0,
         0,
         studyShots},
        // One moon through both west windows, its pool across the rug and the floor.
        {"moon",
         LightwaveSceneWriter::Spot,
         {kHallWest - 3.6f, 5.6f, 0.5f * (northWindow + southWindow) - 0.6f},
         {-1.2f, 0.0f, 0.5f * (northWindow + southWindow) + 0.4f},
         moon,
         2.5f,
         14.0f,
         30.0f,
         12.0f,
         hallShots},
        {"moonstudy",
         LightwaveSceneWriter::Spot,
         {kStudyWest - 3.0f, 4.2f, studyWindow - 0.8f},
         {2.4f, 0.0f, studyWindow + 0.4f},
         moon,
         2.0f,
         12.0f,
         15.0f,
         6.0f,
         studyShots},
    };
    for (const Light& l : lights) {
        const int32_t item = scene.addLight(l.name, l.type);
        LightwaveItem& it = scene.item(item);
        it.color = l.color;
        it.intensity = l.intensity;
        it.range = l.range * kUnitsPerMetre;
        it.coneDegrees = l.cone;
        it.edgeDegrees = l.edge;
        const Vec3 at = world(l.at);
        scene.place(
            item, at,
            l.type == LightwaveSceneWriter::Spot ? Direction::aimAngles(at, world(l.target)) : Vec3(0, 0, 0));
        if (std::string(l.name) != "hearth") {
            if (l.shown != always) it.intensityEnvelope = shots(l.intensity, l.shown);
            continue;
        }
        // The fire breathes: a flicker every eighth of a beat over a pulse on the kick.
        Dice d{0xf12eu};
        std::vector<float> flicker;
        for (int k = 0; k < 8 * 80; ++k) flicker.push_back(d.range(-1.0f, 1.0f));
        it.intensityEnvelope = sampled([flicker, base = l.intensity](float t) {
            const float x = (t - kBegin + 8.0f) * 8.0f;
            const int k = std::clamp(int(x), 0, int(flicker.size()) - 2);
            const float f =
                flicker[size_t(k)] + (flicker[size_t(k) + 1] - flicker[size_t(k)]) * (x - float(k));
            const float beat = t - std::floor(t);
            const float kick = t < kLift ? std::exp(-beat * 4.0f) : 0.0f;
            return base * (1.0f + 0.14f * f + 0.22f * kick);
        });
    }
    return scene.write(path);
}

// The voxel switch: a bar of cubes from the crashes at 304 and 336, then on
// the first half of each beat of the fill and held from 355.
Ref<Envelope> voxelSwitch() {
    EnvelopeBuilder e;
    const std::pair<float, float> steps[] = {{288.0f, 0.0f}, {304.0f, 1.0f}, {308.0f, 0.0f}, {336.0f, 1.0f},
                                             {340.0f, 0.0f}, {352.0f, 1.0f}, {352.5f, 0.0f}, {353.0f, 1.0f},
                                             {353.5f, 0.0f}, {354.0f, 1.0f}, {354.5f, 0.0f}, {355.0f, 1.0f}};
    for (const auto& [t, v] : steps) e.key(t, v, Envelope::Stepped);
    return e.build();
}

// The cube size (world units): coarse on the crash at 304 and finer with
// each kick of the bar; breathing with the kick from 336; growing as the
// house comes apart from 354.
Ref<Envelope> voxelSize() {
    EnvelopeBuilder e;
    e.key(288.0f, 0.8f, Envelope::Stepped);
    const float rebuild[4] = {1.6f, 1.2f, 0.95f, 0.8f};
    for (int k = 0; k < 4; ++k) e.key(304.0f + k, rebuild[k], Envelope::Stepped);
    for (int k = 0; k < 4; ++k) {
        e.key(336.0f + k, 1.05f, Envelope::Stepped);
        e.key(336.0f + k + 0.5f, 0.8f, Envelope::Linear);
    }
    e.key(352.0f, 0.8f, Envelope::Stepped);
    e.key(355.0f, 0.9f, Envelope::Linear);
    e.key(356.0f, 2.4f, Envelope::Linear);
    return e.build();
}

// The distortion's noise scale: a smooth, near-still warp, a flick on the
// crashes that switch to cubes, and heat shimmer swelling into the end.
Ref<Envelope> distortion() {
    return sampled([](float t) {
        float v = 0.25f;
        for (float crash : {304.0f, 336.0f, 352.0f})
            if (t >= crash) v += 1.8f * std::exp(-(t - crash) * 3.0f);
        v += 4.5f * smooth((t - 350.0f) / 5.5f) * (1.0f - smooth((t - 355.5f) / 0.5f));
        return v;
    });
}

// The gamma: a lift on each crash and a swell of light from 350 released at 356.
Ref<Envelope> gamma() {
    return sampled([](float t) {
        float g = 0.92f;
        for (float crash : {304.0f, 320.0f, 336.0f, 352.0f})
            if (t >= crash) g += 0.16f * std::exp(-(t - crash) * 1.6f);
        g += 0.5f * smooth((t - 352.0f) / 3.5f);
        g -= 0.6f * smooth((t - 355.5f) / 0.5f);
        return g;
    });
}

bool writeHouse(const std::string& dataDir) {
    Ref<Envelope> cameraChoice;
    if (!writeScene(dataDir + "/scenes/house.lwz", cameraChoice)) return false;

    // Glow on the lamps and the fire, no depth of field (the rooms are read
    // whole), the production gradient over a warm grade, fine grain. The
    // ambient occlusion (always on) darkens where furniture meets the floor:
    // the house casts no shadows.
    const CompositeLook look = CompositeLook()
                                   .glow(2, {0.6f, 0.5f, 0.38f, 0.55f})
                                   .blurPasses(2)
                                   .lutFade(0.3f)
                                   .distortion({0.006f, 0.25f, 0.0f})
                                   .gamma(1.0f, 1.05f)
                                   .grain(0.03f)
                                   .ambientOcclusion(1.2f, 1.4f);

    Ref<qm::House> house(new qm::House());
    const qm::PartParameters& items = house->parameters();
    const bool filled =
        items.setEnvelope("camera", cameraChoice) && items.setEnvelope("voxelSwitch", voxelSwitch()) &&
        items.setEnvelope("voxelSizeEnvelope", voxelSize()) &&
        items.setEnvelope("distortEnvelope", distortion()) && items.setEnvelope("gammaEnvelope", gamma());
    if (!filled) {
        std::fprintf(stderr, "house.dat: the part lacks an item this tool fills\n");
        return false;
    }
    return savePartFile(*house, look, dataDir + "/house.dat");
}

}  // namespace

QM_CONTENT_GENERATOR("house-scene", writeHouse);

}  // namespace qmgen
