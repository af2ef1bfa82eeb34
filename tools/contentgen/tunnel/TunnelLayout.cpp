#include "TunnelLayout.h"

#include <algorithm>
#include <cmath>

#include "TileNoise.h"
#include "TunnelFigures.h"

namespace qmgen {

using ember::Vec3;

float TunnelLayout::pace() {
    static const float p = TunnelFigures::pace();
    return p;
}

Vec3 TunnelLayout::walkerPosition(int w, float beat) {
    const float t = std::clamp(beat, PartBegin, PartEnd) - PartBegin;
    // Side by side in the middle of the road, the second half a step behind.
    const float z = w == 0 ? -0.42f : 0.42f;
    const float lag = w == 0 ? 0.0f : 0.25f;
    return Vec3(WalkStartX + pace() * t - lag, 0.0f, z);
}

Vec3 TunnelLayout::walkersCentre(float beat) {
    const Vec3 a = walkerPosition(0, beat), b = walkerPosition(1, beat);
    return Vec3((a.x + b.x) * 0.5f, 1.0f, (a.z + b.z) * 0.5f);
}

namespace {

// Each style's frontage and height in metres: the least and how much more a
// lot may take.
struct StyleSize {
    float width, widthSpread, height, heightSpread;
};
constexpr StyleSize kStyleSizes[TunnelLayout::StyleCount] = {
    {10.0f, 4.0f, 16.0f, 5.0f},   // Tenement
    {14.0f, 6.0f, 26.0f, 10.0f},  // Office
    {16.0f, 6.0f, 13.0f, 3.0f},   // Warehouse
    {12.0f, 4.0f, 38.0f, 12.0f},  // Tower
    {7.0f, 2.0f, 13.0f, 3.0f},    // Townhouse
    {9.0f, 3.0f, 3.0f, 0.0f},     // Yard: a wall
};

}  // namespace

std::vector<TunnelLayout::Lot> TunnelLayout::lots() {
    std::vector<Lot> out;
    // Each side is cut into lots of varied width; the style sequence is
    // shuffled per side so the same kind of front never stands opposite or
    // next to itself, and the gate closes the street at GateFront.
    static const int leftStyles[] = {Tenement, Warehouse, Office,    Townhouse, Tenement,  Tower,
                                     Yard,     Tenement,  Office,    Townhouse, Warehouse, Tower,
                                     Tenement, Office,    Townhouse, Tenement,  Warehouse, Office};
    static const int rightStyles[] = {Office,   Tenement, Townhouse, Warehouse, Tower,    Tenement,
                                      Office,   Yard,     Tenement,  Townhouse, Office,   Warehouse,
                                      Tenement, Tower,    Townhouse, Office,    Tenement, Warehouse};
    for (int side : {-1, 1}) {
        const int* styles = side < 0 ? leftStyles : rightStyles;
        const int styleCount =
            side < 0 ? int(sizeof(leftStyles) / sizeof(int)) : int(sizeof(rightStyles) / sizeof(int));
        float x = StreetBegin + (side < 0 ? 0.0f : 4.0f);
        int k = 0;
        while (x < GateFront - 4.0f) {
            const uint32_t seed = 1000u + uint32_t(k) * 31u + (side < 0 ? 0u : 7u);
            const int style = styles[k % styleCount];
            const StyleSize& size = kStyleSizes[style];
            const float r = TileNoise::hash(k, side, 4711u), r2 = TileNoise::hash(k, side, 4712u);
            float width = size.width + size.widthSpread * r;
            const float height = size.height + size.heightSpread * r2;
            width = std::round(width * 2.0f) * 0.5f;
            float x1 = std::min(x + width, GateFront);
            if (GateFront - x1 < 6.0f) x1 = GateFront;
            out.push_back({x, x1, side, height, style, seed});
            x = x1;
            ++k;
        }
    }
    return out;
}

std::vector<TunnelLayout::Lamp> TunnelLayout::lamps() {
    std::vector<Lamp> out;
    // Alternating sides every 16 m, the heads reaching over the kerb lanes:
    // pools of light with dark between them.
    int k = 0;
    for (float x = -30.0f; x < GateFront - 4.0f; x += 16.0f, ++k) {
        const int side = (k % 2 == 0) ? -1 : 1;
        const float s = float(side);
        out.push_back({Vec3(x, KerbHeight, s * 6.6f), Vec3(x, KerbHeight + 6.58f, s * 4.6f), side});
    }
    return out;
}

Vec3 TunnelLayout::lampLight(const Lamp& lamp) {
    return lamp.head + Vec3(0.0f, -0.42f, 0.0f);
}

std::vector<TunnelLayout::Mount> TunnelLayout::mounts() {
    static const std::vector<Mount> cached = [] {
        const std::vector<Lot> all = lots();
        // Only on a front that stands tall enough around the joint.
        auto carried = [&](const Vec3& joint, int side) {
            for (const Lot& l : all)
                if (l.side == side && joint.x > l.x0 + 0.8f && joint.x < l.x1 - 0.8f)
                    return l.style != Yard && l.height > joint.y + 1.5f;
            return false;
        };
        std::vector<Mount> out;
        // First-floor brackets every 10 m on each side (offset by 5 m between
        // the sides), roof-edge mounts every 20 m.
        for (float x = -20.0f; x < GateFront - 2.0f; x += 10.0f) {
            const Mount left{Vec3(x, 4.8f, -FacadeZ + 0.55f), -1, false};
            const Mount right{Vec3(x + 5.0f, 4.8f, FacadeZ - 0.55f), 1, false};
            for (const Mount& m : {left, right})
                if (carried(m.joint, m.side)) out.push_back(m);
        }
        for (float x = -10.0f; x < GateFront - 2.0f; x += 20.0f) {
            const Mount left{Vec3(x, 12.5f, -FacadeZ + 0.7f), -1, true};
            const Mount right{Vec3(x + 10.0f, 12.5f, FacadeZ - 0.7f), 1, true};
            for (const Mount& m : {left, right})
                if (carried(m.joint, m.side)) out.push_back(m);
        }
        return out;
    }();
    return cached;
}

TunnelLayout::Mount TunnelLayout::nearestMount(float x, int side, bool high) {
    Mount best{};
    float distance = 1e9f;
    for (const Mount& m : mounts()) {
        if (m.side != side || m.high != high) continue;
        const float d = std::fabs(m.joint.x - x);
        if (d < distance) distance = d, best = m;
    }
    return best;
}

}  // namespace qmgen
