// Door_Obj: a door opened and closed by events that waits to close while a player stands under it.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Game/Entities/Level_Obj_Defs/Animated_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

class Collision_Body;

class Door_Obj : public Animated_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 17;

    Door_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Door_Obj() override;

    void Initialize() override;
    void Update(float dt) override;
    void Enter_Activating() override;
    void Enter_Deactivating() override;
    void Update_Deactivating() override;
    void Enter_Deactivated() override;
    bool Snap_Activate() override;

    bool Is_Waiting_To_Close() const { return m_waiting_to_close; }
    const Vec4_Tween& Get_Color() const { return m_color; }
    Collision_Body* Get_Under_Door_Body() const { return m_under_door.Get(); }

private:
    void Set_Body_Physics(bool on);
    /// The scene's own body, where no animation of the scene moves it.
    void Set_Scene_Body(bool on);
    bool Player_Under_Door() const;

    JQZ_ORVO::Ref_Ptr<Collision_Body> m_under_door;
    bool m_waiting_to_close = false;
    Vec4_Tween m_color;
    Player_Meeting_Log m_met{"door"};
};
