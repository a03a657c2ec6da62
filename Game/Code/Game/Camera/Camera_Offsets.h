// The cameras' shared offsets, one set per program: wobble, shake and a move toward the focus point.
#pragma once

#include "Game/Camera/Camera_Shaker.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

/// What every in-game camera provider adds to its camera's position.
struct Camera_Offset_State {
    float z_offset = 0.0f;        ///< positive: closer to the focus point
    float wobble_amplitude = 0.0f;
    bool offsets_valid = false;
    Camera_Shaker shaker;
    JQZ_ORVO::Vec2 focus_point = {0.0f, 0.0f};
    JQZ_ORVO::Vec3 offset = {0.0f, 0.0f, 0.0f};
    float wobble_time = 0.0f;
};

/// The program's offset state.
Camera_Offset_State& Get_Camera_Offset_State();

/// Advances the wobble and the shake by one logic update (the game logic calls it once per update).
void Update_Camera_Offsets(float dt);
/// The point a positive z offset moves the cameras toward.
void Set_Camera_Focus_Point(float x, float y);
void Set_Camera_Offset_Z(float value);
void Set_Camera_Wobble(float amplitude);
/// position moved by the current offsets: x and y by the offset, then by the z offset along the
/// direction to the focus point on the plane z = 0.
JQZ_ORVO::Vec3 Apply_Camera_Offsets(const JQZ_ORVO::Vec3& position);

/// Starts a shake of strength for seconds (Camera_Shaker::Infinite_Shake_Time: until stopped); a bad
/// duration or strength is refused with an error line and false.
bool Start_Camera_Shake(float strength, float seconds);
bool Start_Infinite_Camera_Shake(float strength);
/// Stops, pauses and resumes the camera shake.
void Stop_Camera_Shake();
void Pause_Camera_Shake();
void Resume_Camera_Shake();
