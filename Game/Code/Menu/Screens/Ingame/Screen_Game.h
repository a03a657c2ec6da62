// Screen_Game: the menu screen under which a game runs.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Events/Event_Listener.h"
#include "Game/World/Game_Events.h"
#include "Menu/Menu_Screen.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Network_Error.h"
#include "Scenery/Screen_Quad.h"
#include "System/Save_Game_Records.h"

#include <memory>

class Coop_Menu_State;
class Game_Manager;
class Save;
class Save_Host;

/// The challenge_end event as the game screen receives it.
struct Challenge_End_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::challenge_end;
    Challenge_Result m_result;
};
static_assert(sizeof(Challenge_End_Event) == sizeof(Challenge_Result), "challenge_end payload");

/// Hosts the running game: every menu step, covered or not, it keeps the system events, the
/// synchronizers and the co-op input flowing; while on top it runs the game's frame and turns what
/// the game reports (results, pause requests, challenge teleports, errors) into screen changes.
class Screen_Game : public Menu_Screen {
public:
    enum State : JQZ_ORVO::s32 {
        State_Constructed = 0,
        State_Running = 1,
        State_Page_Open = 2,
        State_Error_Open = 3,
        State_Partner_Pause = 6,
        State_Challenge_Begin = 7,
        State_Challenge_End = 8,
        State_Ready = 9,
        State_Waiting_Coop = 10,
        State_Waiting_Network_Closed = 11,
        State_Game_Over = 12,
        State_Partner_Silent = 13, ///< the partner sent no input for a while: its waiting screen is open
    };
    /// Entries of the loading-image set.
    static constexpr JQZ_ORVO::u32 Max_Loading_Images = 32;

    /// use_session_spawn: the game starts at the spawn point the session names.
    Screen_Game(const Game_Session_Parameters& params, bool use_session_spawn);
    ~Screen_Game() override;

    JQZ_ORVO::s32 Handle_Menu_Exception(JQZ_ORVO::u32 code) override;
    const char* Get_Name() const override { return "Screen_Game"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    void Update_Post(float dt) override;

    Game_Manager* Get_Game() const { return m_game.Get(); }
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    float Get_Status_Fade() const { return m_status_fade; }
    float Get_Title_Fade() const { return m_title_fade; }
    JQZ_ORVO::u32 Get_Shown_Level() const { return m_shown_level; }
    JQZ_ORVO::u32 Get_Loading_Image_Count() const { return m_loading_image_count; }
    /// The alpha of a loading-image entry (0 past the set).
    float Get_Loading_Image_Alpha(JQZ_ORVO::u32 index) const;
    JQZ_ORVO::u32 Get_Loading_Image_Id(JQZ_ORVO::u32 index) const;

protected:
    /// Makes the game (tests give their own).
    virtual void Create_Game(JQZ_ORVO::Owner_Ptr<Game_Manager>& out);

private:
    friend class Event_Listener_Impl<Screen_Game, Challenge_End_Event>;
    friend class Event_Listener_Impl<Screen_Game, Network_Error_Event>;
    /// A challenge ended: its result page goes over the game.
    void On_Event(const Challenge_End_Event* payload);
    /// A network error ends the game on the network error screen, also while a page covers play.
    void On_Event(const Network_Error_Event* payload);

    struct Loading_Image {
        JQZ_ORVO::u32 id = 0;
        JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> quad;
        float alpha = 0.0f;
    };
    bool Is_Coop() const { return m_params.Is_Coop(); }
    void Leave_To_Title();
    void Take_Result();
    void Take_Pause_Request();
    void Open_Page(Menu_Screen* page, JQZ_ORVO::s32 state);
    /// Replaces the game by the network error screen for the error reported, once.
    void Show_Reported_Error();
    void Update_Loading_Overlay(float dt);
    void Add_Loading_Image(JQZ_ORVO::u32 id);
    void Host_Save();

    JQZ_ORVO::s32 m_state = State_Constructed;
    /// A network error reported while a page covered the game, shown once the game is on top again.
    Network_Error m_reported_error;
    JQZ_ORVO::Owner_Ptr<Game_Manager> m_game;
    JQZ_ORVO::Owner_Ptr<Coop_Menu_State> m_coop_menu_state;
    Game_Session_Parameters m_params;
    bool m_use_session_spawn;
    JQZ_ORVO::Ref_Ptr<Grow_Pulse_Modifier> m_status_modifier;
    float m_status_fade = 0.0f;
    float m_title_fade = 0.0f;
    JQZ_ORVO::u32 m_shown_level = 0;
    Loading_Image m_loading_images[Max_Loading_Images];
    JQZ_ORVO::u32 m_loading_image_count = 0;
    /// The save object, when no one else had made it, and what it asks of the game.
    std::unique_ptr<Save_Host> m_save_host;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
    Event_Listener_Impl<Screen_Game, Challenge_End_Event> m_challenge_end_listener{this};
    Event_Listener_Impl<Screen_Game, Network_Error_Event> m_network_error_listener{this};
    bool m_challenge_end_listening = false;
};

/// A new game screen for the session (counted once for the caller).
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Game(const Game_Session_Parameters& params);

/// The prompts play shows (Button_Prompt flags): teleport while the local player stands on a ready
/// teleporter station, upgrade while it can buy from a shrine, start challenge while a challenge
/// teleporter is active; 0 for none.
JQZ_ORVO::u64 Get_Play_Prompt_Flags(const Game_Manager& game);
