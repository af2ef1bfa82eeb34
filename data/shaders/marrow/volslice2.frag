#version 330 core
// Light cone through the light's projector and shadow map: the image comes
// from "TextureMatrix" (camera view space to the projector's image, exactly
// as the projective light reads it) and "shadowmap" through "ShadowMatrix"
// cuts the shadows of what stands in the beam out of the haze. A zero
// ShadowMatrix means the light has no shadow map.
//
// Each slice lights the stretch of its pixel's view ray that it stands for:
// from its plane back toward the camera to the previous plane (or to the
// camera, when the camera stands between the two), cut at the near and far
// planes, at the G-buffer's surface and to the beam. The haze is integrated
// along that stretch with a few jittered samples, so a beam seen from its
// side, where a ray crosses few planes inside it, is as continuous as one
// seen face-on; the vertex stage makes each slice cover every pixel whose
// stretch can pass through the beam.
#include <marrow/include/volslice_common.glsl>
#include <marrow/include/volslice_edges.glsl>

uniform mat4 TextureMatrix;
uniform mat4 ShadowMatrix;
uniform sampler2D shadowmap;
uniform mat4 ModelViewMatrixInverse;
uniform mat4 ProjectionMatrix;

flat in float sliceSpread;
flat in vec3 slabSupport;

// Samples per stretch: one for a stretch shorter than half the beam's
// radius, up to this many across the beam.
const int MAX_SAMPLES = 2;

// One shadow-map texel at position: the slices sample the map at scattered
// points along each ray, which softens the shadows' edges more than a
// filtered lookup per sample would.
float sliceShadow(vec3 position)
{
    vec4 h = ShadowMatrix * vec4(position, 1.0);
    if (h.w <= 0.0) return 1.0;
    vec3 c = h.xyz / h.w;
    if (c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    ivec2 size = textureSize(shadowmap, 0);
    return c.z - 0.0005 <= texelFetch(shadowmap, ivec2(c.xy * vec2(size)), 0).r ? 1.0 : 0.0;
}

// The part of the ray's range [t0, t1] (light-space point origin + t * ray)
// whose x and y stay within the disc (centre, radius).
vec2 withinDisc(vec2 range, vec3 origin, vec3 ray, vec3 disc)
{
    vec2 o = origin.xy - disc.xy;
    float a = dot(ray.xy, ray.xy);
    float b = dot(o, ray.xy);
    float c = dot(o, o) - disc.z * disc.z;
    if (a <= 1e-12 * c * c) return c <= 0.0 ? range : vec2(1.0, 0.0);
    float d = b * b - a * c;
    if (d < 0.0) return vec2(1.0, 0.0);
    float s = sqrt(d);
    return vec2(max(range.x, (-b - s) / a), min(range.y, (-b + s) / a));
}

// The haze at one point of the stretch (view position p, light-space point
// l, view depth), before the light's colour and the density.
vec3 hazeAt(vec3 p, vec3 l, float depth, vec4 surface, bool empty, vec3 under)
{
    if (l.z <= 0.0) return vec3(0.0);
    vec4 t = TextureMatrix * vec4(p, 1.0);
    if (t.w >= 0.0) return vec3(0.0);
    // The projected image is round ("circle" falls off from its centre and
    // is below a tenth of it past 0.7 of its radius): the faint outer ring,
    // nearly half of the beam's cross-section, is never read, and the haze
    // fades toward it from well inside, so no slice shows its edge.
    vec2 uv = t.xy / t.w;
    float r = 2.0 * length(uv - 0.5);
    if (r >= BEAM_EDGE) return vec3(0.0);
    float edge = 1.0 - smoothstep(0.25, BEAM_EDGE, r);
    // The cross-section, the rim and the falloff along the cone, in the
    // slice coordinates of the point's own height. Both images are soft
    // discs, read at their full size: the samples are scattered along the
    // rays, so a lookup has no derivatives to choose a level from, and a level
    // worked out per pixel from its footprint cost an eighth of the slices'
    // time for no difference in the beams as the breakdown shows them.
    vec2 q = l.xy / (sliceSpread * l.z);
    float rho = length(q) * 0.70710678;
    float rim = 1.0 - smoothstep(0.6, 1.0, rho);
    float section = luminance(textureLod(shape, q * 0.5 + 0.5, 0.0));
    vec4 texel = textureLod(volume, uv, 0.0);
    float a = clamp(l.z / volLength, 0.0, 1.0);
    float falloff = (1.0 - smoothstep(0.7, 1.0, a)) * (0.45 + 0.55 / (1.0 + 3.0 * a * a));
    // A surface just behind the point softens it and lends it a little of
    // its colour.
    float gap = surface.w - depth;
    float soft = empty ? 1.0 : clamp(gap / SOFT, 0.0, 1.0);
    vec3 contact = vec3(1.0);
    if (!empty && gap < 2.0 * SOFT) contact += 0.5 * (1.0 - gap / (2.0 * SOFT)) * under;
    float lit = sliceShadow(p);
    return contact * texel.rgb * (texel.a * edge * rim * section * falloff * soft * lit);
}

void main()
{
    // The pixel's ray: view position t * ray (t = 1 on the slice), light-space
    // position origin + t * lightRay.
    vec3 ray = viewPosition;
    vec3 origin = ModelViewMatrixInverse[3].xyz;
    vec3 lightRay = mat3(ModelViewMatrixInverse) * ray;
    float plane = along * volLength;
    float toPlane = plane - origin.z;
    float tPlane = toPlane / lightRay.z;
    float tBack = (plane - sign(toPlane) * sliceStep - origin.z) / lightRay.z;
    // View depth per unit of t; the camera's near and far planes.
    float depthRate = -ray.z;
    float near = ProjectionMatrix[3][2] / (ProjectionMatrix[2][2] - 1.0);
    float far = ProjectionMatrix[3][2] / (ProjectionMatrix[2][2] + 1.0);
    vec2 range = vec2(max(tBack, near / depthRate), min(tPlane, far / depthRate));
    // Within the cone's length.
    vec2 ends = (vec2(0.0, volLength) - origin.z) / lightRay.z;
    range = vec2(max(range.x, min(ends.x, ends.y)), min(range.y, max(ends.x, ends.y)));
    // In front of the surface; empty pixels (normal (0, 0, 1), depth 1)
    // hide nothing.
    vec4 surface = texelFetch(normal_depth, ivec2(gl_FragCoord.xy), 0);
    bool empty = surface == vec4(0.0, 0.0, 1.0, 1.0);
    if (!empty) range.y = min(range.y, surface.w / depthRate);
    // Inside the beam.
    if (slabSupport.z < 0.0) discard;
    range = withinDisc(range, origin, lightRay, slabSupport);
    if (!(tPlane > 0.0) || !(range.y > range.x)) discard;

    vec3 under = texelFetch(diffuse_specular, ivec2(gl_FragCoord.xy), 0).rgb;
    float span = range.y - range.x;
    int count = clamp(int(ceil(2.0 * span * length(lightRay) / max(slabSupport.z, 1e-6))), 1, MAX_SAMPLES);
    // Interleaved gradient noise spreads each pixel's samples over its
    // stretch, so neighbouring pixels sample different points.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    vec3 sum = vec3(0.0);
    for (int k = 0; k < MAX_SAMPLES; ++k) {
        if (k >= count) break;
        float t = range.x + span * (float(k) + jitter) / float(count);
        float depth = t * depthRate;
        sum += hazeAt(t * ray, origin + t * lightRay, depth, surface, empty, under);
    }
    float path = span * length(ray);
    fragColor = vec4(lightColor * sum * (DENSITY * path / float(count)), 0.0);
}
