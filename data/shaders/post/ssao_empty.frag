#version 330 core
// The occlusion's answer for a pixel without a surface: the lit image as it is.
uniform sampler2D color_buffer;

in vec2 uv;
out vec4 fragColor;

void main()
{
    fragColor = texelFetch(color_buffer, ivec2(gl_FragCoord.xy), 0);
}
