// The game's root object.
#include "Game/Game_Logic_Impl.h"

#include "Engine/Game_Runner_Control.h"

namespace {
constexpr float Logic_Rate = 60.0f;
} // namespace

Game_Logic_Impl::Game_Logic_Impl()
{
    JQZ_Ombrelite_Jul_2007::Create_MiniMD5_Registry(m_minimd5_registry);
    if (JQZ_Ombrelite_Jul_2007::Game_Runner_Control* control = JQZ_Ombrelite_Jul_2007::Game_Runner_Control::Instance())
        control->Set_Update_Rate(Logic_Rate);
    JQZ_Ombrelite_Jul_2007::Create_Global_Debug_Indicators(m_debug_indicators);
}

void Game_Logic_Impl::Update_Frame(float) {}

void Game_Logic_Impl::Update(float) {}

void Create_Game_Logic(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic>& out)
{
    out.Reset(new Game_Logic_Impl);
}
