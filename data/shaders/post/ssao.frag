#version 400 core
#extension GL_ARB_derivative_control : enable
// Screen-space ambient occlusion of the lit image. Each pixel's view position
// comes from the scene depth through the inverse projection; its normal from
// the G-buffer (view space, xyz of "normal_depth"). Sixteen kernel offsets
// ("gi_samples": x, y in texture units for a 16-texel footprint, z a weight
// favouring near samples) are reflected about a per-pixel random vector from
// "rotate" (tiled 32 x 32), scaled to "radius" view units at the pixel's depth.
// A sample occludes by how far it rises above the tangent plane, attenuated with
// its distance; flat areas therefore stay untouched and creases darken.
//
// The sixteen samples are shared by each 2 x 2 quad of pixels: every pixel
// takes four of them (every fourth, from its place in the quad) about its own
// rotation, and the quad's four partial sums are exchanged through the fine
// screen derivatives, each neighbour's weighed by how near its depth is.
// Every pixel runs the exchange (no early return before it): derivatives
// need the whole quad. A pixel that takes no part (sky, no normal) skips
// its taps, so an empty background costs little; the taps read the depth
// at level 0, since a lookup's own derivatives are undefined in a branch
// that differs across the quad.
#ifdef GL_ARB_derivative_control
#define quadDx dFdxFine
#define quadDy dFdyFine
#else
#define quadDx dFdx
#define quadDy dFdy
#endif
#include <post/include/depth.glsl>

uniform sampler2D depth_buffer;
uniform sampler2D normal_depth;
uniform sampler2D color_buffer;
uniform sampler2D rotate;

uniform vec3 gi_samples[16];
uniform vec2 ScreenSize;
uniform float radius;
uniform float attBias;
uniform float attScale;
uniform float attPower;
uniform float giScale;
uniform float depthScale;
uniform float projCoeffs[5];

in vec2 uv;
out vec4 fragColor;

// The value of v at the pixel's horizontal or vertical neighbour in its quad
// (side: +1 toward the right or upper one, -1 toward the left or lower one);
// across both, the diagonal one.
vec3 acrossX(vec3 v, float side) { return v + side * quadDx(v); }
vec3 acrossY(vec3 v, float side) { return v + side * quadDy(v); }

void main()
{
    // The pixel's own texels: the target is the size of the sources.
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 lit = texelFetch(color_buffer, texel, 0);
    float d = texelFetch(depth_buffer, texel, 0).r;
    vec3 n = texelFetch(normal_depth, texel, 0).xyz;
    float nl = length(n);
    // Sky and pixels without a normal take no part (their sums stay zero).
    bool occludable = d < 1.0 && nl >= 1e-4;
    n = occludable ? n / nl : vec3(0.0, 0.0, 1.0);
    vec3 p = viewPosition(projCoeffs, uv, min(d, 0.99999));

    // Pixels that "radius" view units cover at this depth: projCoeffs[1] is
    // 1 / P[1][1] of the camera projection.
    float focal = 0.5 * ScreenSize.y / max(abs(projCoeffs[1]), 1e-6);
    float radiusTexels = radius * focal / max(-p.z, 1e-3);
    // Clamped so a surface at the lens does not sample the whole screen.
    float scale = clamp(radiusTexels / 16.0, 0.05, 8.0);

    vec2 random = texture(rotate, gl_FragCoord.xy / 32.0).xy;
    float rl = length(random);
    random = rl > 1e-4 ? random / rl : vec2(1.0, 0.0);

    // This pixel's place in its quad: -1 / +1 toward its neighbours.
    ivec2 cell = ivec2(gl_FragCoord.xy) & 1;
    float sideX = cell.x == 0 ? 1.0 : -1.0;
    float sideY = cell.y == 0 ? 1.0 : -1.0;
    int first = cell.x + 2 * cell.y;

    float occlusion = 0.0;
    float weightSum = 0.0;
    for (int k = 0; occludable && k < 4; ++k) {
        int i = first + 4 * k;
        vec2 offset = reflect(gi_samples[i].xy, random) * scale;
        vec2 at = uv + offset;
        float w = gi_samples[i].z;
        weightSum += w;
        float sd = textureLod(depth_buffer, at, 0.0).r;
        if (sd >= 1.0) continue;
        vec3 v = viewPosition(projCoeffs, at, sd) - p;
        float dist = length(v);
        if (dist < 1e-5) continue;
        // Rising above the tangent plane, less a bias against self-occlusion
        // of slightly curved or noisy surfaces.
        float rise = max(dot(n, v / dist) - 0.05 - attBias, 0.0);
        // Falls off with the distance in units of the radius; samples far
        // behind the pixel in depth (another object) count less still.
        float falloff = 1.0 / (1.0 + pow(attScale * dist / max(radius, 1e-4), attPower));
        float depthGap = abs(v.z) / (radius * 4.0 * max(depthScale, 1e-4));
        falloff *= clamp(2.0 - depthGap, 0.0, 1.0);
        occlusion += rise * falloff * w;
    }

    // (occlusion, weights, depth) of the quad's four pixels; a pixel that
    // takes no part offers nothing.
    vec3 own = occludable ? vec3(occlusion, weightSum, -p.z) : vec3(0.0, 0.0, -1.0);
    vec3 h = acrossX(own, sideX);
    vec3 vert = acrossY(own, sideY);
    vec3 diag = acrossY(h, sideY);
    // A neighbour counts fully within a tenth of the radius in depth and not
    // at all beyond half of it: across an object's edge the quad does not mix.
    float z = -p.z;
    float tolerance = max(radius, 1e-4);
    vec3 nz = vec3(h.z, vert.z, diag.z);
    vec3 k = vec3(1.0) - smoothstep(vec3(0.1 * tolerance), vec3(0.5 * tolerance), abs(nz - z));
    k *= step(0.0, nz);
    float sumOcclusion = occlusion + dot(k, vec3(h.x, vert.x, diag.x));
    float sumWeights = weightSum + dot(k, vec3(h.y, vert.y, diag.y));

    float ao = clamp(giScale * 2.0 * sumOcclusion / max(sumWeights, 1e-4), 0.0, 1.0);
    fragColor = occludable ? vec4(lit.rgb * (1.0 - ao), lit.a) : lit;
}
