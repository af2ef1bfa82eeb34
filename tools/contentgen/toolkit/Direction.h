#pragma once
// Camera direction for a scene-file part: several cameras, each moving
// between poses with eased starts and stops, and the stepped camera envelope
// of the part's parameter file that cuts between them on phrase boundaries
// (multiples of 16 beats from the part's start) or on the song's accents.
//
//     LightwaveSceneWriter scene;
//     Direction direction(scene, 288, 356, songAccents(288, 356));
//     const int wide = direction.addCamera("wide");       // camera 0
//     const int close = direction.addCamera("close");     // camera 1
//     direction.move(wide, 288, {{0, 3, -12}, {0, 1, 0}}, 304, {{4, 3, -10}, {0, 1, 0}});
//     direction.move(close, 300, {{1, 1.6f, -3}, {0, 1.2f, 0}}, 320, {{-1, 1.4f, -2.5f}, {0, 1.2f, 0}});
//     direction.cut(288, wide);
//     direction.cut(304, close);    // a phrase start: accepted
//     direction.cut(310, wide);     // neither phrase nor accent: refused with a line on stderr
//     direction.finish();           // writes the cameras' channels into the scene
//     Ref<Envelope> choice = direction.cameraEnvelope();   // the part's camera envelope
//
// Camera numbers are the order of addCamera calls, which is the order the
// loader's createCameras lists them in (its camera list index).
#include <cstdint>
#include <string>
#include <vector>

#include "LightwaveSceneWriter.h"
#include "core/Math.h"
#include "core/Object.h"
#include "scene/Envelope.h"

namespace qmgen {

// Where a camera is and what it looks at; bank rolls it about its view axis
// (radians).
struct CameraPose {
    ember::Vec3 eye{0, 0, 0};
    ember::Vec3 target{0, 0, 1};
    float bank = 0.0f;
};

class Direction {
public:
    static constexpr float PhraseBeats = 16.0f;

    // Cameras are added to scene; cuts must lie in [begin, end); accents are
    // the song's accent beats in that range (cuts may also land there).
    Direction(LightwaveSceneWriter& scene, float begin, float end, std::vector<float> accents = {});

    // Heading, pitch, bank channel values of a camera at pose.eye looking at
    // pose.target (the loader turns cameras by (pi - heading, pitch, bank)).
    static ember::Vec3 cameraAngles(const CameraPose& pose);
    // Heading, pitch, bank channel values that point an object's or light's
    // +Z axis from `from` toward `to` (the loader negates them).
    static ember::Vec3 aimAngles(const ember::Vec3& from, const ember::Vec3& to);

    // Adds a camera item to the scene; returns its camera number.
    int32_t addCamera(const std::string& name);
    // Keys camera at beat. rest: the camera comes to rest there (moves ease
    // in and out of it); otherwise it passes through smoothly.
    void pose(int32_t camera, float beat, const CameraPose& pose, bool rest = true);
    // An eased move from one pose to another.
    void move(int32_t camera, float fromBeat, const CameraPose& from, float toBeat, const CameraPose& to);
    // Cuts to camera at beat. False (nothing recorded, one line on stderr)
    // when the beat is outside the part or neither a phrase start nor an
    // accent, or the camera does not exist.
    bool cut(float beat, int32_t camera);

    // Writes every camera's six channels into the scene (headings unwrapped
    // so a camera never spins the long way round). False (one line on stderr)
    // when a camera has no pose.
    bool finish();
    // The stepped camera envelope: camera 0 until the first cut, then each
    // cut's camera from its beat on.
    ember::Ref<ember::Envelope> cameraEnvelope() const;

    const std::vector<float>& cutBeats() const { return cutBeats_; }
    bool isPhraseStart(float beat) const;

private:
    struct Key {
        float beat;
        CameraPose pose;
        bool rest;
    };
    struct Shot {
        int32_t item;
        std::vector<Key> keys;
    };

    LightwaveSceneWriter& scene_;
    float begin_;
    float end_;
    std::vector<float> accents_;
    std::vector<Shot> cameras_;
    std::vector<float> cutBeats_;
    std::vector<int32_t> cutCameras_;
};

}  // namespace qmgen
