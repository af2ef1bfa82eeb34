#version 330 core
// A pin's G-buffer: chrome steel along the shaft, the bead polished steel or
// (for a few pins) amber glass. The pin mesh's texture coordinate v runs
// from the tip (0) to the bead's top (1); the bead starts at 0.8.
#include <marrow/include/chrome.glsl>

uniform sampler2D diffuse;
uniform sampler2D specular;
uniform sampler2D bump;

in vec3 viewPosition;
in vec3 viewNormal;
in vec3 viewTangent;
in float tangentSign;
in vec2 uv;
flat in mat3 viewToWorld;
flat in float warm;

layout(location = 0) out vec4 diffuseSpecular;
layout(location = 1) out vec4 normalDepth;

void main()
{
    vec3 n = normalize(viewNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 t = viewTangent - n * dot(n, viewTangent);
    float tl = length(t);
    if (tl > 1e-5) {
        t /= tl;
        vec3 b = cross(n, t) * tangentSign;
        vec3 relief = texture(bump, uv * vec2(1.0, 4.0)).xyz * 2.0 - 1.0;
        relief.xy *= 0.2;
        vec3 bumped = mat3(t, b, n) * relief;
        float bl = length(bumped);
        if (bl > 1e-5) n = bumped / bl;
    }
    float bead = step(0.8, uv.y);
    vec3 steel = mix(vec3(0.78, 0.82, 0.88), texture(diffuse, uv).rgb, 0.2);
    vec3 amber = vec3(1.0, 0.55, 0.16);
    vec3 tint = mix(steel, amber, bead * warm);
    float polish = clamp(texture(specular, uv).r * 1.3 + bead * 0.3, 0.0, 1.0);
    vec3 v = normalize(viewPosition);
    vec4 surface = chromeSurface(n, v, viewToWorld, tint, polish);
    // The glass bead glows a little from within, so it reads in the dark;
    // the thin shaft is a little less polished, so a light draws a line
    // along it instead of a point.
    surface.rgb = max(surface.rgb, amber * 0.35 * bead * warm);
    surface.a = mix(0.72, surface.a, bead);
    diffuseSpecular = surface;
    normalDepth = vec4(n, -viewPosition.z);
}
