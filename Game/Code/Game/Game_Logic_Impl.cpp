// The game's root object.
#include "Game/Game_Logic_Impl.h"

#include "Core/Log.h"
#include "Engine/Game_Runner_Control.h"
#include "System/Command_Line_Options.h"

namespace {
constexpr float Logic_Rate = 60.0f;
constexpr float Default_Music_Volume = 0.7f;
} // namespace

Game_Logic_Impl::Game_Logic_Impl()
{
    JQZ_Ombrelite_Jul_2007::Create_MiniMD5_Registry(m_minimd5_registry);
    // The update rate is set when a runner control exists; without one the rest of the start-up
    // goes ahead unchanged.
    if (JQZ_Ombrelite_Jul_2007::Game_Runner_Control* control = JQZ_Ombrelite_Jul_2007::Game_Runner_Control::Instance())
        control->Set_Update_Rate(Logic_Rate);

    JQZ_PLAT_Audio_Oct_2004::Create_Audio_System(m_audio_system);
    m_audio_system->Init("");
    Create_Sub_Category_Mixer(m_sub_category_mixer);
    // The no-music and no-sound options turn volumes to zero instead of leaving services out, so
    // Update can call the audio system and the mixer without null checks.
    m_audio_system->Set_Music_Volume(Get_No_Music_Option() ? 0.0f : Default_Music_Volume);
    if (Get_No_Sound_Option())
        m_audio_system->Set_Master_Volume(0.0f);

    JQZ_Ombrelite_Jul_2007::Create_Global_Debug_Indicators(m_debug_indicators);
}

Game_Logic_Impl::~Game_Logic_Impl()
{
    JQZ_LOG("Closing audio systems.");
    // The mixer is released before the audio system it was created after. The debug indicators and
    // the registry go later, with the other members.
    m_sub_category_mixer.Reset();
    m_audio_system.Reset();
}

void Game_Logic_Impl::Update_Frame(float) {}

void Game_Logic_Impl::Update(float step_seconds)
{
    m_audio_system->Update();
    m_sub_category_mixer->Update(step_seconds);
}

void Create_Game_Logic(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic>& out)
{
    out.Reset(new Game_Logic_Impl);
}
