// Shadow-map lookup of the shadow variants. "ShadowMatrix" takes camera view
// space to shadow-map coordinates (0..1 with depth); the map holds the depth
// of the casters' back faces (drawn with front faces culled and a polygon
// offset), so lit front faces sit well in front of what the map stores.
uniform sampler2D shadowmap;
uniform mat4 ShadowMatrix;

// Fraction of light reaching position (0 shadowed .. 1 lit). The position is
// pushed out along the normal by about two shadow texels at its distance from
// the light, more at grazing angles: that removes acne without the constant
// depth bias that detaches shadows from their casters. A 4 x 4 tent of depth
// comparisons, weighted by the sub-texel position, filters the edge. Points
// outside the map's frustum are lit. A pixel the light does not reach
// (needed false) takes no part and gets an undefined value.
//
// The 16 depths come in four gathers of 2 x 2 texels. A gather centred on a
// texel corner reads the texels around it, and past the map's border it reads
// what the sampler's wrap mode gives: the shadow maps are render targets,
// clamped to their edge, so a tent reaching over the border repeats the edge
// texels, as a clamped texel address would. Each gather and its four
// comparisons is one turn of a loop that a pixel taking no part leaves after
// the first: a rasteriser that shades blocks of pixels together can then skip
// the other three for a block the light's bound covers but its cone misses,
// where a branch would be run for the whole block anyway. Needs GLSL 4.00
// (textureGather).
float shadowFactor(Surface s, vec3 l, float lightDistance, bool needed)
{
    float ndl = clamp(dot(s.normal, l), 0.0, 1.0);
    vec3 p = s.position + s.normal * (lightDistance * 0.0015 * (1.5 - ndl));
    vec4 h = ShadowMatrix * vec4(p, 1.0);
    vec3 c = h.xyz / h.w;
    bool inMap = h.w > 0.0 && c.x > 0.0 && c.y > 0.0 && c.x < 1.0 && c.y < 1.0 && c.z < 1.0;
    vec2 size = vec2(textureSize(shadowmap, 0));
    vec2 t = c.xy * size - 0.5;
    vec2 base = floor(t);
    vec2 f = t - base;
    // Texel rows base - 1 .. base + 2 and columns likewise, weighted 1 - f, 1,
    // 1, f along each axis. The gather at the corner (base + 2a, base + 2b)
    // returns columns 2a, 2a + 1 of rows 2b, 2b + 1 as (2a, 2b + 1),
    // (2a + 1, 2b + 1), (2a + 1, 2b), (2a, 2b) in x, y, z, w.
    float lit = 0.0;
    bool filtered = needed && inMap;
    for (int k = 0; filtered && k < 4; ++k) {
        int a = k & 1;
        int b = k >> 1;
        vec2 wx = a == 0 ? vec2(1.0 - f.x, 1.0) : vec2(1.0, f.x);
        vec2 wy = b == 0 ? vec2(1.0 - f.y, 1.0) : vec2(1.0, f.y);
        vec4 g = textureGather(shadowmap, (base + vec2(2 * a, 2 * b)) / size);
        vec4 passes = step(vec4(c.z - 0.00002), g);
        lit += dot(passes, vec4(wx.x * wy.y, wx.y * wy.y, wx.y * wy.x, wx.x * wy.x));
    }
    return filtered ? lit / 9.0 : 1.0;
}
