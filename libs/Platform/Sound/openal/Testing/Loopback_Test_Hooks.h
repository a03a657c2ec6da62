// What tests need beyond the sound surface: a loopback output they render themselves, a held loader.
#pragma once

#include "Sound/FMOD_Layer.h"

#include <vector>

namespace JQZ_Sound_AL {

/// rate > 0: every later init opens a loopback output (stereo floats) rendered only by
/// Render_Loopback; 0 returns to opening the device.
void Use_Manual_Loopback(int rate);
/// Renders frames of interleaved stereo floats (left, right); false unless the output is manual.
bool Render_Loopback(FMOD::EventSystem* system, float* out, int frames);
/// While held, background loads stay queued (their events answer LOADING).
void Hold_Background_Loader(FMOD::EventSystem* system, bool hold);
/// True when init opened a real device (OpenAL Soft's null output counts), false for a loopback one.
bool Has_Output_Device(FMOD::EventSystem* system);
/// Where the playing instances of the event with system id system_id are (as last given), in the
/// order of their slots; empty for an id the system does not know.
std::vector<FMOD_VECTOR> Playing_Positions(FMOD::EventSystem* system, int system_id);

} // namespace JQZ_Sound_AL
