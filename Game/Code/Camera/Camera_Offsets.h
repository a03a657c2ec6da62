// The cameras' shared offsets: wobble and shake.
#pragma once

/// Advances the wobble and shake offsets by one logic step.
void Update_Camera_Offsets(float dt);
