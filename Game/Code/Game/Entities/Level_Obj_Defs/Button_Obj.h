// Button_Obj: a plate held down by players standing on it (or inside it, without collision).
#pragma once

#include "Game/Entities/Level_Obj_Defs/Animated_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>

class Button_Obj : public Animated_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 16;
    /// The HUD tips near a flow button: the light or dark flow is needed to press it.
    static constexpr JQZ_ORVO::s32 tip_needs_light_flow = 39;
    static constexpr JQZ_ORVO::s32 tip_needs_dark_flow = 40;

    Button_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Button_Obj() override;

    void Initialize() override;
    void Create_Collision_Box() override;
    void Update(float dt) override;
    bool Can_Deactivate() override;
    /// None once the local player has the button's flow; queued behind other tips otherwise.
    void Get_Tip(JQZ_ORVO::s32& tip_id, bool& queue) override;
    void Enter_Activated() override;
    void Enter_Deactivated() override;

    bool Is_Pressed() const { return m_pressed; }

protected:
    void On_Event(const Event_Invoke* invoke) override;

private:
    bool m_collision_enabled = true;
    std::unique_ptr<Ground_Checker> m_ground_checker;
    std::unique_ptr<Player_Checker> m_player_checker;
    bool m_pressed = false;
    JQZ_ORVO::u32 m_players_required = 2;
    Player_Meeting_Log m_met{"button"};
};
