/*
 * Turns camera poses and cut requests into a scene's camera channels and a stepped camera-choice
 * envelope. addCamera adds a scene camera item and a Shot whose index is the camera number. pose
 * and move append keys to that Shot, and cut checks a (beat, camera) pair and records it in two
 * parallel vectors. finish, run after all posing, sorts each Shot's keys and writes six channels
 * (eye x, y, z, then heading, pitch, bank) into its item. cameraEnvelope reads only the cuts.
 */
#include "Direction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EnvelopeBuilder.h"

namespace qmgen {

using ember::Envelope;
using ember::Ref;
using ember::Vec3;

Direction::Direction(LightwaveSceneWriter& scene, float begin, float end, std::vector<float> accents)
    : scene_(scene), begin_(begin), end_(end), accents_(std::move(accents)) {}

// Heading is atan2(x, z) of the unit direction and pitch is minus the arcsine of y. The clamp
// keeps asin defined when rounding pushes y past 1. Example: from the origin to (1, 0, 1) gives
// heading pi/4 and pitch 0.
Vec3 Direction::aimAngles(const Vec3& from, const Vec3& to) {
    const Vec3 d = (to - from).normalized();
    return Vec3(std::atan2(d.x, d.z), -std::asin(std::clamp(d.y, -1.0f, 1.0f)), 0.0f);
}

Vec3 Direction::cameraAngles(const CameraPose& pose) {
    Vec3 a = aimAngles(pose.eye, pose.target);
    a.z = pose.bank;
    return a;
}

int32_t Direction::addCamera(const std::string& name) {
    cameras_.push_back({scene_.addCamera(name), {}});
    return static_cast<int32_t>(cameras_.size()) - 1;
}

void Direction::pose(int32_t camera, float beat, const CameraPose& pose, bool rest) {
    if (camera < 0 || camera >= static_cast<int32_t>(cameras_.size())) return;
    cameras_[static_cast<size_t>(camera)].keys.push_back({beat, pose, rest});
}

void Direction::move(int32_t camera, float fromBeat, const CameraPose& from, float toBeat,
                     const CameraPose& to) {
    pose(camera, fromBeat, from, true);
    pose(camera, toBeat, to, true);
}

bool Direction::isPhraseStart(float beat) const {
    // With begin 288, beat 304 gives k = 1 (a phrase start) and beat 310 gives 0.375 (not one).
    const float k = (beat - begin_) / PhraseBeats;
    return k >= 0.0f && k == std::floor(k);
}

bool Direction::cut(float beat, int32_t camera) {
    if (camera < 0 || camera >= static_cast<int32_t>(cameras_.size())) {
        std::fprintf(stderr, "Direction: cut at beat %g to camera %d, which does not exist\n", beat, camera);
        return false;
    }
    if (beat < begin_ || beat >= end_) {
        std::fprintf(stderr, "Direction: cut at beat %g lies outside the part [%g, %g)\n", beat, begin_,
                     end_);
        return false;
    }
    const bool accent = std::find(accents_.begin(), accents_.end(), beat) != accents_.end();
    if (!isPhraseStart(beat) && !accent) {
        std::fprintf(stderr, "Direction: cut at beat %g is neither a phrase start (%g + 16k) nor an accent\n",
                     beat, begin_);
        return false;
    }
    cutBeats_.push_back(beat);
    cutCameras_.push_back(camera);
    return true;
}

bool Direction::finish() {
    for (size_t c = 0; c < cameras_.size(); ++c) {
        Shot& shot = cameras_[c];
        // Stops at the first camera without keys; the cameras before it already have their
        // channels written.
        if (shot.keys.empty()) {
            std::fprintf(stderr, "Direction: camera %zu has no pose\n", c);
            return false;
        }
        // Stable, so keys at the same beat stay in call order.
        std::stable_sort(shot.keys.begin(), shot.keys.end(),
                         [](const Key& a, const Key& b) { return a.beat < b.beat; });
        EnvelopeBuilder channels[6];
        float previousHeading = 0.0f;
        for (size_t k = 0; k < shot.keys.size(); ++k) {
            const Key& key = shot.keys[k];
            Vec3 angles = cameraAngles(key.pose);
            // The heading nearest to the previous one, whole turns apart.
            if (k > 0) {
                const float twoPi = 6.2831853f;
                // Example: previous 3.0 and new -3.0 give round(-6.0 / 2pi) = -1, so the key
                // becomes 3.28 and the camera turns 0.28 rather than almost a full turn.
                angles.x -= twoPi * std::round((angles.x - previousHeading) / twoPi);
            }
            previousHeading = angles.x;
            const float values[6] = {key.pose.eye.x, key.pose.eye.y, key.pose.eye.z,
                                     angles.x,       angles.y,       angles.z};
            for (int i = 0; i < 6; ++i) {
                channels[i].key(key.beat, values[i], Envelope::TCB);
                if (key.rest) channels[i].ease();
            }
        }
        LightwaveItem& item = scene_.item(shot.item);
        for (int i = 0; i < 6; ++i) item.channels[i] = channels[i].build();
    }
    return true;
}

Ref<Envelope> Direction::cameraEnvelope() const {
    EnvelopeBuilder e;
    std::vector<std::pair<float, int32_t>> cuts;
    for (size_t i = 0; i < cutBeats_.size(); ++i) cuts.emplace_back(cutBeats_[i], cutCameras_[i]);
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) {
                         return a.first < b.first;
                     });
    // Keys camera 0 at begin_ unless the earliest cut is there. With only a cut at 304 to camera
    // 1, camera 0 holds from begin_ until 304.
    if (cuts.empty() || cuts.front().first > begin_) e.key(begin_, 0.0f, Envelope::Stepped);
    for (const auto& [beat, camera] : cuts) e.key(beat, static_cast<float>(camera), Envelope::Stepped);
    return e.build();
}

}  // namespace qmgen
