// Transition_Obj: the gate between two levels, and in its boss mode the sealed door of a boss room.
// It counts the players in front of it, opens partly for one and completely for all, and when they
// walk into its strip takes their input, walks them out and posts transition_gate; level flow later
// opens the gate of the level they arrive in and closes it behind them.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

class Collision_Body;
class Entity_Manager;

class Transition_Obj : public Level_Obj_Entity, protected Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 15;
    enum State : JQZ_ORVO::s32 {
        state_closed = 0,
        state_opening_partially = 1,
        state_open_partially = 2,
        state_opening_completely = 3,
        state_open_completely = 4,
        state_closing = 5,
        /// Triggered: the players are walking out (level flow waits for it).
        state_open = 6,
        /// Forced open for players arriving through it.
        state_entering = 7,
        state_entered = 8,
    };
    enum Flags : JQZ_ORVO::u32 { flag_in_use = 0x1, flag_seen = 0x2, flag_unlocked = 0x4 };
    static constexpr float boss_near_distance = 15.0f;
    /// A boss door's hint is this plus its boss mode: "the key of boss n is needed" (19 to 23).
    static constexpr JQZ_ORVO::s32 boss_key_hint_base = 18;

    Transition_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Transition_Obj() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    bool Is_Shown_On_Map() override { return m_show_on_map && (m_flags & flag_seen) != 0; }
    /// A boss door's hint, while nobody holds its key and it has not been passed; no gate hints
    /// among the boss rooms, where every door stands open.
    void Get_Tip(JQZ_ORVO::s32& tip_id, bool& queue) override;

    /// Where players entering through this gate start, and where leaving players walk.
    JQZ_ORVO::Vec2 Get_Entry_Point() const;
    JQZ_ORVO::Vec2 Get_Exit_Point() const;
    /// Opens at once for arriving players (a boss door also counts as triggered).
    void Open_For_Entry();
    void Close();
    void Set_State(JQZ_ORVO::s32 state);
    void Set_Unlocked(bool on);
    bool Is_Boss_Door() const { return m_boss_mode >= 1 && m_boss_mode <= 5; }
    bool Is_Triggable() const { return m_triggable; }
    JQZ_ORVO::s32 Get_Players_In_Front() const { return m_players_in_front; }
    const JQZ_ORVO::AA_Box_2D& Get_Trigger_Box() const { return m_trigger_box; }
    float Get_Glow() const { return m_glow.Value(); }
    bool Are_Boss_Lights_On() const { return m_boss_lights[1].Is_Running(); }

    // What level flow reads and sets.
    float m_x = 0.0f;
    float m_y = 0.0f;
    /// The players leave towards +x.
    bool m_faces_positive = true;
    JQZ_ORVO::s32 m_state = state_closed;
    JQZ_ORVO::u32 m_flags = flag_unlocked;
    /// The point to which arriving players walk (the entry point).
    float m_walk_in_x = 0.0f;
    float m_walk_in_y = 0.0f;

protected:
    void On_Event(const Event_Invoke* invoke) override;

private:
    /// An anim event of the gate's scene; a gate without an anim script finishes every move at once.
    bool Anim_Done(JQZ_ORVO::u32 event_id);
    void Pulse();
    void Start_Boss_Lights();
    void Stop_Boss_Lights();
    void Set_Body_Physics(bool on);
    JQZ_ORVO::s32 Count_Players_In_Front();

    JQZ_ORVO::s32 m_dir = 1;
    JQZ_ORVO::AA_Box_2D m_trigger_box = {0.0f, 0.0f, 0.0f, 0.0f};
    Looped_Audio_Event m_loop_sound;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_blocker;
    JQZ_ORVO::u32 m_enable_event_id = 0;
    JQZ_ORVO::u32 m_disable_event_id = 0;
    Float_Tween m_door_pulse;
    Float_Tween m_glow;
    JQZ_ORVO::s32 m_boss_mode = 0;
    Station_Effect m_boss_lights[3];
    bool m_triggable = false;
    JQZ_ORVO::s32 m_players_in_front = 0;
    /// Half width and full height of the door's body, and half the scene's height.
    float m_half_width = 0.5f;
    float m_body_height = 5.0f;
    float m_half_height = 2.5f;
    Player_Meeting_Log m_met{"transition"};
};

/// The transition object with that item id among a game's entities, null when none (item id 0
/// names none). Each game searches its own: two games in one process each have a gate of that id.
Transition_Obj* Find_Transition_Object(const Entity_Manager& entities, JQZ_ORVO::u32 item_id);
