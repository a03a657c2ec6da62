// Boss_Spider: appear points, carried bodies, the glows, the eye beam and the checkpoints.
#include "Game/Entities/Bosses/Boss_Spider.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Block_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Bosses/Spider_Turret.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <cmath>
#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Drives a boss whose script states and invoke events set its mode, place, glows and carried body,
// while the frame updates carry those choices out. Initialize has to come first, since it finds
// the bones, the turret and the beam objects and creates the two collision bodies. On_State_Enter
// and On_Invoke_Event then record what should happen. Update moves the carried body after its
// bone, and Update_Graphics advances the colour tweens and hands the results to the renderer. Both
// beam queries build their answer from one shared eye frame, and m_boss_done keeps a beaten boss
// dark and out of the fight.
constexpr u32 k_Bone_A = 0xD82DE0A7;
constexpr u32 k_Bone_B = 0x7D727AC9;
// Has the same value as eye_beam_bone in the header: one names the attached object, the other the
// attack's bone. Get_Attached_Transform and Get_Beam_Transform depend on them separately, so keep
// the two in step.
constexpr u32 k_Beam_Object = 0x2DD1A2EA;
// 20 degrees in radians (20 * pi / 180), used as the tilt at appear points 3 and 5.
constexpr float k_Lean = 0.3490659f;

void Set4(Vec4_Tween& tween, float r, float g, float b, float a)
{
    const float v[4] = {r, g, b, a};
    tween.Set(v);
}

// Both colour arguments are the same and the last two times are zero, so the tween settles on one
// colour instead of swinging between two as Start_Body_Pulse does.
void To4(Vec4_Tween& tween, float r, float g, float b, float a, float seconds)
{
    const float v[4] = {r, g, b, a};
    tween.Start(v, v, seconds, 0.0f, 0.0f);
}

Vec3 Normalised(const Vec3& v)
{
    const float length = std::sqrt(Dot(v, v));
    // A zero vector is returned unchanged, which avoids a division by zero; callers must not
    // assume that the result has length 1.
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

} // namespace

// Builds the axes from two cross products, after replacing any input that would make one of them
// vanish: a target on top of the eye, or an up vector that is zero or parallel to the view.
Mtx44 Make_Look_At(const Vec3& eye, const Vec3& target_in, const Vec3& up_in)
{
    const float tiny = 1.0f / 70368744177664.0f; // 2^-46
    Vec3 target = target_in;
    Vec3 f = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    // Anything longer than about 1.2e-7 becomes a unit vector and passes the next test. A distance
    // of 0.0001 has a square of 1e-8, well above 2^-46 (about 1.4e-14), so it still counts as a
    // real direction.
    if (Dot(f, f) > tiny)
        f = Normalised(f);
    if (Dot(f, f) < 1e-7f) {
        f = {1.1e-5f, 2.2e-6f, 3.3e-7f};
        // The z axis below is computed from target, not from f, so the substitute direction has to
        // be written back into target too.
        target = {eye.x + f.x, eye.y + f.y, eye.z + f.z};
    }
    Vec3 u = up_in;
    if (Dot(u, u) > tiny)
        u = Normalised(u);
    const Vec3 fallbacks[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // Each round tests the current up and, if it is parallel to f, replaces it with the next axis.
    // Looking along (0, 1, 0) with the same up gives a zero cross product, so up becomes (1, 0,
    // 0), which passes in the next round. With the tiny substitute f every test fails and up ends
    // as (0, 0, 1).
    for (u32 i = 0; i < 3; ++i) {
        const Vec3 c = Cross(u, f);
        if (Dot(c, c) >= 1e-7f)
            break;
        u = fallbacks[i];
    }
    const Vec3 z = Normalised({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const Vec3 x = Normalised(Cross(u, z));
    // Up is recomputed from z and x, so the three axes are perpendicular even when the given up
    // leans towards the target.
    const Vec3 y = Normalised(Cross(z, x));
    // The axes fill the first three rows and the eye the last, which is why positions are read
    // from m[12] to m[14] elsewhere in this code.
    return {{x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, eye.x, eye.y, eye.z, 1.0f}};
}

// Spider_Glow -------------------------------------------------------------------------------------

Spider_Glow::Spider_Glow()
{
    // Full intensity over a black colour: the glow adds nothing visible of its own until Light
    // changes the colour.
    intensity.Set_Value(1.0f);
    Set4(colour, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Changes the colour alone, so a pulse that is already running goes on.
void Spider_Glow::Light()
{
    To4(colour, 1.0f, 1.0f, 0.6f, 1.0f, 0.3f);
    lit = true;
}

void Spider_Glow::Dim()
{
    To4(colour, 0.0f, 0.0f, 0.0f, 1.0f, 0.3f);
    lit = false;
    // Ends the pulse as well; otherwise Update would keep restarting the intensity tween under a
    // black glow.
    Steady();
}

// Starts one run between the intensities 0.5 and 1.0. The flag makes Update start another each
// time a run ends.
void Spider_Glow::Pulse()
{
    intensity.Start_Value(0.5f, 1.0f, 0.3f, 0.5f, 0.3f);
    pulsing = true;
}

// Brings the intensity back to 1.0 and clears the flag, so Update does not start another pulse
// when this tween ends.
void Spider_Glow::Steady()
{
    intensity.Start_Value(1.0f, 1.0f, 0.3f, 0.0f, 0.0f);
    pulsing = false;
}

void Spider_Glow::Update(float dt, Decoration_Manager* decorations)
{
    // The tweens advance before the decoration is checked, so their timing goes on even when there
    // is nothing to show.
    colour.Advance(dt);
    intensity.Advance(dt);
    if (!intensity.Is_Active() && pulsing)
        Pulse();
    if (decoration == 0)
        return;
    if (decorations != nullptr) {
        const float k = intensity.Value();
        const float* c = colour.Get();
        // Intensity scales all four channels, alpha included. The lit colour (1, 1, 0.6, 1) at
        // intensity 0.5 gives (0.5, 0.5, 0.3, 0.5).
        const float multiply[4] = {c[0] * k, c[1] * k, c[2] * k, c[3] * k};
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        decorations->Set_Decoration_Shader_Params(decoration, multiply, add);
    }
}

// Boss_Spider --------------------------------------------------------------------------------------

Boss_Spider::Boss_Spider(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Boss_Base(obj_id, position, rotation, def, state)
{
    Set4(m_body_colour, 1.0f, 1.0f, 1.0f, 1.0f);
    Set4(m_beam_colour, 0.0f, 0.6f, 1.0f, 1.0f);
}

Boss_Spider::~Boss_Spider()
{
    // The bodies are reference counted and another holder could outlive the boss, so their physics
    // is switched off explicitly. Either may be null if Initialize found no collision manager.
    for (auto* body : {&m_body_a, &m_body_b})
        if (*body)
            (*body)->Set_Physics_Enabled(false);
}

void Boss_Spider::Initialize()
{
    Boss_Base::Initialize();
    Protoscene_Helper* proto = Get_Proto();
    // -1 stands for no bone when there is no scene to search.
    m_bone_a = proto != nullptr ? proto->Find_Bone_Index(k_Bone_A) : -1;
    m_bone_b = proto != nullptr ? proto->Find_Bone_Index(k_Bone_B) : -1;
    // Existing bodies are kept, so running Initialize again does not create a second pair.
    if (Collision_Manager* collision = Level_Collision(m_level)) {
        if (!m_body_a)
            m_body_a = collision->Create_Box_Body({-3.0f, -4.0f, 3.0f, 5.0f}, m_position, m_obj_id);
        if (!m_body_b)
            m_body_b = collision->Create_Box_Body({-2.5f, -2.0f, 2.5f, 2.0f}, m_position, m_obj_id);
    }
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* turret = entities != nullptr ? entities->Find_Entity_By_Item_Id(Spider_Turret::type_id, turret_item) : nullptr;
    // Stored as an id, with 0 for none, because the turret may be gone by the time the drop state
    // needs it.
    m_turret_id = turret != nullptr ? turret->Get_Obj_Id() : 0;
    // Cleared before the search so that a repeated Initialize cannot keep pointers to earlier
    // attached objects.
    m_eyeball_bone = -1;
    m_head = nullptr;
    m_beam_scene = nullptr;
    for (u32 i = 0; i < Get_Attached_Count(); ++i) {
        Attached_Obj* object = Get_Attached_Obj(i);
        if (object->Get_Def().name == head_name) {
            m_head = object;
            m_eyeball_bone = object->Get_Proto() != nullptr ? object->Get_Proto()->Find_Bone_Index(eyeball_bone) : -1;
        } else if (object->Get_Def().name == k_Beam_Object) {
            m_beam_scene = object->Get_Proto();
        }
    }
    // These two decorations are used until the battle is prepared, when On_Invoke_Event switches
    // the glows to another pair.
    m_glow_1.decoration = 0x06A4EA84;
    m_glow_2.decoration = 0x3C9DF2BB;
    Start_Body_Pulse();
    Set4(m_beam_colour, 0.0f, 0.6f, 1.0f, 1.0f);
}

void Boss_Spider::Start_Body_Pulse()
{
    const float a[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    const float b[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Starts each pulse from the darker grey, whatever colour the tween held before.
    // Update_Graphics calls this again whenever a run ends.
    m_body_colour.Set(a);
    m_body_colour.Start(b, a, 0.3f, 0.5f, 0.2f);
}

Vec2 Boss_Spider::Get_Checkpoint_Pos(u32 checkpoint_id)
{
    // Every id other than the first checkpoint's gets the second position, unknown ids included.
    return checkpoint_id == g_boss_names.spider_checkpoint_03_01 ? Vec2{-8.6f, 1.02f} : Vec2{71.0f, -68.85f};
}

const Entity_Base* Boss_Spider::Choose_Beam_Target(const Player_Manager* players, const Vec3& eye)
{
    if (players == nullptr)
        return nullptr;
    const Entity_Base* best = nullptr;
    float best_distance = 0.0f;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (player == nullptr || !player->Is_Alive() || player->Get_Health() <= 0.0f)
            continue;
        const float dx = player->Get_Position().x - eye.x;
        const float dy = player->Get_Position().y - eye.y;
        // Squared distance is enough for comparing and saves a square root: offsets (3, 4) give 25
        // and beat (5, 1), which gives 26. Depth is ignored.
        const float d = dx * dx + dy * dy;
        // Players come in index order: only a strictly nearer one replaces the first found.
        if (best == nullptr || d < best_distance) {
            best = player;
            best_distance = d;
        }
    }
    return best;
}

bool Boss_Spider::Get_Beam_Transform(const Attack_Info& attack, Mtx44& out)
{
    // When the result is false, out is left untouched, so the caller must check the return value
    // before using it.
    if (Get_Health() <= 0.0f || attack.bone_id != eye_beam_bone)
        return false;
    out = Eye_Beam_Frame();
    return true;
}

bool Boss_Spider::Get_Attached_Transform(const Attached_Obj& object, Mtx44& out)
{
    if (Get_Health() <= 0.0f || object.Get_Def().name != k_Beam_Object)
        return false;
    out = Eye_Beam_Frame();
    return true;
}

Mtx44 Boss_Spider::Eye_Beam_Frame() const
{
    // Without a head the eye is taken to be at the origin.
    Mtx44 eye_world = Mtx44::Identity();
    if (m_head != nullptr && m_head->Get_Proto() != nullptr)
        eye_world = m_head->Get_Proto()->Get_Bone_Matrix(m_eyeball_bone) * m_head->Get_Proto()->Get_Root_Transform();
    // The target takes the player's x and y but lies 60 units further along negative z than the
    // eye. For an eye at (0, 10, 5) and a player at (3, 2) it is (3, 2, -55), so the direction is
    // (3, -8, -60).
    const Vec3 eye = {eye_world.m[12], eye_world.m[13], eye_world.m[14]};
    const Entity_Base* player = Choose_Beam_Target(Level_Players(m_level), eye);
    // With nobody to aim at, the beam looks straight ahead into the scene.
    const Vec3 target = player != nullptr ? Vec3{player->Get_Position().x, player->Get_Position().y, eye.z - 60.0f}
                                          : Vec3{eye.x, eye.y, eye.z - 60.0f};
    const float s = m_scale.x;
    const Mtx44 scale = {{s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    // With row vectors the scale on the left stretches the three axes but not the last row, so the
    // eye stays in place. The x scale is used for all three axes.
    return scale * Make_Look_At(eye, target, {0.0f, 1.0f, 0.0f});
}

void Boss_Spider::Move_To_Path_Point(u32 index)
{
    // The points come from the level's data: a path too short for the script is refused.
    if (index >= Get_Path_Mover().Data().num_points) {
        JQZ_LOG_ERROR("Boss_Spider: its path has no point %u", index);
        return;
    }
    Move_To_Point(index);
}

// Turns the body's physics on and records the bone to follow; the movement itself happens in
// Update. A null body simply leaves nothing to carry.
void Boss_Spider::Carry(Ref_Ptr<Collision_Body>& body, s32 bone)
{
    if (body)
        body->Set_Physics_Enabled(true);
    m_carried_body = body;
    m_carried_bone = bone;
}

void Boss_Spider::Drop(Ref_Ptr<Collision_Body>& body)
{
    if (body)
        body->Set_Physics_Enabled(false);
    // Cleared whichever body was passed, so Update moves nothing until the next Carry.
    m_carried_body = {};
}

template <class Fn> void Boss_Spider::For_Each_Platform(Fn&& what)
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    // Sized for the largest possible number of entities, because Collect_By_Type receives a bare
    // pointer and no capacity.
    std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
    u32 count = 0;
    entities->Collect_By_Type(Platform_Flow_Activated::type_id, list.data(), count);
    for (u32 i = 0; i < count; ++i)
        if (list[i] != nullptr && list[i]->Is_Alive())
            what(*static_cast<Platform_Flow_Activated*>(list[i]));
}

// The ids are read from g_boss_names at run time, hence a chain of comparisons; the first match
// wins.
void Boss_Spider::On_State_Enter(u32 id)
{
    const Boss_Name_Ids& n = g_boss_names;
    if (id == n.spider_state_intro) {
        Move_To_Path_Point(0);
        m_mode = mode_intro;
    } else if (id == n.spider_state_climb_up) {
        m_mode = mode_climbing;
    } else if (id == n.spider_state_stomp) {
        m_mode = mode_stomping;
        Kill_Other_Enemies();
    } else if (id == n.spider_state_intro_web) {
        Checkpoint(n.spider_checkpoint_03_02);
        Move_To_Path_Point(4);
    } else if (id == n.spider_state_limbo || id == n.spider_state_select) {
        Move_To_Path_Point(6);
    } else if (id == n.spider_state_appear) {
        Move_To_Path_Point(static_cast<u32>(m_appear_point));
        // Point 3 tilts by -20 degrees, point 5 by +20, and the others stand upright. The point
        // must have been chosen by an event before this state is entered.
        m_rotation = m_appear_point == 3 ? -k_Lean : (m_appear_point == 5 ? k_Lean : 0.0f);
    } else if (id == n.spider_state_retreat) {
        Checkpoint(n.spider_checkpoint_03_01);
    } else if (id == n.spider_state_drop) {
        m_rotation = 0.0f;
        Entity_Manager* entities = Level_Entities(m_level);
        if (Entity_Base* turret = m_turret_id != 0 && entities != nullptr ? entities->Get_Entity(m_turret_id) : nullptr) {
            // Hangs 1.95 units below the turret: a turret at (10, 5) puts the spider at (10,
            // 3.05). The path is given the same position so that the two agree. If the turret is
            // gone, the spider drops from where it is.
            m_position = {turret->Get_Position().x, turret->Get_Position().y - 1.95f};
            Set_Path_Position(m_position);
        }
        Carry(m_body_b, m_bone_a);
    } else if (id == n.spider_state_dying) {
        Set_Stat_Bit(2);
        Check_No_Damage_Achievement();
        if (m_body_b)
            m_body_b->Set_Physics_Enabled(false);
        Set_Depth_20();
        // Stays dark because Update_Graphics restarts the pulse only while health is above zero.
        To4(m_body_colour, 0.1f, 0.1f, 0.1f, 1.0f, 0.3f);
        Kill_Other_Enemies();
    }
}

void Boss_Spider::On_State_Exit(u32 id)
{
    const Boss_Name_Ids& n = g_boss_names;
    // Leaving the climb also lets go of the second body, while leaving the stomp or drop state
    // changes just the mode.
    if (id == n.spider_state_climb_up) {
        Drop(m_body_b);
        m_mode = mode_other;
    } else if (id == n.spider_state_stomp || id == n.spider_state_drop) {
        m_mode = mode_other;
    }
}

void Boss_Spider::Screen_Activate()
{
    Boss_Base::Screen_Activate();
    if (m_boss_done) {
        // Beaten before: it hangs dead and dark where it is, out of the fight, and its script never
        // starts the battle again.
        Set_Anim_Input("actor_state", "dead");
        Set_Active(false);
        // Set at once rather than faded as in the dying state, so a spider met again is dark from
        // the first frame.
        Set4(m_body_colour, 0.1f, 0.1f, 0.1f, 1.0f);
        Drop(m_body_a);
        Drop(m_body_b);
        Set_Depth_20();
        Send_Invoke_Event(event_met_again);
    }
    // Both names are hashed once, on the first call, and reused afterwards.
    static const u32 light = Generate_MiniMD5("activation_pfx_light");
    static const u32 dark = Generate_MiniMD5("activation_pfx_dark");
    For_Each_Platform([](Platform_Flow_Activated& platform) {
        platform.Set_Attribute(light, Lua_Attribute_Value::Id(0));
        platform.Set_Attribute(dark, Lua_Attribute_Value::Id(0));
    });
}

void Boss_Spider::Visit_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Visit_State(visitor);
    Offer_Boss_Done(visitor);
}

void Boss_Spider::Restore_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Restore_State(visitor);
    // The restored flag is what sends Screen_Activate into its beaten branch, so it has to be read
    // before the screen is activated.
    Read_Boss_Done(visitor);
}

void Boss_Spider::On_Invoke_Event(const Event_Invoke& invoke)
{
    // The base class sees every event, while the reactions below run only for those that are
    // switched on.
    Boss_Base::On_Invoke_Event(invoke);
    if (!invoke.Is_On())
        return;
    const Boss_Name_Ids& n = g_boss_names;
    const u32 id = static_cast<u32>(invoke.m_event_id);
    // Read once, on the first event that gets this far, so g_boss_names must be filled in by then.
    static const u32 breakables_group = n.spider_breakables;
    if (id == 0x71E5111E || id == n.spider_checkpoint_03_02) {
        Move_To_Path_Point(4);
        // The new ids are set before lighting, so the fade shows on these decorations; the earlier
        // pair gets no further updates.
        m_glow_1.decoration = 0xFD0C2446;
        m_glow_2.decoration = 0x89CDC871;
        m_glow_1.Light();
        m_glow_2.Light();
        JQZ_LOG("Spider battle prepare");
        Send_Invoke_Event(n.spider_battle_camera);
        // Opens the way for the lamp events below and for the boss's status bar; before this, the
        // lamps do not affect the glows.
        m_battle_prepared = true;
    } else if (id == n.spider_checkpoint_03_01) {
        JQZ_LOG("Starting from checkpoint 1");
        if (Entity_Manager* entities = Level_Entities(m_level)) {
            std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
            u32 count = 0;
            entities->Collect_By_Type(Breakable_Block_Obj::type_id, list.data(), count);
            for (u32 i = 0; i < count; ++i)
                if (list[i] != nullptr && list[i]->Is_Alive() && list[i]->Get_Group_Id() == breakables_group)
                    list[i]->Kill();
        }
    } else if (id == n.spider_platforms) {
        For_Each_Platform([](Platform_Flow_Activated& platform) { platform.Set_Visible(true); });
    } else if (id == n.spider_hide_platforms || id == n.spider_door_open) {
        For_Each_Platform([](Platform_Flow_Activated& platform) { platform.Set_Visible(false); });
    } else if (id == 0x87902D7C) {
        m_glow_1.Light();
        m_glow_2.Light();
        m_glow_2.Pulse();
        m_glow_1.Pulse();
    } else if (id == n.dragon_end) {
        // Hides the status bar, stops new body pulses and is passed on by Visit_State, so the
        // defeat can be remembered.
        m_boss_done = true;
    } else if (id == 0x8728AC22) {
    } else if (id == 0x4EC2963C) {
        m_glow_1.Steady();
    } else if (id == 0xB3694B7F) {
        m_glow_2.Steady();
    } else if (id == 0x316E) {
        m_glow_1.Dim();
        m_glow_2.Dim();
    } else if (id == Spider_Turret::event_lamp_0_out && m_battle_prepared) {
        m_glow_1.Dim();
    } else if (id == Spider_Turret::event_lamp_1_out && m_battle_prepared) {
        m_glow_2.Dim();
    } else if (id == Spider_Turret::event_lamp_0_lit && m_battle_prepared) {
        m_glow_1.Light();
    } else if (id == Spider_Turret::event_lamp_1_lit && m_battle_prepared) {
        m_glow_2.Light();
    } else if (id == 0xB210BC2B) {
        // The pairing is crosswise: the second body follows the first bone, and the first body
        // follows the second.
        Carry(m_body_b, m_bone_a);
    } else if (id == 0xC9DF54E2) {
        Carry(m_body_a, m_bone_b);
    } else if (id == 0xD22DB1C7) {
        Drop(m_body_b);
    } else if (id == 0x79EA14FC) {
        Drop(m_body_a);
    } else if (id == 0x0B79327D) {
    } else if (id == 0x4535BC19) {
        For_Each_Platform([](Platform_Flow_Activated& platform) { platform.Fade_Out(0.5f); });
    } else if (id == n.spider_drop_done) {
        Kill_Other_Enemies();
    } else if (id == 0x3C6B018B) {
        // Only stores the choice; the spider moves there when the appear state is next entered.
        m_appear_point = 3;
    } else if (id == 0x914EE8D3) {
        m_appear_point = 4;
    } else if (id == 0x0B77BFE3) {
        m_appear_point = 5;
    }
}

void Boss_Spider::Update(float dt)
{
    // The bar shows from the battle's preparation until the spider is beaten.
    Show_Boss_Status(Is_Active() && m_battle_prepared && !m_boss_done && Get_Health() > 0.0f, "boss_spider");
    // Runs first so that the carried body is placed from the state the base class leaves after
    // this step, not from the one before it.
    Boss_Base::Update(dt);
    if (!m_carried_body)
        return;
    const Protoscene_Helper* proto = Get_Proto();
    // Without a scene the body sits at the spider's own position, unrotated.
    const Mtx44 w = proto != nullptr ? proto->Get_Bone_Matrix(m_carried_bone) * proto->Get_Root_Transform()
                                     : Mtx44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, m_position.x, m_position.y, 0, 1}};
    m_carried_body->Set_Position({w.m[12], w.m[13]});
    // The angle comes from the matrix's y row. An unrotated frame gives atan2(0, 1) = 0, and a
    // uniform positive scale cancels out in the ratio.
    m_carried_body->Set_Angle(std::atan2(w.m[4], w.m[5]));
}

void Boss_Spider::Update_Graphics(float dt)
{
    Boss_Base::Update_Graphics(dt);
    m_glow_1.Update(dt, Level_Decorations(m_level));
    m_glow_2.Update(dt, Level_Decorations(m_level));
    m_body_colour.Advance(dt);
    // A finished tween is restarted only for a living, unbeaten spider, so the dark colour set at
    // death is not overwritten.
    if (!m_body_colour.Is_Active() && Get_Health() > 0.0f && !m_boss_done)
        Start_Body_Pulse();
    // While the spider flashes, its own colours are not written, so they do not replace the flash;
    // the tween still advances underneath.
    if (!m_is_flashing)
        if (Protoscene_Helper* proto = Get_Proto()) {
            const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            proto->Set_Visibility_Colors(m_body_colour.Get(), add);
        }
    if (m_beam_scene != nullptr) {
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_beam_scene->Set_Visibility_Colors(m_beam_colour.Get(), add);
    }
}
