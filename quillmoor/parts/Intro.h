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

// The first part (beats 0 to 96): one cube (its rounded edges in the normal
// map) drawn many thousand times. The production's name, the credits and the group's name follow one
// another as cube clouds (0-16, 16-32, 32-64) over a field of 16,384 cubes
// shaped into super-shapes, spikes and knots (0-64); from 64 a figure of
// cubes dances. One fixed camera looks down, one ambient light shades; the
// programs carry the motion, driven by six envelopes and a beat-locked
// stutter clock (StutterClock).
class Intro : public DemoPart {
public:
    // The number of cubes of the shaped layer.
    static constexpr int32_t FieldInstances = 16384;
    // The credits' cloud holds the screen between these beats (the logos'
    // clouds before and after it).
    static constexpr float CreditsBegin = 16.0f;
    static constexpr float CreditsEnd = 32.0f;

    Intro();
    ~Intro() override;

    // Reads the instance files into the texture buffers "marrow_tbo",
    // "qm_tbo", "cred_tbo" and "dance_tbo", creates the composite and reads
    // "data/intro.dat", then builds the scene. Null (logged) when an instance
    // file is missing or damaged, a program, mesh or framebuffer is missing,
    // the composite fails, or the parameter file cannot be read.
    ember::Ref<ember::Scene> buildScene() override;
    // The base's load, keeping the depth of field as read: the frame opens it
    // from there. False when the base's load fails.
    bool load(std::istream& in) override;
    // The uniform values, the stutter clock, the dance frame, the depth of
    // field, then the base's update.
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
    // How far the depth of field is opened, 0 (as the file gives it: the
    // transitions) to 1 (everything sharp: a cloud holding).
    float focusOpening() const { return focusOpening_; }
    // How far the shaped field has stepped back behind the credits, 0 to 1.
    float fieldRecede() const { return fieldRecede_; }
    // The step back at beat: 0 outside the credits, rising over the two beats
    // they arrive in and falling over the two before they leave, so their
    // small lines read against a field that is further off and darker
    // ("fieldRecede" of "marrow/sphere").
    static float fieldRecedeAt(float beat);

    // The amber the ambient light bounces up from below.
    static ember::Vec3 bounceColor() { return ember::Vec3(1.5f, 1.0f, 0.44f); }
    // How many times the sharp and the full-blur ranges grow when the depth of
    // field is fully open: far beyond the background, so no halo is left.
    static constexpr float FocusOpenScale = 400.0f;
    // The opening for an assembly value: closed while a cloud is scattered or
    // flying in, opening over the last stretch of its arrival, so the words
    // are sharp on the hold and blurred as they blow apart.
    static float focusOpeningFor(float assembled);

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
    // The depth of field's focus, sharp and full-blur ranges as loaded, and
    // how far this frame opens them.
    float loadedFocus_[3] = {1.0f, 1.0f, 2.0f};
    float focusOpening_ = 0.0f;
    float fieldRecede_ = 0.0f;

    // Record counts of the three cloud files.
    int32_t marrowInstances_ = 0;
    int32_t creditInstances_ = 0;
    int32_t groupInstances_ = 0;
};

}  // namespace qm
