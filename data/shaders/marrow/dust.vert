#version 330 core
// Dust motes drifting in the air, drawn after lighting as soft additive
// sprites. Each particle record: POSITION its rest position (world), NORMAL
// the unit direction it drifts along, COLOR an offset to the motes' colour,
// TANGENT.x its size in two-hundredths of a world unit (20: a mote of 0.1).
// The drift is a slow swing along the direction with a gentler sway across
// it, phased per particle, so the cloud breathes instead of streaming away.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec3 COLOR;
layout(location = 3) in vec3 TANGENT;

uniform mat4 ModelViewMatrix;
uniform mat4 ProjectionMatrix;
uniform vec2 viewport;        // 1 / size of the target
uniform float projCoeffs[5];  // elements 0, 5, 11, 14, 15 of the inverse projection
uniform float time;           // beats
uniform sampler2D noise;

#include <marrow/include/hash.glsl>

flat out vec3 moteColor;
flat out float moteDepth;

const vec3 MOTE = vec3(1.0, 0.86, 0.68);
const float BRIGHTNESS = 0.3;

void main()
{
    float seed = hash(POSITION);
    float seed2 = hash(POSITION.zxy + 7.31);
    vec3 along = length(NORMAL) > 1e-4 ? normalize(NORMAL) : vec3(0.0, 1.0, 0.0);
    vec3 side = cross(along, abs(along.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0));
    side = normalize(side);
    vec3 p = POSITION;
    p += along * (1.6 * sin(time * 0.23 + 6.2831853 * seed));
    p += side * (0.5 * sin(time * 0.37 + 6.2831853 * seed2));
    p.y += 0.25 * sin(time * 0.11 + 3.0 * seed);

    vec4 view = ModelViewMatrix * vec4(p, 1.0);
    float depth = -view.z;
    gl_Position = ProjectionMatrix * view;
    moteDepth = depth;

    // Diameter in pixels: world size over the visible height at that depth.
    float pixelsPerUnit = 0.5 / (viewport.y * max(projCoeffs[1], 1e-4) * max(depth, 1e-3));
    float diameter = max(TANGENT.x, 0.0) * 0.005 * pixelsPerUnit;
    // Below two pixels the sprite keeps its size and gives up brightness
    // instead, so far motes fade out rather than shimmer.
    float coverage = clamp(diameter * diameter / 4.0, 0.0, 1.0);
    gl_PointSize = clamp(diameter, 2.0, 48.0);

    // Nothing at the lens, thinning out with distance.
    float distanceFade = smoothstep(0.6, 2.5, depth) * (1.0 - smoothstep(45.0, 110.0, depth));
    // Each mote twinkles on its own texel of "noise" ("white": steady).
    float twinkle = texture(noise, vec2(seed * 13.7 + time * 0.013, seed2 * 7.9)).r;
    moteColor = (MOTE + COLOR) * (BRIGHTNESS * coverage * distanceFade * (0.35 + 0.65 * twinkle));
    if (depth <= 0.0) moteColor = vec3(0.0);
}
