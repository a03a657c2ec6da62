// Game_Context: the app-wide services of one running game, the current context and its scope.
#pragma once

// Forward declarations only: every layer reads the context, so it must sit below them all.
class Achievements;
class Coop_Menu_State;
class Event_Manager;
class Flash_Manager;
class Game_Manager;
class Game_Views;
class Local_Sample_Source;
class Lua_Game_Services;
class Menu_Layers;
class Menu_Manager;
class Network;
class Network_Synchronizer_Manager;
class Online_Context;
class Online_Matching;
class Online_Platform;
class Online_Rankings;
class Overlay_Focus_Watcher;
class Save;
class Screen_Transition;
class Session_Presentation;
class Step_Frame_Listener;
class Sub_Category_Mixer;
class Tessery_Controls;
class Transition_Overlay;
class View_Manager;
struct Coop_Menu_Links;

/// The app-wide services of one game, reached through the named accessors (Get_Event_Manager,
/// Save::Instance...): events, network and online, saves, controls, sound, menus and screens.
/// A level's parts and scene sources are not here: gameplay reaches them through its level context
/// (Level_Services) only. The context owns nothing: whoever creates a service registers it here (or
/// the service registers itself into the context current at its construction) and removes it
/// again. A null member means "none", exactly as the accessor answered before a service existed.
struct Game_Context {
    // Events.
    Event_Manager* m_event_manager = nullptr;
    Event_Manager* m_system_event_manager = nullptr;

    // Network and the online platform.
    Network* m_network = nullptr;
    Online_Matching* m_online_matching = nullptr;
    Network_Synchronizer_Manager* m_synchronizer_manager = nullptr;
    Local_Sample_Source* m_local_sample_source = nullptr;
    Step_Frame_Listener* m_step_frame_listener = nullptr;
    Online_Platform* m_online_platform = nullptr;
    Online_Rankings* m_online_rankings = nullptr;
    Achievements* m_achievements = nullptr;
    /// The online layer's user of this game; a scope makes it current together with this
    /// context (left alone when null).
    Online_Context* m_online_context = nullptr;
    /// Entries appended to the send caches of the game's co-op input buffers, which space their
    /// round-trip probes.
    unsigned m_input_cache_appends = 0;

    // Co-op menus.
    Coop_Menu_State* m_coop_menu_state = nullptr;
    const Coop_Menu_Links* m_coop_menu_links = nullptr;

    // System.
    Save* m_save = nullptr;
    Tessery_Controls* m_controls = nullptr;
    Sub_Category_Mixer* m_mixer = nullptr;

    // Presentation.
    Menu_Manager* m_menu_manager = nullptr;
    Flash_Manager* m_flash_manager = nullptr;
    View_Manager* m_view_manager = nullptr;
    Transition_Overlay* m_transition_overlay = nullptr;
    Overlay_Focus_Watcher* m_overlay_focus_watcher = nullptr;
    // The same objects as the layers below see them (each registers both), and the maker of a game's HUD.
    Menu_Layers* m_menu_layers = nullptr;
    Game_Views* m_game_views = nullptr;
    Screen_Transition* m_screen_transition = nullptr;
    Session_Presentation* m_session_presentation = nullptr;

    // Scripting.
    Lua_Game_Services* m_lua_game_services = nullptr;

    // The running game (it registers itself when made), which the screens show; its level's parts
    // are reached through the game's level context, never from here.
    Game_Manager* m_game_manager = nullptr;
};

/// The current context: the one a scope made current, else the process's default context
/// (so a program that runs one game never needs a scope).
Game_Context& Current_Game_Context();

/// The process's default context (current when no scope is active).
Game_Context& Default_Game_Context();

/// Makes a context current (and its online context, when it has one) for a scope, then
/// restores the previous ones, also when the scope is left by an exception. Switch contexts on
/// the main thread only, while no other thread reads the accessors.
class Game_Context_Scope {
public:
    explicit Game_Context_Scope(Game_Context& context);
    ~Game_Context_Scope();
    Game_Context_Scope(const Game_Context_Scope&) = delete;
    Game_Context_Scope& operator=(const Game_Context_Scope&) = delete;

private:
    Game_Context* m_previous;
    Online_Context* m_previous_online;
    bool m_switched_online;
};

/// A service's entry in the context current at its construction: the constructor stores the
/// object in the given member, the destructor clears it only if the object is still the one
/// registered there (a newer one may have taken the place), in the context it registered in.
template <class T>
class Game_Context_Entry {
public:
    Game_Context_Entry(T* Game_Context::*member, T* object)
        : m_context(&Current_Game_Context()), m_member(member), m_object(object)
    {
        m_context->*m_member = object;
    }
    ~Game_Context_Entry()
    {
        if (m_context->*m_member == m_object)
            m_context->*m_member = nullptr;
    }
    Game_Context_Entry(const Game_Context_Entry&) = delete;
    Game_Context_Entry& operator=(const Game_Context_Entry&) = delete;

    /// Leaves the context now, for an object that must no longer be found while it goes (the
    /// destructor then changes nothing).
    void Leave()
    {
        if (m_context->*m_member == m_object)
            m_context->*m_member = nullptr;
        m_object = nullptr;
    }

    /// The context the object registered in.
    Game_Context& Context() const { return *m_context; }

private:
    Game_Context* m_context;
    T* Game_Context::*m_member;
    T* m_object;
};
