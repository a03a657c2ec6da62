// A measured run of the program: boot time to the first frame drawn in a level, then the time of
// the level's next steps and frames.
#pragma once

#include "Render/Game_Renderer.h"

/// Steps measured once the level is on screen.
constexpr int Benchmark_Steps = 600;
/// The most steps TESSERY_BENCHMARK_STEPS may ask for.
constexpr int Benchmark_Max_Steps = 100000;

/// When TESSERY_BENCHMARK=1, create_renderer is replaced by one that also watches the run: the
/// milliseconds from the process's start until the first frame drawn in the game view mode with the
/// level entered and playing is complete (logged then: "Benchmark: the level is on screen at ... ms;
/// measuring"), then the mean and longest of the next Benchmark_Steps fixed steps (or as many as
/// TESSERY_BENCHMARK_STEPS says, for runs that must stay short) and of the frames that ran them (a
/// frame's busy time: its steps and frame update, drawing and presenting, without the wait), and what
/// the level holds when the last step is done, logged on one line ("Benchmark: boot ... ms, step mean
/// ... ms, max ... ms over 600 steps, frame mean ... ms, max ... ms over ... frames; alive: ...
/// entities, ... bullets, ... collision objects; step hash mean ... ms", the last the step hash
/// computed once after each measured step, apart from the step's time); then the program is asked
/// to quit as if its window were closed. Otherwise nothing changes.
void Install_Benchmark_If_Asked(JQZ_Ombrelite_Jul_2007::Game_Renderer_Factory& create_renderer);
