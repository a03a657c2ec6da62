// Door_Obj: opens on its event, closes by its close mode, and never closes on a player.
#include "Game/Entities/Level_Obj_Defs/Door_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Engine/DG_Anim_Script_Component.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {
const float k_Closed_Color[4] = {0.2f, 0.1f, 0.0f, 1.0f};
const float k_Open_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

Door_Obj::Door_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Animated_Obj(type_id, obj_id, position, rotation)
{
    static const u32 close_mode_id = Generate_MiniMD5("close_mode");
    static const u32 open_event_id = Generate_MiniMD5("open_event_id");
    static const u32 close_event_id = Generate_MiniMD5("close_event_id");
    static const u32 close_time_id = Generate_MiniMD5("close_time");
    m_deactivation_mode = deactivate_never;
    m_accessor.Add_Int(close_mode_id, &m_deactivation_mode);
    m_accessor.Add_Id(open_event_id, &m_event_id);
    m_accessor.Add_Id(close_event_id, &m_deactivate_event_id);
    m_accessor.Add_Float(close_time_id, &m_deactivation_time);
    m_show_on_map = true;
    static const u32 door_sound = Generate_MiniMD5("object_door_stone_loop2");
    m_sfx_activate = m_sfx_deactivate = door_sound;
    m_view_radius = 10.0f;
    Set_Pausable(false);
    m_color.Set(k_Closed_Color);
}

Door_Obj::~Door_Obj()
{
    if (m_under_door)
        m_under_door->Set_Physics_Enabled(false);
    m_under_door.Reset();
    m_sound.Stop();
}

void Door_Obj::Initialize()
{
    Create_Protoscene(g_door_default_proto_id, this);
    Animated_Obj::Initialize();
    // The body under the door is the scene's collision mesh as the scene is made, whatever the
    // door's scale; a scene without one leaves the door without it.
    Collision_Manager* collision = Level_Collision(m_level);
    Protoscene_Source* source = Level_Protoscenes(m_level);
    JQZ_Ombrelite_Jul_2007::Scene_Stream* stream = source != nullptr ? source->Get_Scene_Stream() : nullptr;
    const JQZ_Ombrelite_Jul_2007::Scene_Desc* scene = Has_Proto() ? m_proto->Get_Scene_Desc() : nullptr;
    if (collision != nullptr && stream != nullptr && scene != nullptr)
        m_under_door = collision->Create_Mesh_Body(*stream, *scene, m_position, m_obj_id, Vec2{1.0f, 1.0f});
    Set_Body_Physics(false);
    m_color.Set(k_Closed_Color);
    // Wider doors swing slower. A mirrored door (negative x scale) keeps its speed rather than
    // running its animation backwards; a door of no width keeps the script's own rate.
    if (Has_Proto())
        if (JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component* anim = m_proto->Get_Anim_Script()) {
            const float width = std::fabs(m_scale.x);
            if (width > 1e-3f)
                anim->Set_Time_Scale(1.0f / width);
        }
}

void Door_Obj::Set_Body_Physics(bool on)
{
    if (m_under_door)
        m_under_door->Set_Physics_Enabled(on);
}

bool Door_Obj::Player_Under_Door() const
{
    return m_under_door && m_under_door->Overlaps_Mover();
}

void Door_Obj::Update(float dt)
{
    Animated_Obj::Update(dt);
    if (m_under_door && m_under_door->Has_Physics_Body() && Has_Proto())
        if (const Collision_Body* body = m_proto->Get_Collision_Object())
            m_under_door->Set_Angle(body->Get_Angle());
    if (m_under_door)
        m_met.Check_Box(m_under_door->Get_World_Box(), m_obj_id, m_level, "passes through it");
    m_color.Advance(dt);
    if (Has_Proto()) {
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(m_color.Get(), add);
    }
}

void Door_Obj::Set_Scene_Body(bool on)
{
    // A scene with an animation lifts its own body out of the way; one without has nothing that
    // moves it, so the door opens and shuts its body itself.
    if (Has_Anim_Script() || !Has_Proto())
        return;
    if (Collision_Body* body = m_proto->Get_Collision_Object())
        body->Set_Physics_Enabled(on);
}

void Door_Obj::Enter_Activating()
{
    Animated_Obj::Enter_Activating();
    Set_Scene_Body(false);
    Play_Sfx(Generate_MiniMD5("object_door_stone_opened"));
    m_color.Start(k_Open_Color, k_Open_Color, 0.4f, -1.0f, -1.0f);
}

void Door_Obj::Enter_Deactivating()
{
    if (Player_Under_Door()) {
        JQZ_LOG_WARNING("Player(s) is standing under door(%u). Waiting...", m_obj_id);
        m_waiting_to_close = true;
        m_activated = false;
        return;
    }
    Set_Body_Physics(true);
    Set_Scene_Body(true);
    Animated_Obj::Enter_Deactivating();
}

void Door_Obj::Update_Deactivating()
{
    if (!m_waiting_to_close) {
        Animated_Obj::Update_Deactivating();
        return;
    }
    if (Player_Under_Door())
        return;
    JQZ_LOG("Player(s) moved from under the door(%u).", m_obj_id);
    m_waiting_to_close = false;
    Set_Body_Physics(true);
    Set_Scene_Body(true);
    Animated_Obj::Enter_Deactivating();
}

void Door_Obj::Enter_Deactivated()
{
    Play_Sfx(Generate_MiniMD5("object_door_stone_closed"));
    m_sound.Stop();
    Set_Body_Physics(false);
}

bool Door_Obj::Snap_Activate()
{
    Set_Body_Physics(false);
    Set_Scene_Body(false);
    return Animated_Obj::Snap_Activate();
}
