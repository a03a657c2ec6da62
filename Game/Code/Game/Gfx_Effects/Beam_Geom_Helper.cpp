// Beam_Geom_Helper: beam segments and their quads.
#include "Game/Gfx_Effects/Beam_Geom_Helper.h"

#include "Core/Log.h"
#include "Scenery/Generated_Mesh.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Generated_Mesh_Lock;
using JQZ_Ombrelite_Jul_2007::Generated_Mesh_Lock_Data;

namespace {

// Turns a beam into triangles in a locked mesh. Build_Beam walks the length in pieces, cutting
// where a fade begins or ends so that the alpha set at the corners is interpolated correctly
// between them, and hands each piece to Add_Beam_Quad. The vertex count is passed in and returned
// by both methods, so several beams can be appended to one mesh by feeding each result into the
// next call.
constexpr float Beam_Geom_Tiny_Square = 1.4210855e-14f; // 2^-46
constexpr float Tiny_Length = 1.1920929e-7f;  // 2^-23

} // namespace

u32 Beam_Geom_Helper::Build_Beam(Generated_Mesh_Lock& lock, u32 count, const Vec2& start, const Vec2& u, float length,
                                 float time, float width, float speed, const float colour[4])
{
    if (length <= 0.0f)
        return count;
    const float scroll = time * speed;
    // Dropping the whole repeats keeps v small however long time runs, so its float precision
    // holds, and a repeating texture looks the same.
    const float offset = scroll - std::trunc(scroll);
    const float breaks[2] = {fade_in_length, length - fade_out_length};
    auto fade = [&](float y) {
        if (y < fade_in_length)
            return y / fade_in_length;
        return 1.0f - std::clamp((y - breaks[1]) / fade_out_length, 0.0f, 1.0f);
    };

    float x = 0.0f;
    u32 segments = 0;
    // A beam of length 10 gives pieces ending at 1.3, 5.3, 8.9 and 10. With 18 pieces the longest
    // beam drawn whole is about 66.4 units: 1.3, sixteen of 4, and 1.1.
    while (x < length && segments < max_segments) {
        float m = std::min(length - x, segment_length);
        // The strict x < b matters: a piece starting on a break would otherwise get length 0 and x
        // would stop advancing.
        for (float b : breaks)
            if (x < b && b <= x + m) {
                m = b - x;
                break;
            }
        const Vec2 p0{start.x + u.x * x, start.y + u.y * x};
        const Vec2 p1{p0.x + u.x * m, p0.y + u.y * m};
        const float c0[4] = {0.5f * colour[0], 0.5f * colour[1], 0.5f * colour[2], colour[3] * fade(x)};
        const float c1[4] = {0.5f * colour[0], 0.5f * colour[1], 0.5f * colour[2], colour[3] * fade(x + m)};
        count = Add_Beam_Quad(lock, count, p0, p1, width, x * 0.25f + offset, (x + m) * 0.25f + offset, c0, c1);
        x += m;
        ++segments;
    }
    if (x < length)
        JQZ_LOG_ERROR("Too long beam to render, reduce beam length or complain to a programmer near you");
    return count;
}

u32 Beam_Geom_Helper::Add_Beam_Quad(Generated_Mesh_Lock& lock, u32 count, const Vec2& p0, const Vec2& p1, float width,
                                    float vs, float ve, const float c0[4], const float c1[4])
{
    const Vec2 e{p0.x - p1.x, p0.y - p1.y};
    const float square = e.x * e.x + e.y * e.y;
    const float length = std::sqrt(square);
    // Must come before the division by length below; a piece this short has no usable direction.
    if (square <= Beam_Geom_Tiny_Square || length < Tiny_Length)
        return count;
    const Generated_Mesh_Lock_Data& data = lock.Get_Data();
    const u32 capacity = static_cast<u32>(data.end - data.begin);
    // Tested in this order because the unsigned capacity - count would wrap if count were already
    // past the end. A quad is written whole or not at all.
    if (count > capacity || capacity - count < quad_vertices) {
        JQZ_LOG_ERROR("Beam mesh full (%u vertices), quad not drawn.", capacity);
        return count;
    }
    // n is perpendicular to the beam and half the width long: from (0, 0) to (4, 0) with width 2,
    // k is 0.25 and n is (0, 1).
    const float k = width / 2.0f / length;
    const Vec2 n{e.y * k, -e.x * k};
    struct Corner {
        const Vec2& p;
        float side;
        float u;
        float v;
        const float* c;
    };
    // Two triangles sharing the diagonal from p1's minus side to p0's plus side, both wound the
    // same way.
    const Corner corners[quad_vertices] = {{p0, -1.0f, 0.0f, vs, c0}, {p1, -1.0f, 0.0f, ve, c1},
                                           {p0, 1.0f, 1.0f, vs, c0},  {p0, 1.0f, 1.0f, vs, c0},
                                           {p1, -1.0f, 0.0f, ve, c1}, {p1, 1.0f, 1.0f, ve, c1}};
    for (const Corner& c : corners) {
        lock.Set_Position(count, {c.p.x + n.x * c.side, c.p.y + n.y * c.side, 0.0f});
        lock.Set_UV(count, c.u, c.v);
        lock.Set_Color(count, c.c[0], c.c[1], c.c[2], c.c[3]);
        ++count;
    }
    return count;
}
