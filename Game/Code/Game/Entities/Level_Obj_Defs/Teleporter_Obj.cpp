// Teleporter_Obj: registration in the world status, the portal and ready effects, the pulse.
#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/World_Topology.h"
#include "System/Save_Game_Data.h"
#include "System/World_Status.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Follows which of two players stand on the station and derives its activation, portal and ready
// effect from that. Set_Player_Inside takes the one-time steps, each guarded by a bit in m_flags.
// Those bits are the state that is stored and restored, and Screen_Activate rebuilds the looks
// from them after Screen_Deactivate has dropped the effects. The ready effect is judged again on
// every accepted enter or exit and when a station with its portal comes on screen.
constexpr u32 k_Portal = 170;
constexpr u32 k_Portal_Rays = 171;
constexpr s32 k_Loop_Sound = 85;
constexpr s32 k_Activation_Sound = 86;

u32 Teleporter_Id(const char* name) { return Generate_MiniMD5(name); }

const char* Name_Of(u32 id)
{
    using JQZ_Ombrelite_Jul_2007::MiniMD5_Registry;
    // The registry can be absent; the log then shows the placeholder name.
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(id, "<unknown>") : "<unknown>";
}

} // namespace

Teleporter_Obj::Teleporter_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    m_show_on_map = true;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_pulse.Set(white);
}

Teleporter_Obj::~Teleporter_Obj() { m_loop_sound.Stop(); }

void Teleporter_Obj::Initialize()
{
    Create_Protoscene(g_teleporter_default_proto_id, nullptr); // players stand on it
    Level_Obj_Entity::Initialize();
    // A scene's bounds decide the box. Without a scene, a box that is already there is kept, and 2
    // by 2 is used only when there is none.
    if (m_proto && m_proto->Has_Proto())
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 0.8f);
    else if (!m_collision_box)
        Set_Collision_Box_Size(2.0f, 2.0f);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_pulse.Set(white);
}

bool Teleporter_Obj::Register_Teleport(World_Status& status, const World_Topology& topology, u32 level_id)
{
    if (!status.Has_Level(level_id)) {
        status.Activate_Teleport(topology, level_id); // reports the missing entry
        return false;
    }
    status.Activate_Teleport(topology, level_id);
    return true;
}

bool Teleporter_Obj::Register_Level_Teleport()
{
    const World_Topology* topology = m_level != nullptr ? m_level->topology : nullptr;
    Save_Game_Data* save = m_level != nullptr ? m_level->Get_Save_Data() : nullptr;
    if (topology == nullptr || m_level->game == nullptr || save == nullptr)
        return false;
    // The change is made on a local copy and written back only on success, so a level without an
    // entry leaves the save as it was.
    World_Status status = save->Get_World_Status().Get();
    if (!Register_Teleport(status, *topology, m_level->level_id))
        return false;
    save->Get_World_Status().Set(status);
    return true;
}

void Teleporter_Obj::Set_Player_Inside(const Player_Actor& player, bool inside)
{
    const u32 index = player.Get_Index();
    JQZ_LOG("Player(%u): %s teleporter %s.", index, inside ? "Enter" : "Exit", Name_Of(m_item_id));
    // There are two slots in m_inside, so a higher index is logged and then ignored.
    if (index > 1)
        return;
    m_inside[index] = inside;
    if (inside) {
        Log_Player_Meeting("teleporter", m_obj_id, index, "enters it");
        if ((m_flags & flag_activated) == 0) {
            // Marked whatever the registration gave: a level without a savepoint entry never gains one
            // while it is played, so a second try could not succeed.
            Register_Level_Teleport();
            m_flags |= flag_activated;
            Post_Anim_Event("event_activate");
        }
        // Asked on each entry until a player with the ability comes. The bit then holds for the
        // station, so the portal stays for a later player without the ability.
        if ((m_flags & flag_ability_seen) == 0 && player.Has_Ability(ability_map_teleport)) {
            m_flags |= flag_ability_seen;
            m_portal.Start(m_level, k_Portal, Station_Transform(m_position, 0.0f));
        }
        Play_Audio_Event(k_Activation_Sound);
    }
    // Runs on leaving too, so that one player stepping off ends the ready effect.
    Update_Ready();
}

bool Teleporter_Obj::Is_Ready() const
{
    if ((m_flags & flag_ability_seen) == 0)
        return false;
    const Player_Manager* players = Level_Players(m_level);
    const u32 count = players != nullptr ? players->Get_Player_Count() : 0;
    // Without this the loop below would test nobody and report an empty station as ready.
    if (count == 0)
        return false;
    // Only players in the game count: with one player slot 0 decides alone, with two both must be
    // inside, alive and above zero health.
    for (u32 i = 0; i < count && i < 2; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (!m_inside[i] || player == nullptr || !player->Is_Alive() || player->Get_Health() <= 0.0f)
            return false;
    }
    return true;
}

// May be called at any time: Start leaves a running effect alone, and Stop on an idle one changes
// nothing.
void Teleporter_Obj::Update_Ready()
{
    if (!Is_Ready())
        m_ready.Stop();
    else
        m_ready.Start(m_level, k_Portal_Rays, Station_Transform(m_position, 0.0f));
}

void Teleporter_Obj::Update_Graphics(float dt)
{
    m_pulse.Advance(dt);
    if (!m_pulse.Is_Active()) {
        // A two-second breathing between full brightness and 60 % grey.
        const float bright[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
        // The toggle starts false, so the first target is the white already set and the first
        // visible change is the fade to grey after it.
        const float* target = m_pulse_toggle ? grey : bright;
        m_pulse.Start(target, target, 1.0f, -1.0f, -1.0f);
        m_pulse_toggle = !m_pulse_toggle;
    }
    if (m_proto && m_proto->Has_Proto()) {
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(m_pulse.Get(), add);
    }
    m_loop_sound.Set_Position(m_position);
    Level_Obj_Entity::Update_Graphics(dt);
}

void Teleporter_Obj::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    if ((m_flags & flag_activated) != 0)
        Post_Anim_Event("event_activate"); // the station looks active again
    // The stored bit is enough here; the ability is not asked for again, so a restored station
    // shows its portal before anyone steps on it.
    if ((m_flags & flag_ability_seen) != 0) {
        m_portal.Start(m_level, k_Portal, Station_Transform(m_position, 0.0f));
        Update_Ready();
    }
    // Is_Shown_On_Map needs this bit, so the station appears on the map only once it has been on
    // screen.
    m_flags |= flag_seen;
    m_loop_sound.Play(static_cast<u32>(k_Loop_Sound), false);
}

void Teleporter_Obj::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    m_portal.Stop();
    m_ready.Stop();
    m_loop_sound.Stop();
}

void Teleporter_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 flags_id = Teleporter_Id("m_flags");
    // Of the station's own members only the flags are offered. Who stands on it is not, and has to
    // come from new calls of Set_Player_Inside.
    Level_Obj_Support::Offer_Persistent(visitor, flags_id, m_flags);
}

void Teleporter_Obj::Restore_State(Entity_State_Visitor& visitor)
{
    // The base state is read before the flags, in the order in which Visit_State offers them.
    Level_Obj_Entity::Restore_State(visitor);
    Level_Obj_Support::Read_Persistent(visitor, m_flags);
}
