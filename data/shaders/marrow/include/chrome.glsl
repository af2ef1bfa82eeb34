// Polished chrome for the G-buffer, shared by "marrow/head" and "marrow/pin".
// The deferred lights multiply what is written as albedo, so the chrome
// writes what it mirrors: a dark room seen in the reflected direction, with
// the room's own frame (the head and the room turn together, so the room
// stands still around the metal) and a Schlick Fresnel that brightens the
// grazing edge toward full reflection. The specular level is near 1, so every
// light leaves a small hard highlight and the ambient pass adds its studio.
//
// The room as a mirror sees it: a near-black floor with warm pools where the
// projectors land, a pale band where floor meets wall, dim cold walls broken
// by tall window slits of teal, a dark ceiling with one warm lamp strip.
const float PI = 3.14159265;

float chromeBand(float x, float centre, float width, float soft)
{
    return 1.0 - smoothstep(width, width + soft, abs(x - centre));
}

vec3 darkRoom(vec3 r)
{
    r = normalize(r);
    float azimuth = atan(r.x, r.z);
    float y = r.y;
    // Floor: dark boards, a warm pool below and to the front.
    vec3 floorColor = vec3(0.030, 0.026, 0.024);
    float pool = pow(max(dot(r, normalize(vec3(0.25, -1.0, 0.45))), 0.0), 6.0);
    floorColor += vec3(0.55, 0.30, 0.10) * pool * 0.5;
    // Walls: cold and dim, brighter near the horizon.
    vec3 wallColor = mix(vec3(0.05, 0.075, 0.09), vec3(0.012, 0.016, 0.022), smoothstep(0.0, 0.6, y));
    // Window slits at four azimuths: tall, thin, cold.
    float slits = 0.0;
    for (int k = 0; k < 4; ++k) {
        float a = -2.6 + 1.55 * float(k) + 0.2 * sin(float(k) * 3.1);
        float d = abs(mod(azimuth - a + PI, 2.0 * PI) - PI);
        slits += chromeBand(d, 0.0, 0.035 + 0.02 * float(k & 1), 0.02) * chromeBand(y, 0.22, 0.2, 0.05);
    }
    wallColor += vec3(0.35, 0.85, 0.92) * slits * 0.85;
    // Ceiling: near black, one warm lamp strip across.
    vec3 ceilingColor = vec3(0.008, 0.009, 0.012);
    ceilingColor += vec3(1.0, 0.62, 0.25) * chromeBand(r.x / max(y, 0.05), 0.0, 0.08, 0.05) *
                    smoothstep(0.55, 0.75, y) * 0.6;
    vec3 c = y < 0.0 ? mix(wallColor, floorColor, smoothstep(0.0, 0.06, -y))
                     : mix(wallColor, ceilingColor, smoothstep(0.45, 0.7, y));
    // Where floor meets wall the haze catches the light: a pale line.
    c += vec3(0.30, 0.34, 0.36) * chromeBand(y, -0.015, 0.006, 0.03);
    return c;
}

// The albedo and specular level of chrome at a surface whose view-space
// normal is n, seen along the view-space ray v (eye to surface), with tint
// the metal's own colour and smudge its polish (1 mirror, 0 dull).
vec4 chromeSurface(vec3 n, vec3 v, mat3 viewToRoom, vec3 tint, float smudge)
{
    vec3 r = viewToRoom * reflect(v, n);
    float ndv = clamp(dot(n, -v), 0.0, 1.0);
    float f0 = 0.62;
    float fresnel = f0 + (1.0 - f0) * pow(1.0 - ndv, 5.0);
    vec3 mirrored = darkRoom(r);
    // A dull smudge mirrors a blurred, greyer room.
    mirrored = mix(vec3(dot(mirrored, vec3(0.33))) * 0.8 + 0.02, mirrored, smudge);
    vec3 albedo = mirrored * tint * fresnel * 1.6;
    return vec4(clamp(albedo, 0.0, 1.0), mix(0.55, 1.0, smudge));
}
