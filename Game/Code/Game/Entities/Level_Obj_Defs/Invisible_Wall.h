// Invisible_Wall: a static physics box that invoke events take out of the world and put back.
#pragma once

#include "Game/Collision/Collision_Body.h"
#include "Game/Entities/Core/Level_Object_Base.h"

class Invisible_Wall : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 19;
    /// Its definition class id.
    static constexpr JQZ_ORVO::u32 class_id = 0x5BCD1836u;

    Invisible_Wall(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Invisible_Wall() override;

    /// A new static box body of that size at the position (both must be above 0).
    void Set_Box_Size(float width, float height) override;
    /// An invoke of the wall's event: kind 1 removes the wall, kind 0 puts it back.
    void On_Invoke(const Event_Invoke& invoke) override;
    JQZ_ORVO::AA_Box_2D Get_Bounding_Box() override;

    Collision_Body* Get_Body() const { return m_body.Get(); }

private:
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body;
};
