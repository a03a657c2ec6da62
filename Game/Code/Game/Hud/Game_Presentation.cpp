// Game_Presentation: makes the HUD overlay and the shader-backed screen effects.
#include "Game/Hud/Game_Presentation.h"

#include "Game/Hud/Hud_Overlay.h"
#include "System/Game_Context.h"
#include "Views/Shader_Effect_Control.h"

// Puts itself in the current context as the maker of HUD and screen effects, and takes itself out
// when destroyed.
Game_Presentation::Game_Presentation() : m_context(&Current_Game_Context())
{
    m_context->m_session_presentation = this;
}

Game_Presentation::~Game_Presentation()
{
    // Another presentation may have registered since; its entry must stay.
    if (m_context->m_session_presentation == this)
        m_context->m_session_presentation = nullptr;
}

void Game_Presentation::Create_Hud(JQZ_ORVO::Owner_Ptr<Session_Hud>& out, bool coop) { out.Reset(new Hud_Overlay(coop)); }

void Game_Presentation::Create_Screen_Effects(JQZ_ORVO::Owner_Ptr<Session_Screen_Effects>& out)
{
    out.Reset(new Shader_Screen_Effects);
}
