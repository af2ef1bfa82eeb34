#pragma once
// The street of the Tunnel part as mesh parts and the scene items that place
// them: the water on the road (part 0: the wet gutters along the kerbs and
// the puddles, which the part draws as its mirror), a lamp post (1), a
// searchlight (2), the street's mirror image (3, the layer the walkers' mesh
// shares with the road mesh), then the dry road and sidewalks, one part per
// building, the gate with its tunnel, the façade brackets and the street
// furniture. Every surface is finished in a tile of the street's atlas
// (StreetAtlas).
//
// The plan (which part each item draws, where, and in which of the part's
// two building materials) is cheap and made alone by plan(); the geometry of
// the parts is built on demand by parts().
#include <cstdint>
#include <string>
#include <vector>

#include "MeshSurface.h"
#include "TunnelLayout.h"
#include "core/Math.h"

namespace qmgen {

class TunnelStreet {
public:
    static constexpr int SurfacePart = 0;
    static constexpr int LampPart = 1;
    static constexpr int SearchlightPart = 2;
    static constexpr int ReflectionPart = 3;
    // The scene's item ranges the two building materials draw.
    static constexpr int WarmItems = 19;
    static constexpr int ColdItems = 105;
    // Searchlights that move with the projector lights (the first of the
    // cold items).
    static constexpr int Searchlights = 4;

    // One scene item of the road mesh: the part it draws and where.
    struct Placement {
        int part;
        ember::Vec3 position;
        float heading;  // radians about y, the item's channel value
        std::string name;
    };

    // What each part is, in part order.
    struct PartPlan {
        enum Kind : int {
            Surface,
            LampPost,
            Searchlight,
            Reflection,
            Pavement,
            Building,
            Gate,
            Tunnel,
            Brackets,
            Car,
            Kiosk,
            Bench,
            Bollard,
            Hydrant,
            TrashCan,
            Sign,
            TrafficLight
        };
        Kind kind;
        int lot;      // Building: index into TunnelLayout::lots()
        int variant;  // cars, signs: which one
        std::string label;
    };

    TunnelStreet();

    const std::vector<PartPlan>& partPlan() const { return parts_; }
    // Items 18 to 36 (warm material) and 37 to 141 (cold material), in order.
    const std::vector<Placement>& warmItems() const { return warm_; }
    const std::vector<Placement>& coldItems() const { return cold_; }

    // The geometry of part k, in its item's frame. With glow, the surfaces
    // of the part that shine by their own light (lit windows and shop
    // fronts, lamp diffusers; in the atlas's glowing tiles) are added to it
    // as well, in the same frame, for the glow drawn after the lights.
    MeshSurface build(int k, MeshSurface* glow = nullptr) const;
    // The frame of every item drawing part k (for the mirror image).
    std::vector<ember::Mat4> framesOf(int k) const;

private:
    int addPart(PartPlan::Kind kind, int lot, int variant, const std::string& label);

    std::vector<PartPlan> parts_;
    std::vector<Placement> warm_;
    std::vector<Placement> cold_;
};

}  // namespace qmgen
