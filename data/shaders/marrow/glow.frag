#version 330 core
// The street's own light, added to the lit image: lit windows, shop fronts
// and lamp diffusers shine with the colour of their tile in the street's
// atlas (the same coordinates "marrow/street" reads) times "intensity".
// The light accumulation has no depth buffer, so the G-buffer's linear
// depth stands in for the depth test: a fragment counts where it lies on
// the surface the G-buffer holds (within a small tolerance that grows with
// distance), not behind something nearer.
uniform sampler2D diffuse;
uniform sampler2D normal_depth;
uniform float intensity = 1.0;

in vec2 uv;
in float viewDepth;

out vec4 fragColor;

const float GRID = 4.0;
const float STRIDE = 256.0;
const float ATLAS = 2048.0;
const float MAX_STEP = 16.0 / ATLAS;

void main()
{
    vec4 surface = texelFetch(normal_depth, ivec2(gl_FragCoord.xy), 0);
    if (surface == vec4(0.0, 0.0, 1.0, 1.0) || viewDepth > surface.w * 1.004 + 0.04) discard;

    float tile = floor(uv.x / STRIDE + 0.5);
    vec2 local = vec2(uv.x - tile * STRIDE, uv.y);
    vec2 gx = dFdx(local) / GRID, gy = dFdy(local) / GRID;
    float longest = max(length(gx), length(gy));
    if (longest > MAX_STEP) {
        gx *= MAX_STEP / longest;
        gy *= MAX_STEP / longest;
    }
    float inset = 0.5 * max(longest * ATLAS, 1.0) / 512.0;
    vec2 cell = vec2(mod(tile, GRID), floor(tile / GRID));
    vec2 st = (cell + clamp(fract(local), inset, 1.0 - inset)) / GRID;
    vec3 light = textureGrad(diffuse, st, gx, gy).rgb;
    // Squared: the brightest parts of a room (the lamp, the gap in the
    // curtains) carry the glow, the shaded parts stay dim.
    fragColor = vec4(light * light * intensity, 0.0);
}
