#version 330 core
// Light cone through the light's projector and shadow map: the image comes
// from "TextureMatrix" (camera view space to the projector's image, exactly
// as the projective light reads it) and "shadowmap" through "ShadowMatrix"
// cuts the shadows of what stands in the beam out of the haze. A zero
// ShadowMatrix means the light has no shadow map.
#include <marrow/include/volslice_common.glsl>

uniform mat4 TextureMatrix;
uniform mat4 ShadowMatrix;
uniform sampler2D shadowmap;

float sliceShadow()
{
    vec4 h = ShadowMatrix * vec4(viewPosition, 1.0);
    if (h.w <= 0.0) return 1.0;
    vec3 c = h.xyz / h.w;
    if (c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    ivec2 size = textureSize(shadowmap, 0);
    vec2 t = c.xy * vec2(size) - 0.5;
    ivec2 base = ivec2(floor(t));
    vec2 f = t - floor(t);
    float lit[4];
    for (int i = 0; i < 4; ++i) {
        ivec2 at = clamp(base + ivec2(i & 1, i >> 1), ivec2(0), size - 1);
        lit[i] = c.z - 0.0005 <= texelFetch(shadowmap, at, 0).r ? 1.0 : 0.0;
    }
    return mix(mix(lit[0], lit[1], f.x), mix(lit[2], lit[3], f.x), f.y);
}

void main()
{
    vec4 t = TextureMatrix * vec4(viewPosition, 1.0);
    if (t.w >= 0.0) discard;
    vec4 texel = texture(volume, t.xy / t.w);
    // Outside the projected image a slice adds nothing: leave before the
    // G-buffer and shadow-map reads, which most of a slice wider than the
    // light's own beam would otherwise pay for.
    if (max(texel.r, max(texel.g, texel.b)) * texel.a <= 0.0) discard;
    vec3 c = sliceHaze(0.6) * texel.rgb * texel.a * sliceShadow();
    fragColor = vec4(c, 0.0);
}
