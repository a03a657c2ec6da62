// Ground_Checker, Player_Checker and Checker_Util: which players stand on or in an object, and
// whether enough of them have its flow.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"

class Entity_Base;

struct Level_Services;

namespace Checker_Util {
/// True for an owner of neither light nor dark flow; otherwise whether the players whose flag is
/// set and who are dead or of that flow number at least required (co-op) or one.
bool Are_Enough_Players(const Level_Services* level, JQZ_ORVO::u32 required, const JQZ_ORVO::u8* flags, JQZ_ORVO::s32 flow);
} // namespace Checker_Util

/// The players standing on the owner's collision.
class Ground_Checker {
public:
    explicit Ground_Checker(Entity_Base* owner) : m_owner(owner) {}
    /// Flag i: player i lives and stands on the owner.
    void Update();
    JQZ_ORVO::u32 Count() const { return static_cast<JQZ_ORVO::u32>(m_on_object[0] != 0) + (m_on_object[1] != 0); }
    /// Co-op: exactly required players; otherwise exactly one.
    bool Is_Satisfied(JQZ_ORVO::u32 required) const;
    bool Get_Flag(JQZ_ORVO::u32 i) const { return i < 2 && m_on_object[i] != 0; }
    const JQZ_ORVO::u8* Get_Flags() const { return m_on_object; }

private:
    Entity_Base* m_owner;
    JQZ_ORVO::u8 m_on_object[2] = {0, 0};
};

/// The players whose boxes overlap the owner's; a player's flow change makes it test again.
class Player_Checker : private Game_Event_Handler<Event_Invoke>,
                       private Game_Event_Handler<Entity_Changed_Flow_Align_Event> {
public:
    enum Result : JQZ_ORVO::s32 { result_none = 0, result_satisfied = 1, result_unsatisfied = 2 };

    explicit Player_Checker(Entity_Base* owner) : m_owner(owner) {}
    /// Inside flags of the living players overlapping the owner strictly.
    void Update_Inside();
    /// 0 no change, 1 became satisfied, 2 became unsatisfied.
    JQZ_ORVO::s32 Check(JQZ_ORVO::u32 required);
    /// Player i is inside and, for a light or dark owner, of its flow.
    bool Is_Player_Inside(JQZ_ORVO::u32 i);
    bool Get_Flag(JQZ_ORVO::u32 i) const { return i < 2 && m_inside[i] != 0; }
    JQZ_ORVO::s32 Get_Result() const { return m_result; }

private:
    void On_Event(const Event_Invoke*) override {}
    void On_Event(const Entity_Changed_Flow_Align_Event* event) override;

    JQZ_ORVO::u8 m_inside[2] = {0, 0};
    bool m_changed = false;
    Entity_Base* m_owner;
    JQZ_ORVO::s32 m_result = result_unsatisfied;
};
