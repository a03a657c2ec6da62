// Animated_Obj: the state object whose transitions its scene's animation script plays.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/State_Obj.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Transform;
}

/// Sets the animation input "obj_state" on each transition and waits for the animation's end
/// events; spawns an effect and plays a sound in its slot as it activates and deactivates. Without
/// an animation script every transition ends at once and nothing snaps.
class Animated_Obj : public State_Obj {
public:
    /// Animation events that end the transitions.
    static constexpr JQZ_ORVO::u32 end_of_activate = 0x92555515u;
    static constexpr JQZ_ORVO::u32 end_of_deactivate = 0x58F98318u;
    static constexpr JQZ_ORVO::u32 end_of_enable = 0xC7DCD4E9u;
    static constexpr JQZ_ORVO::u32 end_of_disable = 0xEEB3D7C3u;
    /// Tag of the scene node that moves.
    static constexpr JQZ_ORVO::u32 moving_part_tag = 0xA2D5AA2Bu;

    Animated_Obj(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Animated_Obj() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Transform() override;
    void Screen_Deactivate() override;
    void Enter_Activating() override;
    void Enter_Deactivating() override;
    void Enter_Activated() override;
    void Enter_Deactivated() override;
    void Enter_Enabling() override;
    void Enter_Disabling() override;
    bool Is_Transition_Done(JQZ_ORVO::s32 target) override;
    bool Snap_Activate() override;
    bool Snap_Deactivate() override;
    bool Snap_Enable() override;
    bool Snap_Disable() override;

    /// Posts invoke {kind, no target, this object, its event id}.
    void Send_Invoke(JQZ_ORVO::u32 kind);
    Looped_Audio_Event& Get_Sound() { return m_sound; }

protected:
    /// "obj_state" = value, only with an animation script.
    void Set_Obj_State(const char* value);
    /// Sets the snap value and answers whether the object can snap.
    bool Snap_To(const char* value);

    Looped_Audio_Event m_sound;
    JQZ_ORVO::u32 m_sfx_activate = 0;
    JQZ_ORVO::u32 m_sfx_deactivate = 0;
    JQZ_ORVO::u32 m_pfx_activate = 0;
    JQZ_ORVO::u32 m_pfx_deactivate = 0;
    JQZ_Ombrelite_Jul_2007::DG_Transform* m_tagged_node = nullptr;
};
