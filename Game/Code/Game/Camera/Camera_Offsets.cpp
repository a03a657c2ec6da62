// Camera offsets: a slow figure-eight wobble plus the shake, and the z move toward the focus point.
#include "Game/Camera/Camera_Offsets.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float Wobble_Rate = 0.1f;
constexpr float Min_Direction_Sq = 1.4210855e-14f;

// One set for the process: the offsets move only the drawn view, never a game's step, so games side
// by side in one process may share them.
Camera_Offset_State g_camera_offsets;

} // namespace

Camera_Offset_State& Get_Camera_Offset_State() { return g_camera_offsets; }

void Update_Camera_Offsets(float dt)
{
    Camera_Offset_State& s = g_camera_offsets;
    s.wobble_time += dt;
    const float u = s.wobble_time * Wobble_Rate;
    s.offset = {s.wobble_amplitude * std::cos(u), s.wobble_amplitude * std::sin(u) * std::cos(u), 0.0f};
    const Vec2 shake = s.shaker.Evaluate(dt);
    s.offset.x += shake.x;
    s.offset.y += shake.y;
    s.offset.z = s.z_offset;
    s.offsets_valid = true;
}

void Set_Camera_Focus_Point(float x, float y) { g_camera_offsets.focus_point = {x, y}; }
void Set_Camera_Offset_Z(float value) { g_camera_offsets.z_offset = value; }
void Set_Camera_Wobble(float amplitude) { g_camera_offsets.wobble_amplitude = amplitude; }

Vec3 Apply_Camera_Offsets(const Vec3& position)
{
    const Camera_Offset_State& s = g_camera_offsets;
    Vec3 p = {position.x + s.offset.x, position.y + s.offset.y, position.z};
    if (s.offset.z != 0.0f) {
        Vec3 d = {s.focus_point.x - p.x, s.focus_point.y - p.y, -p.z};
        const float length_sq = d.x * d.x + d.y * d.y + d.z * d.z;
        if (length_sq > Min_Direction_Sq) {
            const float length = std::sqrt(length_sq);
            d = {d.x / length, d.y / length, d.z / length};
        }
        p = {p.x + d.x * s.offset.z, p.y + d.y * s.offset.z, p.z + d.z * s.offset.z};
    }
    return p;
}

bool Start_Camera_Shake(float strength, float seconds) { return g_camera_offsets.shaker.Start(strength, seconds); }
bool Start_Infinite_Camera_Shake(float strength)
{
    return g_camera_offsets.shaker.Start(strength, Camera_Shaker::Infinite_Shake_Time);
}
void Stop_Camera_Shake() { g_camera_offsets.shaker.Stop(); }
void Pause_Camera_Shake() { g_camera_offsets.shaker.Pause(); }
void Resume_Camera_Shake() { g_camera_offsets.shaker.Resume(); }
