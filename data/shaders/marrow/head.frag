#version 330 core
// The chrome head's G-buffer: what the metal mirrors as albedo, the polish as
// the specular level, the view-space normal and linear depth. "bump" adds
// the fine relief of the polished metal, "diffuse" its faint colour and
// smudges, "specular" where the polish is dull.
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
        vec3 relief = texture(bump, uv * 3.0).xyz * 2.0 - 1.0;
        relief.xy *= 0.25;
        vec3 bumped = mat3(t, b, n) * relief;
        float bl = length(bumped);
        if (bl > 1e-5) n = bumped / bl;
    }
    vec3 tint = mix(vec3(0.92, 0.95, 1.0), texture(diffuse, uv * 3.0).rgb * 1.3, 0.25);
    float polish = clamp(texture(specular, uv * 3.0).r * 1.4, 0.0, 1.0);
    vec3 v = normalize(viewPosition);
    diffuseSpecular = chromeSurface(n, v, viewToWorld, tint, polish);
    normalDepth = vec4(n, -viewPosition.z);
}
