// Level_Obj_Entity: the base of every level object (switches, doors, platforms, pickups...).
#pragma once

#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Obj_Types.h"

/// What a level object's trigger area asks of the running game: the mode, the local players'
/// collision boxes, tutorial marks and the HUD's tips. The level hands it over (none: trigger
/// areas do nothing).
class Level_Obj_Services {
public:
    virtual ~Level_Obj_Services() = default;
    /// The session plays story mode.
    virtual bool Is_Story() = 0;
    /// Writes the collision box of local player index (0 first, 1 second); false when absent.
    virtual bool Get_Local_Player_Box(JQZ_ORVO::u32 index, JQZ_ORVO::AA_Box_2D& out) = 0;
    /// Player_Actor::Mark_Collected of local player index: true when the tutorial was new to it.
    virtual bool Mark_Collected(JQZ_ORVO::u32 index, JQZ_ORVO::s32 tutorial_id) = 0;
    /// Player_Actor::Mark_Collected of the player with that index (0 or 1, local or not): marks
    /// that are part of the game, which every machine of a co-op game makes alike.
    virtual bool Mark_Player_Collected(JQZ_ORVO::u32 /*player_index*/, JQZ_ORVO::s32 /*bit*/) { return false; }
    /// The HUD's tip queue.
    virtual void Queue_Tip_Id(JQZ_ORVO::s32 tip_id) = 0;
    /// The HUD's tip, given once per player.
    virtual void Show_Tip(JQZ_ORVO::s32 tip_id) = 0;
};

/// A level object: obj type, the level-object collision group, "show_on_map", and a trigger area
/// that gives a local player a tutorial and a HUD tip.
class Level_Obj_Entity : public Entity_Base {
public:
    /// No HUD tip (the script enumeration HUD_tip runs 0 to 68).
    static constexpr JQZ_ORVO::s32 tip_none = 70;
    /// No tutorial (HUD_tutorial runs 0 to 33).
    static constexpr JQZ_ORVO::s32 tutorial_none = 34;
    /// Tutorial states.
    enum Tutorial_State : JQZ_ORVO::s32 {
        tutorial_waiting = 0,
        tutorial_marked_inside = 1,
        tutorial_done = 2,
        tutorial_marked_left = 3,
    };

    Level_Obj_Entity(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation,
                     JQZ_ORVO::u32 default_proto_id);
    ~Level_Obj_Entity() override;

    /// The base's polarity, then the spawner's scale.
    void Inherit_From(Entity_Base* spawner) override;
    /// The trigger area.
    void Update(float dt) override;
    /// The base's death, then Kill.
    void On_Death(const Damage_Info& info) override;

    // Operations added after the base's.
    virtual void Set_Box_Size(float width, float height);
    virtual bool Is_Shown_On_Map();
    /// Called when the tip is about to be shown; the base changes nothing.
    virtual void Get_Tip(JQZ_ORVO::s32& tip_id, bool& queue);
    /// A collectable's kind (Collectable_Kind); -1 for every other object.
    virtual JQZ_ORVO::s32 Get_Collectable_Kind() const { return -1; }
    /// Spikes: enemies that touch them die; other hazards leave enemies be.
    virtual bool Is_Spikes() const { return false; }

    /// The trigger area: box relative to its centre, centre relative to the position.
    void Set_Tip_Area(const JQZ_ORVO::AA_Box_2D& box, const JQZ_ORVO::Vec2& offset);
    /// The trigger area from the scene's bounds scaled by the object's scale and factors.
    void Set_Tip_Area_From_Proto(const JQZ_ORVO::Vec2& factors);
    /// Two "enemy_col_box" entities covering the left and right halves of the scene's bounds.
    void Spawn_Side_Pair(const JQZ_ORVO::Vec2& factors);
    /// The world matrix of the scene's particle locator (its node tagged 0xD408B2B0); a translation
    /// to the position when the scene has none.
    JQZ_ORVO::Mtx44 Get_Locator_Matrix() const;
    /// Where that locator stands.
    JQZ_ORVO::Vec2 Get_Locator_Point() const;

    void Set_Tip_Id(JQZ_ORVO::s32 tip_id) { m_tip_id = tip_id; }
    void Set_Tutorial_Id(JQZ_ORVO::s32 tutorial_id) { m_tutorial_id = tutorial_id; }
    JQZ_ORVO::s32 Get_Tutorial_State() const { return m_tutorial_state; }
    bool Is_Player_Inside() const { return m_player_inside; }
    bool Is_Tutorial_New() const { return m_tutorial_new; }
    bool Is_Tip_Shown() const { return m_tip_shown; }
    bool Has_Tip_Area() const { return m_trigger_area_set; }

protected:
    bool m_show_on_map = false;
    JQZ_ORVO::AA_Box_2D m_trigger_area_box = {0.0f, 0.0f, 0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_trigger_area_offset = {0.0f, 0.0f};
    bool m_trigger_area_set = false;
    JQZ_ORVO::s32 m_tip_id = tip_none;
    bool m_tip_shown = false;
    JQZ_ORVO::s32 m_tutorial_id = tutorial_none;
    JQZ_ORVO::s32 m_tutorial_state = tutorial_waiting;
    bool m_player_inside = false;
    bool m_tutorial_new = false;
};
