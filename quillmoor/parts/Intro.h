#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "shared/DemoPart.h"

namespace ember {
class BlitEngine;
class Envelope;
class Material;
class Program;
}  // namespace ember

namespace qm {

// The first part (beats 0 to 96): one chamfered cube drawn many thousand
// times. The production's name, the credits and the group's name follow one
// another as cube clouds (0-16, 16-32, 32-64) over a field of 16,384 cubes
// shaped into super-shapes, spikes and knots (0-64); from 64 a figure of
// cubes dances. One fixed camera looks down, one ambient light shades; the
// programs carry the motion, driven by six envelopes and a beat-locked
// stutter clock (StutterClock).
class Intro : public DemoPart {
public:
    // The number of cubes of the shaped layer.
    static constexpr int32_t FieldInstances = 16384;

    Intro();
    ~Intro() override;

    // Reads the instance files into the texture buffers "marrow_tbo",
    // "qm_tbo", "cred_tbo" and "dance_tbo", creates the composite and reads
    // "data/intro.dat", then builds the scene. Null (logged) when an instance
    // file is missing or damaged, a program, mesh or framebuffer is missing,
    // the composite fails, or the parameter file cannot be read.
    ember::Ref<ember::Scene> buildScene() override;
    // The uniform values, the stutter clock, the dance frame, then the
    // base's update.
    void update(float beat, float dt) override;

    // The values update computes for the programs.
    float warpedTime() const { return warpedTime_; }
    // As the programs see them: the parameter file's values with element 1
    // from its envelope.
    const float* morphParams() const { return liveMorphParams_; }
    float effectScale() const { return effectScale_; }
    float wobbleFrequency() const { return wobbleFrequency_; }
    float wobble() const { return wobble_; }
    float morph() const { return morph_; }
    int32_t instanceBufferOffset() const { return instanceBufferOffset_; }
    int32_t danceInstances() const { return danceInstances_; }

    // The dance's frames as (first record, record count) pairs, read from
    // "dance.avbo" at set-up; tests give their own.
    const std::vector<int32_t>& danceFrames() const { return danceFrames_; }
    void setDanceFrames(std::vector<int32_t> frames) { danceFrames_ = std::move(frames); }
    // The phase of the wobble's sine (0 in the demo).
    void setWobblePhase(float phase) { wobblePhase_ = phase; }

private:
    bool loadInstances();

    float warpedTime_ = 0.0f;
    ember::Ref<ember::Envelope> morphParamsEnvelope_;
    // As the parameter file gives them, and as the frame uses them.
    float morphParams_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float liveMorphParams_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float superShapeParams_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float sphereParams_[4] = {6.0f, 6.0f, 0.1f, 1.0f};
    float spikeParams_[4] = {6.0f, 6.0f, 1.0f, 8.0f};
    float effectScale_ = 0.0f;
    ember::Ref<ember::Envelope> effectEnvelope_;
    float wobbleAmplitude_ = 0.25f;
    float wobbleFrequency_ = 16.0f;
    float wobblePhase_ = 0.0f;
    ember::Ref<ember::Envelope> wobbleEnvelope_;
    float wobble_ = 0.0f;
    float knotParams_[4] = {4.0f, 4.0f, 1.0f, 0.1f};
    float morph_ = 0.0f;
    ember::Ref<ember::Envelope> morphEnvelope_;
    std::vector<int32_t> danceFrames_;
    int32_t instanceBufferOffset_ = 0;
    int32_t danceInstances_ = 0;
    ember::Ref<ember::Envelope> danceEnvelope_;

    // Record counts of the three cloud files.
    int32_t marrowInstances_ = 0;
    int32_t creditInstances_ = 0;
    int32_t groupInstances_ = 0;
};

}  // namespace qm
