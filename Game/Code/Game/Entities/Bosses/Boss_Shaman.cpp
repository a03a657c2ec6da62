// Boss_Shaman: the collapse, the fall with its rescues and hands, the revenge and the ending.
#include "Game/Entities/Bosses/Boss_Shaman.h"

#include "Game/Camera/Camera_Offsets.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Shaman_Hands.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Viewport_Ref.h"
#include "Game/World/Game_Events.h"
#include "Game/World/Particle_Manager.h"
#include "System/Audio/Audio_Event.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Both numbers go to Collect_By_Type. For platforms the entries found are kept as object ids, and
// Find_Platform checks the real class each time one is used.
constexpr s32 shaman_type_platform = 9;
constexpr s32 type_physics_rock = 34;

// base_speed is a track's normal speed. Set_Scroll_Speeds and the revenge both work out
// m_scroll_speeds from it, so the normal speed can be reached again from any state.
struct Scroll_Track {
    u32 id;
    float base_speed;
};
constexpr Scroll_Track scroll_tracks[Boss_Shaman::scroll_track_count] = {
    {0xA5AA9FE4u, 7.5f}, {0x80669660u, 7.5f}, {0x308741F0u, 5.5f},
    {0xA10F9420u, 4.0f}, {0x1CEDC498u, 3.0f}, {0x9FE9CE48u, 2.0f},
};

// Path point indexes for the teleports in stage_teleporting. Teleport_Out advances its index
// before reading, so from index 0 the first jump goes to entry 1. No two neighbouring entries are
// equal, even across the wrap from the last to the first, so a jump is never to the point just
// left.
constexpr u32 teleport_cycle_fight[8] = {0, 1, 2, 0, 2, 1, 2, 1};
// Used in the other stages, with the same step-then-read order. Start_Collapse sets the index to 0
// and the next point to 4, so the teleport after that picks entry 1, point 5, and the two then
// alternate.
constexpr u32 teleport_cycle_fall[2] = {4, 5};

// Effects.
constexpr u32 fx_fall = 0x8D9AB0EBu;
constexpr u32 fx_aura_dark = 0xABCFBAD2u;
constexpr u32 fx_aura_light = 0xDD04F037u;
constexpr u32 fx_teleport_warning = 0x867980B9u;
constexpr u32 fx_teleport = 0xB9F8BD4Fu;
constexpr u32 fx_teleport_glow = 0x9CFE1F53u;
constexpr u32 fx_last_point = 0x96B6A928u;
constexpr u32 fx_collapse = 0x8CD16837u;
constexpr u32 fx_fall_start = 0xAA34FC54u;
constexpr u32 fx_platform_destroyed = 0x1E01872Eu;
constexpr u32 fx_rescue_glow = 0xEA5868C7u;
constexpr u32 fx_flash = 0x4725DC4Cu;
constexpr u32 fx_level_a = 0x76CFD783u;
constexpr u32 fx_level_b = 0x83303838u;
constexpr u32 fx_level_c = 0x361ACEA9u;
constexpr u32 point_level_a = 0x15F52592u;
constexpr u32 point_level_b = 0xEDFC97A7u;
constexpr u32 point_level_c = 0xEF2F640Eu;

constexpr u32 proto_left_hand = 0x8365D2A9u;
constexpr u32 proto_right_hand = 0xE3C50B93u;

constexpr s32 audio_teleport_out = 127;
constexpr s32 audio_teleport_in = 128;
constexpr u32 audio_fall_loop = 131;
// Hiding and showing a platform must pass the same filter, or sub entities switched off with it
// would not come back.
constexpr s32 sub_entity_filter = 3;
constexpr u32 notify_end_arcade = 28;
constexpr u32 transition_type_hub = 4;

// Elements 12 to 14 of the flat matrix hold the translation, the rest stays identity. Effects sit
// at z 0 unless the caller gives a depth, as the fall effect does to stay at the camera's depth.
Mtx44 Shaman_Translation(const Vec2& at, float z = 0.0f)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = z;
    return m;
}

bool Mover_Running(Platform_Normal& platform)
{
    return platform.Get_Path_Mover().Has_Flag(Obj_Mover::Flag_Running);
}

} // namespace

Boss_Shaman::Shaman_Rescue::Shaman_Rescue(u8 side_) : side(side_) {}

// A rescue can go away while its glow still runs, so the record stops the effect itself. That is
// why the boss's own destructor does not list the rescue effects.
Boss_Shaman::Shaman_Rescue::~Shaman_Rescue()
{
    if (effect)
        effect->Stop();
}

Boss_Shaman::Boss_Shaman(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Boss_Base(obj_id, position, rotation, def, state)
{
    for (u32 i = 0; i < scroll_track_count; ++i)
        m_scroll_speeds[i] = scroll_tracks[i].base_speed;
}

Boss_Shaman::~Boss_Shaman()
{
    Release_Effect(m_aura);
    Release_Effect(m_teleport_fx);
    Release_Effect(m_fall_fx);
    for (Effect_Ref& fx : m_level_fx)
        Release_Effect(fx);
}

Player_Manager* Boss_Shaman::Players() const { return Level_Players(m_level); }

// Platforms are held by id and looked up at each use, because one may die between two steps. Null
// covers an unset id, a dead entity and an entity of another class, so callers need just one test.
Platform_Normal* Boss_Shaman::Find_Platform(u32 platform_id) const
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (platform_id == no_entity || entities == nullptr)
        return nullptr;
    Entity_Base* entity = entities->Get_Entity(platform_id);
    if (entity == nullptr || !entity->Is_Alive())
        return nullptr;
    return dynamic_cast<Platform_Normal*>(entity);
}

// Used to place effects. An unset or unknown id gives the boss's own position, so the effect still
// plays somewhere sensible; unlike Find_Platform it does not ask whether the entity is alive.
Vec2 Boss_Shaman::Entity_Position(u32 id) const
{
    Entity_Manager* entities = Level_Entities(m_level);
    const Entity_Base* entity = id != no_entity && entities != nullptr ? entities->Get_Entity(id) : nullptr;
    return entity != nullptr ? entity->Get_Position() : m_position;
}

// An index past the end is logged and gives the current position, so a teleport there lands where
// the body already is. On a path of 5 points, for example, point 5 of the fall cycle does this.
Vec2 Boss_Shaman::Path_Point(u32 index)
{
    Obj_Mover& mover = Get_Path_Mover();
    if (index >= mover.Data().num_points) {
        JQZ_LOG_ERROR("Boss_Shaman: the path has no point %u (%u points)", index, mover.Data().num_points);
        return m_position;
    }
    return mover.Point(index).position;
}

// Half the height of the model's bounds, scaled: bounds 6 high at scale 1.5 give 4.5. Added to the
// position, it puts the teleport effects at the middle of the body instead of at its origin.
Vec2 Boss_Shaman::Body_Center_Offset() const
{
    const Protoscene_Helper* proto = Get_Proto();
    if (proto == nullptr)
        return {0.0f, 0.0f};
    const AA_Box_2D& box = proto->Get_Bounds();
    return {0.0f, (box.max_y - box.min_y) * 0.5f * m_scale.y};
}

// Effects ----------------------------------------------------------------------------------------

void Boss_Shaman::Release_Effect(Effect_Ref& effect)
{
    // An empty reference is accepted, so callers release without testing first, and releasing
    // twice does no harm.
    if (effect)
        effect->Stop();
    effect.Reset();
}

// Without a particle manager nothing is written to out, so callers test the reference before they
// use the effect.
void Boss_Shaman::Attach_Effect(Effect_Ref& out, u32 effect_id, s32 render_slot)
{
    // Always the level's gameplay layer: the number is a render slot there (-1: the effect's own).
    if (Particle_Manager* particles = Level_Particles(m_level))
        particles->Spawn_Attached_Current(out, effect_id, render_slot);
}

// No reference is kept: the effect cannot be moved or stopped later and has to end by itself.
void Boss_Shaman::One_Shot(u32 effect_id, const Vec2& at)
{
    if (Particle_Manager* particles = Level_Particles(m_level))
        particles->Spawn_One_Shot_Current(effect_id, Shaman_Translation(at), -1);
}

// The old effect in the slot is released first, so a repeated event restarts the effect and does
// not leave a second one running that nobody could stop.
void Boss_Shaman::Level_Effect(Effect_Ref& out, u32 effect_id, u32 point_id)
{
    Release_Effect(out);
    Attach_Effect(out, effect_id, -1);
    if (out)
        out->Set_Transform(Shaman_Translation(Get_Level_Point(point_id)));
}

// Replaces the aura with the one for the current align: dark for -1, light for any other value.
// The new effect gets its place from the next Update_Body.
void Boss_Shaman::Refresh_Aura()
{
    Release_Effect(m_aura);
    Attach_Effect(m_aura, m_flow_align == -1 ? fx_aura_dark : fx_aura_light, 2);
}

// Life -------------------------------------------------------------------------------------------

void Boss_Shaman::Initialize()
{
    Boss_Base::Initialize();
    // Update_Body puts the body back on m_teleport_target in each step, so falling has no part in
    // how it moves.
    m_apply_gravity = false;
    // A player under this height counts as fallen. The end of the camera descent, the rescues and
    // the gathering at the end all compare with it.
    m_fall_line_y = Get_Level_Point(point_fall_line).y;
    m_hand_point_a = Get_Level_Point(point_hand_a);
    m_hand_point_b = Get_Level_Point(point_hand_b);
    // The boss owns the hands, and they hold a reference to it. The left hand works alone; the two
    // right hands are started as a pair, one with each prototype.
    m_left_hand = std::make_unique<Shaman_Left_Hand>(*this, true, proto_left_hand);
    m_right_hands[0] = std::make_unique<Shaman_Right_Hand>(*this, false, proto_right_hand);
    m_right_hands[1] = std::make_unique<Shaman_Right_Hand>(*this, true, proto_left_hand);
    for (u32 i = 0; i < scroll_track_count; ++i)
        m_scroll_speeds[i] = scroll_tracks[i].base_speed;
    // The camera keeps this x and depth for the whole fight. Its y moves only while the players
    // fall, and m_camera_stop_y is the lowest it may go.
    const Vec2 camera = Get_Level_Point(point_camera);
    m_camera_x = camera.x;
    m_camera_y = camera.y;
    m_camera_stop_y = Get_Level_Point(point_camera_stop).y;
    m_camera_z = -95.0f;
    m_camera_offset = 0.0f;
    // Taken before any teleport changes the scale. Just x is kept, and the scale tween later
    // writes one value to both axes, so the body is scaled evenly.
    m_base_scale = m_scale.x;
    Attach_Effect(m_fall_fx, fx_fall, -1);
    // The effect exists from the start but emits nothing at rate 0. The revenge raises the rate to
    // 0.3 and the ending to 0.5.
    if (m_fall_fx)
        m_fall_fx->Set_Rate(0.0f);
    // Update_Body copies the target to the position in each step, so it needs a valid value before
    // the first teleport.
    m_teleport_target = Path_Point(m_next_point);
    m_floor_obj = no_entity;
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        // Takes the first live entity with the floor's item id. Just its position is used, for the
        // collapse and fall effects; with no floor these play at the boss.
        for (u32 slot = 0; slot < Entity_Manager::max_entities; ++slot) {
            const Entity_Base* entity = entities->Get_Slot(slot);
            if (entity != nullptr && entity->Is_Alive() && entity->Get_Item_Id() == item_floor) {
                m_floor_obj = entity->Get_Obj_Id();
                break;
            }
        }
    }
}

void Boss_Shaman::Screen_Activate()
{
    Boss_Base::Screen_Activate();
    // The body stays hidden until Teleport_In shows it. This goes through the override, so the
    // aura is released too.
    Set_Visible(false);
    if (m_boss_done) {
        // Beaten before: it stays gone, its fight never starts again, and the level hears it is
        // beaten (its gate stays open).
        Set_Active(false);
        static const u32 defeated = Generate_MiniMD5("shaman_defeated");
        Send_Invoke_Event(defeated);
    }
}

// The base part comes first and the beaten flag after it, the same order in which Restore_State
// reads them. The stage is not kept here, so a restored boss is either beaten or begins from its
// states again.
void Boss_Shaman::Visit_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Visit_State(visitor);
    Offer_Boss_Done(visitor);
}

void Boss_Shaman::Restore_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Restore_State(visitor);
    Read_Boss_Done(visitor);
}

// The aura follows the body's visibility. Showing a body that is already visible keeps the running
// aura, so the effect does not restart.
void Boss_Shaman::Set_Visible(bool visible)
{
    Boss_Base::Set_Visible(visible);
    if (!visible)
        Release_Effect(m_aura);
    else if (!m_aura)
        Refresh_Aura();
}

// The base goes first because Refresh_Aura chooses the effect by m_flow_align.
void Boss_Shaman::Set_Flow_Align_Raw(s32 value)
{
    Boss_Base::Set_Flow_Align_Raw(value);
    Refresh_Aura();
}

Vec2 Boss_Shaman::Get_Checkpoint_Pos(u32) { return {-7.48f, 13.21f}; }

// The script's states drive the fight from here. Wait and checkpoint both begin the collapse, but
// only wait saves a checkpoint and teleports the body away first.
void Boss_Shaman::On_State_Enter(u32 state_id)
{
    const Boss_Name_Ids& n = g_boss_names;
    if (state_id == n.shaman_state_wait)
        Start_Collapse(false);
    else if (state_id == n.shaman_state_checkpoint)
        Start_Collapse(true);
    else if (state_id == n.shaman_state_wake_up)
        Start_Infinite_Camera_Shake(0.5f);
    else if (state_id == n.shaman_state_revenge)
        Enter_Revenge();
}

void Boss_Shaman::On_State_Exit(u32 state_id)
{
    const Boss_Name_Ids& n = g_boss_names;
    if (state_id == n.shaman_state_wake_up) {
        // This stage makes Teleport_Out use the fight cycle, points 0 to 2, until the collapse
        // begins.
        m_stage = stage_teleporting;
        Teleport_In();
    } else if (state_id == n.shaman_state_teleport || state_id == n.shaman_state_wait) {
        Teleport_In();
        // The align change is only noted here; the next Update_Body makes the request.
        // Enter_Revenge clears the note when it makes a request of its own.
        m_swap_pending = true;
    }
}

void Boss_Shaman::On_Invoke_Queued(const Event_Invoke& invoke)
{
    switch (static_cast<u32>(invoke.m_event_id)) {
    case invoke_crush_hand:
        if (m_left_hand)
            m_left_hand->Start();
        break;
    case invoke_start:
        // Start counts only in stage_idle; a repeat in any other stage is ignored. Missing cameras
        // are skipped, as a level may have fewer than camera_count.
        if (m_stage == stage_idle) {
            m_stage = stage_started;
            JQZ_LOG("Boss started. Using custom camera...");
            for (u32 i = 0; i < Level_Services::camera_count; ++i)
                if (Ingame_Camera* camera = Level_Camera(m_level, i)) {
                    camera->Set_Fixed_Mode(true, true);
                    camera->Set_Fixed_Point({m_camera_x, m_camera_y, m_camera_z});
                }
        }
        break;
    // Update_Stage sends this event once the collapse is over, so the fall normally follows
    // without the script's help.
    case invoke_fall:
        Start_Fall();
        break;
    case invoke_teleport_out:
        Teleport_Out();
        break;
    case invoke_teleport_warning: {
        // Teleport_Out has already picked the next point, so a warning sent between going out and
        // coming in marks the place of the landing, 3 units up.
        const Vec2 p = Path_Point(m_next_point);
        One_Shot(fx_teleport_warning, {p.x, p.y + 3.0f});
        break;
    }
    case invoke_end:
        // Set as the ending begins, not when it is over, so state saved during the ending already
        // counts the boss as beaten.
        m_boss_done = true;
        Start_End();
        break;
    case invoke_level_fx_a:
        Level_Effect(m_level_fx[0], fx_level_a, point_level_a);
        Start_Infinite_Camera_Shake(0.3f);
        break;
    case invoke_level_fx_b:
        Level_Effect(m_level_fx[1], fx_level_b, point_level_b);
        Level_Effect(m_level_fx[2], fx_level_c, point_level_c);
        Start_Infinite_Camera_Shake(0.5f);
        break;
    case invoke_flash:
        One_Shot(fx_flash, m_position);
        One_Shot(fx_last_point, {m_position.x, m_position.y + 3.0f});
        break;
    case invoke_level_fx_stop:
        // Slots that were never started are empty and pass through harmlessly. The shake these
        // effects began has no end of its own and is stopped with them.
        for (Effect_Ref& fx : m_level_fx)
            Release_Effect(fx);
        Stop_Camera_Shake();
        break;
    case invoke_to_second_last:
        // Takes effect at the next Teleport_Out, which clears it. If the request for the last
        // point is set as well, this one is served first and the other waits for the teleport
        // after it.
        m_to_second_last = true;
        break;
    case invoke_to_last:
        m_to_last = true;
        if (m_left_hand)
            m_left_hand->Stop();
        break;
    case invoke_right_hands:
        Start_Right_Hands();
        break;
    default:
        break;
    }
}

// The collapse and the fall ----------------------------------------------------------------------

void Boss_Shaman::Start_Collapse(bool from_checkpoint)
{
    // After a checkpoint the body has not been shown yet, so there is nothing to teleport away and
    // no new checkpoint to save.
    if (!from_checkpoint) {
        Checkpoint(Generate_MiniMD5("boss_checkpoint_02"));
        Teleport_Out();
    }
    // Teleport_Out has just advanced the cycle and picked a point, so these lines must come after
    // it. They make the next landing point 4, whatever was picked.
    m_teleport_cycle = 0;
    m_next_point = 4;
    m_stage = stage_collapse;
    // The counter is the number of collapse platforms dealt with so far, and the timer is the wait
    // before the next. The first therefore goes one second from now.
    m_stage_counter = 0;
    m_stage_timer = 1.0f;
    m_collapse_platforms.clear();
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        // Collect_By_Type is given no size, so the list must have room for every entity there can
        // be.
        std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
        u32 count = 0;
        entities->Collect_By_Type(shaman_type_platform, list.data(), count);
        for (u32 i = 0; i < count; ++i)
            if (list[i] != nullptr && list[i]->Is_Alive() && list[i]->Get_Group_Id() == group_collapse)
                m_collapse_platforms.push_back(list[i]->Get_Obj_Id());
    }
    // The collapse takes three floor platforms; a level with fewer is unfit, and the missing ones
    // are simply not destroyed.
    if (m_collapse_platforms.size() < collapse_count)
        JQZ_LOG_ERROR("Boss_Shaman: the level is unfit: %u collapse platforms of group 0x%08X, %u needed",
                      static_cast<u32>(m_collapse_platforms.size()), group_collapse, collapse_count);
    Send_Invoke_Event(send_collapse_begins);
    Start_Infinite_Camera_Shake(1.0f);
    One_Shot(fx_collapse, Entity_Position(m_floor_obj));
    // Update_Rescue takes this off again for each rescued player, once the rescue platform comes
    // into view.
    if (Player_Manager* players = Players())
        players->Set_Awesome(true);
}

void Boss_Shaman::Start_Fall()
{
    One_Shot(fx_fall_start, Entity_Position(m_floor_obj));
    m_stage = stage_camera_descent;
    m_stage_counter = 1;
    Start_Infinite_Camera_Shake(0.05f);
    Player_Manager* players = Players();
    const Player_Actor* first = players != nullptr ? players->Get_Player(0) : nullptr;
    // The distance kept between the camera and the first player during the descent. Camera 20 and
    // player 12 give 8, so with the player at 2 the camera is at 10. Without a player both places
    // use 0, and the camera keeps its height.
    m_camera_offset = m_camera_y - (first != nullptr ? first->Get_Position().y : 0.0f);
    // Update_Stage uses this value as the scroll factor, so the background starts from a
    // standstill and picks up speed toward its base speeds.
    m_tween.Set_Value(0.0f);
    m_tween.Start_Value(1.0f, 1.0f, 2.0f, -1.0f, -1.0f);
    // The loop runs through the fall and the revenge; Update_Stage stops it when the last platform
    // has vanished in the ending.
    m_loop_sound.Play(audio_fall_loop, false);
    if (players != nullptr)
        players->Set_Input_Enabled(false);
}

// A player exactly at y is not below it. No player manager or a count of zero gives false, so an
// empty level never passes for one where everybody has fallen, and a true result tells the caller
// that the manager exists.
bool Boss_Shaman::Every_Player_Below(float y) const
{
    Player_Manager* players = Players();
    if (players == nullptr || players->Get_Player_Count() == 0)
        return false;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i)
        if (const Player_Actor* player = players->Get_Player(i))
            if (player->Get_Position().y >= y)
                return false;
    return true;
}

// Both the mover's own position and the platform's are written, since setting one alone would
// leave the two apart. The mover is not restarted or stopped here, and a platform without path
// points stays where it is.
void Boss_Shaman::Place_On_Start(Platform_Normal& platform)
{
    Obj_Mover& mover = platform.Get_Path_Mover();
    if (mover.Data().num_points == 0)
        return;
    const Vec2 start = mover.Point(0).position;
    mover.Data().position = start;
    platform.Set_Position(start);
    platform.Update_Transform();
}

void Boss_Shaman::Check_Fall()
{
    // The descent ends once, when every player is under the fall line, and all the setup of the
    // fall happens in that single step. In the later fall stages the call just looks for players
    // to rescue.
    if (m_stage == stage_camera_descent) {
        if (!Every_Player_Below(m_fall_line_y))
            return;
        JQZ_LOG("Players outside of screen.");
        if (const Ingame_Camera* camera = Level_Camera(m_level, 0)) {
            // Taken once, since the camera point is not moved after this stage. Platform
            // visibility, rescues, the left hand and the gathering compare with these two heights
            // for the rest of the fight.
            const AA_Box_2D view = camera->Get_View_Bounds();
            m_view_top = view.max_y;
            m_view_bottom = view.min_y;
        }
        m_stage = stage_fall_start;
        // This value is the platforms' speed factor in the next stage: they start six times as
        // fast and slow to normal. The stage is over when the tween is.
        m_tween.Set_Value(6.0f);
        m_tween.Start_Value(1.0f, 1.0f, 5.0f, -1.0f, -1.0f);

        Entity_Manager* entities = Level_Entities(m_level);
        if (entities == nullptr)
            return;
        std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
        u32 count = 0;
        entities->Collect_By_Type(type_physics_rock, list.data(), count);
        for (u32 i = 0; i < count; ++i)
            if (list[i] != nullptr && list[i]->Is_Alive()) {
                Damage_Info damage = Default_Damage_Info();
                damage.m_damage = 1.0f;
                damage.m_attacker_id = -1;
                damage.m_damage_type = 8;
                list[i]->Post_Damage(damage);
            }

        // The list is used again. Older pointers may remain past the new count, but the loop stops
        // before them.
        count = 0;
        entities->Collect_By_Type(shaman_type_platform, list.data(), count);
        m_platforms.clear();
        for (u32 i = 0; i < count; ++i) {
            if (list[i] == nullptr || !list[i]->Is_Alive())
                continue;
            const u32 item = list[i]->Get_Item_Id();
            const u32 id = list[i]->Get_Obj_Id();
            // The two rescue platforms and the teleport platform are kept out of m_platforms, so
            // speed changes, visibility and the vanishing at the end do not touch them. If two
            // platforms share one of these ids, the later one is taken.
            if (item == item_rescue_left)
                m_rescue_left.platform = id;
            else if (item == item_rescue_right)
                m_rescue_right.platform = id;
            else if (item == item_teleport_platform)
                m_teleport_platform = id;
            else if (m_platforms.size() < max_platforms)
                m_platforms.push_back(id);
            else
                JQZ_LOG_ERROR("Boss_Shaman: no room for fall platform %u (%u held)", id, max_platforms);
        }
        static const u32 group_platforms = Generate_MiniMD5("platforms");
        const float offset = g_shaman_platform_offset;
        for (u32 id : m_platforms) {
            Platform_Normal* platform = Find_Platform(id);
            if (platform == nullptr)
                continue;
            Obj_Mover& mover = platform->Get_Path_Mover();
            // The whole path of a platform in this group is shifted before it is put on its start,
            // so the start has the offset too: a first point at y 12 with an offset of 30 places
            // it at 42. Other platforms are placed on their unshifted first point.
            if (platform->Get_Group_Id() == group_platforms && mover.Data().num_points > 0)
                for (u32 k = 0; k < mover.Data().num_points; ++k)
                    mover.Point(k).position.y += offset;
            Place_On_Start(*platform);
        }
        if (!m_platforms.empty())
            if (Platform_Normal* first = Find_Platform(m_platforms[0]))
                if (Viewport_Ref* view = first->Get_Viewport_Obj())
                    view->Offset_Box(0.0f, offset);
        // The checker tells Update_Rescue whether the player still stands on the platform. Without
        // a platform it stays empty, and that rescue is never usable.
        for (Shaman_Rescue* record : {&m_rescue_left, &m_rescue_right}) {
            Platform_Normal* platform = Find_Platform(record->platform);
            if (platform != nullptr)
                record->checker = std::make_unique<Ground_Checker>(platform);
            else
                JQZ_LOG_ERROR("Boss_Shaman: the level has no %s rescue platform", record->side == 0 ? "left" : "right");
        }
        Send_Invoke_Event(send_fall_begins);
        Send_Invoke_Event(send_fall_begins_2);
        // Start_Collapse set the next point to 4, so the boss appears there as the fall begins.
        Teleport_In();
        return;
    }
    // This relies on the order of the stage values: fall start, fall and revenge must stay next to
    // each other.
    if (m_stage >= stage_fall_start && m_stage <= stage_revenge)
        Assign_Rescues();
}

// Gives each fallen player the nearer free rescue, or else the farther one. With both taken,
// nothing happens and the player is tried again in the next step. A player who already holds a
// record is passed over, so being under the line for many steps does not claim both platforms.
void Boss_Shaman::Assign_Rescues()
{
    Player_Manager* players = Players();
    if (players == nullptr)
        return;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
        Player_Actor* player = players->Get_Player(i);
        const s32 index = static_cast<s32>(i);
        if (player == nullptr || player->Get_Position().y >= m_fall_line_y || m_rescue_left.player == index ||
            m_rescue_right.player == index)
            continue;
        const Platform_Normal* left = Find_Platform(m_rescue_left.platform);
        const Platform_Normal* right = Find_Platform(m_rescue_right.platform);
        const Vec2 c = player->Get_Center_Pos();
        // A missing platform counts as infinitely far. Squared distances are enough to compare: 16
        // on the right against 25 on the left picks the right. With both missing the left is
        // picked, and usable then turns it down.
        auto squared = [&](const Platform_Normal* p) {
            if (p == nullptr)
                return HUGE_VALF;
            const float dx = p->Get_Position().x - c.x;
            const float dy = p->Get_Position().y - c.y;
            return dx * dx + dy * dy;
        };
        // Equal distances count the left platform as nearer.
        const bool right_nearer = squared(right) < squared(left);
        Shaman_Rescue& nearer = right_nearer ? m_rescue_right : m_rescue_left;
        Shaman_Rescue& other = right_nearer ? m_rescue_left : m_rescue_right;
        auto usable = [&](const Shaman_Rescue& r) { return r.state == rescue_free && Find_Platform(r.platform) != nullptr; };
        if (usable(nearer))
            Assign_Rescue(nearer, *player, i);
        else if (usable(other))
            Assign_Rescue(other, *player, i);
    }
}

void Boss_Shaman::Assign_Rescue(Shaman_Rescue& record, Player_Actor& player, u32 index)
{
    Platform_Normal* platform = Find_Platform(record.platform);
    if (platform == nullptr)
        return;
    JQZ_LOG("Player needs rescue.");
    record.player = static_cast<s32>(index);
    record.state = rescue_assigned;
    const Vec2 p = platform->Get_Position();
    // Placed 1 unit above the platform's position so the player comes down on top of it. Input
    // stays off because the platform is still out of view.
    player.Teleport({p.x, p.y + 1.0f}, false);
    player.Set_Input_Enabled(false);
    if (!player.Is_Awesome())
        player.Set_Awesome(true);
    platform->Set_Visible(true);
    // The platform's own item id serves as the event. The mover is not started here; Update_Rescue
    // waits for the platform to come into view and then for its mover to run.
    Send_Invoke_Event(platform->Get_Item_Id());
}

void Boss_Shaman::Update_Rescue(Shaman_Rescue& record, float view_bottom, float dt)
{
    // Free, done and destroyed records need no work. The test relies on the order of the state
    // values.
    if (record.state < rescue_assigned || record.state > rescue_glowing)
        return;
    Platform_Normal* platform = Find_Platform(record.platform);
    if (platform == nullptr) {
        // The platform went away under the record: nothing can carry the player any more.
        JQZ_LOG_ERROR("Boss_Shaman: the %s rescue platform is gone", record.side == 0 ? "left" : "right");
        // The record is cleared so that its player can be given the other platform.
        Release_Effect(record.effect);
        record.state = rescue_free;
        record.player = -1;
        return;
    }
    Player_Manager* players = Players();
    Player_Actor* player =
        players != nullptr && record.player >= 0 ? players->Get_Player(static_cast<u32>(record.player)) : nullptr;
    switch (record.state) {
    case rescue_assigned:
        if (platform->Get_Position().y > view_bottom) {
            if (player != nullptr) {
                player->Set_Input_Enabled(true);
                player->Set_Awesome(false);
            }
            record.state = rescue_in_view;
        }
        // Returns before the ground check: the player has no control yet and must not be counted
        // as having jumped off.
        return;
    case rescue_in_view:
        if (Mover_Running(*platform)) {
            record.state = rescue_moving;
            record.timer = 2.5f;
        }
        break;
    case rescue_moving:
        record.timer -= dt;
        if (record.timer < 0.0f) {
            record.state = rescue_glowing;
            record.timer = 2.5f;
            Release_Effect(record.effect);
            Attach_Effect(record.effect, fx_rescue_glow, -1);
            // Set once, so the glow stays where the platform was when it began.
            if (record.effect)
                record.effect->Set_Transform(Shaman_Translation(platform->Get_Position()));
        }
        break;
    case rescue_glowing:
        record.timer -= dt;
        if (record.timer < 0.0f) {
            Release_Effect(record.effect);
            record.state = rescue_done;
        }
        break;
    default:
        break;
    }
    // A player who leaves loses the claim and can be given the other platform after falling again.
    // The state runs on, so this platform still glows and goes, and takes nobody new until then.
    if (record.player >= 0 && record.checker) {
        record.checker->Update();
        if (!record.checker->Is_Satisfied(1)) {
            JQZ_LOG("Player jumped off the rescue platform.");
            record.player = -1;
        }
    }
}

// The platform is hidden and its sub entities are switched off, but the entity stays. A rescue
// platform is made ready for another use; any other is just stopped. An id with no live platform
// is ignored.
void Boss_Shaman::Destroy_Platform(u32 platform_id)
{
    Platform_Normal* platform = Find_Platform(platform_id);
    if (platform == nullptr)
        return;
    One_Shot(fx_platform_destroyed, platform->Get_Position());
    platform->Set_Visible(false);
    platform->Set_Sub_Entities_Active(false, sub_entity_filter);
    Shaman_Rescue* record = platform_id == m_rescue_left.platform    ? &m_rescue_left
                            : platform_id == m_rescue_right.platform ? &m_rescue_right
                                                                     : nullptr;
    if (record == nullptr) {
        platform->Set_Moving(false);
        return;
    }
    // This replaces the destroyed state that Update has just set, so the rescue can be given out
    // again.
    record->state = rescue_free;
    record->player = -1;
    Release_Effect(record->effect);
    Place_On_Start(*platform);
    // Restart puts the mover back to the beginning of its path, and Stop keeps it there until the
    // next rescue starts it.
    platform->Get_Path_Mover().Restart(0);
    platform->Get_Path_Mover().Stop();
}

// Hidden platforms come on above the view and visible ones go off under it, so neither change is
// seen. With a view from 10 to 30, one at 31 is shown, one at 9.6 stays visible and one at 9.4 is
// hidden. In between nothing changes.
void Boss_Shaman::Update_Platform_Visibility()
{
    for (u32 id : m_platforms) {
        Platform_Normal* platform = Find_Platform(id);
        if (platform == nullptr)
            continue;
        const float y = platform->Get_Position().y;
        if (!platform->Is_Visible() && y > m_view_top) {
            platform->Set_Visible(true);
            platform->Set_Sub_Entities_Active(true, sub_entity_filter);
            platform->Set_Moving(true);
        } else if (platform->Is_Visible() && y < m_view_bottom - 0.5f) {
            platform->Set_Visible(false);
            platform->Set_Sub_Entities_Active(false, sub_entity_filter);
            platform->Set_Moving(false);
        }
    }
}

// Reaches just the platforms in m_platforms; the rescue and teleport platforms keep their own
// speed.
void Boss_Shaman::Set_Platform_Speed(float factor)
{
    for (u32 id : m_platforms)
        if (Platform_Normal* platform = Find_Platform(id))
            platform->Get_Path_Mover().Set_Speed_Factor(factor);
}

// The factor applies to the base speed, not to the current one, so calling this in every step does
// not add up.
void Boss_Shaman::Set_Scroll_Speeds(float factor_of_base)
{
    for (u32 i = 0; i < scroll_track_count; ++i)
        m_scroll_speeds[i] = scroll_tracks[i].base_speed * factor_of_base;
}

// The fall effect goes to the same point and depth as the camera, so it stays with the view during
// the descent.
void Boss_Shaman::Set_Fixed_Camera_Point(float y)
{
    for (u32 i = 0; i < Level_Services::camera_count; ++i)
        if (Ingame_Camera* camera = Level_Camera(m_level, i))
            camera->Set_Fixed_Point({m_camera_x, y, m_camera_z});
    if (m_fall_fx)
        m_fall_fx->Set_Transform(Shaman_Translation({m_camera_x, y}, m_camera_z));
}

void Boss_Shaman::Update_Hands(float dt)
{
    if (m_left_hand)
        m_left_hand->Update(dt, m_view_bottom);
    for (std::unique_ptr<Shaman_Right_Hand>& hand : m_right_hands)
        if (hand)
            hand->Update(dt);
}

// The revenge and the end ------------------------------------------------------------------------

void Boss_Shaman::Enter_Revenge()
{
    // Speeds things up on the first entry only. A later revenge finds stage_revenge already set
    // and just changes the side and the align.
    if (m_stage == stage_fall) {
        m_stage = stage_revenge;
        // A counter of 1 means the speed-up is running; Update_Stage sets it to 0 when the tween
        // ends.
        m_stage_counter = 1;
        for (u32 id : m_platforms)
            if (Platform_Normal* platform = Find_Platform(id)) {
                Obj_Mover& mover = platform->Get_Path_Mover();
                // Long delays are cut by a quarter, so 2.0 becomes 1.5. Delays of 1.0 or less stay
                // as they are.
                if (mover.Data().start_delay > 1.0f)
                    mover.Set_Start_Delay(mover.Data().start_delay * 0.75f);
            }
        m_tween.Set_Value(0.0f);
        m_tween.Start_Value(1.0f, 1.0f, 4.0f, -1.0f, -1.0f);
        Start_Infinite_Camera_Shake(0.1f);
        JQZ_LOG("Speeding up platforms...");
    }
    // Start_Right_Hands flips this before use, so the first pair of each revenge starts at side 0,
    // with no offset.
    m_revenge_side = 1;
    // Drops a swap noted by a state exit; otherwise Update_Body would make a second request on top
    // of the one below.
    m_swap_pending = false;
    // Asks for the opposite of the last align: -1 gives 1, any other value gives -1.
    Request_Flow_Align(m_last_align == -1 ? 1 : -1);
    m_last_align = m_flow_align;
    Refresh_Aura();
}

void Boss_Shaman::Start_Right_Hands()
{
    // The side goes 0, 1, 0 and so on, which makes d 0 or 5.5. At 5.5 one hand starts farther
    // right and the other farther left, so the pair is 11 units wider apart than at 0.
    m_revenge_side = 1 - m_revenge_side;
    const float d = static_cast<float>(m_revenge_side) * 5.5f;
    if (m_right_hands[0])
        m_right_hands[0]->Start({m_hand_point_b.x + d, m_hand_point_b.y});
    if (m_right_hands[1])
        m_right_hands[1]->Start({m_hand_point_a.x - d, m_hand_point_a.y});
    // Hands at rest are also in state 0. This flag lets Update_Stage tell a finished pair from one
    // that was not started.
    m_revenge_hands = true;
}

// Ends the fight from any stage: the boss and its hands stop, then the platforms vanish one at a
// time in stage_platforms_vanish before the players are gathered.
void Boss_Shaman::Start_End()
{
    End_All_Attacks(true);
    Set_Visible(false);
    Release_Effect(m_aura);
    Release_Effect(m_teleport_fx);
    if (m_left_hand)
        m_left_hand->Stop();
    if (m_revenge_hands)
        for (std::unique_ptr<Shaman_Right_Hand>& hand : m_right_hands)
            if (hand)
                hand->Stop();
    m_stage = stage_platforms_vanish;
    m_stage_timer = 0.15f;
    // Keeps just the visible platforms, so no time is spent on vanishing ones nobody sees. A
    // removed entry is replaced by the last one and i stays, because the entry moved in has to be
    // checked too: with a hidden, [a, b, c] becomes [c, b] and c comes next.
    for (size_t i = 0; i < m_platforms.size();) {
        Platform_Normal* platform = Find_Platform(m_platforms[i]);
        if (platform != nullptr && Mover_Running(*platform))
            platform->Get_Path_Mover().Ease_Out_And_Stop();
        if (platform == nullptr || !platform->Is_Visible()) {
            m_platforms[i] = m_platforms.back();
            m_platforms.pop_back();
            continue;
        }
        ++i;
    }
    // The rescue platforms go at once, so nobody can stay on one while Update_Gather waits for all
    // players to fall.
    Destroy_Platform(m_rescue_left.platform);
    Destroy_Platform(m_rescue_right.platform);
    // Beaten before the fall, it has not taken the level's teleport platform yet: it does so now.
    if (Find_Platform(m_teleport_platform) == nullptr)
        if (Entity_Manager* entities = Level_Entities(m_level)) {
            std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
            u32 count = 0;
            entities->Collect_By_Type(shaman_type_platform, list.data(), count);
            for (u32 i = 0; i < count; ++i)
                if (list[i] != nullptr && list[i]->Is_Alive() && list[i]->Get_Item_Id() == item_teleport_platform) {
                    m_teleport_platform = list[i]->Get_Obj_Id();
                    break;
                }
        }
    Start_Infinite_Camera_Shake(0.4f);
    if (m_fall_fx)
        m_fall_fx->Set_Rate(0.5f);
    Set_Stat_Bit(1);
    Check_No_Damage_Achievement();
}

// Works in two parts: it waits until every player has fallen and puts them on the teleport
// platform, then waits until that platform has arrived. The shake fades with the tween meanwhile.
void Boss_Shaman::Update_Gather()
{
    if (m_tween.Is_Active())
        Start_Infinite_Camera_Shake(m_tween.Value());
    Player_Manager* players = Players();
    Platform_Normal* platform = Find_Platform(m_teleport_platform);
    if (!m_teleport_done) {
        if (!Every_Player_Below(m_fall_line_y))
            return;
        m_teleport_done = true;
        if (platform == nullptr)
            JQZ_LOG_ERROR("Boss_Shaman: the level has no teleport platform");
        const Vec2 at = platform != nullptr ? platform->Get_Position() : m_position;
        // The check above has passed, which it does not do without a player manager, so players is
        // not null here.
        players->Teleport_Players({at.x, at.y + 1.0f}, false);
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            Player_Actor* player = players->Get_Player(i);
            if (player == nullptr)
                continue;
            // Dead players are brought back with health 1.0, so everybody leaves together.
            if (!player->Is_Alive()) {
                player->Revive();
                player->Set_Health(1.0f);
            } else {
                player->Clear_Doom();
            }
        }
        players->Set_Input_Enabled(false);
        Send_Invoke_Event(item_teleport_platform);
        return;
    }
    // Without a platform to wait for, the players are already gathered.
    if (platform != nullptr && (platform->Get_Position().y <= m_view_bottom - 2.0f || Mover_Running(*platform)))
        return;
    m_stage = stage_leaving;
    m_stage_timer = 7.0f;
    if (players != nullptr) {
        const Vec2 centre = players->Get_Players_Bounds().Get_Center();
        One_Shot(g_boss_names.shaman_gain_teleport, centre);
    }
}

// The stage machine ------------------------------------------------------------------------------

void Boss_Shaman::Update(float dt)
{
    // Advanced before the stage, so the stage works with this step's value. The same tween serves
    // the descent, the fall start, the revenge and the gathering in turn; each sets its value anew
    // before starting it.
    m_tween.Advance(dt);
    // The bar shows through the fight; from its end (or once beaten) it goes.
    Show_Boss_Status(m_stage >= stage_started && m_stage <= stage_revenge && Get_Health() > 0.0f, "boss_shaman");
    Update_Stage(dt);
    Update_Rescue(m_rescue_left, m_view_bottom, dt);
    Update_Rescue(m_rescue_right, m_view_bottom, dt);
    for (Shaman_Rescue* record : {&m_rescue_left, &m_rescue_right})
        if (record->state == rescue_done) {
            // Set before the call, which returns early when the platform is gone. The record then
            // stays destroyed and is not handled again in each step; otherwise the call makes it
            // free.
            record->state = rescue_destroyed;
            Destroy_Platform(record->platform);
        }
    Update_Body(dt);
    Boss_Base::Update(dt);
}

void Boss_Shaman::Update_Stage(float dt)
{
    switch (m_stage) {
    case stage_collapse:
        m_stage_timer -= dt;
        if (m_stage_timer >= 0.0f)
            break;
        // One platform goes at each expiry and one more expiry ends the stage: with three
        // platforms they go after about 1, 2 and 3 seconds, and the fall event is sent after 4.
        if (m_stage_counter == static_cast<s32>(collapse_count)) {
            JQZ_LOG("All platforms destroyed.");
            m_stage = stage_idle;
            Send_Invoke_Event(send_collapse_over);
            Send_Invoke_Event(invoke_fall);
        } else {
            JQZ_LOG("Destroy platform.");
            const u32 k = static_cast<u32>(m_stage_counter);
            // A missing platform still takes its second, so the timing is the same in every level.
            if (k < m_collapse_platforms.size())
                Destroy_Platform(m_collapse_platforms[k]);
            ++m_stage_counter;
            m_stage_timer = 1.0f;
        }
        break;
    case stage_camera_descent: {
        if (m_tween.Is_Active())
            Set_Scroll_Speeds(m_tween.Value());
        Player_Manager* players = Players();
        const Player_Actor* first = players != nullptr ? players->Get_Player(0) : nullptr;
        // The camera follows the first player down and stops at its lowest height. Reaching it
        // does not end the stage; Check_Fall does that when all players are under the line.
        float y = m_camera_offset + (first != nullptr ? first->Get_Position().y : 0.0f);
        if (y < m_camera_stop_y) {
            y = m_camera_stop_y;
            JQZ_LOG("Camera move done.");
        }
        Set_Fixed_Camera_Point(y);
        Check_Fall();
        break;
    }
    case stage_fall_start:
        Update_Platform_Visibility();
        Check_Fall();
        Set_Platform_Speed(m_tween.Value());
        if (!m_tween.Is_Active()) {
            JQZ_LOG("Fall stage started.");
            m_stage = stage_fall;
            m_stage_counter = 0;
        }
        break;
    case stage_fall:
    case stage_revenge:
        Update_Platform_Visibility();
        Check_Fall();
        Update_Hands(dt);
        if (m_stage != stage_revenge)
            break;
        // The blend runs once, after the fall turns into the revenge; later the reached speeds
        // stay.
        if (m_stage_counter == 1) {
            const float t = m_tween.Value();
            // k goes from 1 to the multiplier as t goes from 0 to 1. The scroll gets half as much
            // again on top: with a multiplier of 2 and a base of 4 it is 6.5 at t 0.5, where k is
            // 1.5, and 12 at t 1.
            const float k = (g_shaman_scroll_speed_multiplier - 1.0f) * t + 1.0f;
            Set_Platform_Speed(k);
            for (u32 i = 0; i < scroll_track_count; ++i) {
                const float base = scroll_tracks[i].base_speed;
                m_scroll_speeds[i] = (base * 1.5f * k - base) * t + base;
            }
            if (!m_tween.Is_Active()) {
                JQZ_LOG("Speed up done.");
                m_stage_counter = 0;
            }
        }
        if (m_fall_fx)
            m_fall_fx->Set_Rate(0.3f);
        // Both hands back in state 0 means this pair is finished. The flag is cleared, so the
        // event goes out once for each start.
        if (m_revenge_hands && m_right_hands[0] && m_right_hands[1] && m_right_hands[0]->Get_State() == 0 &&
            m_right_hands[1]->Get_State() == 0) {
            JQZ_LOG("Hands done, revenge over.");
            Send_Invoke_Event(send_revenge_over);
            m_revenge_hands = false;
        }
        break;
    case stage_platforms_vanish:
        // The hands were told to stop, but they are still updated so they can finish.
        Update_Hands(dt);
        m_stage_timer -= dt;
        if (m_stage_timer >= 0.0f)
            break;
        m_stage_timer = 0.15f;
        // Four platforms go at about 0.15, 0.30, 0.45 and 0.60 seconds, and the empty list is
        // noticed at 0.75.
        if (m_platforms.empty()) {
            JQZ_LOG("All platforms destroyed.");
            m_loop_sound.Stop();
            m_stage = stage_gather;
            // Update_Gather uses this as the strength of the shake, which fades from 0.4.
            m_tween.Set_Value(0.4f);
            m_tween.Start_Value(0.04312f, 0.04312f, 1.0f, -1.0f, -1.0f);
        } else {
            Destroy_Platform(m_platforms[0]);
            m_platforms[0] = m_platforms.back();
            m_platforms.pop_back();
        }
        break;
    case stage_gather:
        Update_Gather();
        break;
    case stage_leaving:
        m_stage_timer -= dt;
        if (m_stage_timer >= 0.0f)
            break;
        // A normal game goes to the hub level, while an arcade game just posts a notification.
        // Without a level neither happens.
        if (m_level == nullptr || !m_level->arcade) {
            if (Level_Game_Link* game = m_level != nullptr ? m_level->game : nullptr)
                game->Request_Transition(Generate_MiniMD5("levels.ch0_hub2"), 0, transition_type_hub);
        } else if (Event_Manager* events = Level_Events(m_level)) {
            Notify_Event notify{notify_end_arcade};
            events->Post(Event_Ids::notify, &notify, sizeof(notify), Event_Post_Local);
        }
        // Leaves the stage, so the transition or notification is not sent again in the next step.
        m_stage = stage_done;
        break;
    default:
        break;
    }
}

// Teleports and the body -------------------------------------------------------------------------

void Boss_Shaman::Teleport_Out()
{
    One_Shot(fx_teleport, {m_position.x, m_position.y + Body_Center_Offset().y});
    Audio_Event::Play_3D(audio_teleport_out, {m_position.x, m_position.y, 0.0f});
    m_scale_tween.Set_Value(m_base_scale);
    m_scale_tween.Start_Value(1.1f * m_base_scale, 0.5f * m_base_scale, 0.1f, 0.1f, 0.1f);
    // The body has to stay visible while it shrinks; Update_Body hides it when the scale tween
    // ends.
    m_hide_after_scale = true;
    const u32 count = Get_Path_Mover().Data().num_points;
    if (m_to_second_last) {
        // On a path of 7 points the second last is 5 and the last is 6. A path too short gives 0,
        // and on an empty one Path_Point then answers with the current position.
        m_next_point = count >= 2 ? count - 2 : 0;
        m_to_second_last = false;
    } else if (m_to_last) {
        m_next_point = count >= 1 ? count - 1 : 0;
        m_to_last = false;
        const Vec2 p = Path_Point(m_next_point);
        One_Shot(fx_last_point, {p.x, p.y + 3.0f});
    } else if (m_stage == stage_teleporting) {
        m_teleport_cycle = (m_teleport_cycle + 1) % 8;
        m_next_point = teleport_cycle_fight[m_teleport_cycle];
    } else {
        m_teleport_cycle = (m_teleport_cycle + 1) % 2;
        m_next_point = teleport_cycle_fall[m_teleport_cycle];
    }
    // The glow is silenced, not released, so Teleport_In can turn the same effect up again.
    if (m_teleport_fx)
        m_teleport_fx->Set_Rate(0.0f);
    Release_Effect(m_aura);
}

// Lands on the point picked earlier by Teleport_Out or Start_Collapse. Position, mover and
// transform are all set at once, so nothing in this step still sees the old place.
void Boss_Shaman::Teleport_In()
{
    m_teleport_target = Path_Point(m_next_point);
    const Vec2 centre = Body_Center_Offset();
    One_Shot(fx_teleport, {m_teleport_target.x + centre.x, m_teleport_target.y + centre.y});
    Audio_Event::Play_3D(audio_teleport_in, {m_teleport_target.x, m_teleport_target.y, 0.0f});
    Set_Visible(true);
    m_position = m_teleport_target;
    Get_Path_Mover().Data().position = m_teleport_target;
    Update_Transform();
    // Starts at half size, the size Teleport_Out shrinks toward, and grows back to the base scale.
    m_scale_tween.Set_Value(0.5f * m_base_scale);
    m_scale_tween.Start_Value(m_base_scale, m_base_scale, 0.1f, -1.0f, -1.0f);
    if (!m_teleport_fx)
        Attach_Effect(m_teleport_fx, fx_teleport_glow, 2);
    if (m_teleport_fx)
        m_teleport_fx->Set_Rate(1.0f);
    if (m_aura_pending) {
        m_aura_pending = false;
        Refresh_Aura();
    }
}

void Boss_Shaman::Update_Body(float dt)
{
    m_scale_tween.Advance(dt);
    if (!m_scale_tween.Is_Active() && m_hide_after_scale) {
        m_hide_after_scale = false;
        Set_Visible(false);
    }
    if (m_scale_tween.Is_Active())
        m_scale = {m_scale_tween.Value(), m_scale_tween.Value()};
    // The position is rebuilt from the target in each step, so the bobbing never adds up to a
    // drift. It swings 0.5 up and down at 3 radians a second, about 2.1 seconds a swing, and only
    // in the fall and the revenge.
    m_position = m_teleport_target;
    if (m_stage == stage_fall || m_stage == stage_revenge) {
        m_position.y += 0.5f * std::sin(m_bob_phase);
        m_bob_phase += 3.0f * dt;
    }
    // The mover gets the final position, bobbing included, before the base class updates.
    Get_Path_Mover().Data().position = m_position;
    if (m_aura)
        m_aura->Set_Transform(Shaman_Translation({m_position.x, m_position.y + 3.0f}));
    if (m_teleport_fx)
        m_teleport_fx->Set_Transform(Shaman_Translation(m_position));
    if (m_swap_pending) {
        m_swap_pending = false;
        Request_Flow_Align(2);
    }
}
