// Animated_Obj: transitions through the scene's animation script, with effects and a sound slot.
#include "Game/Entities/Level_Obj_Defs/Animated_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Engine/DG_Transform.h"
#include "Game/Entities/Core/Level_Services.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Plays a level object's state changes through its scene's animation script. The Enter_ methods
// send a command word to the script's obj_state input, and Is_Transition_Done waits for the
// script's matching end event. Without a script the commands are dropped and transitions count as
// done at once. Activating and deactivating also fire a particle effect and start a sound in the
// one slot m_sound, which is stopped on reaching either resting state.
Animated_Obj::Animated_Obj(s32 obj_type, u32 obj_id, const Vec2& position, float rotation)
    : State_Obj(obj_type, obj_id, position, rotation)
{
    static const u32 sfx_activate_id = Generate_MiniMD5("sfx_activate");
    static const u32 sfx_deactivate_id = Generate_MiniMD5("sfx_deactivate");
    static const u32 pfx_activate_id = Generate_MiniMD5("pfx_activate");
    static const u32 pfx_deactivate_id = Generate_MiniMD5("pfx_deactivate");
    m_accessor.Add_Id(sfx_activate_id, &m_sfx_activate);
    m_accessor.Add_Id(sfx_deactivate_id, &m_sfx_deactivate);
    m_accessor.Add_Id(pfx_activate_id, &m_pfx_activate);
    m_accessor.Add_Id(pfx_deactivate_id, &m_pfx_deactivate);
}

Animated_Obj::~Animated_Obj()
{
    m_sound.Stop();
}

void Animated_Obj::Initialize()
{
    State_Obj::Initialize();
    // Looked up once and kept; it stays null when the scene has no node with that tag, and
    // Update_Transform checks for this.
    if (Has_Proto())
        m_tagged_node = m_proto->Find_Tagged_Node(moving_part_tag, false);
}

void Animated_Obj::Update(float dt)
{
    State_Obj::Update(dt);
    // Moves the sound along with the object while the slot is in use.
    if (m_sound.Is_Set())
        m_sound.Set_Position(m_position);
}

void Animated_Obj::Update_Transform()
{
    if (Has_Proto()) {
        m_proto->Set_Transform(m_position, m_rotation, m_scale);
        if (m_proto->Get_Collision_Object() != nullptr) {
            // The collision follows the animated part, except while the object rests deactivated.
            if (m_state == state_deactivated || m_tagged_node == nullptr)
                m_proto->Set_Collision_Transform(m_position, m_rotation);
            else
                m_proto->Set_Collision_Transform_From_Matrix(m_tagged_node->Get_World_Matrix());
        }
    }
    // The box sits at position plus offset: position (10, 5) with offset (1, 2) puts it at (11,
    // 7). It is placed even when the object has no scene.
    if (m_collision_box)
        m_collision_box->Set_Transform({m_position.x + m_box_offset.x, m_position.y + m_box_offset.y}, m_rotation);
}

void Animated_Obj::Screen_Deactivate()
{
    State_Obj::Screen_Deactivate();
    // The slot is not left playing once the object has been deactivated by the screen.
    m_sound.Stop();
}

void Animated_Obj::Set_Obj_State(const char* value)
{
    // The script check lives here, so the Enter_ methods can send their word without testing for a
    // script themselves.
    if (Has_Anim_Script())
        Set_Anim_Input("obj_state", value);
}

void Animated_Obj::Enter_Activating()
{
    Set_Obj_State("activate");
    Level_Obj_Support::Fire_Particle(m_level, m_pfx_activate, m_position);
    m_sound.Play(m_sfx_activate, true);
    // Set when the transition starts, not when its animation ends, so m_activated already reads
    // true while the object is still activating.
    m_activated = true;
}

void Animated_Obj::Enter_Deactivating()
{
    Set_Obj_State("deactivate");
    Level_Obj_Support::Fire_Particle(m_level, m_pfx_deactivate, m_position);
    m_sound.Play(m_sfx_deactivate, true);
    m_activated = false;
}

void Animated_Obj::Enter_Activated()
{
    State_Obj::Enter_Activated();
    m_sound.Stop();
}

void Animated_Obj::Enter_Deactivated()
{
    m_sound.Stop();
}

void Animated_Obj::Enter_Enabling()
{
    Set_Obj_State("enable");
}

void Animated_Obj::Enter_Disabling()
{
    Set_Obj_State("disable");
}

bool Animated_Obj::Is_Transition_Done(s32 target)
{
    if (!Has_Anim_Script())
        return true;
    // Indexed by target: 0 activate, 1 deactivate, 2 enable, 3 disable. Target 1 is therefore done
    // once the script raises end_of_deactivate, and a target outside 0 to 3 has no event to wait
    // for and is done at once.
    static const u32 end_events[4] = {end_of_activate, end_of_deactivate, end_of_enable, end_of_disable};
    if (target < 0 || target > 3)
        return true;
    return Has_Anim_Event(end_events[target]);
}

// Sends a snap command and reports whether there was a script to receive it; false tells the
// caller that no command was sent.
bool Animated_Obj::Snap_To(const char* value)
{
    if (!Has_Anim_Script())
        return false;
    Set_Obj_State(value);
    return true;
}

bool Animated_Obj::Snap_Activate() { return Snap_To("snap_activate"); }
bool Animated_Obj::Snap_Deactivate() { return Snap_To("snap_deactivate"); }
bool Animated_Obj::Snap_Enable() { return Snap_To("snap_enable"); }
bool Animated_Obj::Snap_Disable() { return Snap_To("snap_disable"); }

void Animated_Obj::Send_Invoke(u32 kind)
{
    // Without an event id there is no one to tell.
    if (m_event_id == 0)
        return;
    Level_Obj_Support::Post_Invoke(m_level, kind, -1, 0, static_cast<s32>(m_obj_id), m_obj_type, m_event_id);
}
