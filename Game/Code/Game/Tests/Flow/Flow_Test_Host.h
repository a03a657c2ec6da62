// A running game for the level-flow tests: event managers, players, cameras, HUD, a recording
// overlay and controls, and a trace of what the flow asked of the game.
#pragma once

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Manager.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Game_Events.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Game/Level_Flow_Host.h"
#include "Flash/Transition_Overlay.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Save_Game_Data.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Flow_Test {

/// Every effect started, as "effect reversed instant" (0/1), oldest first.
class Recording_Overlay : public Transition_Overlay {
public:
    // Records the call and then lets the real overlay run, so the effect and the returned value
    // are those of the base class. Effect 3, reversed and not instant, becomes "3 r -".
    float Start_Effect(int effect, bool reversed, bool instant) override
    {
        m_calls.push_back(std::to_string(effect) + (reversed ? " r" : " -") + (instant ? " i" : " -"));
        return Transition_Overlay::Start_Effect(effect, reversed, instant);
    }
    void Reset_All() override
    {
        m_calls.push_back("reset");
        Transition_Overlay::Reset_All();
    }
    // The swap hands the calls out and leaves the list empty, so the next Take returns only newer
    // ones.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }

private:
    std::vector<std::string> m_calls;
};

// Remembers the rumble switch and counts the stops; the other calls do nothing, and rumble never
// reports itself as paused.
class Fake_Controls : public Game_Controls {
public:
    void Stop_All_Rumble() override { ++m_stops; }
    void Set_Rumble_Enabled(bool enabled) override { m_enabled = enabled; }
    bool Is_Rumble_Enabled() override { return m_enabled; }
    bool Is_Rumble_Paused() override { return false; }
    void Pause_Rumble() override {}
    void Resume_Rumble() override {}
    void Trigger_Rumble_Both(float, float) override {}
    void Trigger_Rumble(JQZ_ORVO::s32, float, float) override {}
    void Update(float) override {}

    bool m_enabled = true;
    int m_stops = 0;
};

/// Keeps the payload of every event of one id delivered by a manager.
class Event_Catcher : public Event_Listener {
public:
    // Listens from construction to destruction, so the manager must outlive the catcher.
    Event_Catcher(Event_Manager* manager, JQZ_ORVO::u32 id) : m_manager(manager), m_id(id)
    {
        m_manager->Add_Listener(this);
    }
    ~Event_Catcher() override { m_manager->Remove_Listener(this); }
    void Handle_Event(JQZ_ORVO::u32, const Event_Payload_View& payload) override
    {
        // Copies the bytes between the two pointers, so a test can read them long after the
        // delivery has returned.
        m_payloads.emplace_back(payload.m_begin, payload.m_end);
    }
    JQZ_ORVO::u32 Get_Event_Id() const override { return m_id; }
    /// The u32 words of each payload.
    std::vector<std::vector<JQZ_ORVO::u32>> Words() const
    {
        std::vector<std::vector<JQZ_ORVO::u32>> words;
        for (const auto& p : m_payloads) {
            // The division rounds down: a payload of 10 bytes gives two words and its last two
            // bytes are left out.
            std::vector<JQZ_ORVO::u32> w(p.size() / 4);
            std::memcpy(w.data(), p.data(), w.size() * 4);
            words.push_back(w);
        }
        return words;
    }
    std::vector<std::vector<JQZ_ORVO::u8>> m_payloads;

private:
    Event_Manager* m_manager;
    JQZ_ORVO::u32 m_id;
};

/// Players whose ground status a test sets (the flow tests have no collision world).
struct Test_Players : Player_Manager {
    // Answers from the flag instead of looking at the world; it starts true, so a test only acts
    // when it wants someone in the air.
    bool Are_All_Players_On_Ground() const override { return m_all_on_ground; }
    bool m_all_on_ground = true;
};

/// Makes the gates of the flow tests' levels (every definition is a gate).
class Gate_Factory : public Entity_Factory {
public:
    // Ignores the definition id and makes a Transition_Obj in each case. The cast in Add_Gate
    // relies on this.
    Entity_Base* Create_Entity(JQZ_ORVO::u32, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation) override
    {
        return new Transition_Obj(obj_id, position, rotation);
    }
};

/// The game as the flow sees it; each request and sound lands in the trace.
class Host : public Level_Flow_Host {
public:
    // The member initializers have already run here, so the managers are installed before
    // Create_Players. The services get their pointers only now, after m_entities was built with
    // them. The progression record has no initializer of its own, and the tests rely on its bits
    // starting at zero.
    explicit Host(bool coop = false) : m_coop(coop)
    {
        m_level_services.events = m_game_events.Get();
        m_players.Create_Players(coop);
        m_players.Set_Local_Player_Index(0);
        m_level_services.players = &m_players;
        Create_Save_Game_Data(m_save);
        std::memset(&m_progression, 0, sizeof(m_progression));
    }
    // This body runs before the members are destroyed, so the installed pointers are withdrawn
    // while the managers still exist.
    ~Host() override { Set_Event_Managers(nullptr, nullptr); }

    /// Delivers what was posted on both managers.
    void Dispatch()
    {
        // System events go first, so a game event posted by one of their listeners is still
        // delivered in the same call. The other way round it would wait for the next Dispatch.
        m_system_events->Dispatch(0.0f);
        m_game_events->Dispatch(0.0f);
    }

    Player_Manager* Get_Player_Manager() override { return &m_players; }
    Transition_Obj* Find_Transition_Obj(JQZ_ORVO::u32 item_id) override
    {
        return Find_Transition_Object(m_entities, item_id);
    }
    /// A gate with that item id among the level's entities.
    Transition_Obj& Add_Gate(JQZ_ORVO::u32 item_id, const JQZ_ORVO::Vec2& position = {0.0f, 0.0f})
    {
        // The cast is unchecked and holds only because m_entities creates its objects through
        // Gate_Factory. The returned reference must not be used after Clear_Gates.
        auto* gate = static_cast<Transition_Obj*>(m_entities.Create_Entity(0, position, 0.0f, 0xFFFFu));
        gate->Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("item_id"), Lua_Attribute_Value::Id(item_id));
        return *gate;
    }
    /// The level's gates are gone.
    void Clear_Gates() { m_entities.Clear(); }
    // Both cameras exist even with one player; an index of 2 or more gives null.
    Ingame_Camera* Get_Ingame_Camera(JQZ_ORVO::u32 index) override { return index < 2 ? m_cameras[index].get() : nullptr; }
    Hud_Overlay* Get_Hud_Overlay() override { return &m_hud; }
    Game_Controls* Get_Controls() override { return &m_controls; }
    void Play_Game_Sound(JQZ_ORVO::s32 index) override { m_trace.push_back("sound " + std::to_string(index)); }
    // Leaves its mark in the trace and then really pauses the players, but no other entities.
    // Resume_All_Entities undoes exactly this.
    void Pause_All_Entities() override
    {
        m_trace.push_back("pause entities");
        m_players.Pause_All(true);
    }
    void Resume_All_Entities() override
    {
        m_trace.push_back("resume entities");
        m_players.Unpause_All(true);
    }
    bool Is_Coop_Game() const override { return m_coop; }
    bool Is_Story() const override { return m_story; }
    bool Is_Cutscene_Active() const override { return m_cutscene_active; }
    float Get_Time_Left() const override { return m_time_left; }
    void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) override
    {
        // The trace puts the type first, unlike the parameters: level 500, value 6 and type 7
        // become "transition 7 500 6".
        m_trace.push_back("transition " + std::to_string(type) + " " + std::to_string(level) + " " +
                          std::to_string(value));
    }
    JQZ_ORVO::u32 Get_Current_Level_Id() const override { return m_level; }
    JQZ_ORVO::s32 Get_Current_Level_Group() const override { return m_group; }
    Save_Game_Data* Get_Current_Save_Data() override { return m_save.Get(); }
    // Hands out a copy, so changes count only once they come back through Write_Progression.
    // Writes appear in the trace and reads do not.
    void Read_Progression(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& out) override { out = m_progression; }
    void Write_Progression(const JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record) override
    {
        m_progression = record;
        m_trace.push_back("write progression");
    }
    void Start_Disk_Save() override { m_trace.push_back("disk save"); }
    JQZ_ORVO::String Get_Localized_Text(JQZ_ORVO::u32 text_id) override
    {
        // Only id 301 has a real text, with one place for the region's name; a "?" in a result
        // means another id was asked for.
        return text_id == 301 ? JQZ_ORVO::String("You found %s!") : JQZ_ORVO::String("?");
    }
    JQZ_ORVO::String Get_Region_Name(JQZ_ORVO::s32 group) override
    {
        return JQZ_ORVO::String(("Region " + std::to_string(group)).c_str());
    }

    // Empties the trace as it returns it, so a test that checks step by step has to take it in
    // each step.
    std::vector<std::string> Take_Trace()
    {
        std::vector<std::string> trace;
        trace.swap(m_trace);
        return trace;
    }

    // Declared first, so it captures what the other members log while they are built and is still
    // there while they are destroyed.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_system_events;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_game_events;
    // The managers exist before the players, which listen to them from their construction.
    bool m_events_installed = [this] {
        // Members are initialized in the order of their declaration, and this initializer uses
        // that order to run code between the managers and the players. The bool itself carries no
        // information.
        Create_Event_Manager(m_system_events, true);
        Create_Event_Manager(m_game_events, false);
        Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
        return true;
    }();
    Level_Services m_level_services;
    // Must stay above m_entities, which is given its address.
    Gate_Factory m_gates;
    Entity_Manager m_entities{m_level_services, &m_gates};
    Recording_Overlay m_overlay;
    Fake_Controls m_controls;
    Test_Players m_players;
    std::unique_ptr<Ingame_Camera> m_cameras[2] = {std::make_unique<Ingame_Camera>(1), std::make_unique<Ingame_Camera>(2)};
    Hud_Overlay m_hud{false};
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_save;
    JQZ_Ombrelite_Jul_2007::Serialized_Block_16 m_progression;
    bool m_coop;
    // Story mode is the default because the unlocker does nothing without it; tests of other modes
    // switch it off.
    bool m_story = true;
    bool m_cutscene_active = false;
    // Far above the 1.0 s at which a restart outside story mode is refused, so time plays no part
    // unless a test sets it.
    float m_time_left = 100.0f;
    // The level a restart goes to when no checkpoint is saved, seen as "transition 2 77 0".
    JQZ_ORVO::u32 m_level = 77;
    // Group 8 is no region, so the coin tests, which leave it alone, get no region text among
    // their tips.
    JQZ_ORVO::s32 m_group = 8;
    std::vector<std::string> m_trace;
};

} // namespace Flow_Test
