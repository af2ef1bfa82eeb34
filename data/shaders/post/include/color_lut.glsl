// The colour look-up of the composite: "color_lut", a 16 x 16 x 16 table laid
// out as sixteen 16 x 16 slices of blue side by side (256 x 16; red along a
// slice, green up it).
#ifndef POST_COLOR_LUT_GLSL
#define POST_COLOR_LUT_GLSL

uniform sampler2D color_lut;

// Trilinear read of the table: within a slice the texture's own bilinear
// filter does red and green (coordinates on texel centres, so a read never
// reaches into the next slice), and the two slices around blue are mixed.
// Needs linear filtering on "color_lut"; level 0 is read whatever mipmaps the
// texture has.
vec3 lookUp(vec3 c)
{
    vec3 p = clamp(c, 0.0, 1.0) * 15.0;
    float blue = floor(p.z);
    float nextBlue = min(blue + 1.0, 15.0);
    vec2 inSlice = (p.xy + 0.5) / vec2(256.0, 16.0);
    vec3 lo = textureLod(color_lut, inSlice + vec2(blue / 16.0, 0.0), 0.0).rgb;
    vec3 hi = textureLod(color_lut, inSlice + vec2(nextBlue / 16.0, 0.0), 0.0).rgb;
    return mix(lo, hi, p.z - blue);
}

#endif
