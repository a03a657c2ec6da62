// A story game in the built world played in-process: the boot's data, the app-wide services a
// running game needs, and frames run as the game screen runs them. A base for tests of whole levels.
#pragma once

#include "Boot_Data_Test.h"
#include "Game_Services.h"
#include "Story_Game.h"

#include "Containers/Owner_Ptr.h"
#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"

#include <chrono>
#include <functional>

class World_Game_Test : public Boot_Data_Test, protected Game_Services {
protected:
    static constexpr float Frame_Step = 1.0f / 60.0f;

    /// One frame as the game screen runs it (the loaders' share first).
    void Run_Frame()
    {
        Update_Loaders();
        m_system_events->Dispatch(Frame_Step);
        m_synchronizers->Update(Frame_Step);
        m_game->Update(Frame_Step);
    }
    /// A new story game in level_name (an earlier one let go first), run into its gameplay. How long
    /// the data takes to arrive from the loader threads is the machine's: the guard only catches a hang.
    bool Start_In(const char* level_name)
    {
        m_game.Reset();
        Create_Game_Manager(m_game, New_Story_Game(JQZ_Core_Dec_2005::Generate_MiniMD5(level_name)), false);
        const bool ended = Testing::Poll_Until(
            [&] {
                Run_Frame();
                return m_game->Is_In_Gameplay() || m_game->Get_Error_Text_Id() >= 0;
            },
            std::chrono::minutes(5));
        return ended && m_game->Is_In_Gameplay();
    }
    /// Frames until done answers true (false after a guard of frames).
    bool Run_Until(const std::function<bool()>& done, int frames = 1200)
    {
        for (int i = 0; i < frames; ++i) {
            if (done())
                return true;
            Run_Frame();
        }
        return done();
    }

    Player_Actor& Player() { return *m_game->Get_Player_Manager()->Get_Player(0); }

    JQZ_ORVO::Owner_Ptr<Game_Manager> m_game;
};
