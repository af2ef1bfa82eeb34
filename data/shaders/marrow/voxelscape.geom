#version 420 core
// Voxel capture: every grid cell a triangle touches becomes one captured
// point "voxel" = (cell centre in world space, cube edge length). The grid
// is cell = floor(worldPosition / vsSize + vsCenter): cells vsSize wide,
// shifted by vsCenter cells. Rasterisation is off; only the capture counts.
//
// Coverage is conservative, so no holes open between cells: the triangle is
// walked in the plane of its dominant axis (where it is at most 45 degrees
// steep), every cell column whose square meets it is visited, and every cell
// the triangle's plane crosses inside that part of the square is written,
// one to three per column.
//
// One triangle may write at most 8 invocations x 256 points. A triangle
// with more columns than that (85 per invocation, room for three cells
// each) is walked on a coarser grid, two, four, ... cells wide, aligned with
// the fine one; its points say so in their fourth value, so the cubes drawn
// for it are as wide and still close the surface. Eight invocations hold
// every triangle of the parts' meshes at their sizes on the fine grid; each
// costs its start-up even with no column to walk, so there are no more, and
// a triangle small enough for one (most of them) is left to the first.
//
// Cells whose cube lies wholly behind the camera (camPos, looking along the
// unit camDir) are not written; a zero camDir keeps everything.
//
// A cell many triangles meet is written once: before writing a fine cell the
// invocation claims it in "claims", a table of claimSlots words (a power of
// two) cleared for every pass, by compare-and-swap of the cell's key into the
// slot its key hashes to (or the next few). The key holds the cell exactly
// for the 1024 cells about the camera's on each axis; a cell beyond them, a
// table crowded where it hashes, and a pass without a table (claimSlots 0)
// write the cell anyway: a cube drawn twice costs less than a hole.
layout(triangles, invocations = 8) in;
layout(points, max_vertices = 256) out;

uniform vec3 camPos;
uniform vec3 camDir;
uniform vec3 vsCenter;
uniform float vsSize;
uniform int claimSlots;
layout(r32ui, binding = 0) uniform coherent uimageBuffer claims;

in vec3 worldPosition[];

out vec4 voxel;

const int INVOCATIONS = 8;
const int MAX_POINTS = 256;
const int COLUMNS_PER_INVOCATION = MAX_POINTS / 3;
const int MAX_COLUMNS = INVOCATIONS * COLUMNS_PER_INVOCATION;
const float HALF_DIAGONAL = 0.8660254;

// The triangle in walk coordinates: u, v across the dominant axis, w along it.
vec3 P[3];
// The plane: w = planeW + planeU * u + planeV * v.
float planeW, planeU, planeV;
float minW, maxW;

const int CLAIM_REACH = 512;
const int CLAIM_PROBES = 8;

// True when this invocation is to write the fine cell (grid indices).
bool claimCell(ivec3 cell)
{
    if (claimSlots <= 0) return true;
    ivec3 r = cell - (ivec3(floor(camPos / vsSize + vsCenter)) - CLAIM_REACH);
    if (any(lessThan(r, ivec3(0))) || any(greaterThanEqual(r, ivec3(2 * CLAIM_REACH)))) return true;
    uint key = (uint(r.x) | (uint(r.y) << 10) | (uint(r.z) << 20)) + 1u;
    uint mask = uint(claimSlots - 1);
    uint slot = (key * 2654435761u) >> 7;
    for (int probe = 0; probe < CLAIM_PROBES; ++probe) {
        uint seen = imageAtomicCompSwap(claims, int((slot + uint(probe)) & mask), 0u, key);
        if (seen == 0u) return true;
        if (seen == key) return false;
    }
    return true;
}

// Reorders a grid-space point into (u, v, w) for dominant axis d, and back.
vec3 toWalk(vec3 p, int d)
{
    return d == 0 ? p.yzx : (d == 1 ? p.zxy : p);
}

vec3 fromWalk(vec3 p, int d)
{
    return d == 0 ? p.zxy : (d == 1 ? p.yzx : p);
}

// First and last cell index of the interval [lo, hi], widened by a
// thousandth of a cell so that rounding never opens a gap where a triangle
// edge runs along a cell boundary (a cell the triangle only touches may be
// written).
const float SLACK = 1e-3;

ivec2 cellRange(float lo, float hi)
{
    int first = int(floor(lo - SLACK));
    return ivec2(first, max(int(ceil(hi + SLACK)) - 1, first));
}

// The u extent of the triangle inside the strip y0 <= v <= y1 (scale m).
vec2 stripSpan(float y0, float y1, float m)
{
    vec2 span = vec2(1e30, -1e30);
    for (int i = 0; i < 3; ++i) {
        vec2 a = P[i].xy / m;
        vec2 b = P[(i + 1) % 3].xy / m;
        if (a.y >= y0 && a.y <= y1) span = vec2(min(span.x, a.x), max(span.y, a.x));
        if (a.y != b.y) {
            for (int k = 0; k < 2; ++k) {
                float y = k == 0 ? y0 : y1;
                if ((a.y - y) * (b.y - y) <= 0.0) {
                    float u = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
                    span = vec2(min(span.x, u), max(span.y, u));
                }
            }
        }
    }
    return span;
}

ivec2 rowRange(float m)
{
    float lo = min(P[0].y, min(P[1].y, P[2].y)) / m;
    float hi = max(P[0].y, max(P[1].y, P[2].y)) / m;
    return cellRange(lo, hi);
}

// Columns the triangle meets at scale m; stops counting past limit.
int countColumns(float m, int limit)
{
    ivec2 rows = rowRange(m);
    int columns = 0;
    for (int j = rows.x; j <= rows.y && columns <= limit; ++j) {
        vec2 span = stripSpan(float(j), float(j + 1), m);
        if (span.x > span.y) continue;
        ivec2 c = cellRange(span.x, span.y);
        columns += c.y - c.x + 1;
    }
    return columns;
}

void main()
{
    float size = vsSize;
    if (!(size > 0.0)) return;
    vec3 g[3];
    for (int i = 0; i < 3; ++i) {
        g[i] = worldPosition[i] / size + vsCenter;
        if (any(isnan(g[i])) || any(isinf(g[i]))) return;
    }
    vec3 e1 = g[1] - g[0];
    vec3 e2 = g[2] - g[0];
    vec3 n = cross(e1, e2);
    // A triangle without area shows nothing when drawn; it covers nothing here.
    if (dot(n, n) <= 1e-12 * dot(e1, e1) * dot(e2, e2)) return;
    vec3 an = abs(n);
    int d = (an.x >= an.y && an.x >= an.z) ? 0 : (an.y >= an.z ? 1 : 2);
    vec3 wn = toWalk(n, d);
    for (int i = 0; i < 3; ++i) P[i] = toWalk(g[i], d);
    planeU = -wn.x / wn.z;
    planeV = -wn.y / wn.z;
    planeW = P[0].z - planeU * P[0].x - planeV * P[0].y;
    minW = min(P[0].z, min(P[1].z, P[2].z));
    maxW = max(P[0].z, max(P[1].z, P[2].z));

    // A triangle whose bounding square of columns fits one invocation's
    // output (most of them: the meshes are fine) is walked by the first
    // invocation alone; the others leave before counting its columns.
    ivec2 boxRows = rowRange(1.0);
    ivec2 boxColumns = cellRange(min(P[0].x, min(P[1].x, P[2].x)), max(P[0].x, max(P[1].x, P[2].x)));
    bool small = (boxRows.y - boxRows.x + 1) * (boxColumns.y - boxColumns.x + 1) <= COLUMNS_PER_INVOCATION;
    if (small && gl_InvocationID > 0) return;

    // The finest scale whose columns fit the output of all invocations.
    float m = 1.0;
    int columns = 0;
    for (int level = 0; level < 24; ++level) {
        ivec2 rows = rowRange(m);
        if (rows.y - rows.x < MAX_COLUMNS) {
            columns = countColumns(m, MAX_COLUMNS);
            if (columns <= MAX_COLUMNS) break;
        }
        m *= 2.0;
    }
    columns = min(columns, MAX_COLUMNS);

    float edge = m * size;
    // Wholly behind the camera: nothing to write.
    float ahead = -1e30;
    for (int i = 0; i < 3; ++i) ahead = max(ahead, dot(worldPosition[i] - camPos, camDir));
    if (ahead < -2.0 * HALF_DIAGONAL * edge) return;

    int first = small ? 0 : columns * gl_InvocationID / INVOCATIONS;
    int last = small ? columns : columns * (gl_InvocationID + 1) / INVOCATIONS;
    if (first >= last) return;

    ivec2 rows = rowRange(m);
    int column = 0;
    int written = 0;
    for (int j = rows.x; j <= rows.y && column < last; ++j) {
        float y0 = float(j), y1 = float(j + 1);
        vec2 span = stripSpan(y0, y1, m);
        if (span.x > span.y) continue;
        ivec2 c = cellRange(span.x, span.y);
        int count = c.y - c.x + 1;
        if (column + count <= first) {
            column += count;
            continue;
        }
        // The triangle's v extent inside this row bounds the plane's range.
        float lowV = max(y0, min(P[0].y, min(P[1].y, P[2].y)) / m);
        float highV = min(y1, max(P[0].y, max(P[1].y, P[2].y)) / m);
        for (int i = c.x; i <= c.y; ++i, ++column) {
            if (column < first) continue;
            if (column >= last) break;
            float lowU = max(float(i), span.x);
            float highU = min(float(i + 1), span.y);
            // The plane at the corners of the part of the square the
            // triangle can reach, in fine cells, clamped to the triangle.
            float w00 = planeW + (planeU * lowU + planeV * lowV) * m;
            float w10 = planeW + (planeU * highU + planeV * lowV) * m;
            float w01 = planeW + (planeU * lowU + planeV * highV) * m;
            float w11 = planeW + (planeU * highU + planeV * highV) * m;
            float lo = clamp(min(min(w00, w10), min(w01, w11)), minW, maxW) / m;
            float hi = clamp(max(max(w00, w10), max(w01, w11)), minW, maxW) / m;
            ivec2 k = cellRange(lo, hi);
            for (int z = k.x; z <= min(k.y, k.x + 2) && written < MAX_POINTS; ++z) {
                vec3 cell = (vec3(float(i), float(j), float(z)) + 0.5) * m;
                vec3 centre = (fromWalk(cell, d) - vsCenter) * size;
                if (dot(centre - camPos, camDir) < -HALF_DIAGONAL * edge) continue;
                if (m == 1.0 && !claimCell(ivec3(fromWalk(vec3(float(i), float(j), float(z)), d)))) continue;
                voxel = vec4(centre, edge);
                EmitVertex();
                EndPrimitive();
                ++written;
            }
        }
    }
}
