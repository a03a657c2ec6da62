// Enemy_Col_Box and Push_Out_Box: boxes lent to the collision world; whoever meets them reacts.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

/// A box of "width" x "height" about the position whose collision object follows the active flag.
class Area_Box_Obj : public Level_Obj_Entity {
public:
    void Set_Active(bool active) override;
    void Set_Box_Size(float width, float height) override;

    float Get_Width() const { return m_width; }
    float Get_Height() const { return m_height; }

protected:
    Area_Box_Obj(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    float m_width = 1.0f;
    float m_height = 1.0f;
};

/// A box that enemies treat as a wall (their bounds hear its group).
class Enemy_Col_Box : public Area_Box_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 49;

    Enemy_Col_Box(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void Initialize() override;
};

/// A box out of which the player character is pushed sideways.
class Push_Out_Box : public Area_Box_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 50;

    Push_Out_Box(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void Initialize() override;
    void Update(float dt) override;

private:
    Player_Meeting_Log m_met{"push_out_box"};
};
