#version 330 core
// A dust mote: the round "particle" sprite, faded softly where the mote
// comes close to (or passes behind) the surface the G-buffer holds, so motes
// never cut hard edges into walls; where the G-buffer is empty (cleared to
// normal (0, 0, 1), depth 1) nothing fades it.
uniform sampler2D particle;
uniform sampler2D normal_depth;

flat in vec3 moteColor;
flat in float moteDepth;

out vec4 fragColor;

const float SOFT = 0.6;  // world units of fade in front of a surface

void main()
{
    vec4 sprite = texture(particle, gl_PointCoord);
    vec4 surface = texelFetch(normal_depth, ivec2(gl_FragCoord.xy), 0);
    bool empty = surface == vec4(0.0, 0.0, 1.0, 1.0);
    float soft = empty ? 1.0 : clamp((surface.w - moteDepth) / SOFT, 0.0, 1.0);
    vec3 c = moteColor * sprite.rgb * sprite.a * soft;
    fragColor = vec4(c, 0.0);
}
