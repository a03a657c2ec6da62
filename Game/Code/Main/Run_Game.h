// The game's start: what it hands the engine runner, and the services started around it.
#pragma once

/// Starts the online platform and the platform layer, runs the engine, shuts both down; the
/// runner's exit code.
int Run_Game(void* instance, void* previous_instance, const char* command_line, int show_command);

/// The platform layer's log callback: the text as one message on channel 0.
void Forward_Platform_Log(const char* text);

/// Starts the online platform; true.
bool Init_Steam();
/// Ends the online platform.
void Shutdown_Steam();
