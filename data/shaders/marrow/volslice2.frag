#version 330 core
// Light cone through the light's projector and shadow map: the image comes
// from "TextureMatrix" (camera view space to the projector's image, exactly
// as the projective light reads it) and "shadowmap" through "ShadowMatrix"
// cuts the shadows of what stands in the beam out of the haze. A zero
// ShadowMatrix means the light has no shadow map.
//
// Most of a slice lies outside the beam, behind a surface or in a shadow, and
// a cone can cover the screen dozens of times over: every test that can end
// a fragment runs before the reads it saves, cheapest first.
#include <marrow/include/volslice_common.glsl>
#include <marrow/include/volslice_edges.glsl>

uniform mat4 TextureMatrix;
uniform mat4 ShadowMatrix;
uniform sampler2D shadowmap;

// One shadow-map texel at position: the haze sums 72 slices, each sampling
// the map at its own depth along the ray, which softens the shadows' edges
// more than a filtered lookup per slice would.
float sliceShadow(vec3 position)
{
    vec4 h = ShadowMatrix * vec4(position, 1.0);
    if (h.w <= 0.0) return 1.0;
    vec3 c = h.xyz / h.w;
    if (c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    ivec2 size = textureSize(shadowmap, 0);
    return c.z - 0.0005 <= texelFetch(shadowmap, ivec2(c.xy * vec2(size)), 0).r ? 1.0 : 0.0;
}

void main()
{
    vec4 t = TextureMatrix * vec4(viewPosition, 1.0);
    if (t.w >= 0.0) discard;
    // The projected image is round ("circle" falls off from its centre and
    // is below a tenth of it past 0.7 of its radius): the faint outer ring,
    // nearly half of the beam's cross-section, is never read, and the haze
    // fades toward it from well inside, so no slice shows its edge.
    vec2 uv = t.xy / t.w;
    float r = 2.0 * length(uv - 0.5);
    if (r >= BEAM_EDGE) discard;
    float edge = 1.0 - smoothstep(0.25, BEAM_EDGE, r);
    // A surface in front of the slice hides it; one just behind softens it;
    // empty pixels (normal (0, 0, 1), depth 1) hide nothing.
    float depth = -viewPosition.z;
    vec4 surface = texelFetch(normal_depth, ivec2(gl_FragCoord.xy), 0);
    bool empty = surface == vec4(0.0, 0.0, 1.0, 1.0);
    float gap = surface.w - depth;
    if (!empty && gap <= 0.0) discard;
    // As sliceHaze, with the G-buffer read once: the path between two slices
    // along this ray, the cross-section, the falloff along the cone and
    // toward its rim. The haze is set per slice of the unscaled cone; a light
    // item scaled to fit its beam packs the slices closer, so each adds
    // proportionally less (the slices' axis carries the scale).
    float spacing = length(viewAxis);
    vec3 ray = normalize(viewPosition);
    float slant = 1.0 / max(abs(dot(ray, viewAxis / spacing)), 0.3);
    float path = sliceStep * spacing * slant;

    // Each pixel tests the shadow at its own point of the path this slice
    // stands for (interleaved gradient noise): a shadow's edge crossing the
    // beam then dissolves across the slices instead of stepping from one to
    // the next, and a figure's shadow is one shaft, not a row of copies.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    float lit = sliceShadow(viewPosition + ray * ((jitter - 0.5) * path));
    if (lit <= 0.0) discard;
    vec4 texel = texture(volume, uv);
    float soft = empty ? 1.0 : clamp(gap / SOFT, 0.0, 1.0);
    vec2 q = sliceUV * 2.0 - 1.0;
    float rho = length(q) * 0.70710678;
    float rim = 1.0 - smoothstep(0.6, 1.0, rho);
    float section = luminance(texture(shape, sliceUV));
    float a = clamp(along, 0.0, 1.0);
    float falloff = (1.0 - smoothstep(0.7, 1.0, a)) * (0.45 + 0.55 / (1.0 + 3.0 * a * a));
    vec3 contact = vec3(1.0);
    if (!empty && gap < 2.0 * SOFT)
        contact += 0.5 * (1.0 - gap / (2.0 * SOFT)) *
                   texelFetch(diffuse_specular, ivec2(gl_FragCoord.xy), 0).rgb;
    float haze = edge * DENSITY * path * rim * section * falloff * soft * lit;
    fragColor = vec4(lightColor * contact * texel.rgb * (texel.a * haze), 0.0);
}
