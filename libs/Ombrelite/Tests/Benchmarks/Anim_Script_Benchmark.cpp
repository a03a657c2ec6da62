// Benchmark: one animation step of 200 script instances on 64-bone skeletons (cross-fades, two layers).
#include "Anim_Script_Assembler.h"
#include "Engine/Anim_Lisp_Interpreter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Builds a synthetic animation script as text, has the test assembler turn it into a binary image,
// and times how long the interpreter takes to advance many contexts by one frame. The instances
// share that single image, but each has its own state block, context and event buffer. Before the
// timed loop they are stepped different numbers of times, so a measured frame mixes instances at
// different points of the script.
constexpr int k_Bones = 64;
constexpr int k_Keys = 30;
constexpr int k_Instances = 200;

std::string Listing()
{
    std::ostringstream l;
    l << "version 15\nslot_words 8\nbones " << k_Bones << "\nparents";
    // Parent of bone b is (b - 1) / 2, which makes a binary tree: bones 1 and 2 hang from 0, bones
    // 3 and 4 from 1. The root names itself.
    for (int b = 0; b < k_Bones; ++b)
        l << ' ' << (b ? (b - 1) / 2 : 0);
    l << "\nmask";
    for (int b = 0; b < k_Bones; ++b)
        l << ' ' << (b < k_Bones / 2 ? 0 : 255);
    l << "\nlayer replace\nlayer additive mask 0\nvariable ticks 0\nmain main\n";
    const char* types[3] = {"packed", "raw", "scaleless"};
    for (int a = 0; a < 3; ++a) {
        l << "anim a" << a << ' ' << types[a] << " 1.0\n";
        for (int k = 0; k < k_Keys; ++k) {
            // Dividing by k_Keys - 1 puts the first key at 0 and the last at exactly 1, the length
            // given to the animation.
            const float t = static_cast<float>(k) / (k_Keys - 1);
            l << "key " << t;
            for (int b = 0; b < k_Bones; ++b) {
                // Adding b and a shifts the phase, so bones and animations differ in pose. The
                // half-angle sine and cosine below form a unit quaternion about z.
                const float angle = 0.3f * std::sin(t * 6.28f + b + a);
                l << "  " << 0.1f * b << ' ' << t << " 0  0 0 " << std::sin(angle / 2) << ' ' << std::cos(angle / 2);
            }
            l << '\n';
        }
        l << "event 0.5 " << 100 + a << '\n';
    }
    l << R"(
function playing params 1 locals 1 mask 1 duration 0
entry
  push 1
  set_local 0
  ret
body
  param 0
  fn dt
  fn add
  push 0
  push 1
  fn wrap
  set_local 0
  param 0
  local 0
  fn play
  drop
  local 0
  ret
function main
body
  var ticks
  push 1
  fn add
  set_var ticks
  push 40
  fn div
  fn floor
  push 0
  push 1
  fn wrap_int
  push 0
  push 1
  true
  push.f 0.25
  true
  push 0
  true
  false
  enter playing
  drop
  push 2
  push 1
  push 1
  true
  push 0
  true
  push 0
  true
  false
  enter playing
  ret
)";
    return l.str();
}

struct Instance {
    std::vector<JQZ_ORVO::u32> m_state;
    std::unique_ptr<Anim_Lisp_Context> m_context{new Anim_Lisp_Context};
    Anim_Script_Event m_events[16];
    JQZ_ORVO::s32 m_count = 0;
};

void BM_Anim_Step_200_Skeletons_64_Bones(benchmark::State& state)
{
    Anim_Test::Anim_Set_Image image;
    std::string error;
    if (!Anim_Test::Assemble(Listing(), image, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Anim_Script_View view;
    Anim_Check_Stm_Data(image.Set(), image.Size(), view);
    std::vector<Instance> instances(k_Instances);
    for (int i = 0; i < k_Instances; ++i) {
        Instance& in = instances[i];
        // The block size comes from the checked view, and the block must be sized and initialised
        // before the context is attached to it.
        in.m_state.resize(Anim_State_Block_Size(view));
        Anim_Initialise_State_Block(in.m_state.data(), view);
        Anim_Lisp_Interpreter::Check_Header(*in.m_context, image.Set(), image.Size(), in.m_state.data(),
                                            static_cast<JQZ_ORVO::u32>(in.m_state.size()), nullptr, 0);
        // The script divides its tick count by 40 and floors it, so 80 steps span two such
        // periods. Instance 79 is advanced 79 steps, instance 80 none.
        for (int k = 0; k < i % 80; ++k) // spread the instances over the cross-fade cycle
            Anim_Lisp_Interpreter::Update(*in.m_context, in.m_events, 1.0f / 60.0f, &in.m_count, 16);
    }
    for (auto _ : state) {
        for (Instance& in : instances)
            Anim_Lisp_Interpreter::Update(*in.m_context, in.m_events, 1.0f / 60.0f, &in.m_count, 16);
        benchmark::DoNotOptimize(instances[0].m_context->m_final[k_Bones - 1]);
    }
}

BENCHMARK(BM_Anim_Step_200_Skeletons_64_Bones)->Unit(benchmark::kMicrosecond);

} // namespace
