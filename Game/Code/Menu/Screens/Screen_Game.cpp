// Screen_Game: until the error and result screens exist an ended game only leaves a log line.
#include "Menu/Screens/Screen_Game.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Game_Manager.h"
#include "Menu/Screens/Screen_Flash_Cinematics.h"
#include "Network/Network_Synchronizer.h"

Screen_Game::Screen_Game(const Game_Session_Parameters& params, bool use_session_spawn)
{
    Create_Game_Manager(m_game, params, use_session_spawn);
}

Screen_Game::~Screen_Game() = default;

void Screen_Game::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (!m_game)
        return;
    // 3: the story ended. The credits that follow the ending do not exist yet, so the ending
    // returns here.
    if (m_game->Take_Screen_Request() == 3) {
        JQZ_ORVO::Ref_Ptr<Menu_Screen> ending = Create_Screen_Flash_Cinematics("ending", nullptr);
        Screen_Change_Request request = Make_Push_Request(ending.Get(), Screen_Change_Request::Fade_Out_In);
        request.style = 2;
        Set_Change_Request(request, true);
    }
}

void Screen_Game::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    if (!m_game)
        return;
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Dispatch(dt);
    if (Network_Synchronizer_Manager* synchronizers = Network_Synchronizer_Manager::Get())
        synchronizers->Update(dt);
    m_game->Update(dt);
    const JQZ_ORVO::s32 error = m_game->Get_Error_Text_Id();
    if (error >= 0 || m_game->Is_Quit_Requested()) {
        JQZ_LOG("Screen_Game: game ended (text %d)", error);
        m_game.Reset();
    }
}
