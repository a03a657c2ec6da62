// Tests of how the session finds presentation: each presentation service registers the interface the
// session calls in the context it was made in, and only while it lives.
#include "Flash/Transition_Overlay.h"
#include "Game/Hud/Game_Presentation.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Game/Session_Presentation.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Menu/Menu_Manager.h"
#include "System/Game_Context.h"
#include "Views/Shader_Effect_Control.h"
#include "Views/View_Manager.h"

#include <gtest/gtest.h>
#include <memory>

using JQZ_ORVO::Owner_Ptr;

namespace {

// The services a row makes, destroyed at the end of the test at the latest.
struct Services {
    Owner_Ptr<Transition_Overlay> overlay;
    std::unique_ptr<View_Manager> views;
    Owner_Ptr<Menu_Manager> menus;
    std::unique_ptr<Game_Presentation> presentation;
};

// One service: makes it in the current context and answers it as the session's interface, reads
// the session's accessor, and destroys it.
struct Service_Row {
    const char* name;
    const void* (*make)(Services&);
    const void* (*find)();
    void (*destroy)(Services&);
};

const Service_Row g_rows[] = {
    {"transition overlay",
     [](Services& s) -> const void* {
         Create_Transition_Overlay(s.overlay);
         return static_cast<Screen_Transition*>(s.overlay.Get());
     },
     []() -> const void* { return Get_Screen_Transition(); }, [](Services& s) { s.overlay.Reset(); }},
    {"view manager",
     [](Services& s) -> const void* {
         s.views = std::make_unique<View_Manager>();
         return static_cast<Game_Views*>(s.views.get());
     },
     []() -> const void* { return Get_Game_Views(); }, [](Services& s) { s.views.reset(); }},
    {"menu manager",
     [](Services& s) -> const void* {
         Create_Menu_Manager(s.menus);
         return static_cast<Menu_Layers*>(s.menus.Get());
     },
     []() -> const void* { return Get_Menu_Layers(); }, [](Services& s) { s.menus.Reset(); }},
    {"game presentation",
     [](Services& s) -> const void* {
         s.presentation = std::make_unique<Game_Presentation>();
         return static_cast<Session_Presentation*>(s.presentation.get());
     },
     []() -> const void* { return Get_Session_Presentation(); }, [](Services& s) { s.presentation.reset(); }},
};

} // namespace

// The session reaches the service through its context only: another context sees none, and once
// the service is gone its own context answers null rather than a dangling object.
TEST(Session_Presentation_Test, Each_Service_Is_Found_In_Its_Own_Context_While_It_Lives)
{
    for (const Service_Row& row : g_rows) {
        SCOPED_TRACE(row.name);
        Game_Context own;
        Game_Context other;
        Services services;
        const void* made = nullptr;
        {
            Game_Context_Scope scope(own);
            EXPECT_EQ(row.find(), nullptr);
            made = row.make(services);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(row.find(), made);
        }
        {
            Game_Context_Scope scope(other);
            EXPECT_EQ(row.find(), nullptr);
        }
        {
            Game_Context_Scope scope(own);
            row.destroy(services);
            EXPECT_EQ(row.find(), nullptr);
        }
    }
}

// A game made under the registered presentation gets the real HUD (with its coin counters for
// each player) and screen effects.
TEST(Session_Presentation_Test, The_Game_Presentation_Makes_The_Hud_For_The_Players_And_The_Shader_Effects)
{
    Game_Presentation presentation;
    for (const bool coop : {false, true}) {
        SCOPED_TRACE(coop ? "co-op" : "single player");
        Owner_Ptr<Session_Hud> hud;
        presentation.Create_Hud(hud, coop);
        const auto* overlay = dynamic_cast<const Hud_Overlay*>(hud.Get());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->Is_Coop(), coop);
    }
    Owner_Ptr<Session_Screen_Effects> effects;
    presentation.Create_Screen_Effects(effects);
    EXPECT_NE(dynamic_cast<const Shader_Screen_Effects*>(effects.Get()), nullptr);
}
