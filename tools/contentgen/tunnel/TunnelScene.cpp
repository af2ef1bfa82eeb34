// The Tunnel part's scene "scenes/tunnel.lwz" and parameter file
// "tunnel.dat".
//
// Items, in the order the part's ranges expect them:
//   0-16   the walkers (a null carrying each along the road, their seven
//          pieces with walk cycles) and the road's mirror layer
//          ("road_orig.lwo", layer 4) for mesh "walker";
//   17     camera 0;
//   18-36  lamp posts, kiosks and benches (the warm building material),
//   37-141 searchlights, buildings, the gate and tunnel, brackets, cars and
//          street furniture (the cold one), for mesh "road";
//   then the other cameras and the lights: four shadow-casting searchlights,
//   the sodium street lamps with their glow, the tunnel's lamps.
//
// Direction follows the song: a descending crane on the boom at 356, the
// lead from 372 (a tracking shot beside the walkers), a low dolly before them
// (388), the street from above (404), a half orbit (420), the breakdown's
// light cones from behind (436-448), the walkers bursting into cubes on the
// boom of the last statement (448), a crane rising away under the end text
// (452) and, as the cubes rebuild the walkers on the crash at 468, the last
// look down the street while the picture fades (470-485). The searchlights
// hold a mount for a shot and follow the walkers; between shots, hidden by
// the cut, they move to the mounts around the walkers' next stretch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CompositeLook.h"
#include "Direction.h"
#include "EnvelopeBuilder.h"
#include "Figures.h"
#include "Generator.h"
#include "LightwaveSceneWriter.h"
#include "PartFile.h"
#include "SongAccents.h"
#include "TunnelFigures.h"
#include "TunnelLayout.h"
#include "TunnelStreet.h"
#include "parts/Tunnel.h"
#include "scene/Envelope.h"

namespace qmgen {
namespace {

using ember::Envelope;
using ember::Ref;
using ember::Vec3;

constexpr float kPi = 3.14159265f;
using L = TunnelLayout;
using qm::Schedule;

Vec3 centre(float beat) {
    return L::walkersCentre(beat);
}

// A shot: the beats it covers and where the camera is at each beat.
struct Shot {
    float begin, end;
    std::function<CameraPose(float beat)> pose;
};

float ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

std::vector<Shot> shots() {
    std::vector<Shot> s;
    // 356: the boom. High over the street ahead of the walkers, looking back
    // down the canyon at them, steeply enough that the open end of the
    // street behind them stays below the frame; the crane sinks to eye level
    // as the riser builds.
    s.push_back({L::PartBegin, 372.0f, [](float b) {
                     const float t = ease((b - L::PartBegin) / 16.0f);
                     const Vec3 c = centre(b);
                     return CameraPose{c + lerp(Vec3(19.0f, 15.0f, 2.5f), Vec3(9.5f, 1.1f, 1.6f), t),
                                       c + lerp(Vec3(-1.5f, -1.2f, 0.0f), Vec3(0.0f, 0.6f, 0.0f), t), 0.0f};
                 }});
    // 372: the lead. Beside them from the left kerb lane, level with them:
    // their shadows sweep across the road as they pass the searchlights.
    s.push_back(
        {372.0f, 388.0f, [](float b) {
             const float t = (b - 372.0f) / 16.0f;
             const Vec3 c = centre(b);
             return CameraPose{c + Vec3(4.6f - 1.6f * t, 0.1f, -6.0f), c + Vec3(0.6f, -0.15f, 0.0f), 0.0f};
         }});
    // 388: low before them, looking up past them at the canyon and lamps.
    s.push_back({388.0f, 404.0f, [](float b) {
                     const float t = (b - 388.0f) / 16.0f;
                     const Vec3 c = centre(b);
                     return CameraPose{c + Vec3(4.2f - 0.6f * t, -0.55f, 0.9f - 1.4f * t),
                                       c + Vec3(0.0f, 0.45f, 0.0f), 0.0f};
                 }});
    // 404: straight down from above: the walkers and the star of their
    // shadows, the street running up the frame.
    s.push_back(
        {404.0f, 420.0f, [](float b) {
             const float t = (b - 404.0f) / 16.0f;
             const Vec3 c = centre(b);
             return CameraPose{c + Vec3(-0.4f, 8.5f - 2.0f * t, 0.0f), c + Vec3(0.2f, -1.0f, 0.0f), 0.0f};
         }});
    // 420: half way round them, from the front-right to the back-left.
    s.push_back({420.0f, 436.0f, [](float b) {
                     const float t = ease((b - 420.0f) / 16.0f);
                     const float a = kPi * (0.15f + 0.72f * t);
                     const Vec3 c = centre(b);
                     return CameraPose{c + Vec3(4.2f * std::cos(a), 0.75f + 0.6f * t, 4.2f * std::sin(a)),
                                       c + Vec3(0.0f, 0.15f, 0.0f), 0.0f};
                 }});
    // 436: the breakdown: from behind and above, every beam on them.
    s.push_back({Schedule::BreakdownBegin, Schedule::BreakdownEnd, [](float b) {
                     const float t = ease((b - Schedule::BreakdownBegin) /
                                          (Schedule::BreakdownEnd - Schedule::BreakdownBegin));
                     const Vec3 c = centre(b);
                     return CameraPose{c + lerp(Vec3(-13.0f, 6.0f, -3.5f), Vec3(-9.5f, 4.0f, -2.5f), t),
                                       c + Vec3(6.0f, 1.2f, 0.0f), 0.0f};
                 }});
    // 448: the boom: close and low at their side as they burst into cubes.
    s.push_back(
        {Schedule::BreakdownEnd, Schedule::EndTextBegin, [](float b) {
             const float t = (b - Schedule::BreakdownEnd) / (Schedule::EndTextBegin - Schedule::BreakdownEnd);
             const Vec3 c = centre(b);
             return CameraPose{c + Vec3(2.6f - 0.3f * t, -0.5f, -2.9f), c + Vec3(0.0f, 0.2f, 0.0f), 0.0f};
         }});
    // 452: rising away behind them, the street ahead, the end text over it.
    s.push_back({Schedule::EndTextBegin, 468.0f, [](float b) {
                     const float t = ease((b - Schedule::EndTextBegin) / 16.0f);
                     const Vec3 c = centre(b);
                     return CameraPose{c + lerp(Vec3(-6.0f, 0.9f, 1.2f), Vec3(-13.0f, 9.0f, 0.5f), t),
                                       c + lerp(Vec3(6.0f, 0.4f, 0.0f), Vec3(14.0f, -0.5f, 0.0f), t), 0.0f};
                 }});
    // 468: the walkers rebuilt, walking away down the street to the gate;
    // the camera stays behind and lifts a little as the picture fades.
    s.push_back({468.0f, L::PartEnd, [](float b) {
                     const float t = ease((b - 468.0f) / 22.0f);
                     const Vec3 start = centre(468.0f);
                     return CameraPose{start + Vec3(-6.0f, 0.1f + 1.2f * t, 1.1f - 0.4f * t),
                                       Vec3(L::GateFront, 5.5f - 1.5f * t, 0.0f), 0.0f};
                 }});
    return s;
}

// The light-cone stack every projective light draws (its length), and where
// along it the walkers stand: where its haze is already fading out (from 0.7
// of it), so the beams end in the pool of light on them and no slices run
// on toward the camera behind them.
constexpr float ConeLength = 32.0f;
constexpr float ConeWalkersAt = 0.9f;

// Where the searchlights stand during a shot.
struct Rig {
    L::Mount mounts[4];
};

Rig rigFor(const Shot& shot) {
    const float x = centre((shot.begin + shot.end) * 0.5f).x;
    Rig r;
    if (shot.begin == Schedule::BreakdownBegin) {
        // The breakdown: two beams from ahead at street level, two from the
        // roof edges, all crossing on the walkers; the camera behind sees
        // them aslant, where the haze is smooth and the slices stay small.
        r.mounts[0] = L::nearestMount(x + 8.0f, -1, false);
        r.mounts[1] = L::nearestMount(x + 8.0f, 1, false);
        r.mounts[2] = L::nearestMount(x - 4.0f, -1, true);
        r.mounts[3] = L::nearestMount(x + 14.0f, 1, true);
        return r;
    }
    // A key from ahead on the left, a rim from behind on the left, two
    // weaker fills from the right: each throws its own shadow.
    r.mounts[0] = L::nearestMount(x + 9.0f, -1, false);
    r.mounts[1] = L::nearestMount(x + 5.0f, 1, false);
    r.mounts[2] = L::nearestMount(x - 7.0f, -1, false);
    r.mounts[3] = L::nearestMount(x - 11.0f, 1, false);
    return r;
}

// The searchlight's lens, a little out from its joint toward the walkers.
Vec3 lensOf(const L::Mount& m, const Vec3& aim) {
    return m.joint + (aim - m.joint).normalized() * 0.45f;
}

// A searchlight's strength over the part: it strikes on the boom at 356 with
// a stutter, holds through the groove, flares with the bells of the
// breakdown (the beams are visible then), and in the last statement kicks
// with every beat.
Ref<Envelope> beamIntensity(float base) {
    EnvelopeBuilder e;
    e.key(355.0f, 0.0f, Envelope::Stepped).key(356.0f, base * 1.3f, Envelope::Stepped);
    e.key(356.25f, base * 0.15f, Envelope::Stepped).key(356.5f, base * 1.1f, Envelope::Stepped);
    e.key(356.75f, base * 0.3f, Envelope::Stepped).key(357.0f, base, Envelope::Stepped);
    e.key(435.5f, base, Envelope::Linear).key(436.0f, base * 1.7f, Envelope::Linear);
    e.key(447.5f, base * 1.9f, Envelope::Linear).key(448.0f, base * 1.25f, Envelope::Stepped);
    for (float b = 449.0f; b < 468.0f; b += 1.0f)
        e.key(b - 0.02f, base, Envelope::Linear).key(b, base * 1.25f, Envelope::Linear);
    e.key(469.0f, base, Envelope::Linear);
    return e.build();
}

Ref<Envelope> constant(float v) {
    return LightwaveSceneWriter::constant(v);
}

// One channel over the shots: within a shot the value follows f at every
// beat; at each shot's first beat it jumps (a stepped key).
Ref<Envelope> perShot(const std::vector<Shot>& list, const std::function<float(size_t, float)>& f) {
    EnvelopeBuilder e;
    for (size_t i = 0; i < list.size(); ++i) {
        const Shot& s = list[i];
        for (float b = s.begin; b < s.end - 1e-3f; b += 1.0f)
            e.key(b, f(i, b), b == s.begin && i > 0 ? Envelope::Stepped : Envelope::Linear);
        const float last = s.end - 0.001f;
        e.key(last, f(i, last), Envelope::Linear);
    }
    return e.build();
}

bool writeTunnelScene(const std::string& dataDir) {
    LightwaveSceneWriter scene(Schedule::Tempo);
    const TunnelStreet street;
    const std::vector<Shot> list = shots();

    // --- the walkers (items 0-16) ---
    const Vec3 forward = Direction::aimAngles(Vec3(0, 0, 0), Vec3(1, 0, 0));
    const std::vector<float> drop = TunnelFigures::hipDrop();
    for (int w = 0; w < L::Walkers; ++w) {
        const int root = scene.addNull(w == 0 ? "walker_a" : "walker_b");
        const Vec3 p0 = L::walkerPosition(w, L::PartBegin), p1 = L::walkerPosition(w, L::PartEnd);
        LightwaveItem& r = scene.item(root);
        r.channels[0] = EnvelopeBuilder()
                            .key(L::PartBegin, p0.x, Envelope::Linear)
                            .key(L::PartEnd, p1.x, Envelope::Linear)
                            .build();
        r.channels[1] = constant(0.0f);
        r.channels[2] = constant(p0.z);
        r.channels[3] = constant(forward.x);
        const std::vector<FigureLimb> limbs = TunnelFigures::limbs(w);
        std::vector<int> items = Figures::rig(scene, limbs, "walker.lwo", 1, root);
        for (int k = 0; k < TunnelFigures::PieceCount; ++k)
            scene.item(items[static_cast<size_t>(k)]).layer = TunnelFigures::part(w, k) + 1;
        // The second walker on the other foot: out of step, as two people
        // walking together mostly are, every foot still landing on a beat.
        const float start = L::PartBegin - (w == 0 ? 0.0f : 0.5f * L::StrideBeats);
        Figures::walkCycle(scene, limbs, items, start, L::StrideBeats);
        // The hip sinks as the legs spread, so the lower foot stays on the road.
        LightwaveItem& torso = scene.item(items[TunnelFigures::Torso]);
        EnvelopeBuilder bob;
        for (int k = 0; k <= 8; ++k)
            bob.key(start + L::StrideBeats * k / 8.0f,
                    limbs[TunnelFigures::Torso].pivot.y + drop[static_cast<size_t>(k % 8)]);
        bob.behaviors(Envelope::Repeat, Envelope::Repeat);
        torso.channels[1] = bob.build();
        // A slight twist of the shoulders against the hips.
        torso.channels[3] = EnvelopeBuilder()
                                .key(start, 0.05f)
                                .key(start + 0.5f * L::StrideBeats, -0.05f)
                                .key(start + L::StrideBeats, 0.05f)
                                .behaviors(Envelope::Repeat, Envelope::Repeat)
                                .build();
    }
    const int mirrorItem = scene.addObjectLayer("road_orig.lwo", TunnelStreet::ReflectionPart + 1);
    if (mirrorItem != 16) {
        std::fprintf(stderr, "tunnel: the mirror layer is item %d, not 16\n", mirrorItem);
        return false;
    }

    // --- camera 0 (item 17), the street (18-141), the other cameras ---
    Direction direction(scene, L::PartBegin, L::PartEnd, songAccents(L::PartBegin, L::PartEnd));
    std::vector<int> cameras;
    cameras.push_back(direction.addCamera("crane"));
    for (const std::vector<TunnelStreet::Placement>* group : {&street.warmItems(), &street.coldItems()})
        for (const TunnelStreet::Placement& p : *group) {
            const int item = scene.addObjectLayer("road.lwo", p.part + 1);
            scene.place(item, p.position, Vec3(p.heading, 0.0f, 0.0f));
        }
    if (scene.itemCount() != 142) {
        std::fprintf(stderr, "tunnel: the street ends at item %d, not 141\n", scene.itemCount() - 1);
        return false;
    }
    for (size_t i = 1; i < list.size(); ++i)
        cameras.push_back(direction.addCamera("shot" + std::to_string(i)));
    for (size_t i = 0; i < list.size(); ++i) {
        const Shot& s = list[i];
        for (float b = s.begin; b <= s.end + 1e-3f; b += 1.0f) {
            const bool edge = b == s.begin || b + 1.0f > s.end + 1e-3f;
            direction.pose(cameras[i], b, s.pose(b), edge);
        }
        if (!direction.cut(s.begin, cameras[i])) return false;
    }
    if (!direction.finish()) return false;

    // --- the searchlights: the lights and the lamps that show them ---
    const int firstSearchlight = 18 + TunnelStreet::WarmItems;
    auto aimAt = [&](size_t shot, float beat) {
        (void)shot;
        return centre(beat) + Vec3(0.0f, -0.2f, 0.0f);
    };
    for (int k = 0; k < TunnelStreet::Searchlights; ++k) {
        auto joint = [&, k](size_t shot) { return rigFor(list[shot]).mounts[k].joint; };
        auto angles = [&, k](size_t shot, float beat) {
            return Direction::aimAngles(joint(shot), aimAt(shot, beat));
        };
        LightwaveItem& lamp = scene.item(firstSearchlight + k);
        for (int axis = 0; axis < 3; ++axis)
            lamp.channels[axis] = perShot(list, [&, axis](size_t s, float) {
                const Vec3 j = joint(s);
                return axis == 0 ? j.x : (axis == 1 ? j.y : j.z);
            });
        lamp.channels[3] = perShot(list, [&](size_t s, float b) { return angles(s, b).x; });
        lamp.channels[4] = perShot(list, [&](size_t s, float b) { return angles(s, b).y; });
        const int light = scene.addLight("searchlight", LightwaveSceneWriter::Projective);
        LightwaveItem& l = scene.item(light);
        l.projImage = "white";
        l.color = Vec3(0.22f, 0.82f, 1.0f);
        const float intensities[TunnelStreet::Searchlights] = {10.0f, 3.6f, 5.6f, 2.6f};
        l.intensity = intensities[k];
        l.intensityEnvelope = beamIntensity(intensities[k]);
        // Just far enough to reach past the walkers from their mounts, and a
        // tight beam: the light pass filters its shadow map over every pixel
        // the beam lights, and four of them overlap on the walkers.
        l.range = 12.0f;
        l.coneDegrees = 13.0f;
        l.edgeDegrees = 5.0f;
        for (int axis = 0; axis < 3; ++axis)
            l.channels[axis] = perShot(list, [&, axis, k](size_t s, float b) {
                const Vec3 p = lensOf(rigFor(list[s]).mounts[k], aimAt(s, b));
                return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
            });
        l.channels[3] = perShot(list, [&](size_t s, float b) { return angles(s, b).x; });
        l.channels[4] = perShot(list, [&](size_t s, float b) { return angles(s, b).y; });
        // The light's cone of haze is a fixed stack of slices, far longer and
        // wider than the beam, drawn in the light's own space: scaling the
        // light (which neither its projected image nor its shadow sees) makes
        // the stack end just past the walkers, so its slices do not run on to
        // the camera and fill the screen dozens of times over.
        Ref<Envelope> fit = perShot(list, [&, k](size_t s, float b) {
            const float reach = (lensOf(rigFor(list[s]).mounts[k], aimAt(s, b)) - aimAt(s, b)).length();
            return std::clamp(reach / (ConeWalkersAt * ConeLength), 0.25f, 1.0f);
        });
        for (int axis = 6; axis < 9; ++axis) l.channels[axis] = fit;
    }

    // --- sodium street lamps and the tunnel's lamps ---
    // Each lamp throws a cone down onto the road and the ground floors,
    // leaving the storeys above and the stretch between two lamps in the
    // dark (a pool of light, not a wash: the light pass pays for the whole
    // sphere around the cone), and a tiny light just under its diffuser
    // makes the lamp itself glow.
    for (const L::Lamp& lamp : L::lamps()) {
        const int light = scene.addLight("sodium", LightwaveSceneWriter::Spot);
        LightwaveItem& l = scene.item(light);
        l.color = Vec3(8.0f, 3.8f, 1.05f);
        l.range = 8.5f;
        l.coneDegrees = 38.0f;
        l.edgeDegrees = 19.0f;
        const Vec3 at = L::lampLight(lamp);
        scene.place(light, at, Direction::aimAngles(at, at + Vec3(0.0f, -1.0f, -0.22f * float(lamp.side))));
        const int glow = scene.addLight("sodium_glow", LightwaveSceneWriter::Point);
        LightwaveItem& g = scene.item(glow);
        g.color = Vec3(40.0f, 22.0f, 7.0f);
        g.range = 0.9f;
        scene.place(glow, lamp.head + Vec3(0.0f, -0.2f, 0.0f), Vec3(0, 0, 0));
    }
    for (float x = L::GateBack + 4.0f; x < L::TunnelEnd - 10.0f; x += 16.0f) {
        const int light = scene.addLight("tunnel", LightwaveSceneWriter::Point);
        LightwaveItem& l = scene.item(light);
        l.color = Vec3(4.0f, 2.3f, 0.95f);
        l.range = 12.0f;
        scene.place(light, Vec3(x, L::ArchHeight - 1.2f, 0.0f), Vec3(0, 0, 0));
    }
    if (!scene.write(dataDir + "/scenes/tunnel.lwz")) return false;

    // --- tunnel.dat ---
    // The walkers burst into cubes on the boom of the last statement and are
    // rebuilt on the crash at 468; the cubes start coarse and settle, then
    // breathe with the kick.
    Ref<Envelope> voxelSwitch = EnvelopeBuilder()
                                    .key(L::PartBegin, 0.0f, Envelope::Stepped)
                                    .key(Schedule::BreakdownEnd, 1.0f, Envelope::Stepped)
                                    .key(468.0f, 0.0f, Envelope::Stepped)
                                    .build();
    EnvelopeBuilder size;
    size.key(L::PartBegin, 0.06f, Envelope::Linear).key(Schedule::BreakdownEnd, 0.11f, Envelope::Stepped);
    size.key(450.0f, 0.06f).ease();
    for (float b = 451.0f; b < 468.0f; b += 1.0f) size.key(b, 0.068f, Envelope::Linear).key(b + 0.5f, 0.058f);
    Ref<Envelope> voxelSize = size.build();

    // Glow on the lamps and the lit beams, a cool grade through the
    // production gradient, a little grain.
    const CompositeLook look = CompositeLook()
                                   .glow(1, {0.6f, 0.55f, 0.5f, 0.7f})
                                   .blurPasses(2)
                                   .lutFade(0.2f)
                                   .gamma(1.0f, 0.4f)
                                   .grain(0.03f)
                                   .ambientOcclusion(0.08f, 1.4f);

    Ref<qm::Tunnel> part(new qm::Tunnel());
    const qm::PartParameters& items = part->parameters();
    if (!items.setEnvelope("camera", direction.cameraEnvelope()) ||
        !items.setEnvelope("voxelSwitch", voxelSwitch) ||
        !items.setEnvelope("voxelSizeEnvelope", voxelSize)) {
        std::fprintf(stderr, "tunnel.dat: the part lacks an item this tool fills\n");
        return false;
    }
    std::printf("tunnel-scene: %d items, pace %.3f m per beat\n", scene.itemCount(), L::pace());
    return savePartFile(*part, look, dataDir + "/tunnel.dat");
}

}  // namespace

QM_CONTENT_GENERATOR("tunnel-scene", writeTunnelScene);

}  // namespace qmgen
