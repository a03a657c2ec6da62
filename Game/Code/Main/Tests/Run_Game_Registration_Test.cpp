// Runs the program's start in this process and looks at what the running engine registered.
#include "Core/MiniMD5.h"
#include "Core/Scoped_Env.h"
#include "Core/Scratch_Folder.h"
#include "Engine/Engine_Runner.h"
#include "Main/Run_Game.h"
#include "Render/Game_Renderer.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Scenery/Tridex_Object.h"
#include "System/Render_Slots.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// What the engine had registered while the renderer was still alive.
struct Seen_Mapping {
    std::string name;
    JQZ_ORVO::u32 kind;
    std::vector<float> value; // empty: no value function
};

std::vector<Seen_Mapping> g_seen;
bool g_renderer_alive = false;

const char* const g_game_semantics[] = {"RIM_COEFF", "RIM_COLOR", "RIM_COEFF2", "RIM_COLOR2", "FLOW_ALPHA"};

// The runner releases the display before the renderer: the mapping is still initialised here.
void Inspect_Then_Release_Display()
{
    g_renderer_alive = Game_Renderer::Instance() != nullptr && Are_Parameter_Mappings_Initialized();
    const Tridex_Object object;
    for (const char* name : g_game_semantics) {
        const JQZ_ORVO::u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
        Seen_Mapping seen{name, Find_Parameter_Kind(id), {}};
        if (Parameter_Apply apply = Find_Parameter_Apply(id)) {
            Parameter_Row row = {{-1, -1, -1, -1}};
            apply(object, &row, &row + 1);
            seen.value.assign(row.v, row.v + 4);
        }
        g_seen.push_back(seen);
    }
    Default_Engine_Runner_Factories().release_display();
}

// Ends the main loop at its first look at the event queue.
void Create_Display_And_Quit(const Display_Control_Start& start)
{
    Default_Engine_Runner_Factories().create_display(start);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

TEST(Run_Game_Registration, The_Running_Engine_Has_The_Games_Rim_And_Flow_Semantics)
{
    // An instrumented process under the emulator cannot start threads once Mesa made its context.
    if (getenv("TESSERY_SANITIZED_EMULATOR"))
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const Testing::Scratch_Folder home("tessery_registration_");
    ASSERT_TRUE(home.Is_Made());
    const Testing::Scoped_Env data_home("XDG_DATA_HOME", home.Path().c_str());
    const Testing::Scoped_Env online_dir("TESSERY_ONLINE_DIR", (home / "online").c_str());

    Engine_Runner_Factories& factories = Get_Engine_Runner_Factories();
    factories.create_display = Create_Display_And_Quit;
    factories.release_display = Inspect_Then_Release_Display;
    const int result = Run_Game(nullptr, nullptr, "-windowed -noconsole", 1);
    factories = Default_Engine_Runner_Factories();

    EXPECT_EQ(0, result);
    EXPECT_TRUE(g_renderer_alive);
    ASSERT_EQ(5u, g_seen.size());
    for (const Seen_Mapping& seen : g_seen) {
        EXPECT_EQ(JQZ_ORVO::u32(Parameter_Kind_View), seen.kind) << seen.name;
        EXPECT_EQ(4u, seen.value.size()) << seen.name << " has no value function";
    }
    // The defaults of the tweakables behind them.
    EXPECT_EQ((std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}), g_seen[0].value);
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}), g_seen[4].value);
    // The renderer's end deleted the mapping.
    EXPECT_FALSE(Are_Parameter_Mappings_Initialized());
}

TEST(Run_Game_Registration, The_Games_Render_Slots)
{
    const Render_Slot_Settings slots = Make_Render_Slot_Settings();
    ASSERT_EQ(20u, slots.m_capacities.Size());
    ASSERT_EQ(20u, slots.m_sort_modes.Size());
    for (JQZ_ORVO::u32 slot = 0; slot < 20; ++slot) {
        const bool bullets = slot == 8 || slot == 9;
        const bool unsorted = bullets || slot == 7 || slot == 18 || slot == 19;
        EXPECT_EQ(bullets ? 4608u : 1024u, slots.m_capacities[slot]) << slot;
        EXPECT_EQ(unsorted ? 2u : 1u, slots.m_sort_modes[slot]) << slot;
    }
    // The engine's defaults the game starts from.
    const Render_Slot_Settings plain(12, true);
    EXPECT_EQ(1000u, plain.m_capacities[11]);
    EXPECT_EQ(2u, plain.m_sort_modes[9]);
    EXPECT_EQ(1u, plain.m_sort_modes[10]);
    EXPECT_EQ(2u, Render_Slot_Settings(12, false).m_sort_modes[10]);
}

} // namespace
