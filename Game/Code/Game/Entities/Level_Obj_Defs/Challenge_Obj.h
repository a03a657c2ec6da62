// Challenge_Base, Challenge_Event_Obj and Challenge_Teleporter: the ready stations of the co-op
// challenge rooms (the goal that ends a room, the teleporter that leads into one).
#pragma once

#include "Containers/Ref_Counted.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Particles/Particle_System.h"
#include "Persistence/Serialized_Value.h"

#include <string>

class Hud_Sink;
class Save;
class World_Topology;

/// The tip a newly opened challenge shows ("hint_unlocked_challenge").
inline constexpr JQZ_ORVO::u32 Challenge_Unlocked_Text = 302;

/// Counts the living players standing in it (players report by invoke, sender = player index),
/// lights one of three indicators by that count and acts once every player is in.
class Challenge_Base : public Level_Obj_Entity {
public:
    enum Flags : JQZ_ORVO::u32 { flag_entered = 0x1, flag_all_ready = 0x2 };

    Challenge_Base(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Update(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;

    /// Every player is in (the base does nothing).
    virtual void On_All_Ready() {}
    /// Not every player is in any more (the base does nothing).
    virtual void On_Not_All_Ready() {}

    /// The object's scene from ids[0] and the three indicators (hidden) from ids[1..3].
    void Load_Protoscenes(const JQZ_ORVO::u32 (&ids)[4]);
    /// Living players inside: player 0, and player 1 when it lives or the game has one player.
    JQZ_ORVO::s32 Count_Ready() const;

    JQZ_ORVO::u32 Get_Flags() const { return m_flags; }
    JQZ_ORVO::s32 Get_Lit_Count() const { return m_lit_count; }
    /// The brightness of indicator i (0 inactive, 1 semi-active, 2 active).
    float Get_Indicator_Value(JQZ_ORVO::u32 i) const { return i < 3 ? m_fades[i].Value() : 0.0f; }

protected:
    bool m_latch_when_ready = false;
    bool m_inside[2] = {false, false};
    JQZ_ORVO::s32 m_lit_count = 0;
    JQZ_ORVO::u32 m_flags = 0;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_indicators[3];
    Float_Tween m_fades[3];
    Looped_Audio_Event m_loop_sound;
    /// A subclass names its own kind.
    Player_Meeting_Log m_met{"challenge_goal"};

private:
    void Reset_Fades();
};

/// The goal of a challenge room: when every player is in, challenge_goal {item, 1}; a second
/// later challenge_goal {item, 2} ends the challenge. Latches once every player was in.
class Challenge_Event_Obj : public Challenge_Base {
public:
    static constexpr JQZ_ORVO::s32 type_id = 39;

    Challenge_Event_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update(float dt) override;
    void On_All_Ready() override;

    bool Is_Armed() const { return m_armed; }

private:
    bool m_armed = false;
    float m_timer = 0.0f;
};

/// The entrance of a challenge room: unlocks its challenge when a player enters, and tells the
/// game manager (challenge_teleporter) whether every player is ready to go in.
class Challenge_Teleporter : public Challenge_Base {
public:
    static constexpr JQZ_ORVO::s32 type_id = 40;

    Challenge_Teleporter(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Challenge_Teleporter() override;

    /// The challenge number (0 to 127) of a level, -1 for no level (0), a level that is no
    /// challenge room, or no topology.
    static JQZ_ORVO::s32 Challenge_Number(const World_Topology* topology, JQZ_ORVO::u32 level_id);
    /// Sets bit challenge of the unlocks; false when it was set already or is no challenge number.
    static bool Unlock_Challenge(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& unlocks, JQZ_ORVO::s32 challenge);
    /// The message text with the level's name in place of its first "%s" (the text is data: no
    /// other conversion is read from it).
    static std::string Unlocked_Message(const char* text, const char* level_name);
    /// Unlocks the challenge of level_id in the save's unlocks: logs it, shows the message on the
    /// HUD (when there is one) and saves. False when there is nothing new to unlock.
    static bool Unlock_For_Level(Save& save, const World_Topology* topology, JQZ_ORVO::u32 level_id,
                                 Hud_Sink* hud);

    void Initialize() override;
    /// The base's, then the challenge of "level_id" is unlocked in the save's global unlocks; a
    /// level that is no challenge room (or no level) unlocks nothing.
    void On_Invoke(const Event_Invoke& invoke) override;
    void On_All_Ready() override;
    void On_Not_All_Ready() override;
    /// The portal glows while every player is in.
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    /// Only after some player has entered it once.
    bool Is_Shown_On_Map() override { return (m_flags & flag_entered) != 0; }
    /// World-map markers: its own, and the second one by the kind of game.
    static constexpr JQZ_ORVO::s32 map_marker = 11;
    static constexpr JQZ_ORVO::s32 second_marker_single = 18;
    static constexpr JQZ_ORVO::s32 second_marker_coop = 19;
    JQZ_ORVO::s32 Get_Map_Marker() const { return map_marker; }
    JQZ_ORVO::s32 Get_Second_Map_Marker() const { return m_second_marker; }

    JQZ_ORVO::u32 Get_Level_Id() const { return m_level_id; }

private:
    void Post_Ready(bool ready);
    void Set_Portal_Intensity(float intensity);

    JQZ_ORVO::u32 m_level_id = 0;
    JQZ_ORVO::s32 m_second_marker = second_marker_single;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_portal;
};
