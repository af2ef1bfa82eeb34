#version 400 core
// Spot light with a shadow map.
#include <deferred/include/light_common.glsl>
#include <deferred/include/light_cone.glsl>
#include <deferred/include/light_shadow.glsl>

void main()
{
    Surface s;
    bool surface = readSurface(s);
    ConeLight c;
    bool reached = coneLight(s, c) && surface;
    if (!reached) discard;
    // A discarded pixel still runs along with its block: reached keeps it
    // out of the filter's loop.
    float lit = shadowFactor(s, c.l, c.distance, reached);
    if (lit <= 0.0) discard;
    fragColor = vec4(shade(s, c.l, lightColor * (c.attenuation * lit)), 0.0);
}
