#version 330 core
// G-buffer writer of the Tunnel street: "deferred/geometry_dot3" reading
// its maps from the street's atlas, a 4 x 4 grid of tiles that each repeat
// on their own. A vertex names its tile in u (tile times 256 on top of a
// coordinate within 128 of zero); the coordinate is wrapped inside the
// tile, and the mip level comes from the unwrapped coordinate so the wrap
// leaves no seam. The level is capped so a tile never reads its neighbours'
// texels.
//   attachment 0 ("diffuse_specular"): rgb albedo, a specular level;
//   attachment 1 ("normal_depth"): xyz unit view-space normal, w linear depth.
uniform sampler2D diffuse;
uniform sampler2D bump;
uniform vec4 diffuseTint = vec4(1.0);
uniform float specularLevel = 1.0;
uniform float bumpStrength = 1.0;

in vec3 viewPosition;
in vec3 viewNormal;
in vec3 viewTangent;
in float tangentSign;
in vec2 uv;

layout(location = 0) out vec4 diffuseSpecular;
layout(location = 1) out vec4 normalDepth;

const float GRID = 4.0;
const float STRIDE = 256.0;
// A tile is 512 texels of a 2048 atlas: at most level 4 (32 texels a tile),
// and half a texel of the level in use kept clear of the tile's edge.
const float ATLAS = 2048.0;
const float MAX_STEP = 16.0 / ATLAS;

vec2 atlasCoord(vec2 local, float tile, float inset)
{
    vec2 cell = vec2(mod(tile, GRID), floor(tile / GRID));
    return (cell + clamp(fract(local), inset, 1.0 - inset)) / GRID;
}

void main()
{
    float tile = floor(uv.x / STRIDE + 0.5);
    vec2 local = vec2(uv.x - tile * STRIDE, uv.y);
    vec2 gx = dFdx(local) / GRID, gy = dFdy(local) / GRID;
    float longest = max(length(gx), length(gy));
    if (longest > MAX_STEP) {
        gx *= MAX_STEP / longest;
        gy *= MAX_STEP / longest;
    }
    float texels = max(longest * ATLAS, 1.0);
    vec2 st = atlasCoord(local, tile, 0.5 * texels / 512.0);

    vec3 n = normalize(viewNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 t = viewTangent - n * dot(n, viewTangent);
    float tl = length(t);
    if (tl > 1e-5) {
        t /= tl;
        vec3 b = cross(n, t) * tangentSign;
        vec3 tangentNormal = textureGrad(bump, st, gx, gy).xyz * 2.0 - 1.0;
        tangentNormal.xy *= bumpStrength;
        vec3 bumped = mat3(t, b, n) * tangentNormal;
        float bl = length(bumped);
        if (bl > 1e-5) n = bumped / bl;
    }
    vec4 albedo = textureGrad(diffuse, st, gx, gy);
    diffuseSpecular = vec4(albedo.rgb * diffuseTint.rgb, clamp(albedo.a * specularLevel, 0.0, 1.0));
    normalDepth = vec4(n, -viewPosition.z);
}
