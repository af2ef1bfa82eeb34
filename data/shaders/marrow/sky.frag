#version 330 core
// The night sky over the Tunnel's street, added to the lit image only where
// the G-buffer is empty (normal (0, 0, 1), depth 1, as cleared), so it
// costs one full-screen pass and no G-buffer channel: a low cloud deck lit
// sodium-orange from the street below, thinning and cooling to deep blue
// overhead, haze glowing along the horizon, a few stars in the gaps.
//   "viewToWorld": the camera's rotation (view to world directions);
//   "projCoeffs": elements 0, 5, 11, 14, 15 of the inverse projection;
//   "time": the beat (the clouds drift).
#include <marrow/include/hash.glsl>

uniform sampler2D normal_depth;
uniform mat3 viewToWorld;
uniform float projCoeffs[5];
uniform float time;

in vec2 ndc;

out vec4 fragColor;

const vec3 ZENITH = vec3(0.004, 0.007, 0.020);
const vec3 HIGH = vec3(0.010, 0.020, 0.055);
const vec3 HAZE = vec3(0.20, 0.085, 0.030);
const vec3 CLOUD_LIT = vec3(0.34, 0.15, 0.055);
const vec3 CLOUD_DIM = vec3(0.035, 0.040, 0.070);

float valueNoise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float a = hash(i), b = hash(i + vec2(1.0, 0.0));
    float c = hash(i + vec2(0.0, 1.0)), d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

float clouds(vec2 p)
{
    float sum = 0.0, amp = 0.5;
    for (int k = 0; k < 5; ++k) {
        sum += amp * valueNoise(p);
        p = mat2(1.6, 1.2, -1.2, 1.6) * p + vec2(3.1, 1.7);
        amp *= 0.5;
    }
    return sum;
}

void main()
{
    vec4 surface = texelFetch(normal_depth, ivec2(gl_FragCoord.xy), 0);
    if (surface != vec4(0.0, 0.0, 1.0, 1.0)) discard;

    vec3 viewDir = vec3(ndc.x * projCoeffs[0], ndc.y * projCoeffs[1], projCoeffs[2]) * (-1.0 / projCoeffs[2]);
    vec3 dir = normalize(viewToWorld * viewDir);
    float up = dir.y;
    float h = max(up, 0.0);

    // The sky itself: haze near the horizon, deep blue higher up.
    vec3 sky = mix(HAZE, HIGH, smoothstep(0.0, 0.35, h));
    sky = mix(sky, ZENITH, smoothstep(0.35, 0.9, h));

    // The cloud deck: a plane over the city seen along the ray, drifting
    // slowly across the street.
    float reach = 1.0 / max(up, 0.06);
    vec2 p = dir.xz * reach * 1.7 + vec2(time * 0.018, time * 0.006);
    float n = clouds(p);
    float cover = smoothstep(0.38, 0.78, n);
    // Lit from below: warm where the deck is low over the far streets,
    // only a rim of it overhead; thicker parts catch more glow.
    float warmth = (1.0 - smoothstep(0.05, 0.75, h)) * (0.55 + 0.6 * smoothstep(0.5, 0.9, n));
    vec3 cloud = mix(CLOUD_DIM, CLOUD_LIT, warmth);
    vec3 colour = mix(sky, cloud, cover * (0.25 + 0.7 * smoothstep(0.0, 0.12, h)));

    // A few faint stars in the gaps overhead.
    vec2 cell = floor(vec2(atan(dir.z, dir.x) * 400.0, up * 400.0));
    float star = step(0.9985, hash(cell)) * (1.0 - cover) * smoothstep(0.3, 0.7, h);
    colour += vec3(0.35, 0.38, 0.45) * star * hash(cell + 17.0);

    // Below the horizon (past a street's open end) only the haze.
    colour = mix(HAZE * 0.6, colour, smoothstep(-0.08, 0.0, up));
    fragColor = vec4(colour, 0.0);
}
