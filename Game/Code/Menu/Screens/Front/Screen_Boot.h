// Screen_Boot: the first screen; loads the game-wide data while "Loading" pulses, then the splash.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Flash/Flash_Overlay.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Front/Boot_Sequence.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Menu/Auto_Save_Icon.h"
#include "System/Save.h"

/// Loads the data in order and pushes the splash. With "-startup_level:" on the command line (an
/// empty name: the world's start level) a story game for one player starts at once instead, for
/// tests and benchmarks; when that game ends, the title follows. The boot data and the save object
/// live as long as this screen, which stays at the bottom of the stack.
class Screen_Boot : public Menu_Screen {
public:
    /// 0 waiting for the data file, 1 initial data, 2 menu layers (the "menu" movie loads from
    /// here on), 3 global data and scripts, 4 sounds, 5 done, 6 the next screen requested. Done
    /// waits for the movie, which the menu manager's background takes over once it has loaded.
    enum State : JQZ_ORVO::s32 {
        Waiting_For_Stream = 0,
        Loading_Initial_Data = 1,
        Making_Menu_Layers = 2,
        Loading_Global_Data = 3,
        Loading_Sounds = 4,
        Done = 5,
        Next_Requested = 6,
    };

    /// Creates the game's network synchronizer manager, which lives as long as this screen.
    Screen_Boot();
    ~Screen_Boot() override;
    /// An invitation waits until a later screen takes it.
    JQZ_ORVO::s32 Handle_Menu_Exception(JQZ_ORVO::u32) override { return 0; }
    const char* Get_Name() const override { return "Screen_Boot"; }
    void Enter() override;
    /// The pulsing "Loading" text from the menu layers on until the next screen is asked for.
    void Display(float dt) override;
    /// The loading sequence: runs every step, covered or not.
    void Update_Post(float dt) override;

    State Get_State() const { return m_state; }

private:
    void Update_Boot_State();
    void Hand_Over_Menu_Movie();
    void Start_Next_Screen();

    State m_state = Waiting_For_Stream;
    bool m_title_asked = false; ///< the directly started game ended: the title follows
    /// The "menu" movie while it loads; the background holds it afterwards.
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_menu_movie;
    JQZ_ORVO::Owner_Ptr<Network_Synchronizer_Manager> m_synchronizers;
    Boot_Sequence m_boot;
    JQZ_ORVO::Owner_Ptr<Save_Host> m_save_host;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
    JQZ_ORVO::Owner_Ptr<Auto_Save_Icon> m_save_icon;
    JQZ_ORVO::Ref_Ptr<Grow_Pulse_Modifier> m_loading_pulse;
};

/// The auto-save icon in the menus' top layer, at the centre of its layout box; none before the
/// menu layers and the master stream are there.
void Create_Menu_Auto_Save_Icon(JQZ_ORVO::Owner_Ptr<Auto_Save_Icon>& out);

/// True when the command line asks for a game at once rather than the menus.
bool Boot_Starts_Game_Directly();
