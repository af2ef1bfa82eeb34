#pragma once
#include <vector>

#include "core/Math.h"
#include "shared/DemoPart.h"

namespace ember {
class Envelope;
class Node;
}  // namespace ember

namespace qm {

class Random;

// The fourth part (beats 288 to 356): an animated house from "house.lwz" lit
// by the deferred renderer, its furniture and moving pieces (scene items 1 to
// 48, layers of mesh "house") switched on the music between the meshes and a
// voxel version of themselves, the rooms' shell (the mesh's first two parts)
// always drawn, and 8,192 dust motes drifting over the lit image. Five
// envelopes of "house.dat" drive the camera, the switch, the voxel size and
// two values of the composite (the distortion's noise scale and the gamma).
class House : public DemoPart {
public:
    static constexpr int32_t DustParticles = 8192;
    static constexpr uint32_t DustSeed = 171717u;
    // The scene items the hook collects: first and end of the object range.
    static constexpr int32_t FirstItem = 1;
    static constexpr int32_t EndItem = 49;

    House();
    ~House() override;

    // The voxel set-up (program "marrow/voxelscape", mesh "house"), the scene
    // file, the composite, "data/house.dat", the scene graph and the dust.
    // Null (logged) when the voxel set-up, the scene file, the composite, the
    // parameter file, a program or a mesh fails.
    ember::Ref<ember::Scene> buildScene() override;
    // The base's update, then the composite's distortion noise scale and
    // gamma from their envelopes.
    void update(float beat, float dt) override;

    // Where a mote of the dust goes: a wide disc over the floor, densest
    // about the middle of the house (the radius is drawn evenly, so the area
    // it covers thins outward).
    static ember::Vec3 placeMote(Random& random, int32_t index, int32_t count);

    ember::Envelope* distortEnvelope() const { return distortEnvelope_.get(); }
    ember::Envelope* gammaEnvelope() const { return gammaEnvelope_.get(); }

private:
    ember::Ref<ember::Envelope> distortEnvelope_;
    ember::Ref<ember::Envelope> gammaEnvelope_;
};

}  // namespace qm
