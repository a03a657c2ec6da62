// Shrine_Obj and Upgrade_Shrine: the refill tick, the upgrade prices and the orb's fade.
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Transform.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Hit_Reaction_Table.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "System/Blend_Mesh_Util.h"

#include <cstdio>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs two level objects: a shrine that refills the health or flow of players reported inside it,
// and one that sells health or flow upgrades. The first collects inside flags from invokes and, on
// a one second tick, posts an action event for one player instead of changing the player itself.
// The second reads its prices from the players' progress, marks a sale for each player with
// Set_Used, and lets Play_Used start a fade that Update_Graphics carries out. Both keep lasting
// marks in m_flags, which pass through Visit_State and Restore_State, and both tie their loop
// sound to being on screen.
u32 Shrine_Id(const char* name) { return Generate_MiniMD5(name); }

// Null stands for a missing player manager as well as a missing player, so callers need one test
// for both.
const Player_Actor* Shrine_Player_At(const Level_Services* level, u32 index)
{
    const Player_Manager* players = Level_Players(level);
    return players != nullptr ? players->Get_Player(index) : nullptr;
}

// Shrine: glow particles and loop sounds by mode (health, flow).
constexpr u32 k_Glow[2] = {193, 194};
constexpr s32 k_Shrine_Loop[2] = {71, 72};
// The light and the dark flow abilities.
constexpr u32 k_Light_Flow = 0x8;
constexpr u32 k_Dark_Flow = 0x20;

// Upgrade shrine, by upgrade type (health, flow): scenes, orbs, smoke, purchase effect, loop.
const char* const k_Upgrade_Scene[2] = {"objects_upgrade_shrine_health", "objects_upgrade_shrine_flow"};
constexpr u32 k_Orb[2] = {0x5F5EBB2Fu, 0x026CD0CEu};
constexpr u32 k_Smoke[2] = {195, 196};
constexpr u32 k_Used[2] = {140, 139};
constexpr s32 k_Upgrade_Loop[2] = {89, 90};
constexpr u32 k_Orb_Locator = 0xD408B2B0u;

} // namespace

// Shrine_Obj ----------------------------------------------------------------------------------

Shrine_Obj::Shrine_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    m_accessor.Add_Bool(Shrine_Id("health_mode"), &m_health_mode);
    m_show_on_map = true;
}

// A shrine destroyed while on screen has had no Screen_Deactivate, so its loop is stopped here.
Shrine_Obj::~Shrine_Obj() { m_loop_sound.Stop(); }

void Shrine_Obj::Initialize()
{
    // The game variables name the scenes, so a definition script may replace them.
    Create_Protoscene(m_health_mode ? g_shrine_health_default_proto_id : g_shrine_flow_default_proto_id,
                      nullptr); // players stand in it
    Level_Obj_Entity::Initialize();
    m_glow.Start(m_level, k_Glow[m_health_mode ? 0 : 1], Station_Transform(m_position, 0.0f));
    // The glow is started now but stays dark until Screen_Activate raises it to 1.
    m_glow.Set_Intensity(0.0f);
    char name[64];
    // In health mode this gives "objects_shrine_crystal_health_5".
    std::snprintf(name, sizeof(name), "objects_shrine_crystal_%s_%d", m_health_mode ? "health" : "flow", 5);
    m_crystal = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    if (m_crystal->Load(Shrine_Id(name), true, nullptr, 0, 0, {1.0f, 1.0f})) {
        // Half size, half a unit to the side of the shrine's root.
        Mtx44 crystal = Mtx44::Identity();
        crystal.m[0] = crystal.m[5] = crystal.m[10] = 0.5f;
        crystal.m[12] = 0.5f;
        m_crystal->Set_World_Matrix(crystal * (m_proto ? m_proto->Get_Root_Transform() : Mtx44::Identity()));
        m_crystal->Set_Visible(false, true);
        // The crystal's blend animation waits for the shrine to come on screen.
        std::snprintf(name, sizeof(name), "blend_anim_shrine_crystal_%s_%d", m_health_mode ? "health" : "flow", 5);
        const Proto_Mesh_Set& blends = m_crystal->Get_Mesh_Data_Blend();
        // A crystal without blend meshes leaves m_crystal_anim unset, which is why each later use
        // tests it.
        if (blends.Get_Count() > 0)
            Find_Blend_Animation(m_crystal_anim, blends.Get_Entry(0).m_blend, Shrine_Id(name), true);
        if (m_crystal_anim)
            m_crystal_anim->Pause();
    }
    Set_Collision_Box_Size(3.2f, 5.0f);
    // An offset of half the height puts the bottom of the box at the shrine's position: at (10, 0)
    // it covers x 8.4 to 11.6 and y 0 to 5.
    m_box_offset = {0.0f, 2.5f};
    Update_Transform();
}

void Shrine_Obj::On_Invoke(const Event_Invoke& invoke)
{
    // Only the players report; any other sender changes nothing.
    if (invoke.m_sender_obj_id != 0 && invoke.m_sender_obj_id != 1)
        return;
    // The sender's id doubles as the player index, and the test above keeps it inside the array.
    // The flag holds until the same player sends an invoke that is off.
    m_inside[invoke.m_sender_obj_id] = invoke.Is_On();
}

bool Shrine_Obj::Can_Refill(u32 index) const
{
    const Player_Actor* player = Shrine_Player_At(m_level, index);
    if (index > 1 || !m_inside[index] || player == nullptr || !player->Is_Alive() || player->Get_Health() <= 0.0f)
        return false;
    // A full player does not qualify, so a full player 0 leaves the tick to player 1.
    if (m_health_mode)
        return player->Get_Health() != player->Get_Health_Max();
    // Flow is refilled only for a player who has at least one of the two flow abilities and a
    // maximum other than 0.
    return (player->Has_Ability(k_Light_Flow) || player->Has_Ability(k_Dark_Flow)) && player->Get_Max_Flow() != 0.0f &&
           player->Get_Flow() != player->Get_Max_Flow();
}

void Shrine_Obj::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    // This runs on every update, but Met writes the line only once for each player.
    for (u32 i = 0; i < 2; ++i)
        if (m_inside[i])
            m_met.Met(m_obj_id, i, "stands in it");
    m_tick_timer -= dt;
    if (m_tick_timer >= 0.0f)
        return;
    // The timer restarts whether or not anyone qualifies, so a player who steps in may wait up to
    // a second for the first refill. Time beyond the tick is dropped, so one update never posts
    // two refills.
    m_tick_timer = 1.0f;
    // While player 0 still needs a refill, player 1 gets none; once player 0 is full or leaves,
    // the following ticks go to player 1.
    const bool first = Can_Refill(0);
    if (!first && !Can_Refill(1))
        return;
    // One player a tick, player 0 first.
    m_flags |= flag_used;
    const Player_Action_Event action = {Get_Obj_Id(), static_cast<u32>(type_id), first ? 0u : 1u,
                                        m_health_mode ? Player_Action_Event::action_health
                                                      : Player_Action_Event::action_flow,
                                        m_health_mode ? 1u : 5u, -1.0f, -1.0f};
    Post_Local_Game_Event(Event_Ids::player_action, &action, sizeof(action));
}

// Starts what Initialize left hidden or paused: crystal, blend animation, glow and loop sound. A
// new visual part needs its counterpart in Screen_Deactivate too.
void Shrine_Obj::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    if (m_crystal)
        m_crystal->Set_Visible(true, true);
    if (m_crystal_anim) {
        m_crystal_anim->Set_Looping(true);
        m_crystal_anim->Play(1.0f);
    }
    m_glow.Set_Intensity(1.0f);
    m_flags |= flag_seen;
    m_loop_sound.Play(static_cast<u32>(k_Shrine_Loop[m_health_mode ? 0 : 1]), false);
}

// Only the display and the sound are undone; flag_seen stays set, and Update does not ask whether
// the shrine is on screen.
void Shrine_Obj::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    if (m_crystal)
        m_crystal->Set_Visible(false, true);
    if (m_crystal_anim)
        m_crystal_anim->Pause();
    m_glow.Set_Intensity(0.0f);
    m_loop_sound.Stop();
}

void Shrine_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 flags_id = Shrine_Id("m_flags");
    Level_Obj_Support::Offer_Persistent(visitor, flags_id, m_flags);
}

void Shrine_Obj::Restore_State(Entity_State_Visitor& visitor)
{
    // The base reads first, in the same order as Visit_State offers; the two must change together.
    Level_Obj_Entity::Restore_State(visitor);
    Level_Obj_Support::Read_Persistent(visitor, m_flags);
}

// Upgrade_Shrine ------------------------------------------------------------------------------

Upgrade_Shrine::Upgrade_Shrine(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    m_accessor.Add_Int(Shrine_Id("upgrade_type"), &m_upgrade_type);
    m_view_radius = 20.0f;
    m_show_on_map = true;
}

Upgrade_Shrine::~Upgrade_Shrine() { m_loop_sound.Stop(); }

void Upgrade_Shrine::Initialize()
{
    if (!Is_Valid_Type()) {
        // The tables behind the type have two entries: another type sells nothing.
        JQZ_LOG_ERROR("Upgrade shrine: upgrade type %d is neither health (0) nor flow (1); it sells nothing",
                      m_upgrade_type);
    } else {
        const u32 kind = static_cast<u32>(m_upgrade_type);
        Create_Protoscene_At(Shrine_Id(k_Upgrade_Scene[kind]), true, nullptr, 0, 0, m_scale);
        // The orb's place falls back in steps: the tagged node, else the scene's root, else the
        // identity.
        Mtx44 locator = m_proto ? m_proto->Get_Root_Transform() : Mtx44::Identity();
        if (m_proto)
            if (const JQZ_Ombrelite_Jul_2007::DG_Transform* node = m_proto->Find_Tagged_Node(k_Orb_Locator, true))
                locator = node->Get_World_Matrix();
        m_orb = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
        if (m_orb->Load(k_Orb[kind], true, nullptr, 0, 0, {1.0f, 1.0f}))
            m_orb->Set_World_Matrix(locator);
        // The orb stays hidden until Update has found out whether the local player can still buy.
        Show_Orb(false);
        Vec2 at = {locator.m[12], locator.m[13]};
        // Without a scene the locator is the identity, whose translation is (0, 0), so the smoke
        // takes the shrine's own position instead.
        if (!m_proto)
            at = m_position;
        m_smoke.Start(m_level, k_Smoke[kind], Station_Transform(at, 0.0f));
    }
    // This and the base call also run for an invalid type, so such an object still has its box and
    // is set up like the others.
    Set_Collision_Box_Size(3.0f, 4.0f);
    m_box_offset = {0.0f, 2.0f};
    Level_Obj_Entity::Initialize();
    Update_Transform();
}

void Upgrade_Shrine::Show_Orb(bool on)
{
    // The wish is recorded even when no orb scene was loaded.
    m_orb_shown = on;
    if (m_orb && m_orb->Has_Proto())
        m_orb->Set_Visible(on, false);
}

void Upgrade_Shrine::Refresh_Prices()
{
    if (!Is_Valid_Type())
        return;
    const u32 kind = static_cast<u32>(m_upgrade_type);
    for (u32 i = 0; i < 2; ++i) {
        const Player_Actor* player = Shrine_Player_At(m_level, i);
        if (player == nullptr)
            continue;
        const Player_Progression& progress = player->Get_Progress();
        // The number already bought is the index of the next price: a player with 2 upgrades is
        // quoted entry 2, the third in the table.
        const u32 bought = kind == upgrade_health ? progress.m_health_upgrades : progress.m_flow_upgrades;
        // Beyond the table the price of the last refresh stands.
        if (bought < g_upgrade_params.Get_Count(kind))
            m_coins_required[i] = static_cast<u32>(g_upgrade_params.values[kind][bought]);
        JQZ_LOG("SHRINE Coins required: %d", static_cast<s32>(m_coins_required[i]));
    }
}

void Upgrade_Shrine::Update(float)
{
    // While m_prepared is set nothing here runs again, so flags read back after the first update
    // would not change the orb or the smoke. A restore therefore has to come before it.
    if (m_prepared)
        return;
    Refresh_Prices();
    if (!Is_Available()) {
        m_smoke.Stop();
        Show_Orb(false);
    } else {
        Show_Orb(Is_Valid_Type());
    }
    m_prepared = true;
}

void Upgrade_Shrine::Update_Graphics(float dt)
{
    if (m_fade_time > 0.0f) {
        // Half of dt is taken off a value that starts at 1, so the fade lasts 2 seconds: updates
        // of 0.5 give 0.75, 0.5, 0.25 and 0.
        m_fade_time -= dt * 0.5f;
        // The end is handled once, because a value at or below 0 fails the outer test on the next
        // call.
        if (m_fade_time <= 0.0f) {
            Show_Orb(false);
            m_smoke.Stop();
            m_loop_sound.Stop();
        } else {
            const float t = m_fade_time;
            const float multiply[4] = {t, t, t, t};
            const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (m_orb && m_orb->Has_Proto())
                m_orb->Set_Visibility_Colors(multiply, add);
            m_smoke.Set_Intensity(t);
        }
    }
    // The orb follows its locator.
    if (m_orb && m_orb->Has_Proto() && m_proto)
        if (const JQZ_Ombrelite_Jul_2007::DG_Transform* node = m_proto->Find_Tagged_Node(k_Orb_Locator, true))
            m_orb->Set_World_Matrix(node->Get_World_Matrix());
    Level_Obj_Entity::Update_Graphics(dt);
}

bool Upgrade_Shrine::Can_Use(u32 index) const
{
    // Bit 1 + index marks a sale: player 0 uses the value 2 and player 1 the value 4. The index
    // test comes first and keeps the shift within those two bits.
    if (!Is_Valid_Type() || index > 1 || (m_flags & (1u << (1 + index))) != 0)
        return false;
    const Player_Manager* players = Level_Players(m_level);
    if (players == nullptr)
        return false;
    const Vec2 c = {m_position.x + m_box_offset.x, m_position.y + m_box_offset.y};
    // The half sizes 1.5 and 2 repeat the 3 by 4 box set in Initialize, so both places must change
    // together. At position (10, 0) the centre is (10, 2) and the box covers x 8.5 to 11.5 and y 0
    // to 4.
    return players->Is_Any_Player_In_Box({c.x - 1.5f, c.y - 2.0f, c.x + 1.5f, c.y + 2.0f});
}

// Puts the price in place of the first "%d" only: "Costs %d coins" with 300 becomes "Costs 300
// coins". Text without the mark comes back unchanged, and a null text gives an empty message.
std::string Upgrade_Shrine::Offer_Message(const char* text, u32 price)
{
    // The text comes from the data: it is never handed to printf.
    std::string message = text != nullptr ? text : "";
    const size_t at = message.find("%d");
    if (at != std::string::npos)
        message.replace(at, 2, std::to_string(price));
    return message;
}

// An index above 1 sets no bit but is still logged. The log function keeps no record, so each call
// writes a line.
void Upgrade_Shrine::Set_Used(u32 index)
{
    if (index < 2)
        m_flags |= 1u << (1 + index);
    Log_Player_Meeting("upgrade_shrine", m_obj_id, index, "buys its upgrade");
}

// The purchase effect plays at whichever player bought, but the fade starts only for the local
// player, since orb and smoke show what that player can still buy. The type test has to come
// before k_Used is indexed.
void Upgrade_Shrine::Play_Used(u32 index)
{
    const Player_Actor* player = Shrine_Player_At(m_level, index);
    if (player == nullptr || !Is_Valid_Type())
        return;
    Level_Obj_Support::Fire_Game_Resource(m_level, k_Used[m_upgrade_type], player->Get_Center_Pos());
    const Player_Manager* players = Level_Players(m_level);
    if (players != nullptr && players->Get_Local_Player_Index() == index)
        m_fade_time = 1.0f;
}

bool Upgrade_Shrine::Is_Available() const
{
    const Player_Manager* players = Level_Players(m_level);
    // Without a player manager index 0 is assumed, so availability then depends on player 0's bit.
    const u32 local = players != nullptr ? players->Get_Local_Player_Index() : 0;
    return local < 2 && (m_flags & (1u << (1 + local))) == 0;
}

void Upgrade_Shrine::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    m_smoke.Set_Intensity(1.0f);
    // An upgrade the local player already owns stays silent, and the type test keeps the index
    // inside the two-entry sound table.
    if (Is_Available() && Is_Valid_Type())
        m_loop_sound.Play(static_cast<u32>(k_Upgrade_Loop[m_upgrade_type]), false);
    m_flags |= flag_seen;
}

void Upgrade_Shrine::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    m_smoke.Set_Intensity(0.0f);
    // Stopping here ends the loop even when a fade is still running.
    m_loop_sound.Stop();
}

void Upgrade_Shrine::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 flags_id = Shrine_Id("m_flags");
    // These flags hold each player's sale bit, so an upgrade already bought stays sold after the
    // state is read back.
    Level_Obj_Support::Offer_Persistent(visitor, flags_id, m_flags);
}

void Upgrade_Shrine::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    Level_Obj_Support::Read_Persistent(visitor, m_flags);
}
