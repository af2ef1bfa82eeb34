/*
 * Builds triangle meshes from 2D outlines and 3D paths. section turns an outline into
 * cross-section points with normals, inset miters and arc-length coordinates. extrusion, lathe and
 * sweep copy that section into rings of vertices along depth, rotation or a path; joinRings links
 * consecutive rings into quads, and cap closes ends with triangulate's ear clipping. bevelledBox
 * builds its six faces directly as grids. All four builders then run orientAndClean and
 * computeTangents.
 */
#include "Primitives.h"

#include <algorithm>
#include <cmath>

namespace qmgen {

using ember::Vec2;
using ember::Vec3;
using ember::Vec4;

namespace {

constexpr float kPi = 3.14159265f;

Vec2 normalized2(const Vec2& v) {
    const float l = v.length();
    return l > 0.0f ? v * (1.0f / l) : Vec2(0, 0);
}

// The right-hand normal of a direction: outward for counter-clockwise outlines.
Vec2 edgeNormal(const Vec2& from, const Vec2& to) {
    const Vec2 d = normalized2(to - from);
    // Rotates the direction a quarter turn clockwise: the edge from (0, 0) to (1, 0) gets (0, -1),
    // the outside of the bottom edge of a counter-clockwise square.
    return Vec2(d.y, -d.x);
}

// One point of a cross-section: a position, its normal in the section's
// plane, the miter direction that insets it (a bevel moves the outline along
// it) and its arc length for texture coordinates. A corner sharper than the
// crease appears twice in a row, with each edge's normal.
struct SectionPoint {
    Vec2 p;
    Vec2 n;
    Vec2 miter;
    float u;
};

std::vector<SectionPoint> section(const std::vector<Vec2>& pts, bool closed, float creaseDegrees) {
    const float cosCrease = std::cos(creaseDegrees * kPi / 180.0f);
    const size_t count = pts.size();
    // arc[i] is the length along the outline up to point i. For a closed outline, arc[count] also
    // includes the closing edge, so it is the full perimeter.
    std::vector<float> arc(count + 1, 0.0f);
    for (size_t i = 1; i <= count; ++i) {
        if (i == count && !closed) break;
        arc[i] = arc[i - 1] + (pts[i % count] - pts[i - 1]).length();
    }
    std::vector<SectionPoint> out;
    auto emit = [&](size_t i, float u, bool first, bool last) {
        const bool hasIn = closed || i > 0, hasOut = closed || i + 1 < count;
        const Vec2 nIn = hasIn ? edgeNormal(pts[(i + count - 1) % count], pts[i]) : Vec2(0, 0);
        const Vec2 nOut = hasOut ? edgeNormal(pts[i], pts[(i + 1) % count]) : Vec2(0, 0);
        // The sum of the unit edge normals divided by 1 plus their dot product projects to 1 on
        // each edge normal, so moving by miter * d offsets both edges by d. A square corner gives
        // a miter of length sqrt 2, and the 0.05 floor caps the length at hairpin turns.
        Vec2 miter = hasIn && hasOut ? (nIn + nOut) * (1.0f / std::max(1.0f + nIn.dot(nOut), 0.05f))
                                     : (hasIn ? nIn : nOut);
        if (hasIn && hasOut && nIn.dot(nOut) < cosCrease) {
            // The closing copy of a sharp first point keeps only the incoming side.
            if (!first) out.push_back({pts[i], nIn, miter, u});
            if (!last) out.push_back({pts[i], nOut, miter, u});
        } else {
            const Vec2 n = hasIn && hasOut ? normalized2(nIn + nOut) : miter;
            out.push_back({pts[i], n, miter, u});
        }
    };
    // For a closed outline, point 0 is emitted twice: first with u 0, then with u equal to the
    // perimeter. If that point is sharp, the first copy keeps only the outgoing normal and the
    // last only the incoming one, so the texture seam falls there.
    for (size_t i = 0; i < count; ++i) emit(i, arc[i], closed && i == 0, false);
    if (closed) emit(0, arc[count], false, true);
    return out;
}

// Joins ring r to ring r + 1 (each `width` vertices from base); entries at the
// same section position (the two sides of a sharp corner) are not joined.
void joinRings(MeshSurface& s, const std::vector<SectionPoint>& sec, uint32_t base, size_t rings) {
    const uint32_t width = static_cast<uint32_t>(sec.size());
    for (size_t r = 0; r + 1 < rings; ++r)
        for (uint32_t k = 0; k + 1 < width; ++k) {
            // Neighbouring entries at one position are the two copies of a sharp corner, and a
            // quad between them would have no width.
            if (sec[k].p.x == sec[k + 1].p.x && sec[k].p.y == sec[k + 1].p.y) continue;
            const uint32_t a = base + static_cast<uint32_t>(r) * width + k, b = a + 1, c = a + width,
                           d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, d, a, d, c});
        }
}

// Turns each triangle to face the way its vertex normals say, and drops
// triangles without area (poles of lathes, collapsed bevels).
void orientAndClean(MeshSurface& s) {
    std::vector<uint32_t> kept;
    kept.reserve(s.indices.size());
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
        const Vec3 n = (s.vertices[b].position - s.vertices[a].position)
                           .cross(s.vertices[c].position - s.vertices[a].position);
        if (n.length() < 1e-12f) continue;
        const Vec3 vn = s.vertices[a].normal + s.vertices[b].normal + s.vertices[c].normal;
        // The summed vertex normals stand for the intended outside, so a geometric normal pointing
        // against them means the triangle is inside out.
        if (n.dot(vn) < 0.0f) std::swap(b, c);
        kept.insert(kept.end(), {a, b, c});
    }
    s.indices.swap(kept);
}

void cap(MeshSurface& s, const std::vector<Vec2>& outline, const std::vector<Vec3>& positions,
         const Vec3& normal, const std::vector<Vec2>& uvs) {
    const uint32_t base = s.vertexCount();
    for (size_t i = 0; i < outline.size(); ++i) {
        MeshVertex v;
        v.position = positions[i];
        v.normal = normal;
        v.uv = uvs[i];
        s.vertices.push_back(v);
    }
    // triangulate indexes the outline, so its indices are offset to the cap's first new vertex;
    // the cap's winding is left to orientAndClean.
    for (uint32_t i : Primitives::triangulate(outline)) s.indices.push_back(base + i);
}

}  // namespace

std::vector<Vec2> Primitives::circle(float radius, int segments) {
    std::vector<Vec2> out;
    for (int i = 0; i < segments; ++i) {
        // Points start at (radius, 0) and run counter-clockwise without repeating the first, so 4
        // segments give (r, 0), (0, r), (-r, 0), (0, -r).
        const float a = 2.0f * kPi * float(i) / float(segments);
        out.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return out;
}

std::vector<Vec2> Primitives::roundedRectangle(float hw, float hh, float radius, int segmentsPerCorner) {
    radius = std::min({radius, hw, hh});
    const Vec2 centres[4] = {{hw - radius, -hh + radius},
                             {hw - radius, hh - radius},
                             {-hw + radius, hh - radius},
                             {-hw + radius, -hh + radius}};
    std::vector<Vec2> out;
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j <= segmentsPerCorner; ++j) {
            // Corners run counter-clockwise from bottom right, with corner c sweeping from c - 1
            // to c quarter turns in segmentsPerCorner + 1 points, so 2 segments give 12 points. A
            // zero radius gives one point per corner, a plain rectangle.
            const float a = (float(c) - 1.0f + float(j) / float(std::max(segmentsPerCorner, 1))) * 0.5f * kPi;
            out.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * radius);
            if (radius <= 0.0f) break;
        }
    return out;
}

std::vector<uint32_t> Primitives::triangulate(const std::vector<Vec2>& polygon) {
    std::vector<uint32_t> out;
    std::vector<uint32_t> left(polygon.size());
    for (uint32_t i = 0; i < left.size(); ++i) left[i] = i;
    float area = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        // Shoelace sum, positive for counter-clockwise input; orientation lets the ear tests below
        // work for either winding.
        area += a.x * b.y - b.x * a.y;
    }
    const float orientation = area >= 0.0f ? 1.0f : -1.0f;
    auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    size_t guard = 0;
    // At most n squared passes, each clipping one ear or stopping.
    while (left.size() > 3 && guard++ < polygon.size() * polygon.size()) {
        bool clipped = false;
        for (size_t i = 0; i < left.size() && !clipped; ++i) {
            const uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                           ic = left[(i + 1) % left.size()];
            const Vec2 &a = polygon[ia], &b = polygon[ib], &c = polygon[ic];
            if (cross(a, b, c) * orientation <= 0.0f) continue;  // reflex or flat
            bool inside = false;
            for (uint32_t j : left) {
                if (j == ia || j == ib || j == ic) continue;
                const Vec2& p = polygon[j];
                // A remaining vertex inside the candidate, or on its edges (>= 0 counts the
                // boundary), blocks the ear.
                if (cross(a, b, p) * orientation >= 0.0f && cross(b, c, p) * orientation >= 0.0f &&
                    cross(c, a, p) * orientation >= 0.0f) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {ia, ib, ic});
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
        }
        if (!clipped) break;  // degenerate input: the rest is left open
    }
    if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
    // Clockwise input produced clockwise triangles, so swapping two corners makes every output
    // triangle counter-clockwise in the plane.
    if (orientation < 0.0f)
        for (size_t t = 0; t + 2 < out.size(); t += 3) std::swap(out[t + 1], out[t + 2]);
    return out;
}

MeshSurface Primitives::bevelledBox(const Vec3& h, float bevel, int segments, float uvScale) {
    bevel = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    segments = std::max(segments, 1);
    // Samples along one face axis: the flat middle, then each half of the
    // bevel's quarter round (the other half belongs to the next face), placed
    // so the rounding steps by equal angles.
    auto samples = [&](float half) {
        std::vector<float> s;
        const float inner = half - bevel;
        const int half_steps = std::max(1, segments / 2);
        std::vector<float> edge;
        for (int j = half_steps; j >= 1; --j)
            edge.push_back(inner + bevel * std::tan(0.25f * kPi * float(j) / float(half_steps)));
        for (float e : edge) s.push_back(-e);
        s.push_back(-inner);
        // When the bevel takes the whole half size, inner is 0, and one middle sample avoids a
        // duplicate row.
        if (inner > 0.0f) s.push_back(inner);
        for (auto it = edge.rbegin(); it != edge.rend(); ++it) s.push_back(*it);
        return s;
    };
    // Face normal axis, u axis, v axis (u x v = n).
    const int axes[6][3] = {{0, 2, 1}, {0, 2, 1}, {1, 0, 2}, {1, 0, 2}, {2, 0, 1}, {2, 0, 1}};
    const float hv[3] = {h.x, h.y, h.z};
    MeshSurface s;
    for (int f = 0; f < 6; ++f) {
        const int na = axes[f][0], ua = axes[f][1], va = axes[f][2];
        const float sign = (f % 2 == 0) ? 1.0f : -1.0f;
        const std::vector<float> us = samples(hv[ua]), vs = samples(hv[va]);
        const uint32_t base = s.vertexCount();
        for (float sv : vs)
            for (float su : us) {
                float p[3];
                p[na] = sign * hv[na];
                p[ua] = su;
                p[va] = sv;
                // The rounded box: the inner box plus the bevel along the
                // direction from it.
                float inner[3], d[3];
                for (int k = 0; k < 3; ++k) {
                    // Clamping to the inner box and pushing out by bevel along the offset puts the
                    // point on the rounded box. On a face's flat middle the offset lies along the
                    // face axis only. A border sample lands on the 45-degree line, where the
                    // neighbouring face's border vertex has the same position and normal.
                    inner[k] = std::clamp(p[k], -(hv[k] - bevel), hv[k] - bevel);
                    d[k] = p[k] - inner[k];
                }
                Vec3 n(d[0], d[1], d[2]);
                n = n.length() > 0.0f ? n.normalized()
                                      : Vec3(na == 0 ? sign : 0, na == 1 ? sign : 0, na == 2 ? sign : 0);
                MeshVertex v;
                v.position = Vec3(inner[0], inner[1], inner[2]) + n * bevel;
                if (bevel <= 0.0f) v.position = Vec3(p[0], p[1], p[2]);
                v.normal = n;
                // Texture coordinates by arc length over the rounding, so the
                // bevels are not squeezed: inner + bevel * angle instead of the
                // projected inner + bevel * sin(angle).
                auto arc = [&](int k) {
                    const float inset = hv[k] - bevel;
                    const float c = std::fabs(p[k]);
                    if (c <= inset || bevel <= 0.0f) return p[k];
                    // This is the rounding's angle at the sample. At the face edge it is 45
                    // degrees, so inset 0.4 and bevel 0.1 give 0.4 + 0.1 * 0.785 = 0.479 instead
                    // of 0.5.
                    const float a = std::atan((c - inset) / bevel);
                    return (p[k] < 0.0f ? -1.0f : 1.0f) * (inset + bevel * a);
                };
                // Seen from outside: u to the right, v up (z toward the viewer on y faces).
                const float uSign = (na == 0) ? -sign : (na == 2 ? sign : 1.0f);
                const float vSign = (na == 1) ? -sign : 1.0f;
                v.uv = ember::Vec2(uSign * arc(ua) / uvScale, vSign * arc(va) / uvScale);
                s.vertices.push_back(v);
            }
        const uint32_t w = static_cast<uint32_t>(us.size());
        for (uint32_t j = 0; j + 1 < vs.size(); ++j)
            for (uint32_t i = 0; i + 1 < w; ++i) {
                const uint32_t a = base + j * w + i;
                s.indices.insert(s.indices.end(), {a, a + 1, a + w + 1, a, a + w + 1, a + w});
            }
    }
    orientAndClean(s);
    s.computeTangents();
    return s;
}

MeshSurface Primitives::extrusion(const std::vector<Vec2>& outline, float depth, float bevel, int segments,
                                  float uvScale, float creaseDegrees) {
    MeshSurface s;
    if (outline.size() < 3) return s;
    // The bevels from both caps may at most meet in the middle; without a bevel no rounding rings
    // are made.
    bevel = std::clamp(bevel, 0.0f, depth * 0.5f);
    segments = bevel > 0.0f ? std::max(segments, 1) : 0;
    const std::vector<SectionPoint> sec = section(outline, true, creaseDegrees);
    // Rings from the back cap's edge to the front cap's edge: angle 90 degrees
    // is the cap, 0 the side.
    struct Ring {
        float z, inset, cosA, sinA;
    };
    std::vector<Ring> rings;
    // segments s give s + 1 rings per end. The back ones run from the cap edge (angle 90, z =
    // -depth / 2, full inset, normal -z) to the side (angle 0, no inset), and the front ones
    // mirror them. With no bevel, two rings make a straight side.
    for (int j = segments; j >= 0; --j) {
        const float a = segments ? 0.5f * kPi * float(j) / float(segments) : 0.0f;
        rings.push_back({-(depth * 0.5f - bevel + bevel * std::sin(a)), bevel * (1.0f - std::cos(a)),
                         std::cos(a), -std::sin(a)});
    }
    for (int j = 0; j <= segments; ++j) {
        const float a = segments ? 0.5f * kPi * float(j) / float(segments) : 0.0f;
        rings.push_back({depth * 0.5f - bevel + bevel * std::sin(a), bevel * (1.0f - std::cos(a)),
                         std::cos(a), std::sin(a)});
    }
    for (const Ring& r : rings)
        for (const SectionPoint& p : sec) {
            MeshVertex v;
            // The miter points outward, so subtracting it times the inset moves the point inward
            // from both edges, while the normal tilts from the section normal towards the axis by
            // the ring's angle.
            const Vec2 q = p.p - p.miter * r.inset;
            v.position = Vec3(q.x, q.y, r.z);
            v.normal = Vec3(p.n.x * r.cosA, p.n.y * r.cosA, r.sinA).normalized();
            v.uv = ember::Vec2(p.u / uvScale, r.z / uvScale);
            s.vertices.push_back(v);
        }
    joinRings(s, sec, 0, rings.size());
    // Caps on the fully inset outline.
    std::vector<Vec2> inset;
    std::vector<Vec3> front, back;
    std::vector<Vec2> frontUV, backUV;
    for (size_t i = 0; i < outline.size(); ++i) {
        const SectionPoint* p = nullptr;
        for (const SectionPoint& q : sec)
            if (q.p.x == outline[i].x && q.p.y == outline[i].y) {
                p = &q;
                break;
            }
        const Vec2 q = outline[i] - p->miter * bevel;
        inset.push_back(q);
        front.emplace_back(q.x, q.y, depth * 0.5f);
        back.emplace_back(q.x, q.y, -depth * 0.5f);
        frontUV.emplace_back(q.x / uvScale, q.y / uvScale);
        backUV.emplace_back(-q.x / uvScale, q.y / uvScale);
    }
    cap(s, inset, front, Vec3(0, 0, 1), frontUV);
    cap(s, inset, back, Vec3(0, 0, -1), backUV);
    orientAndClean(s);
    s.computeTangents();
    return s;
}

MeshSurface Primitives::lathe(const std::vector<Vec2>& profile, int segments, float uvScale,
                              float creaseDegrees) {
    MeshSurface s;
    if (profile.size() < 2 || segments < 3) return s;
    const std::vector<SectionPoint> sec = section(profile, false, creaseDegrees);
    float rmax = 0.0f;
    // u is scaled by the widest radius, so one repeat spans uvScale of arc there and less nearer
    // the axis.
    for (const Vec2& p : profile) rmax = std::max(rmax, p.x);
    // segments + 1 rings: the last repeats the first ring's positions at phi = 2 pi with u at the
    // full turn, which forms the texture seam.
    for (int i = 0; i <= segments; ++i) {
        const float phi = 2.0f * kPi * float(i) / float(segments);
        const float sp = std::sin(phi), cp = std::cos(phi);
        for (const SectionPoint& p : sec) {
            MeshVertex v;
            // phi = 0 lies along +z and the profile's x is the radius; profile points with x = 0
            // collapse into poles whose triangles orientAndClean drops.
            v.position = Vec3(p.p.x * sp, p.p.y, p.p.x * cp);
            v.normal = Vec3(p.n.x * sp, p.n.y, p.n.x * cp).normalized();
            v.uv = ember::Vec2(phi * rmax / uvScale, p.u / uvScale);
            s.vertices.push_back(v);
        }
    }
    joinRings(s, sec, 0, static_cast<size_t>(segments) + 1);
    orientAndClean(s);
    s.computeTangents();
    return s;
}

MeshSurface Primitives::sweep(const std::vector<Vec2>& sectionPoints, const std::vector<Vec3>& path,
                              bool closedPath, float uvScale, float creaseDegrees) {
    MeshSurface s;
    if (sectionPoints.size() < 3 || path.size() < 2) return s;
    const std::vector<SectionPoint> sec = section(sectionPoints, true, creaseDegrees);
    const size_t n = path.size();
    std::vector<Vec3> tangents(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 prev =
            (i > 0) ? path[i] - path[i - 1] : (closedPath ? path[0] - path[n - 1] : Vec3(0, 0, 0));
        const Vec3 next =
            (i + 1 < n) ? path[i + 1] - path[i] : (closedPath ? path[0] - path[n - 1] : Vec3(0, 0, 0));
        // A closed path wraps both ends across the segment from the last point back to the first.
        tangents[i] = (prev.normalized() + next.normalized()).normalized();
    }
    // Rotation-minimising frames: each normal is the previous one turned by
    // the smallest rotation that takes the previous tangent to this one.
    std::vector<Vec3> normals(n);
    const Vec3 t0 = tangents[0];
    const Vec3 seed = std::fabs(t0.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    normals[0] = (seed - t0 * t0.dot(seed)).normalized();
    for (size_t i = 1; i < n; ++i) {
        // Projecting the previous normal onto the plane across the new tangent approximates that
        // rotation for small turns; if the projection vanishes, the previous normal is kept.
        const Vec3 v = normals[i - 1] - tangents[i] * tangents[i].dot(normals[i - 1]);
        normals[i] = v.length() > 1e-6f ? v.normalized() : normals[i - 1];
    }
    std::vector<float> along(n + 1, 0.0f);
    for (size_t i = 1; i <= n; ++i) along[i] = along[i - 1] + (path[i % n] - path[i - 1]).length();
    const size_t rings = closedPath ? n + 1 : n;
    if (closedPath) {
        // Spread the frame's leftover twist over the loop so it closes.
        const Vec3 b0 = tangents[0].cross(normals[0]);
        const Vec3 last = normals[n - 1] - tangents[0] * tangents[0].dot(normals[n - 1]);
        // The twist is the angle from normals[0] to the last normal projected across tangents[0].
        // Each frame turns back by its share of the length, for example by -0.15 rad halfway round
        // for a twist of 0.3.
        const float twist = std::atan2(last.dot(b0), last.dot(normals[0]));
        for (size_t i = 0; i < n; ++i) {
            const float a = -twist * along[i] / along[n];
            const Vec3 b = tangents[i].cross(normals[i]);
            normals[i] = (normals[i] * std::cos(a) + b * std::sin(a)).normalized();
        }
    }
    // A closed path gets one extra ring that reuses frame 0's positions with v at the full length,
    // so the texture does not run backward across the last segment.
    for (size_t r = 0; r < rings; ++r) {
        const size_t i = r % n;
        const Vec3 N = normals[i], B = tangents[i].cross(normals[i]);
        for (const SectionPoint& p : sec) {
            MeshVertex v;
            v.position = path[i] + N * p.p.x + B * p.p.y;
            v.normal = (N * p.n.x + B * p.n.y).normalized();
            v.uv = ember::Vec2(p.u / uvScale, along[r] / uvScale);
            s.vertices.push_back(v);
        }
    }
    joinRings(s, sec, 0, rings);
    if (!closedPath) {
        for (size_t end = 0; end < 2; ++end) {
            const size_t i = end ? n - 1 : 0;
            const Vec3 N = normals[i], B = tangents[i].cross(normals[i]);
            std::vector<Vec3> positions;
            std::vector<Vec2> uvs;
            for (const Vec2& p : sectionPoints) {
                positions.push_back(path[i] + N * p.x + B * p.y);
                uvs.emplace_back(p.x / uvScale, p.y / uvScale);
            }
            // The end caps use the raw section points, and their normals face away from the path:
            // backward at the start, forward at the end.
            cap(s, sectionPoints, positions, end ? tangents[i] : tangents[i] * -1.0f, uvs);
        }
    }
    orientAndClean(s);
    s.computeTangents();
    return s;
}

}  // namespace qmgen
