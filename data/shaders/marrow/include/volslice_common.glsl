// Light-cone slices: one ring of a cone-slice stack (ConeSliceGenerator:
// rings across the light's +Z axis, apex at the light), shaded as the haze
// the light passes through and added to the lit image. Shared by
// "marrow/volslice" and "marrow/volslice2", which differ only in where the
// projected image and the shadow come from.
//
// The slice's own coordinate "TEXCOORD" spans the square [-R, R] of the cone
// (R = length * tan(angle) at the far end, scaled with the ring), so 0.5 is
// the axis and the ring itself runs through the square's corners.
uniform sampler2D diffuse_specular;
uniform sampler2D normal_depth;
uniform sampler2D volume;  // the projector's image
uniform sampler2D shape;   // the beam's cross-section, in slice coordinates

uniform vec2 viewport;        // 1 / size of the target
uniform float projCoeffs[5];  // elements 0, 5, 11, 14, 15 of the inverse projection
uniform float volLength;      // the cone's length
uniform float sliceStep;      // distance between two slices
uniform vec3 lightColor;      // the light's colour times its intensity

in vec3 viewPosition;
in vec3 viewAxis;
in vec2 sliceUV;
in float along;  // 0 at the apex .. 1 at the far end

out vec4 fragColor;

// Haze density per world unit: what one unit of beam adds for a light of
// intensity 1 looking straight into the projector's image.
const float DENSITY = 0.06;
// World units over which a slice fades in front of a surface.
const float SOFT = 1.2;

float luminance(vec4 texel)
{
    return dot(texel.rgb, vec3(0.2126, 0.7152, 0.0722)) * texel.a;
}

// The slice's contribution before the image and the shadow: the light's
// colour, the haze crossed between two slices along this view ray, the
// cross-section, the falloff along the cone and toward its rim, and the fade
// against the G-buffer (a surface in front hides the slice; one just behind
// softens it; empty G-buffer pixels, cleared to normal (0, 0, 1) and depth
// 1, hide nothing). rimStart is where the rim fade begins (0 axis, 1 ring).
vec3 sliceHaze(float rimStart)
{
    float depth = -viewPosition.z;
    vec4 surface = texelFetch(normal_depth, ivec2(gl_FragCoord.xy), 0);
    bool empty = surface == vec4(0.0, 0.0, 1.0, 1.0);
    float soft = empty ? 1.0 : clamp((surface.w - depth) / SOFT, 0.0, 1.0);
    if (soft <= 0.0) return vec3(0.0);

    // A ray crosses each gap between slices once; the slant lengthens the
    // path through it. Capped, so slices seen edge-on do not flare.
    vec3 ray = normalize(viewPosition);
    float slant = 1.0 / max(abs(dot(ray, normalize(viewAxis))), 0.3);

    vec2 q = sliceUV * 2.0 - 1.0;
    float rho = length(q) * 0.70710678;
    float rim = 1.0 - smoothstep(rimStart, 1.0, rho);
    float section = luminance(texture(shape, sliceUV));
    float a = clamp(along, 0.0, 1.0);
    float falloff = (1.0 - smoothstep(0.7, 1.0, a)) * (0.45 + 0.55 / (1.0 + 3.0 * a * a));

    // Where the beam meets a surface the haze picks up a little of it.
    vec3 contact = vec3(1.0);
    if (!empty) {
        float near = 1.0 - clamp((surface.w - depth) / (2.0 * SOFT), 0.0, 1.0);
        contact += 0.5 * near * texelFetch(diffuse_specular, ivec2(gl_FragCoord.xy), 0).rgb;
    }
    return lightColor * contact * (DENSITY * sliceStep * slant * rim * section * falloff * soft);
}
