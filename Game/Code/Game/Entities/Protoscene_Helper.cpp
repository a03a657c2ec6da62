// Protoscene_Helper: records the scene an entity asked for; no scene is instanced yet.
#include "Game/Entities/Protoscene_Helper.h"

#include "Game/Collision/Collision_Object.h"

using namespace JQZ_ORVO;

// Keeps the requested name, source and visibility as plain state, and forwards visibility and
// placement to the collision object. That object may be null, so both paths test it first.
bool Protoscene_Helper::Load(u32 name_id, bool global, Entity_Base*, u32, u32, const Vec2&)
{
    m_name_id = name_id;
    m_global = global;
    m_loaded = false;
    return m_loaded;
}

void Protoscene_Helper::Set_Visible(bool visible, bool with_collision)
{
    m_visible = visible;
    // Without with_collision the collision object keeps its earlier enabled state.
    if (with_collision && m_collision)
        m_collision->Set_Enabled(visible);
}

void Protoscene_Helper::Set_Transform(const Vec2& position, float rotation, const Vec2&)
{
    if (m_collision) {
        m_collision->Set_Position(position.x, position.y);
        m_collision->Set_Rotation(rotation);
    }
}
