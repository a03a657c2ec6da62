// The cameras' shared offsets: wobble and shake.
#pragma once

/// Advances the wobble and shake offsets by one logic step.
void Update_Camera_Offsets(float dt);
/// Starts a shake of strength for seconds (-1: endless).
void Start_Camera_Shake(float strength, float seconds);
/// Stops, pauses and resumes the camera shake.
void Stop_Camera_Shake();
void Pause_Camera_Shake();
void Resume_Camera_Shake();
