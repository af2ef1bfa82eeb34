#pragma once
#include <cstdint>
#include <vector>

#include "core/Math.h"
#include "shared/DemoPart.h"
#include "shared/VoxelScapeFields.h"

namespace ember {
class Device;
class Envelope;
class Material;
class Node;
class RotationController;
class TextureBuffer;
}  // namespace ember

namespace qm {

class DustPass;
class LightCones;
class Random;

// The third part (beats 224 to 288): a chrome head inside a cloud of pins,
// both turning with the rotation of the scene item "head.lwo", in a dark
// room built from the house's pieces that can be rebuilt as voxel cubes.
// After lighting, straight into the lit image: 4,096 dust motes in a shell
// around the head, a visible cone of haze for every projective light, and a
// glowing overlay of lines that follow the head's form (the head mesh's
// second and later parts).
//
// Set-up reads "data/scenes/pinhead.lwz", "data/models/head.vox" (points on
// the head, read and checked, not drawn), "data/models/pinhead.ori" (one
// matrix per pin) and "data/pinhead.dat": the camera envelope, the lines'
// "Params" and "flicker", the voxel switch and the voxel size.
class PinHead : public DemoPart {
public:
    static constexpr int32_t DustParticles = 4096;
    static constexpr uint32_t DustSeed = 0x12345678u;
    static constexpr float ConeLength = 48.0f;
    // The item whose heading, pitch and bank turn the head, the pins, the
    // room and the lines.
    static constexpr const char* RotationItem = "head.lwo";

    PinHead();
    ~PinHead() override;

    // Set-up in this order: the voxel scape over mesh "house"; the scene
    // file; "head.vox"; "pinhead.ori"; the composite; "pinhead.dat"; the
    // light cones; the scene graph (cameras, an ambient light and the
    // scene's lights, then under the root the head, pin, house, cube and
    // line materials); the dust. Null (logged) when any file cannot be read
    // or is damaged, a program or mesh is missing, the composite fails, or
    // the room's object layers name no bin of "house". A scene without the
    // item "head.lwo" still builds, with one log line: nothing turns.
    ember::Ref<ember::Scene> buildScene() override;
    // Releases the cones, the lines and the turning nodes, then the base's.
    void terminate() override;

    // A point of a shell of radii inner .. outer from three successive draws
    // u1, u2, u3 of random: theta = pi u1, phi = (pi / 2) u2, rho = inner +
    // (outer - inner) |u3|; (rho sin theta cos phi, rho sin theta sin phi,
    // rho cos theta).
    static ember::Vec3 randomShellPoint(Random& random, float inner, float outer);
    // Where a mote of the dust goes: on the shell of radii 24 .. 50 around
    // the head, lifted 20 units.
    static ember::Vec3 placeMote(Random& random, int32_t index, int32_t count);

    // What tests and tools look at.
    const float* sphereParams() const { return sphereParams_; }
    const float* linesParams() const { return linesParams_; }
    float flicker() const { return flicker_; }
    const float* uvOffset() const { return uvOffset_; }
    ember::Material* linesNode() const { return linesNode_.get(); }
    const std::vector<ember::Ref<ember::Node>>& projLights() const { return projLights_; }
    ember::RotationController* headRotation() const { return headRotation_.get(); }
    // The nodes the head's rotation turns: head, pins, room, lines.
    const std::vector<ember::Ref<ember::Node>>& rotatingNodes() const { return rotatingNodes_; }
    ember::Node* pinModel() const { return pinModel_.get(); }
    int32_t pinCount() const { return pinCount_; }
    int32_t headPointCount() const { return headPointCount_; }
    LightCones* lightCones() const { return lightCones_.get(); }

protected:
    // The cone of every projective light (none without one), then the line
    // overlay (the scene drawn with mask 1 while the line material is
    // enabled); additive, without depth test, after the dust.
    void afterLighting(const LitFrame& frame) override;

private:
    bool readPointFiles(ember::Ref<ember::TextureBuffer>& pins);
    bool createLightCones();
    // Gives node the shared rotation: it turns about its own origin.
    void makeRotating(ember::Node* node);

    float sphereParams_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ember::Ref<ember::Material> linesNode_;
    float linesParams_[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    float flicker_ = 1.0f;
    float uvOffset_[2] = {0.0f, 0.0f};
    ember::Ref<LightCones> lightCones_;
    std::vector<ember::Ref<ember::Node>> projLights_;

    ember::Ref<ember::RotationController> headRotation_;
    std::vector<ember::Ref<ember::Node>> rotatingNodes_;
    ember::Ref<ember::Node> pinModel_;
    int32_t pinCount_ = 0;
    int32_t headPointCount_ = 0;
};

}  // namespace qm
