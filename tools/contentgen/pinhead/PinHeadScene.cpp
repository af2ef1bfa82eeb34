// The PinHead's scene "scenes/pinhead.lwz" and parameter file "pinhead.dat"
// (beats 224 to 288, D phrygian: boom, crash and a metal hit on every phrase
// start 224, 240, 256, 272; snares and anvils on the odd beats from 240, hats
// from 256, a snare roll 284 to 288).
//
// Items, in the order the loader numbers them:
//
//   0       "head.lwo": only its heading, pitch and bank are read; they turn
//           the head, the pins, the room and the lines together about the
//           origin. A slow eerie turn in the first phrase, a ratchet that
//           clicks on every anvil in the second, a half turn through the
//           third, and a last turn back to the viewer, spinning through the
//           snare roll.
//   1 - 26  the dark room from mesh "house" (createObjects 1 .. 27): the
//           house's shell placed with the hall's middle under the head and
//           its floor 16 units below it, the dead fireplace with its logs,
//           eight empty chairs in a ring facing the head (one turned away),
//           a chandelier over it, a clock whose pendulum swings on the beat,
//           a mirror, pictures, curtains, a sideboard with two candlesticks,
//           a trunk and a rug. All turn with the head.
//   27 -    four cameras (the camera envelope cuts on the phrase starts),
//           two amber projectors (the projectors' slide, 22.5 degree cones
//           matching the visible cones) that sweep through the dust and flash
//           on the phrase starts, a cold teal rim light behind the head and a
//           dim teal fill from below.
//
// Rotating the room about the head's centre moves every wall and piece on a
// circle about it, so cameras and lights stay inside the sphere the room
// never enters: the generator checks every camera pose and every light
// against the room's pieces at every frame of the part, in the room's own
// turning frame, and refuses to write a scene that would put a camera in a
// wall or a chair.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CompositeLook.h"
#include "Direction.h"
#include "EnvelopeBuilder.h"
#include "Generator.h"
#include "LightwaveSceneWriter.h"
#include "PartFile.h"
#include "Schedule.h"
#include "SongAccents.h"
#include "core/Math.h"
#include "house/HouseLayout.h"
#include "parts/PinHead.h"
#include "scene/Envelope.h"
#include "scene/Transform.h"
#include "shared/PartParameters.h"

namespace qmgen {
namespace {

using ember::Envelope;
using ember::Mat4;
using ember::Ref;
using ember::Vec3;
namespace plan = houseplan;

constexpr float kBegin = qm::Schedule::PinHead.begin;
constexpr float kEnd = qm::Schedule::PinHead.end;
constexpr float kPi = 3.1415927f;
// The floor the room's pieces stand on, below the head's centre.
constexpr float kFloor = -16.0f;

// A box the room takes up, in the room's frame, that nothing may enter.
struct Obstacle {
    const char* what;
    Vec3 lo, hi;
};

// The heading that turns a piece's front (+z) toward the head's axis.
float facingCentre(const Vec3& at) {
    return std::atan2(-at.x, -at.z);
}

// --- The head's turn ---------------------------------------------------------

struct Turn {
    Ref<Envelope> heading, pitch, bank;
};

Turn headTurn() {
    EnvelopeBuilder h, p, b;
    // 224-240: the head turns slowly toward the viewer, lifting its gaze.
    h.key(224.0f, 0.75f).ease().key(239.0f, -0.3f).ease();
    p.key(224.0f, 0.16f).ease().key(239.0f, -0.02f).ease();
    b.key(224.0f, 0.05f).ease().key(240.0f, -0.04f).ease();
    // 240-256: a ratchet; each anvil (the odd beats) clicks it on by a notch,
    // the gaze nodding with it.
    float heading = -0.3f;
    for (float beat = 241.0f; beat < 256.0f; beat += 2.0f) {
        h.key(beat, heading).ease();
        heading += 0.13f;
        h.key(beat + 0.3f, heading).ease();
        const float nod = (static_cast<int>(beat) % 4 == 1) ? 0.05f : -0.03f;
        p.key(beat, 0.0f).ease().key(beat + 0.25f, nod).ease().key(beat + 0.9f, 0.0f).ease();
    }
    // 256-272: with the crash the room turns to cubes; the head turns half
    // round, showing its back and the pins against the cones.
    h.key(256.0f, heading).ease();
    heading += kPi;
    h.key(271.0f, heading).ease();
    p.key(256.0f, 0.0f).ease().key(264.0f, 0.1f).key(271.0f, 0.0f).ease();
    b.key(256.0f, -0.04f).ease().key(264.0f, 0.08f).key(272.0f, -0.02f).ease();
    // 272-284: back round to the viewer, looking up into the camera.
    h.key(272.0f, heading).ease();
    heading += kPi - 0.2f;
    h.key(283.5f, heading).ease();
    p.key(272.0f, 0.0f).ease().key(283.5f, -0.16f).ease();
    // 284-288: the snare roll spins it one more whole turn, landing on 288.
    h.key(284.0f, heading).ease();
    h.key(288.0f, heading + 2.0f * kPi).ease();
    p.key(288.0f, -0.05f).ease();
    b.key(288.0f, 0.0f).ease();
    return {h.build(), p.build(), b.build()};
}

// The room's turn at beat as the engine computes it (the controller negates
// the channels).
Mat4 roomTurn(const Turn& turn, float beat) {
    return ember::Transform::rotationMatrix(
        Vec3(-turn.heading->evaluate(beat), -turn.pitch->evaluate(beat), -turn.bank->evaluate(beat)));
}

// --- The room -----------------------------------------------------------------

// Adds a room piece (bin `bin` of "house") at a plan point, turned by heading
// (and pitch and bank), with its extent for the clearance checks.
int addPiece(LightwaveSceneWriter& scene, std::vector<Obstacle>& obstacles, int32_t bin, const char* what,
             const Vec3& at, float heading, const Vec3& halfSize, float pitch = 0.0f, float bank = 0.0f) {
    const int item = scene.addObjectLayer("house.lwo", bin + 1);
    scene.place(item, at, Vec3(heading, pitch, bank));
    const float r = std::max(halfSize.x, halfSize.z);
    obstacles.push_back({what, at + Vec3(-r, 0.0f, -r), at + Vec3(r, 2.0f * halfSize.y, r)});
    return item;
}

std::vector<Obstacle> buildRoom(LightwaveSceneWriter& scene) {
    std::vector<Obstacle> obstacles;
    // A threadbare rug under the head, and around it eight empty chairs
    // facing it; the sixth has turned its back.
    addPiece(scene, obstacles, plan::Rug, "rug", Vec3(0, kFloor, 0), 0.12f, {15.0f, 0.1f, 11.0f});
    for (int k = 0; k < 8; ++k) {
        const float angle = 2.0f * kPi * (k + 0.5f) / 8.0f;
        const Vec3 at(15.0f * std::sin(angle), kFloor, 15.0f * std::cos(angle));
        const float facing = facingCentre(at) + (k == 5 ? kPi * 0.85f : 0.04f * (k % 3 - 1));
        addPiece(scene, obstacles, plan::Chair, "chair", at, facing, {2.3f, 4.9f, 2.3f});
    }
    // The chandelier hangs over the head from the dark.
    addPiece(scene, obstacles, plan::Chandelier, "chandelier", Vec3(0, 30.0f, 0), 0.3f, {4.0f, 0.0f, 4.0f});
    obstacles.back().lo.y = 19.0f;
    obstacles.back().hi.y = 30.0f;
    // A clock standing in the dark, its pendulum swinging a beat each way.
    const Vec3 clockAt(-22.0f, kFloor, -21.0f);
    const int clock = addPiece(scene, obstacles, plan::ClockCase, "clock", clockAt, facingCentre(clockAt),
                               {2.7f, 11.1f, 2.7f});
    const int pendulum = scene.addObjectLayer("house.lwo", plan::Pendulum + 1);
    scene.item(pendulum).parent = clock;
    scene.place(pendulum, Vec3(0.0f, 16.0f, 1.3f), Vec3(0, 0, 0));
    scene.item(pendulum).channels[5] = EnvelopeBuilder()
                                           .key(224.0f, 0.22f)
                                           .ease()
                                           .key(225.0f, -0.22f)
                                           .ease()
                                           .key(226.0f, 0.22f)
                                           .ease()
                                           .behaviors(Envelope::Repeat, Envelope::Repeat)
                                           .build();
    // What is left of the walls: three panelled stretches standing in the
    // dark, a picture on one, a mirror on another.
    const Vec3 panels[3] = {{0.0f, kFloor, -33.0f}, {-31.0f, kFloor, -6.0f}, {30.0f, kFloor, -15.0f}};
    for (const Vec3& at : panels)
        addPiece(scene, obstacles, plan::WallPanel, "wall panel", at, facingCentre(at), {10.0f, 15.0f, 0.8f});
    addPiece(scene, obstacles, plan::PictureFrame, "picture", Vec3(-4.5f, kFloor + 23.0f, -32.2f), 0.0f,
             {3.0f, 0.0f, 0.4f});
    const Vec3 toPanel = (panels[1] * -1.0f).normalized();
    addPiece(scene, obstacles, plan::Mirror, "mirror", panels[1] + toPanel * 0.8f + Vec3(0, 17.0f, 0),
             facingCentre(panels[1]), {4.6f, 0.0f, 0.5f});
    // A window frame and an arch with no walls around them, a door ajar.
    const Vec3 windowAt(-21.0f, kFloor, 23.0f), archAt(23.0f, kFloor, 21.0f), doorAt(31.0f, kFloor, 6.0f);
    addPiece(scene, obstacles, plan::WindowFrame, "window frame", windowAt, facingCentre(windowAt),
             {6.6f, 12.3f, 1.2f});
    addPiece(scene, obstacles, plan::Arch, "arch", archAt, facingCentre(archAt), {8.0f, 14.0f, 1.3f});
    addPiece(scene, obstacles, plan::Door, "door", doorAt, facingCentre(doorAt) - 0.9f, {9.0f, 10.5f, 9.0f});
    // Curtains hanging from nothing either side of the far panel.
    for (float x : {-15.0f, 15.0f})
        addPiece(scene, obstacles, plan::Curtains, "curtains", Vec3(x, 17.0f, -31.0f), 0.0f,
                 {9.0f, 0.0f, 0.7f});
    for (int i = 0; i < 2; ++i) {
        obstacles[obstacles.size() - 1 - i].lo.y = -16.0f;
        obstacles[obstacles.size() - 1 - i].hi.y = 17.0f;
    }
    // A sideboard before the right panel with two candlesticks, a trunk.
    const Vec3 sideboardAt = panels[2] + (panels[2] * -1.0f).normalized() * 1.0f;
    addPiece(scene, obstacles, plan::Sideboard, "sideboard", sideboardAt, facingCentre(panels[2]),
             {8.4f, 4.5f, 5.2f});
    const Vec3 across(std::cos(facingCentre(panels[2])), 0.0f, -std::sin(facingCentre(panels[2])));
    for (float dx : {-5.0f, 5.0f})
        addPiece(scene, obstacles, plan::Candlestick, "candlestick",
                 sideboardAt + across * dx + (sideboardAt * -1.0f).normalized() * 2.5f + Vec3(0, 9.0f, 0),
                 0.0f, {0.5f, 1.5f, 0.5f});
    const Vec3 trunkAt(-11.0f, kFloor, 23.5f);
    addPiece(scene, obstacles, plan::Trunk, "trunk", trunkAt, facingCentre(trunkAt) + 0.3f,
             {4.6f, 2.6f, 2.7f});
    return obstacles;
}

// --- Cameras and lights ---------------------------------------------------------

// Cameras in the world: the head sits at the origin, its face toward +z
// before it turns.
bool directCameras(Direction& direction) {
    const Vec3 head(0.0f, 0.3f, 0.0f);
    const int approach = direction.addCamera("approach");
    const int profile = direction.addCamera("profile");
    const int high = direction.addCamera("high");
    const int low = direction.addCamera("low");
    // 224: from the dark in front, drifting in on the face.
    direction.move(approach, 224.0f, {{-8.0f, 2.5f, 21.0f}, head}, 240.0f, {{-3.0f, 0.8f, 15.5f}, head});
    // 240: the profile, close, sliding slowly round toward the face.
    direction.move(profile, 240.0f, {{16.0f, 1.5f, 5.5f}, {0.0f, 0.5f, 0.0f}}, 256.0f,
                   {{12.5f, -0.3f, 10.5f}, {0.0f, 0.2f, 0.0f}});
    // 256: high and wide over the room as it turns to cubes.
    direction.move(high, 256.0f, {{-15.0f, 13.0f, -11.0f}, {0.0f, -2.5f, 0.0f}}, 272.0f,
                   {{-18.0f, 10.0f, 5.0f}, {0.0f, -2.0f, 0.0f}});
    // 272: low in front, looking up at the face, pushing in.
    direction.move(low, 272.0f, {{4.0f, -3.0f, 18.0f}, {0.0f, 0.8f, 0.0f}}, 288.0f,
                   {{1.5f, -2.2f, 13.5f}, {0.0f, 0.6f, 0.0f}});
    const bool cut = direction.cut(224.0f, approach) && direction.cut(240.0f, profile) &&
                     direction.cut(256.0f, high) && direction.cut(272.0f, low);
    return cut && direction.finish();
}

// A projector's intensity: a flash on each phrase start's metal hit, decaying
// over two beats, and from 240 a flicker on the anvils.
Ref<Envelope> projectorIntensity(float base, float flash, float phase) {
    EnvelopeBuilder e;
    for (float phrase = kBegin; phrase < kEnd; phrase += qm::Schedule::Phrase) {
        e.key(phrase, base * flash, Envelope::Linear);
        e.key(phrase + 2.0f, base);
        for (float beat = phrase + 3.0f; beat < phrase + 16.0f && phrase >= 240.0f; beat += 2.0f) {
            e.key(beat - 0.05f, base);
            e.key(beat + phase, base * 0.45f, Envelope::Linear);
            e.key(beat + phase + 0.35f, base);
        }
    }
    e.key(kEnd, base);
    return e.build();
}

struct LightPlace {
    Vec3 at;
    int item;
};

std::vector<LightPlace> addLights(LightwaveSceneWriter& scene) {
    std::vector<LightPlace> places;
    const Vec3 amber(1.0f, 0.64f, 0.26f);
    const struct {
        const char* name;
        Vec3 at, target, sweep;  // sweep: heading swing, swing period in beats, phase
        float intensity;
    } projectors[] = {
        {"projector_left", {-13.0f, 19.0f, 9.0f}, {0.0f, -1.0f, 0.0f}, {0.22f, 16.0f, 0.0f}, 4.5f},
        {"projector_back", {2.0f, 21.0f, -15.0f}, {0.0f, -2.0f, 2.0f}, {0.25f, 20.0f, 0.6f}, 5.0f},
    };
    for (const auto& p : projectors) {
        const int light = scene.addLight(p.name, LightwaveSceneWriter::Projective);
        LightwaveItem& item = scene.item(light);
        item.projImage = "projlight";
        item.color = amber;
        item.intensity = p.intensity;
        item.intensityEnvelope = projectorIntensity(p.intensity, 1.8f, p.sweep.z * 0.2f);
        item.range = 36.0f;
        item.coneDegrees = 22.5f;
        item.edgeDegrees = 4.0f;
        item.falloffType = 0;
        const Vec3 aim = Direction::aimAngles(p.at, p.target);
        scene.place(light, p.at, aim);
        // The beam sweeps slowly to and fro across the head and the room.
        EnvelopeBuilder heading;
        const float period = p.sweep.y;
        for (int k = 0; k <= 2; ++k)
            heading
                .key(kBegin + p.sweep.z * period + k * 0.5f * period,
                     aim.x + (k % 2 ? -1.0f : 1.0f) * p.sweep.x)
                .ease();
        heading.behaviors(Envelope::Repeat, Envelope::Repeat);
        item.channels[3] = heading.build();
        places.push_back({p.at, light});
    }
    // The cold rim from behind the head, and a dim cold fill from below.
    const int rim = scene.addLight("rim", LightwaveSceneWriter::Spot);
    scene.item(rim).color = Vec3(0.25f, 0.84f, 0.9f);
    scene.item(rim).intensity = 2.4f;
    scene.item(rim).range = 34.0f;
    scene.item(rim).coneDegrees = 28.0f;
    scene.item(rim).edgeDegrees = 10.0f;
    const Vec3 rimAt(-3.0f, 9.0f, -16.0f);
    scene.place(rim, rimAt, Direction::aimAngles(rimAt, Vec3(0.0f, 0.5f, 0.0f)));
    places.push_back({rimAt, rim});
    // Two small lamps inside the cloud of pins, reaching the head and the
    // pins but not the room: what the chrome mirrors needs light to be seen.
    const struct {
        const char* name;
        Vec3 at, color;
        float intensity;
    } lamps[] = {
        {"lamp_high", {-2.5f, 6.5f, 4.5f}, {0.78f, 0.9f, 1.0f}, 2.2f},
        {"lamp_back", {3.0f, 2.0f, -6.5f}, {0.35f, 0.85f, 0.95f}, 1.8f},
    };
    for (const auto& l : lamps) {
        const int lamp = scene.addLight(l.name, LightwaveSceneWriter::Point);
        scene.item(lamp).color = l.color;
        scene.item(lamp).intensity = l.intensity;
        scene.item(lamp).range = 11.0f;
        scene.place(lamp, l.at, Vec3(0, 0, 0));
        places.push_back({l.at, lamp});
    }
    return places;
}

// --- Clearance -------------------------------------------------------------------

bool inside(const Obstacle& o, const Vec3& p) {
    return p.x > o.lo.x && p.x < o.hi.x && p.y > o.lo.y && p.y < o.hi.y && p.z > o.lo.z && p.z < o.hi.z;
}

// Every frame of the part (30 a second): the shown camera and every light,
// taken into the turning room's frame, lie outside the room's pieces and
// clear of the pins.
bool checkClearance(const LightwaveSceneWriter& scene, const Turn& turn, const std::vector<Obstacle>& room,
                    const Direction& direction, const std::vector<LightPlace>& lights) {
    const Ref<Envelope> shown = direction.cameraEnvelope();
    std::vector<int> cameras;
    for (int i = 0; i < scene.itemCount(); ++i)
        if (scene.item(i).kind == LightwaveItem::Camera) cameras.push_back(i);
    const float step = qm::Schedule::Tempo / 60.0f / 30.0f;
    for (float beat = kBegin; beat < kEnd; beat += step) {
        const Mat4 back = roomTurn(turn, beat).transposed();
        const int shot = std::clamp(static_cast<int>(std::floor(shown->evaluate(beat))), 0,
                                    static_cast<int>(cameras.size()) - 1);
        const LightwaveItem& cam = scene.item(cameras[static_cast<size_t>(shot)]);
        const Vec3 eye(cam.channels[0]->evaluate(beat), cam.channels[1]->evaluate(beat),
                       cam.channels[2]->evaluate(beat));
        if (eye.length() < 10.0f) {
            std::fprintf(stderr, "pinhead-scene: camera %s at beat %g inside the pins\n", cam.name.c_str(),
                         beat);
            return false;
        }
        std::vector<std::pair<std::string, Vec3>> points = {{"camera " + cam.name, eye}};
        for (const LightPlace& l : lights) points.emplace_back("light " + scene.item(l.item).name, l.at);
        for (const auto& [what, p] : points) {
            const Vec3 q = back.transformPoint(p);
            for (const Obstacle& o : room)
                if (inside(o, q)) {
                    std::fprintf(stderr, "pinhead-scene: %s at beat %g lies in the %s\n", what.c_str(), beat,
                                 o.what);
                    return false;
                }
        }
    }
    return true;
}

// --- The files -------------------------------------------------------------------

bool writeParameters(const std::string& dataDir, const Ref<Envelope>& cameras) {
    // Glow for the lines, the beads and the chrome's hot spots; a depth of
    // field held on the head; the production gradient graded in; grain.
    const CompositeLook look = CompositeLook()
                                   .glow(3, {0.55f, 0.6f, 0.62f, 0.7f})
                                   .depthOfField({17.0f, 7.0f, 30.0f})
                                   .blurPasses(2)
                                   .lutFade(0.35f)
                                   .gamma(0.85f, 1.0f)
                                   .grain(0.05f);

    // The room turns to cubes with the crash at 256 (coarse blocks settling
    // into fine ones), back to the room at 272, and to cubes again through
    // the snare roll, finer with every stroke into the house at 288.
    Ref<Envelope> voxelSwitch = EnvelopeBuilder()
                                    .key(224.0f, 0.0f, Envelope::Stepped)
                                    .key(256.0f, 1.0f, Envelope::Stepped)
                                    .key(272.0f, 0.0f, Envelope::Stepped)
                                    .key(284.0f, 1.0f, Envelope::Stepped)
                                    .build();
    EnvelopeBuilder size;
    // The first blocks stay below 4 units: a coarser cell round the
    // chandelier would hang a block over the head.
    size.key(224.0f, 2.0f, Envelope::Stepped).key(256.0f, 4.0f, Envelope::Stepped);
    size.key(256.5f, 3.0f, Envelope::Stepped).key(257.0f, 2.2f, Envelope::Stepped);
    size.key(258.0f, 1.6f, Envelope::Linear).key(271.0f, 1.3f, Envelope::Linear);
    float s = 5.0f;
    for (float beat = 284.0f; beat < 288.0f; beat += 0.5f, s *= 0.78f) size.key(beat, s, Envelope::Stepped);
    Ref<Envelope> voxelSize = size.build();

    Ref<qm::PinHead> part(new qm::PinHead());
    const qm::PartParameters& items = part->parameters();
    // Lines: brightness, the glow between pulses, pulses per unit of
    // length, their speed in units a beat; a little flicker.
    const bool filled =
        items.setEnvelope("camera", cameras) && items.setEnvelope("voxelSwitch", voxelSwitch) &&
        items.setEnvelope("voxelSizeEnvelope", voxelSize) &&
        items.setFloats("linesParams", {2.0f, 0.03f, 0.15f, 3.0f}) && items.setFloats("flicker", {0.35f});
    if (!filled) {
        std::fprintf(stderr, "pinhead.dat: the part lacks an item this tool fills\n");
        return false;
    }
    return savePartFile(*part, look, dataDir + "/pinhead.dat");
}

bool writePinHeadScene(const std::string& dataDir) {
    LightwaveSceneWriter scene(qm::Schedule::Tempo);
    const Turn turn = headTurn();
    const int head = scene.addObjectLayer(qm::PinHead::RotationItem, 1);
    scene.item(head).channels[3] = turn.heading;
    scene.item(head).channels[4] = turn.pitch;
    scene.item(head).channels[5] = turn.bank;
    const std::vector<Obstacle> room = buildRoom(scene);
    if (scene.itemCount() != 27) {
        std::fprintf(stderr, "pinhead-scene: the room has %d items, not 26\n", scene.itemCount() - 1);
        return false;
    }
    Direction direction(scene, kBegin, kEnd, songAccents(kBegin, kEnd));
    if (!directCameras(direction)) return false;
    const std::vector<LightPlace> lights = addLights(scene);
    if (!checkClearance(scene, turn, room, direction, lights)) return false;
    return scene.write(dataDir + "/scenes/pinhead.lwz") &&
           writeParameters(dataDir, direction.cameraEnvelope());
}

}  // namespace

QM_CONTENT_GENERATOR("pinhead-scene", writePinHeadScene);

}  // namespace qmgen
