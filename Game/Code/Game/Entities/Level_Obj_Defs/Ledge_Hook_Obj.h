// Ledge_Hook_Obj: a point at a ledge edge that a player can hang from and climb over.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"

/// A circle in the ledge-hook group; every step it works out whether it can be grabbed: a player
/// within reach, nothing solid across the ledge, no box against its side or resting right above it.
class Ledge_Hook_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 3;
    /// Its definition class id.
    static constexpr JQZ_ORVO::u32 class_id = 0x44EED1DEu;

    Ledge_Hook_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Post_Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Set_Active(bool active) override;
    void On_Invoke(const Event_Invoke& invoke) override;

    /// Recomputes the grabbable flag now.
    void Check_Grabbable();
    bool Is_Grabbable() const { return m_grabbable; }
    bool Is_Climb_Disabled() const { return disable_climb; }
    /// The side the hook faces: the sign of its rotation (-1 or 1).
    float Get_Side() const { return m_rotation < 0.0f ? -1.0f : 1.0f; }

private:
    bool Box_Blocks(const JQZ_ORVO::AA_Box_2D& box, float side) const;

    bool disable_climb = false;
    bool m_grabbable = true;
};
