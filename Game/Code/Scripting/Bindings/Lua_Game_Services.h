// Lua_Game_Services: what the gameplay script bindings reach of the game that runs their level.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec3.h"

class Entity_Manager;
class Entity_Variables;
class Event_Manager;
class Game_Manager;
class Game_Controls;
class Hud_Sink;
class Player_Manager;
class Score_Sink;
struct Level_Services;

/// The running game's parts as the script bindings use them. Every getter may answer null (no
/// level, no game): the bindings then do nothing and answer as for an empty level.
class Lua_Game_Services {
public:
    virtual ~Lua_Game_Services() = default;
    virtual Entity_Manager* Get_Entity_Manager() = 0;
    /// The game's event manager, where the scripts' events and invokes go.
    virtual Event_Manager* Get_Event_Manager() = 0;
    virtual Entity_Variables* Get_Entity_Variables() = 0;
    virtual JQZ_ORVO::u32 Get_Current_Level_Id() = 0;
    virtual Game_Controls* Get_Controls() = 0;
    /// True when the entity definitions know def_id.
    virtual bool Is_Entity_Definition(JQZ_ORVO::u32 def_id) = 0;
    /// Camera shake of strength for seconds (-1: endless); Stop resets it.
    virtual void Start_Camera_Shake(float strength, float seconds) = 0;
    virtual void Stop_Camera_Shake() = 0;
    /// The game's sound player: plays audio event index for duration seconds (-1: its own length)
    /// and answers a handle for Stop_Sound and Set_Sound_Position.
    virtual JQZ_ORVO::s32 Play_Sound(JQZ_ORVO::s32 event_index, float duration) = 0;
    virtual JQZ_ORVO::s32 Play_Sound_At(JQZ_ORVO::s32 event_index, const JQZ_ORVO::Vec3& position, float duration) = 0;
    virtual void Set_Sound_Position(JQZ_ORVO::s32 handle, const JQZ_ORVO::Vec3& position) = 0;
    virtual void Stop_Sound(JQZ_ORVO::s32 handle) = 0;
    /// Plays the event once at position, keeping no handle.
    virtual void Play_Sound_Once_At(JQZ_ORVO::s32 event_index, const JQZ_ORVO::Vec3& position) = 0;
    /// The position of the current level's decoration node; false when it has none of that id.
    virtual bool Find_Deco_Node(JQZ_ORVO::u32 node_id, JQZ_ORVO::Vec3& position) = 0;
    /// The players, the HUD and the arcade scores (none unless a game runs).
    virtual Player_Manager* Get_Player_Manager() { return nullptr; }
    virtual Hud_Sink* Get_Hud_Overlay() { return nullptr; }
    virtual Score_Sink* Get_Arcade_Score() { return nullptr; }
    /// Whether an arcade run is played (false without a game).
    virtual bool Is_Arcade() { return false; }
    /// Asks the game for the transition to level (nothing without a game).
    virtual void Request_Transition(JQZ_ORVO::u32, JQZ_ORVO::u32, JQZ_ORVO::u32) {}
};

/// The services of a level and of the game that runs it. A level no game runs (a test's, a tool's)
/// answers its own entity variables, level id and HUD; without a level every getter answers null.
class Level_Game_Services : public Lua_Game_Services {
public:
    explicit Level_Game_Services(Level_Services* level = nullptr) : m_level(level) {}
    Entity_Manager* Get_Entity_Manager() override;
    Event_Manager* Get_Event_Manager() override;
    Entity_Variables* Get_Entity_Variables() override;
    JQZ_ORVO::u32 Get_Current_Level_Id() override;
    Game_Controls* Get_Controls() override;
    bool Is_Entity_Definition(JQZ_ORVO::u32 def_id) override;
    void Start_Camera_Shake(float strength, float seconds) override;
    void Stop_Camera_Shake() override;
    JQZ_ORVO::s32 Play_Sound(JQZ_ORVO::s32 event_index, float duration) override;
    JQZ_ORVO::s32 Play_Sound_At(JQZ_ORVO::s32 event_index, const JQZ_ORVO::Vec3& position, float duration) override;
    void Set_Sound_Position(JQZ_ORVO::s32 handle, const JQZ_ORVO::Vec3& position) override;
    void Stop_Sound(JQZ_ORVO::s32 handle) override;
    void Play_Sound_Once_At(JQZ_ORVO::s32 event_index, const JQZ_ORVO::Vec3& position) override;
    bool Find_Deco_Node(JQZ_ORVO::u32 node_id, JQZ_ORVO::Vec3& position) override;
    Player_Manager* Get_Player_Manager() override;
    Hud_Sink* Get_Hud_Overlay() override;
    Score_Sink* Get_Arcade_Score() override;
    bool Is_Arcade() override;
    void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) override;

private:
    /// The level whose parts the bindings reach (null: none).
    Level_Services* Level() const { return m_level; }
    /// The game that runs that level (null: none).
    Game_Manager* Game() const;

    Level_Services* m_level;
};

/// Installs services that every binding uses in place of its level's own (tests; null: none).
void Set_Lua_Game_Services(Lua_Game_Services* services);

/// The services a binding acting for a level uses: the installed ones, else that level's own.
/// The level is the one of the entity the binding acts on, or of the script instance that runs it
/// (see Script_Level), never the process's current game.
class Script_Services {
public:
    explicit Script_Services(Level_Services* level);
    Script_Services(const Script_Services&) = delete;
    Script_Services& operator=(const Script_Services&) = delete;
    Lua_Game_Services* operator->() const { return m_services; }
    Lua_Game_Services& operator*() const { return *m_services; }

private:
    Level_Game_Services m_own;
    Lua_Game_Services* m_services;
};
