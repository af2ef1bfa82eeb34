#version 330 core
// End text: the composite's unit quad (0..1) stretched over the frame.
in vec2 POSITION;

out vec2 uv;

void main()
{
    uv = POSITION;
    gl_Position = vec4(POSITION * 2.0 - 1.0, 0.0, 1.0);
}
