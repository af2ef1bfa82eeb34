#pragma once
// The one writer of LightWave scene files (LWSC version 5 text, plain or
// gzip-compressed ".lwz"), writing exactly what ember::LightwaveSceneLoader
// reads: cameras, lights of types 0-3, 5 (projected image) and 6, object
// layers, null objects, parenting, pivots, dissolve and intensity envelopes,
// and nine animation channels per item.
//
// Items are numbered in the order they are added; that number is the item's
// index in the loader (the `first`/`end` of createObjects, findItem's result),
// so a part designs its item ranges by the order of its add calls. Channels
// are ember::Envelope objects with key times in song beats: the writer stores
// seconds at the scene's tempo, chosen so the loader's conversion gives back
// the same float beat wherever its float arithmetic can (see secondsForBeat);
// values, shapes, tension/continuity/bias, handles and behaviours come back
// bit for bit.
//
// Worked example (a camera orbiting a parented object that a light projects
// an image on):
//
//     LightwaveSceneWriter scene(qm::Schedule::Tempo);
//     const int cam = scene.addCamera("orbit");
//     scene.item(cam).channels[0] = EnvelopeBuilder().key(224, -6).key(240, 6).ease().build();
//     const int base = scene.addNull("turntable");             // item 1
//     const int head = scene.addObjectLayer("head.lwo", 1);    // item 2: bin 0 of the part's mesh
//     scene.item(head).parent = base;
//     scene.item(head).channels[3] = EnvelopeBuilder().key(224, 0).key(256, 6.2831853f).build();
//     const int lamp = scene.addLight("slide", LightwaveSceneWriter::Projective);
//     scene.item(lamp).projImage = "projlight";                 // a manifest texture name
//     scene.write(dataDir + "/scenes/example.lwz");
//
// Rotation channels hold heading, pitch, bank in radians the LightWave way:
// the loader negates them for objects and lights and turns cameras by
// (pi - heading, pitch, bank); Direction.h computes them from look-at poses.
#include <cstdint>
#include <string>
#include <vector>

#include "Schedule.h"
#include "core/Math.h"
#include "core/Object.h"
#include "scene/Envelope.h"

namespace qmgen {

// One item to write.
struct LightwaveItem {
    enum Kind : int32_t { Camera = 0, Light = 1, ObjectLayer = 2, Null = 3 };

    int32_t kind = Null;
    // Null: the item name; light: the light name; object layer: the object
    // file name as the loader reports it (e.g. "head.lwo"); camera: written
    // for the reader of the file only (the loader names every camera "Camera").
    // One word of letters, digits and "_-."; never a keyword of the format.
    std::string name;
    // Object layers: the mesh bin drawn is layer - 1 (1 or more).
    int32_t layer = 1;
    // Index of the parent item, -1 for a top-level item.
    int32_t parent = -1;
    ember::Vec3 pivot{0, 0, 0};
    // 0-2 position x, y, z; 3-5 heading, pitch, bank (radians); 6-8 scale
    // x, y, z (cameras use 0-5). Null channels are written as one key at the
    // rest value (0, or 1 for scale). Two or more keys animate the group.
    ember::Ref<ember::Envelope> channels[9];
    // Object layers and nulls: above 0.5 the node is disabled.
    ember::Ref<ember::Envelope> dissolve;

    // Lights only.
    int32_t lightType = 1;  // LightwaveSceneWriter::LightType
    ember::Vec3 color{1, 1, 1};
    float intensity = 1.0f;
    ember::Ref<ember::Envelope> intensityEnvelope;  // replaces intensity when set
    float range = 10.0f;
    float coneDegrees = 30.0f;  // half-angle of spot and projective cones
    float edgeDegrees = 5.0f;   // width of the soft edge
    // Projective lights: the manifest name of the image (no "/" or "."); the
    // loader forces type 5 whenever an image is named.
    std::string projImage;
    int32_t shadowType = 0;
    int32_t falloffType = 0;
};

class LightwaveSceneWriter {
public:
    // Light types the loader builds.
    enum LightType : int32_t {
        Distant = 0,
        Point = 1,
        Spot = 2,
        Linear = 3,
        Projective = 5,       // with projImage (or the part's default image)
        FixedProjective = 6,  // the part's fixed image
    };

    // tempo: beats per minute of the song the scene plays to (the demo's own
    // by default).
    explicit LightwaveSceneWriter(float tempo = qm::Schedule::Tempo);

    // Add an item and return its index (its index in the loader too).
    int32_t addCamera(const std::string& name);
    int32_t addLight(const std::string& name, int32_t lightType);
    int32_t addObjectLayer(const std::string& fileName, int32_t layer);
    int32_t addNull(const std::string& name);

    LightwaveItem& item(int32_t index) { return items_[static_cast<size_t>(index)]; }
    const LightwaveItem& item(int32_t index) const { return items_[static_cast<size_t>(index)]; }
    const std::vector<LightwaveItem>& items() const { return items_; }
    int32_t itemCount() const { return static_cast<int32_t>(items_.size()); }
    float tempo() const { return tempo_; }

    // A one-key envelope: a channel that holds value.
    static ember::Ref<ember::Envelope> constant(float value);
    // Static placement: position and heading/pitch/bank channels as constants.
    void place(int32_t index, const ember::Vec3& position, const ember::Vec3& headingPitchBank);

    // The file's text. Empty after one line on stderr when an item is
    // invalid: a name the loader would misread, a parent that is not another
    // item, an object layer below 1, an empty envelope, a light type the
    // loader does not build, or a projected image name with "/" or ".".
    std::string text() const;
    // Writes text() to path, gzip-compressed when path ends in ".lwz",
    // creating the directory. False after one line on stderr.
    bool write(const std::string& path) const;

    // The seconds value, as a float, whose product with the loader's beats
    // per second (tempo * 0.016666668f, in float) is exactly beat, or gives
    // the closest float product when none does. At 140 BPM about one beat in
    // eight of a 1/64 grid has no exact seconds value and comes back one ulp
    // away (a few millionths of a beat); at 120 BPM every one is exact.
    static float secondsForBeat(float beat, float tempo);
    // The beat the loader reads back for a key written at beat: the product
    // above, bit for bit.
    static float loadedBeat(float beat, float tempo);

private:
    bool valid(std::string& why) const;

    float tempo_;
    std::vector<LightwaveItem> items_;
};

}  // namespace qmgen
