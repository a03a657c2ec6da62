// Hidden_Area: the fade of the covering and its persistent revealed flag.
#include "Game/Entities/Level_Obj_Defs/Hidden_Area.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Actors/Static_Attributes.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

Hidden_Area::Hidden_Area(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    m_fade.Set_Value(1.0f);
}

void Hidden_Area::Initialize()
{
    Create_Protoscene(g_hidden_area_default_proto_id, nullptr);
    Level_Obj_Entity::Initialize();
    m_fade.Set_Value(1.0f);
}

void Hidden_Area::Set_Box_Size(float width, float height)
{
    // The box size becomes the scale directly, so a 6 by 3 box stretches the mesh six times across
    // and three times up.
    m_scale = {width, height};
}

void Hidden_Area::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    // A covering revealed on an earlier visit is gone at once, without fading again.
    m_fade.Set_Value(m_revealed ? 0.0f : 1.0f);
}

void Hidden_Area::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
}

void Hidden_Area::On_Invoke(const Event_Invoke& invoke)
{
    // Only the low byte of the kind counts, and 0 there does not reveal. An area whose event id is
    // 0 has no event, so an invoke carrying id 0 must not match it.
    if ((invoke.m_kind & 0xFF) == 0 || m_event_id == 0 || static_cast<u32>(invoke.m_event_id) != m_event_id)
        return;
    // Set before the fade has run, so a state visited or a screen left halfway through already
    // counts as revealed.
    m_revealed = true;
    m_fade.Start_Value(0.0f, 0.0f, 1.0f, -1.0f, -1.0f);
}

void Hidden_Area::Update_Graphics(float dt)
{
    // The covering never moves: only its opacity changes.
    m_fade.Advance(dt);
    if (Has_Proto()) {
        // Only the alpha factor changes; the covering's own colours are kept.
        const float multiply[4] = {1.0f, 1.0f, 1.0f, m_fade.Value()};
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(multiply, add);
    }
}

void Hidden_Area::Visit_State(Entity_State_Visitor& visitor)
{
    static const u32 revealed_id = Generate_MiniMD5("m_revealed");
    // Only the flag is stored, not the progress of the fade.
    Level_Obj_Support::Offer_Persistent(visitor, revealed_id, m_revealed);
}

void Hidden_Area::Restore_State(Entity_State_Visitor& visitor)
{
    // Restoring leaves m_fade alone; the next Screen_Activate turns the flag into an opacity.
    Level_Obj_Support::Read_Persistent(visitor, m_revealed);
}
