// Trigger_Obj: an invisible volume that sends an invoke as players enter and leave it.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Level_Obj_Defs/State_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>

/// Normal mode: the enter invoke when the required players are inside, the exit invoke when they
/// no longer are. Pass-through mode: the enter invoke once, when every required player has been
/// inside at least once and all players live.
class Trigger_Obj : public State_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 14;

    Trigger_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Trigger_Obj() override;

    void Update(float dt) override;
    /// Sends the enter (true) or exit invoke when its key allows it.
    void Send(bool enter);

    bool Has_Fired() const { return m_fired; }

private:
    bool m_pass_through = false;
    JQZ_ORVO::u32 m_players_required = 1;
    std::unique_ptr<Player_Checker> m_checker;
    JQZ_ORVO::u8 m_passed[2] = {0, 0};
    bool m_fired = false;
    bool m_send_enter = true;
    bool m_send_exit = true;
    JQZ_ORVO::u32 m_target_item_id = 0;
    Player_Meeting_Log m_met{"trigger"};
};
