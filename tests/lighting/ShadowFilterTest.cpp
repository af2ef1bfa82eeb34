// The shadow variants' 4 x 4 tent filter (deferred/include/light_shadow.glsl)
// reads its sixteen depths in four gathers. Checked against the filter read
// texel by texel, with each address clamped into the map, over shadow-map
// positions all across the map and up to its border, on random depth maps
// of a power-of-two and of an odd size: the same fraction of light, but for
// the rounding of a sum taken gather by gather rather than row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "post/PostTestSupport.h"
#include "support/FragmentProbe.h"

namespace {

using namespace ember;

constexpr const char* kProbe = R"(#version 400 core
#include <deferred/include/light_common.glsl>
#include <deferred/include/light_shadow.glsl>

uniform vec2 targetSize;

// The filter with one texelFetch per depth, each address clamped.
float referenceFactor(vec3 c)
{
    ivec2 size = textureSize(shadowmap, 0);
    vec2 t = c.xy * vec2(size) - 0.5;
    vec2 base = floor(t);
    vec2 f = t - base;
    float wx[4] = float[4](1.0 - f.x, 1.0, 1.0, f.x);
    float wy[4] = float[4](1.0 - f.y, 1.0, 1.0, f.y);
    float lit = 0.0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            ivec2 at = clamp(ivec2(base) + ivec2(i - 1, j - 1), ivec2(0), size - 1);
            float stored = texelFetch(shadowmap, at, 0).r;
            lit += wx[i] * wy[j] * (c.z - 0.00002 <= stored ? 1.0 : 0.0);
        }
    }
    return lit / 9.0;
}

void main()
{
    // Map positions over (0, 1) with the border texels' halves included; the
    // compared depth wanders through the stored range.
    vec2 at = gl_FragCoord.xy / targetSize;
    float depth = fract(dot(gl_FragCoord.xy, vec2(0.1031, 0.0737)));
    // "ShadowMatrix" is the identity and the surface has no normal to push it
    // along: the map coordinates are the position.
    Surface s;
    s.position = vec3(at, depth);
    s.normal = vec3(0.0);
    s.view = vec3(0.0, 0.0, 1.0);
    s.albedo = vec3(0.0);
    s.specular = 0.0;
    float filtered = shadowFactor(s, vec3(0.0, 0.0, 1.0), 1.0, true);
    fragColor = vec4(filtered, referenceFactor(s.position), 0.0, 1.0);
}
)";

class ShadowFilter : public posttest::PostTest {};

TEST_F(ShadowFilter, FourGathersMatchSixteenClampedFetches) {
    testsupport::FragmentProbe probe;
    ASSERT_TRUE(probe.build(kProbe)) << posttest::readLog();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    probe.program()->setUniformMatrix4fv("ShadowMatrix", identity);

    const struct { int32_t width, height; } maps[] = {{128, 128}, {61, 37}};
    std::mt19937 random(34);
    for (const auto& m : maps) {
        SCOPED_TRACE(std::to_string(m.width) + " x " + std::to_string(m.height));
        // Depths in runs of a few texels, so the comparisons flip inside the tent.
        std::uniform_real_distribution<float> depth(0.0f, 1.0f);
        std::vector<float> depths(static_cast<size_t>(m.width) * m.height);
        for (size_t i = 0; i < depths.size(); ++i) depths[i] = i % 3 == 0 ? depth(random) : depths[i - 1];
        // As the demo's shadow-map targets: a depth texture clamped to its edge.
        GLuint map = 0;
        glGenTextures(1, &map);
        glBindTexture(GL_TEXTURE_2D, map);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m.width, m.height, 0, GL_DEPTH_COMPONENT,
                     GL_FLOAT, depths.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glBindTexture(GL_TEXTURE_2D, 0);
        ASSERT_TRUE(probe.bindTexture("shadowmap", GL_TEXTURE_2D, map));

        // Several pixels per texel, so every sub-texel offset and both borders come up.
        const int32_t w = m.width * 5, h = m.height * 5;
        probe.program()->bind();
        probe.program()->setUniform2f("targetSize", float(w), float(h));
        const std::vector<float> out = probe.run(w, h);
        ASSERT_EQ(out.size(), size_t(w) * h * 4);
        size_t differ = 0, partial = 0, nearBorder = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const float* p = &out[(size_t(y) * w + x) * 4];
                // A texel read from the wrong place moves the sum by a
                // weight of a ninth at least.
                if (std::fabs(p[0] - p[1]) > 1e-6f) ++differ;
                if (p[1] > 0.0f && p[1] < 1.0f) {
                    ++partial;
                    if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8) ++nearBorder;
                }
            }
        EXPECT_EQ(differ, 0u);
        // The filter's edges, also at the border, are what is compared.
        EXPECT_GT(partial, size_t(w) * h / 4);
        EXPECT_GT(nearBorder, size_t(w + h) * 4);
        glDeleteTextures(1, &map);
    }
}

}  // namespace
