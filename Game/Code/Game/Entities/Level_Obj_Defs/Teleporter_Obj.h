// Teleporter_Obj: the map-teleport station. The first player to step on it registers the level as a
// teleport destination in the save game's world status; with the map-teleport ability it shows a
// portal, and a ready effect while every player stands on it alive.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"

class Player_Actor;
class World_Topology;
struct World_Status;

class Teleporter_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 7;
    enum Flags : JQZ_ORVO::u32 { flag_activated = 0x1, flag_ability_seen = 0x2, flag_seen = 0x4 };
    /// The player's map-teleport ability.
    static constexpr JQZ_ORVO::u32 ability_map_teleport = 0x80;

    Teleporter_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Teleporter_Obj() override;

    void Initialize() override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    bool Is_Shown_On_Map() override { return m_show_on_map && (m_flags & flag_seen) != 0; }

    /// A player's body starts (true) or stops touching the station.
    void Set_Player_Inside(const Player_Actor& player, bool inside);
    /// The portal is shown and every player stands on it alive.
    bool Is_Ready() const;
    /// Player index (0 or 1) stands on the station.
    bool Has_Player_Inside(JQZ_ORVO::u32 index) const { return index < 2 && m_inside[index]; }

    /// Marks the level's teleport active in status; false (nothing changed) when the level has no
    /// entry there.
    static bool Register_Teleport(World_Status& status, const World_Topology& topology, JQZ_ORVO::u32 level_id);

    JQZ_ORVO::u32 Get_Flags() const { return m_flags; }
    bool Is_Portal_Shown() const { return m_portal.Is_Running(); }
    bool Is_Ready_Shown() const { return m_ready.Is_Running(); }
    /// The colour the station is multiplied by now.
    const float* Get_Color() const { return m_pulse.Get(); }

protected:
    /// Registers the current level in the running save game's world status; false when that
    /// could not be done (no game or save, or a level without a savepoint entry).
    virtual bool Register_Level_Teleport();

private:
    void Update_Ready();

    bool m_pulse_toggle = false;
    Station_Effect m_portal;
    Station_Effect m_ready;
    Vec4_Tween m_pulse;
    JQZ_ORVO::u32 m_flags = 0;
    bool m_inside[2] = {false, false};
    Looped_Audio_Event m_loop_sound;
};
