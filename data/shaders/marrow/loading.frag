#version 330 core
// End text: the picture "loading" added over the lit frame, scaled by "fade"
// (0 nothing .. 1 full).
uniform sampler2D loading;
uniform float fade;

in vec2 uv;

out vec4 fragColor;

void main()
{
    vec4 texel = texture(loading, uv);
    fragColor = vec4(texel.rgb * texel.a * clamp(fade, 0.0, 1.0), 0.0);
}
