// The PinHead's generated content as the part reads it: the head is one
// closed outward surface with its lines floating just above it, every pin
// stands off the head and points at it, the surface points lie on the head,
// and the scene and parameter file cut, turn and switch on the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "core/Math.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/gzstream.h"
#include "parts/PinHead.h"
#include "post/BlitEngine.h"
#include "scene/Envelope.h"
#include "shared/PointFile.h"

namespace {

using ember::Vec3;

const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";

struct Mesh {
    ember::RawMeshData data;
    Vec3 position(uint32_t i) const {
        float p[3];
        std::memcpy(p, &data.vertices[size_t(i) * size_t(data.stride)], sizeof p);
        return Vec3(p[0], p[1], p[2]);
    }
    Vec3 normal(uint32_t i) const {
        float n[3];
        std::memcpy(n, &data.vertices[size_t(i) * size_t(data.stride) + 12], sizeof n);
        return Vec3(n[0], n[1], n[2]);
    }
    uint32_t index(uint32_t k) const {
        const uint8_t* p = &data.indices[size_t(k) * size_t(data.indexSize)];
        return data.indexSize == 2 ? uint32_t(p[0] | p[1] << 8)
                                   : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    }
};

bool readMesh(const std::string& file, Mesh& mesh) {
    ember::gzifstream in((kData + "models/" + file).c_str());
    return in.good() && ember::RAWMeshLoader::readMeshData(in, mesh.data);
}

// A grid of the head's surface points for nearest-point queries.
class SurfaceIndex {
public:
    explicit SurfaceIndex(const std::vector<Vec3>& points, float cell) : cell_(cell) {
        for (const Vec3& p : points) cells_[key(p)].push_back(p);
    }
    float distance(const Vec3& p) const {
        float best = 1e9f;
        const auto k = key(p);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                for (int dz = -2; dz <= 2; ++dz) {
                    auto it = cells_.find({std::get<0>(k) + dx, std::get<1>(k) + dy, std::get<2>(k) + dz});
                    if (it == cells_.end()) continue;
                    for (const Vec3& q : it->second) best = std::min(best, (q - p).length());
                }
        return best;
    }

private:
    std::tuple<int, int, int> key(const Vec3& p) const {
        return {int(std::floor(p.x / cell_)), int(std::floor(p.y / cell_)), int(std::floor(p.z / cell_))};
    }
    float cell_;
    std::map<std::tuple<int, int, int>, std::vector<Vec3>> cells_;
};

TEST(PinHeadContent, TheHeadIsClosedAndItsLinesFloatJustAboveIt) {
    Mesh head;
    ASSERT_TRUE(readMesh("head.rmzh", head));
    ASSERT_EQ(head.data.flags & 0x0F, 0x0Fu);
    ASSERT_GE(head.data.bins.size(), 3u);
    const ember::MeshBin& skin = head.data.bins[0];
    // Closed and outward: the signed volume is positive and about that of a
    // head 7.5 units tall; every edge is shared by two triangles (positions
    // welded across the texture seam).
    double volume = 0.0;
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
    auto at = [&](uint32_t i) {
        const Vec3 p = head.position(i);
        return std::make_tuple(p.x, p.y, p.z);
    };
    Vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f), front(0, 0, -1e9f);
    for (uint32_t k = skin.firstIndex; k < skin.firstIndex + skin.indexCount; k += 3) {
        const Vec3 a = head.position(head.index(k)), b = head.position(head.index(k + 1)),
                   c = head.position(head.index(k + 2));
        volume += a.dot(b.cross(c)) / 6.0;
        for (int e = 0; e < 3; ++e) {
            auto u = at(head.index(k + e)), v = at(head.index(k + (e + 1) % 3));
            edges[std::minmax(u, v)] += 1;
        }
        for (const Vec3& p : {a, b, c}) {
            if (p.z > front.z) front = p;
            lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    size_t open = 0;
    for (const auto& [edge, count] : edges) open += count != 2;
    EXPECT_EQ(open, 0u);
    EXPECT_GT(volume, 100.0);
    EXPECT_LT(volume, 400.0);
    // Centred on the origin it turns about, the face toward +z, upright.
    EXPECT_GT(hi.y - lo.y, 9.0f);
    EXPECT_LT(hi.y - lo.y, 12.0f);
    EXPECT_LT(std::fabs(hi.x + lo.x), 0.05f);
    // The nose is the front-most point: on the mid-plane, below the middle.
    EXPECT_LT(std::fabs(front.x), 0.3f);
    EXPECT_LT(front.y, 0.0f);
    EXPECT_GT(front.y, -2.0f);
    for (uint32_t v = skin.minIndex; v <= skin.maxIndex; ++v)
        EXPECT_NEAR(head.normal(v).length(), 1.0f, 1e-3f);

    // Lines: every tube vertex lies a little off the head's surface.
    qm::PointFile points(qm::PointFile::Voxels);
    ASSERT_TRUE(points.readFile(kData + "models/head.vox"));
    std::vector<Vec3> surface;
    for (uint32_t v = skin.minIndex; v <= skin.maxIndex; ++v) surface.push_back(head.position(v));
    SurfaceIndex index(surface, 0.3f);
    for (size_t b = 1; b < head.data.bins.size(); ++b) {
        const ember::MeshBin& bin = head.data.bins[b];
        ASSERT_GT(bin.indexCount, 1000u) << b;
        float nearest = 1e9f, farthest = 0.0f;
        for (uint32_t v = bin.minIndex; v <= bin.maxIndex; v += 7) {
            const float d = index.distance(head.position(v));
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
        EXPECT_GT(nearest, 0.02f) << b;
        EXPECT_LT(farthest, 0.2f) << b;
    }

    // The surface points: cells of the head's surface, each on it.
    EXPECT_GT(points.count(), 5000);
    for (int32_t i = 0; i < points.count(); i += 13) {
        const float* p = &points.values()[size_t(i) * 4];
        EXPECT_LT(index.distance(Vec3(p[0], p[1], p[2])), 0.01f);
        EXPECT_GT(p[3], 0.0f);
    }
}

TEST(PinHeadContent, EveryPinStandsOffTheHeadPointingAtIt) {
    Mesh head;
    ASSERT_TRUE(readMesh("head.rmzh", head));
    std::vector<Vec3> surface;
    const ember::MeshBin& skin = head.data.bins[0];
    for (uint32_t v = skin.minIndex; v <= skin.maxIndex; ++v) surface.push_back(head.position(v));
    SurfaceIndex index(surface, 0.5f);

    qm::PointFile pins(qm::PointFile::Orientations);
    ASSERT_TRUE(pins.readFile(kData + "models/pinhead.ori"));
    EXPECT_GE(pins.count(), 2000);
    EXPECT_LE(pins.count(), 5000);
    for (int32_t k = 0; k < pins.count(); ++k) {
        const float* m = &pins.values()[size_t(k) * 16];
        // Rows: a rotation with the tip in the last column; the last row (0, 0, 0, 1).
        const Vec3 x(m[0], m[4], m[8]), y(m[1], m[5], m[9]), z(m[2], m[6], m[10]), tip(m[3], m[7], m[11]);
        ASSERT_EQ(m[12], 0.0f);
        ASSERT_EQ(m[15], 1.0f);
        EXPECT_NEAR(x.length(), 1.0f, 1e-4f);
        EXPECT_NEAR(z.length(), 1.0f, 1e-4f);
        EXPECT_NEAR(x.dot(z), 0.0f, 1e-4f);
        EXPECT_NEAR(x.cross(y).dot(z), 1.0f, 1e-3f);
        // The shaft runs away from the head: its tip is the end nearest to it.
        EXPECT_GT(z.dot(tip.normalized()), 0.99f) << k;
        // Off the surface, and outside it: no pin sticks into the chrome.
        EXPECT_GT(index.distance(tip), 0.25f) << k;
        EXPECT_LT(tip.length(), 12.0f) << k;
    }
}

TEST(PinHeadContent, TheSceneAndParametersFollowTheMusic) {
    ember::Ref<ember::LightwaveSceneLoader> loader(new ember::LightwaveSceneLoader(140.0f));
    ASSERT_TRUE(loader->open(kData + "scenes/pinhead.lwz"));
    const int32_t head = loader->findItem(qm::PinHead::RotationItem);
    ASSERT_EQ(head, 0);
    const ember::SceneItem& turn = loader->items()[0];
    EXPECT_TRUE(turn.animated[1]);
    int cameras = 0, projectors = 0;
    for (const ember::SceneItem& item : loader->items()) {
        cameras += item.kind == ember::SceneItem::CameraItem;
        projectors += item.kind == ember::SceneItem::LightItem && item.lightType == 5;
    }
    EXPECT_GE(cameras, 3);
    EXPECT_GE(projectors, 2);

    ember::Ref<qm::PinHead> part(new qm::PinHead());
    ember::Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    part->setComposite(blit.get());
    ember::gzifstream in((kData + "pinhead.dat").c_str());
    ASSERT_TRUE(part->load(in));
    // Cuts and the voxel switch land on phrase starts or on the song's hits
    // (from 240 the anvils on the odd beats), the snare roll from 284 included.
    auto onTheMusic = [](float beat) {
        const float phrase = (beat - 224.0f) / 16.0f;
        const bool hit = beat >= 240.0f && std::fmod(beat, 2.0f) == 1.0f;
        return phrase == std::floor(phrase) || hit || (beat >= 284.0f && beat < 288.0f);
    };
    const char* envelopes[] = {"camera", "voxelSwitch"};
    for (const char* name : envelopes) {
        const ember::Envelope* e = part->parameters().envelope(name);
        ASSERT_NE(e, nullptr) << name;
        float previous = e->evaluate(224.0f);
        std::set<float> values{previous};
        for (float beat = 224.0f; beat < 288.0f; beat += 1.0f / 32.0f) {
            const float v = e->evaluate(beat);
            if (v != previous) {
                EXPECT_TRUE(onTheMusic(beat)) << name << " changes at " << beat;
                previous = v;
            }
            values.insert(v);
        }
        EXPECT_GE(values.size(), 2u) << name;
    }
    EXPECT_EQ(part->parameters().envelope("camera")->evaluate(240.0f) !=
                  part->parameters().envelope("camera")->evaluate(239.9f),
              true);
    EXPECT_LE(part->parameters().envelope("voxelSwitch")->evaluate(255.9f), 0.5f);
    EXPECT_GT(part->parameters().envelope("voxelSwitch")->evaluate(256.0f), 0.5f);
    for (float beat = 224.0f; beat < 288.0f; beat += 0.25f)
        EXPECT_GT(part->parameters().envelope("voxelSizeEnvelope")->evaluate(beat), 0.0f) << beat;
}

}  // namespace
