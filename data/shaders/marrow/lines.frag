#version 330 core
// Glowing lines: pulses that run along each line, coloured by the ramp
// "lightcolor" (read along u: dark teal, cyan, amber, a white head), added
// to the lit image. Params: x brightness, y the glow a line keeps between
// pulses, z pulses per unit of length, w their speed; uvOffset.y is the
// clock (an eighth of the beat). flicker (0 steady .. 1 strong) makes single
// lines drop out now and then like failing tubes.
//
// There is no depth test here: a line behind the head's surface (or behind a
// pin) is hidden by comparing its depth with the G-buffer's, and a tube
// thinner than a pixel gives up brightness instead of breaking up.
uniform sampler2D diffuse_specular;
uniform sampler2D normal_depth;
uniform sampler2D lightcolor;

uniform vec2 viewport;        // 1 / size of the target
uniform vec4 Params;
uniform float flicker;
uniform float projCoeffs[5];  // elements 0, 5, 11, 14, 15 of the inverse projection
uniform vec2 uvOffset;

in vec3 viewPosition;
in vec3 viewNormal;
in vec2 lineUV;

out vec4 fragColor;

// World units by which a line may lie behind the surface and still show
// (the tubes float only a little above it).
const float BEHIND = 0.12;
// The tubes' diameter in world units, as the content makes them.
const float DIAMETER = 0.045;

#include <marrow/include/hash.glsl>

void main()
{
    float depth = -viewPosition.z;
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 surface = texelFetch(normal_depth, texel, 0);
    bool empty = surface == vec4(0.0, 0.0, 1.0, 1.0);
    float visible = empty ? 1.0 : clamp((surface.w + BEHIND - depth) / BEHIND, 0.0, 1.0);
    if (visible <= 0.0) discard;

    // The tube's core faces the eye; its sides fade.
    vec3 n = normalize(viewNormal);
    vec3 toEye = normalize(-viewPosition);
    float core = pow(clamp(abs(dot(n, toEye)), 0.0, 1.0), 1.5);

    // Sub-pixel tubes: brightness by the share of a pixel they cover.
    float pixels = DIAMETER / max(2.0 * depth * projCoeffs[1] * viewport.y, 1e-6);
    float coverage = clamp(pixels, 0.15, 1.0);

    // Pulses: a bright head with a tail that runs back through the ramp.
    float spacing = 1.0 / max(Params.z, 1e-3);
    float along = lineUV.y / spacing - uvOffset.y * 8.0 * Params.w / spacing;
    float phase = fract(along);
    float tail = pow(phase, 8.0);
    vec3 pulse = texture(lightcolor, vec2(mix(0.3, 1.0, tail), 0.5)).rgb * tail;
    vec3 rest = texture(lightcolor, vec2(0.45, 0.5)).rgb * Params.y;

    // Each line (and each stretch of it) flickers on its own.
    float line = floor(lineUV.x);
    float stretch = floor(lineUV.y * 0.25);
    float tick = floor(uvOffset.y * 64.0);
    float dropout = step(0.85, hash(line * 13.0 + stretch * 7.0 + tick));
    float steady = 1.0 - flicker * dropout;

    // Over polished metal the glow picks up a little of the mirror.
    float metal = texelFetch(diffuse_specular, texel, 0).a;
    float gain = Params.x * (0.8 + 0.4 * metal);
    fragColor = vec4((pulse + rest) * gain * core * coverage * steady * visible, 0.0);
}
