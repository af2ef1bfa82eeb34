#version 330 core
// Night sky: the composite's unit quad (0..1) over the whole frame.
in vec2 POSITION;

out vec2 ndc;

void main()
{
    ndc = POSITION * 2.0 - 1.0;
    gl_Position = vec4(ndc, 0.0, 1.0);
}
