// The composite's colour look-up (post/include/color_lut.glsl) reads its 16^3
// table in two bilinear fetches, one per blue slice. Checked against the
// trilinear blend of the eight texels around each colour, fetched one by
// one, over colours covering the cube (its faces included), for the
// production's grade and for a table of random texels, where neighbours
// differ most: the difference stays within what the filter's fixed-point
// weights and its 8-bit result can make of it, about one step of the 8-bit
// output at the worst (the composite writes 8 bits), a quarter of that in
// the mean. A read reaching into the next slice, or a blue mix off by a
// slice, is many steps off.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PostTestSupport.h"
#include "loaders/PNGLoader.h"
#include "support/FragmentProbe.h"

namespace {

using namespace ember;
using posttest::readLog;

constexpr const char* kProbe = R"(#version 330 core
#include <post/include/color_lut.glsl>

uniform vec2 targetSize;
out vec4 fragColor;

vec3 referenceLookUp(vec3 c)
{
    vec3 p = clamp(c, 0.0, 1.0) * 15.0;
    vec3 f = fract(p);
    ivec3 a = ivec3(floor(p));
    ivec3 b = min(a + 1, ivec3(15));
    vec3 c000 = texelFetch(color_lut, ivec2(a.z * 16 + a.x, a.y), 0).rgb;
    vec3 c100 = texelFetch(color_lut, ivec2(a.z * 16 + b.x, a.y), 0).rgb;
    vec3 c010 = texelFetch(color_lut, ivec2(a.z * 16 + a.x, b.y), 0).rgb;
    vec3 c110 = texelFetch(color_lut, ivec2(a.z * 16 + b.x, b.y), 0).rgb;
    vec3 c001 = texelFetch(color_lut, ivec2(b.z * 16 + a.x, a.y), 0).rgb;
    vec3 c101 = texelFetch(color_lut, ivec2(b.z * 16 + b.x, a.y), 0).rgb;
    vec3 c011 = texelFetch(color_lut, ivec2(b.z * 16 + a.x, b.y), 0).rgb;
    vec3 c111 = texelFetch(color_lut, ivec2(b.z * 16 + b.x, b.y), 0).rgb;
    vec3 lo = mix(mix(c000, c100, f.x), mix(c010, c110, f.x), f.y);
    vec3 hi = mix(mix(c001, c101, f.x), mix(c011, c111, f.x), f.y);
    return mix(lo, hi, f.z);
}

void main()
{
    // Red and green across the target, both ends included; blue steps through
    // 64 bands of rows, also covering both ends.
    vec2 cell = floor(gl_FragCoord.xy);
    vec3 c = vec3(cell.x / (targetSize.x - 1.0), mod(cell.y, 64.0) / 63.0, floor(cell.y / 64.0) / 63.0);
    fragColor = vec4(abs(lookUp(c) - referenceLookUp(c)), 1.0);
}
)";

class ColorLut : public posttest::PostTest {};

TEST_F(ColorLut, TwoFilteredFetchesMatchTheTrilinearBlend) {
    testsupport::FragmentProbe probe;
    ASSERT_TRUE(probe.build(kProbe)) << readLog();

    // The production's grade, as the manifest sets it up (linear, clamped,
    // with mipmaps, which the look-up never reads), and random texels.
    PNGLoader png;
    DecodedImage grade;
    ASSERT_TRUE(png.readImage(std::string(EMBER_RUN_DIR) + "/data/textures/color_map.png", grade))
        << "run the content tool first";
    ASSERT_EQ(grade.width, 256);
    ASSERT_EQ(grade.height, 16);
    std::vector<uint8_t> noise(256 * 16 * 3);
    std::mt19937 random(34);
    for (uint8_t& v : noise) v = static_cast<uint8_t>(random() & 255);
    const struct {
        const char* name;
        const void* pixels;
        GLenum format;
        float worst;  // largest difference of a channel allowed
    } tables[] = {
        {"production grade", grade.pixels, grade.channels == 4 ? GLenum(GL_RGBA) : GLenum(GL_RGB), 0.006f},
        {"random texels", noise.data(), GL_RGB, 0.006f},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        GLuint lut = 0;
        glGenTextures(1, &lut);
        glBindTexture(GL_TEXTURE_2D, lut);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 16, 0, t.format, GL_UNSIGNED_BYTE, t.pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        ASSERT_TRUE(probe.bindTexture("color_lut", GL_TEXTURE_2D, lut));

        const int32_t w = 241, h = 64 * 64;
        probe.program()->bind();
        probe.program()->setUniform2f("targetSize", float(w), float(h));
        const std::vector<float> out = probe.run(w, h);
        ASSERT_EQ(out.size(), size_t(w) * h * 4);
        float worst = 0.0f;
        double squares = 0.0;
        for (size_t i = 0; i < out.size(); i += 4)
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, out[i + c]);
                squares += double(out[i + c]) * out[i + c];
            }
        EXPECT_LT(worst, t.worst);
        EXPECT_LT(std::sqrt(squares / (out.size() / 4 * 3)), 0.25 * t.worst);
        glDeleteTextures(1, &lut);
    }
}

}  // namespace
