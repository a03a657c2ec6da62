// Menu_Manager: until the menu screens exist the manager loads the game-wide data and then starts
// a story game for one player, in the level that "-startup_level:" names (else the world's start
// level).
#include "Menus/Menu_Manager.h"

#include "Core/Log.h"
#include "Menus/Boot_Sequence.h"
#include "Menus/Screen_Game.h"

namespace {

class Menu_Manager_Impl final : public Menu_Manager {
public:
    void Update(float dt) override
    {
        if (!m_booted) {
            m_booted = m_boot.Update();
            if (!m_booted)
                return;
        }
        if (!m_started) {
            m_started = true;
            Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
            params.m_bytes[2] = 1; // a new game
            params.Set_Game_Mode(Game_Session_Parameters::Mode_Story);
            JQZ_LOG("Menu_Manager: starting a story game");
            m_game_screen.Reset(new Screen_Game(params, false));
        }
        if (m_game_screen && !m_game_screen->Update(dt))
            m_game_screen.Reset();
    }

private:
    Boot_Sequence m_boot;
    bool m_booted = false;
    bool m_started = false;
    JQZ_ORVO::Owner_Ptr<Screen_Game> m_game_screen;
};

} // namespace

void Create_Menu_Manager(JQZ_ORVO::Owner_Ptr<Menu_Manager>& out) { out.Reset(new Menu_Manager_Impl); }
