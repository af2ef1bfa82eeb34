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
// outside the map's frustum are lit.
//
// The 16 depths come in four gathers of 2 x 2 texels. A gather centred on a
// texel corner reads the texels around it, and past the map's border it reads
// what the sampler's wrap mode gives: the shadow maps are render targets,
// clamped to their edge, so a tent reaching over the border repeats the edge
// texels, as a clamped texel address would. Needs GLSL 4.00 (textureGather).
float shadowFactor(Surface s, vec3 l, float lightDistance)
{
    float ndl = clamp(dot(s.normal, l), 0.0, 1.0);
    vec3 p = s.position + s.normal * (lightDistance * 0.0015 * (1.5 - ndl));
    vec4 h = ShadowMatrix * vec4(p, 1.0);
    if (h.w <= 0.0) return 1.0;
    vec3 c = h.xyz / h.w;
    if (c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    vec2 size = vec2(textureSize(shadowmap, 0));
    vec2 t = c.xy * size - 0.5;
    vec2 base = floor(t);
    vec2 f = t - base;
    // Texel rows base - 1 .. base + 2 (j) and columns likewise (i): each gather
    // at the corner (base + 2a, base + 2b) returns (i, j) = (2a, 2b + 1),
    // (2a + 1, 2b + 1), (2a + 1, 2b), (2a, 2b) in x, y, z, w.
    float stored[16];
    for (int b = 0; b < 2; ++b) {
        for (int a = 0; a < 2; ++a) {
            vec4 g = textureGather(shadowmap, (base + vec2(2 * a, 2 * b)) / size);
            int at = 8 * b + 2 * a;
            stored[at] = g.w;
            stored[at + 1] = g.z;
            stored[at + 4] = g.x;
            stored[at + 5] = g.y;
        }
    }
    float wx[4] = float[4](1.0 - f.x, 1.0, 1.0, f.x);
    float wy[4] = float[4](1.0 - f.y, 1.0, 1.0, f.y);
    float lit = 0.0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            lit += wx[i] * wy[j] * (c.z - 0.00002 <= stored[4 * j + i] ? 1.0 : 0.0);
        }
    }
    return lit / 9.0;
}
