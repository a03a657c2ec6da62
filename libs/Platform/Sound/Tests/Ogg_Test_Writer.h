// Test helper: writes small Ogg Vorbis sine tones with libvorbisenc, and other fixture files.
#pragma once

#include <string>

namespace Sound_Test {

/// Writes a sine tone of seconds length; false when encoding fails.
bool Write_Sine_Ogg(const std::string& path, float seconds, float frequency = 440.0f, float amplitude = 0.5f,
                    int channels = 1, int rate = 44100);
/// Writes text to a file.
bool Write_Text_File(const std::string& path, const std::string& text);
/// A fresh empty folder under the temporary folder, ending in '/'.
std::string Make_Temp_Folder();
/// Removes a folder made by Make_Temp_Folder and what it holds.
void Remove_Temp_Folder(const std::string& folder);

} // namespace Sound_Test
