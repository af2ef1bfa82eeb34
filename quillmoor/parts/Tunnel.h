#pragma once
#include <iosfwd>
#include <vector>

#include "Schedule.h"
#include "core/Math.h"
#include "core/Object.h"
#include "shared/DemoPart.h"

namespace ember {
class Envelope;
class Framebuffer;
class Node;
class Program;
class SamplerSet;
class VertexArrayObject;
}  // namespace ember

namespace qm {

class LightCones;
class Random;
class StreetGlow;
class StreetSky;

// The last part (beats 356 to 490): figures walking down a wet street through
// a canyon of buildings, lit by searchlights that throw the walkers' shadows
// across the road and by the street lamps. Where the road's water surface is
// drawn it marks the stencil, and a layer of the scene file (created among
// the walkers, redrawn here through impostors) shows what the water mirrors:
// drawn behind the surface, only there. The walkers can turn into voxel
// cubes; dust drifts along the street; in the breakdown (436-448) every
// projector shows its beam; from 452 the end text fades in over the picture,
// and from 470 the composite fades everything to black by 485.
class Tunnel : public DemoPart {
public:
    // The beats that shape the ending.
    static constexpr float ConesBegin = Schedule::BreakdownBegin;
    static constexpr float ConesEnd = Schedule::BreakdownEnd;
    static constexpr float EndTextBegin = Schedule::EndTextBegin;
    static constexpr float EndTextRise = 10.0f;
    static constexpr float FadeBegin = Schedule::FadeBegin;
    static constexpr float FadeLength = Schedule::FadeEnd - Schedule::FadeBegin;
    static constexpr int32_t DustParticles = 8192;
    static constexpr uint32_t DustSeed = 0x12345678u;

    Tunnel();
    ~Tunnel() override;

    // The voxel set-up on mesh "walker", the scene file "tunnel.lwz", the
    // composite, "data/tunnel.dat", the light cones, the scene graph, the
    // dust and the end text. Null (logged) when the voxel set-up, the scene
    // file, the composite, the parameter file, a program or a mesh fails.
    ember::Ref<ember::Scene> buildScene() override;
    // Releases what buildScene made, then the base's.
    void terminate() override;
    // The base's parameter file, then keeps the composite's exposure as read
    // for the fade to scale. False when the base's load fails.
    bool load(std::istream& in) override;
    // The fade of the composite's gammaParams[0] and with it of its
    // exposure, then the base's update.
    void update(float beat, float dt) override;

    // Where a mote of the dust goes: spread evenly along the whole street,
    // above the road and between the facades.
    static ember::Vec3 placeMote(Random& random, int32_t index, int32_t count);

    // What the frame at beat shows of the ending.
    static bool drawsCones(float beat) { return beat >= ConesBegin && beat < ConesEnd; }
    static bool drawsEndText(float beat) { return beat > EndTextBegin; }
    // The end text's weight: 0 at 452 rising smoothly to 1 at 462.
    static float endTextFade(float beat);
    // The composite's gammaParams[0]: 1 until 470, falling smoothly to 0 at 485;
    // its exposure is the parameter file's times the same factor.
    static float fadeOut(float beat);
    float exposure() const { return exposure_; }

    const std::vector<ember::Ref<ember::Node>>& shadowLights() const { return shadowLights_; }
    const std::vector<ember::Ref<ember::Framebuffer>>& shadowFramebuffers() const {
        return shadowFramebuffers_;
    }
    const std::vector<ember::Ref<ember::Node>>& impostorSources() const { return impostorSources_; }
    LightCones* lightCones() const { return lightCones_.get(); }
    ember::Program* endProgram() const { return endProgram_.get(); }
    StreetSky* sky() const { return sky_.get(); }
    StreetGlow* glow() const { return glow_.get(); }
    // The see-through material's impostors, in the order they are drawn.
    ember::Node* seeThrough() const { return seeThrough_.get(); }

protected:
    // The night sky where no surface was drawn, the street's lit windows and
    // lamps, the light cones in the breakdown, the end text after 452; after
    // the dust.
    void afterLighting(const LitFrame& frame) override;

private:
    bool createCones();
    bool createEndText();
    bool createSky();
    bool createGlow();
    void drawEndText(ember::Device* device, float beat);

    // The composite's exposure as the parameter file gives it (the
    // composite's own default until one is read).
    float exposure_ = 1.0f;
    ember::Ref<LightCones> lightCones_;
    ember::Ref<StreetSky> sky_;
    ember::Ref<StreetGlow> glow_;
    std::vector<ember::Ref<ember::Node>> shadowLights_;
    std::vector<ember::Ref<ember::Framebuffer>> shadowFramebuffers_;
    std::vector<ember::Ref<ember::Node>> impostorSources_;
    ember::Ref<ember::Node> seeThrough_;
    ember::Ref<ember::Program> endProgram_;
    ember::Ref<ember::VertexArrayObject> endVertexArray_;
    ember::Ref<ember::SamplerSet> endSamplers_;
};

}  // namespace qm
