// Trail: a glowing orb that guides the players from point to point, waiting at a point until a
// player comes near or until the point's event happens.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Util/Fast_Random.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

class Trail : public Level_Obj_Entity, private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 48;
    static constexpr JQZ_ORVO::u32 max_points = 512;
    struct Point {
        JQZ_ORVO::Vec2 position;
        JQZ_ORVO::s32 marked;
        JQZ_ORVO::u32 event_id;
    };

    Trail(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update(float dt) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;

    /// Appends a point (event id 0: none); false, with an error, when the trail is full.
    bool Add_Point(const JQZ_ORVO::Vec2& position, bool marked, JQZ_ORVO::u32 event_id);
    /// The first marked point from the current one on (none while disabled).
    bool Has_Next_Marked_Point() const;
    bool Get_Next_Marked_Point(JQZ_ORVO::Vec2& out) const;

    JQZ_ORVO::u32 Get_Point_Count() const { return m_point_count; }
    JQZ_ORVO::u32 Get_Current_Point() const { return m_current; }
    bool Is_Enabled() const { return m_enabled; }
    bool Is_Flying() const { return m_flying; }
    const JQZ_ORVO::Vec2& Get_Orb_Position() const { return m_orb; }
    /// Where the orb's glow shows: the orb's place with its wobble while it flies.
    const JQZ_ORVO::Vec2& Get_Orb_Glow_Position() const { return m_orb_glow; }
    float Get_Orb_Intensity() const { return m_orb_intensity; }
    /// The marker's glow: on the nearest point while a player is near it, else 0.
    float Get_Marker_Intensity() const { return m_marker_intensity; }
    bool Is_Marker_Shown() const { return m_nearest >= 0; }

private:
    void On_Event(const Event_Invoke* invoke) override;
    void Advance(JQZ_ORVO::u32 k);
    const Point* Find_Next_Marked() const;

    Point m_points[max_points] = {};
    JQZ_ORVO::u32 m_point_count = 0;
    JQZ_ORVO::u32 m_current = 0;
    bool m_flying = false;
    JQZ_ORVO::Vec2 m_direction = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_orb = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_flight_start = {0.0f, 0.0f};
    float m_segment_length_sq = 0.0f;
    float m_flight_timer = 0.0f;
    JQZ_ORVO::s32 m_nearest = -1;
    float m_wobble = 0.0f;
    Fast_Random m_random;
    JQZ_ORVO::u32 m_enable_event_id = 0;
    JQZ_ORVO::u32 m_disable_event_id = 0;
    bool m_enabled = true;
    Looped_Audio_Event m_sound;
    /// Presentation only: the glows of the orb and of the marker, and what they show.
    void Show_Orb(float intensity, const JQZ_ORVO::Vec2& at);
    void Show_Marker(float intensity, const JQZ_ORVO::Vec2& at);
    Station_Effect m_orb_effect;
    Station_Effect m_marker_effect;
    JQZ_ORVO::Vec2 m_orb_glow = {0.0f, 0.0f};
    float m_orb_intensity = 0.0f;
    float m_marker_intensity = 0.0f;
    Player_Meeting_Log m_met{"trail"};
};
