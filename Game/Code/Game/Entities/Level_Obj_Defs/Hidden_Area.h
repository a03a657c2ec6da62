// Hidden_Area: a covering over a secret area that fades away for good when its event arrives.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"

/// The covering mesh is stretched over the box; once revealed (persistent) it stays transparent.
class Hidden_Area : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 51;
    /// Its definition class id.
    static constexpr JQZ_ORVO::u32 class_id = 0x4189B998u;

    Hidden_Area(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update_Graphics(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void Set_Box_Size(float width, float height) override;

    bool Is_Revealed() const { return m_revealed; }
    /// The covering's opacity, 1 opaque to 0 gone.
    float Get_Alpha() const { return m_fade.Value(); }

private:
    Float_Tween m_fade;
    bool m_revealed = false;
};
