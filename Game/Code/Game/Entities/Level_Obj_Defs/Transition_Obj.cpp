// Transition_Obj: the players counted in front of the gate, its opening and closing states, the
// trigger strip that starts the level change, boss keys, and the look-up level flow uses.
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Game_Events.h"
#include "Game/World/World_Topology.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr s32 k_Transition_Loop_Sound = 114;
constexpr u32 k_Boss_Light = 198;
// The boss rooms' level group: there every door stands open.
constexpr s32 k_Boss_Room_Group = 6;
// Indexed by m_boss_mode - 1, so a boss door's mode must be 1 to 5. The order has to match the
// boss keys, which Set_State and Update reach with the same offset.
const char* const k_Boss_Doors[5] = {"level_objects.bossdoor_golem", "level_objects.bossdoor_shaman",
                                     "level_objects.bossdoor_spider", "level_objects.bossdoor_dragon",
                                     "level_objects.bossdoor_chaos"};

u32 Transition_Id(const char* name) { return Generate_MiniMD5(name); }

bool In_Boss_Room_Group(const Level_Services* level)
{
    return level != nullptr && level->topology != nullptr && level->game != nullptr &&
           level->level_group == k_Boss_Room_Group;
}

} // namespace

Transition_Obj::Transition_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    // Initialize picks the door's scene and the side of its boxes from these values, so they must
    // be set before it runs.
    m_accessor.Add_Int(Transition_Id("dir"), &m_dir);
    m_accessor.Add_Id(Transition_Id("enable_event_id"), &m_enable_event_id);
    m_accessor.Add_Id(Transition_Id("disable_event_id"), &m_disable_event_id);
    m_accessor.Add_Int(Transition_Id("boss_mode"), &m_boss_mode);
    m_flow_align = Flow_Align::NEUTRAL;
    m_show_on_map = true;
    m_door_pulse.Set_Value(1.0f);
    m_glow.Set_Value(1.0f);
    m_x = position.x;
    m_y = position.y;
}

Transition_Obj::~Transition_Obj()
{
    m_loop_sound.Stop();
    // The blocker's collision is switched off with the gate, so that no unseen stone is left
    // standing in the level.
    if (m_blocker)
        m_blocker->Set_Physics_Enabled(false);
}

Transition_Obj* Find_Transition_Object(const Entity_Manager& entities, u32 item_id)
{
    // Id 0 stands for no gate. Without this check, the first gate whose own id is 0 would match.
    if (item_id == 0)
        return nullptr;
    for (u32 slot = 0; slot < entities.Get_Entities_Count(); ++slot) {
        // The cast gives null for an empty slot as well as for an entity of another type, so one
        // test covers both.
        auto* gate = dynamic_cast<Transition_Obj*>(entities.Get_Slot(slot));
        if (gate != nullptr && gate->Get_Item_Id() == item_id)
            return gate;
    }
    return nullptr;
}

// The place in front of the gate where arriving players end their walk. With m_dir set, the gate
// at x 100, half width 2, open width 6 and entry extra 1, it is x 91, while the counting box
// covers 92 to 98.
Vec2 Transition_Obj::Get_Entry_Point() const
{
    const float d = m_half_width + g_transition_open_width + g_transition_entry_extra;
    return {m_dir != 0 ? m_position.x - d : m_position.x + d, m_position.y + g_transition_offset_y};
}

// The matching place behind the gate, without the entry extra: x 108 for the same numbers.
// Set_State walks the players there when the level change starts.
Vec2 Transition_Obj::Get_Exit_Point() const
{
    const float d = m_half_width + g_transition_open_width;
    return {m_dir != 0 ? m_position.x + d : m_position.x - d, m_position.y + g_transition_offset_y};
}

// Builds the door and derives its boxes from the measured size. The order matters: the scene gives
// the half sizes, and the blocker, counting box, trigger strip, zones and entry point are computed
// from them.
void Transition_Obj::Initialize()
{
    if (Is_Boss_Door())
        Create_Protoscene_At(Transition_Id(k_Boss_Doors[m_boss_mode - 1]), false, this, 0, 0, m_scale);
    else
        Create_Protoscene_At(g_transition_default_proto_id, true, this, 0, 0, m_scale);
    if (m_proto && m_proto->Has_Proto()) {
        const AA_Box_2D& bounds = m_proto->Get_Bounds();
        // The drawn bounds are multiplied by m_scale here, while the collision box below is used
        // as it comes.
        m_half_height = (bounds.max_y - bounds.min_y) * 0.5f * m_scale.y;
        if (m_proto->Get_Collision_Object() != nullptr) {
            const AA_Box_2D body = m_proto->Get_Collision_Box();
            m_half_width = (body.max_x - body.min_x) * 0.5f;
            m_body_height = body.max_y - body.min_y;
        } else {
            m_half_width = (bounds.max_x - bounds.min_x) * 0.5f * m_scale.x;
            m_body_height = 2.0f * m_half_height;
        }
    } else {
        // Without a scene the body counts as full height, which makes the gap 0, so no blocker is
        // created.
        m_body_height = 2.0f * m_half_height;
    }
    const float full = 2.0f * m_half_height;
    const float gap = full - m_body_height;
    // The stone above the door, so that nobody climbs over it.
    if (gap > 0.0f)
        if (Collision_Manager* collision = Level_Collision(m_level)) {
            // With a full height of 10 and a body of 7 the gap is 3, and the stone reaches from 7
            // to 13 above the gate's position, past the top of the picture.
            m_blocker = collision->Create_Box_Body({-m_half_width, m_body_height, m_half_width, full + gap}, m_position,
                                                   Get_Obj_Id());
            if (m_blocker)
                m_blocker->Set_Physics_Enabled(true);
        }
    // Players are counted in front of the door, on the side they come from. The walk in ends past
    // this box by the entry extra the game variables give, so that one standing there (arrived, or a
    // continued game) is clear of the gate and does not open it.
    const float open = g_transition_open_width;
    Set_Collision_Box_Size(open, full);
    // The offset is the box's middle. With open width 6 and half width 2 it is 5 from the gate, so
    // the box starts right at the door's face and reaches 8 out.
    m_box_offset = {m_dir != 0 ? -(open * 0.5f + m_half_width) : open * 0.5f + m_half_width, m_half_height};
    const float x = m_position.x;
    const float y = m_position.y;
    const float strip = g_transition_trigger_width;
    // The strip lies against the door's front face, because the body stays solid until the level
    // change starts and players cannot get further in. It is in world coordinates and computed
    // once, so it does not follow a gate moved later.
    m_trigger_box = m_dir != 0 ? AA_Box_2D{x - m_half_width - strip, y, x - m_half_width, y + full}
                               : AA_Box_2D{x + m_half_width, y, x + m_half_width + strip, y + full};
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities != nullptr)
        if (Entity_Base* zone = entities->Create_Entity(Transition_Id("ability_zone"), m_position, 0.0f, 0xFFFF)) {
            // Nobody wall-jumps up the door.
            zone->Set_Attribute(Transition_Id("wall_jump"), Lua_Attribute_Value::Bool(true));
            if (auto* box = dynamic_cast<Level_Obj_Entity*>(zone))
                box->Set_Box_Size(4.0f * m_half_width, full);
            // Boxes are placed by their middle, so half the height lifts the zone to stand on the
            // gate's base. Its width of 4 half widths is twice the door's.
            zone->Set_Box_Offset({0.0f, full * 0.5f});
        }
    if (Is_Boss_Door()) {
        // Its hint covers the door and the counting boxes' reach on either side of it.
        const float reach = open + 2.0f * m_half_width;
        Set_Tip_Area({-reach, -m_half_height, reach, m_half_height}, {0.0f, m_half_height});
        Set_Tip_Id(boss_key_hint_base + m_boss_mode);
        const bool open_room = In_Boss_Room_Group(m_level);
        // A boss door starts locked outside the boss rooms, whatever its flags held before.
        // Restore_State must therefore run after this, or a saved unlock would be lost.
        m_flags = open_room ? (m_flags | flag_unlocked) : (m_flags & ~static_cast<u32>(flag_unlocked));
        m_glow.Set_Value(open_room ? 1.0f : 0.2f);
    }
    Level_Obj_Entity::Initialize();
    if (entities != nullptr)
        if (Entity_Base* wall = entities->Create_Entity(Transition_Id("enemy_col_box"), m_position, 0.0f, 0xFFFF)) {
            if (auto* box = dynamic_cast<Level_Obj_Entity*>(wall))
                box->Set_Box_Size(4.0f * m_half_width, full);
            // The wall faces the side on which the counting box lies.
            wall->Set_Facing_Dir(m_dir != 0 ? -1 : 1);
            wall->Set_Box_Offset({0.0f, full * 0.5f});
        }
    m_x = m_position.x;
    m_y = m_position.y;
    m_faces_positive = m_dir != 0;
    // Taken last, since the entry point depends on the half width measured above.
    const Vec2 entry = Get_Entry_Point();
    m_walk_in_x = entry.x;
    m_walk_in_y = entry.y;
    Update_Transform();
}

void Transition_Obj::Get_Tip(s32& tip_id, bool& queue)
{
    // The base class answers first and the cases below only take its tip away. A gate that is not
    // a boss door keeps the base's answer outside the boss rooms.
    Level_Obj_Entity::Get_Tip(tip_id, queue);
    if (In_Boss_Room_Group(m_level)) {
        tip_id = tip_none;
        return;
    }
    if (!Is_Boss_Door())
        return;
    const Player_Manager* players = Level_Players(m_level);
    // The hint about the key is pointless once the door has been used or some player holds its
    // key.
    if ((m_flags & flag_in_use) != 0 ||
        (players != nullptr && players->Any_Player_Has_Item(static_cast<u32>(m_boss_mode - 1))))
        tip_id = tip_none;
}

// A door without an animation script counts as done at once. Otherwise the states in Update that
// wait for an animation event would hold such a door forever.
bool Transition_Obj::Anim_Done(u32 event_id) { return !Has_Anim_Script() || Has_Anim_Event(event_id); }

void Transition_Obj::Pulse() { m_door_pulse.Start_Value(1.0f, 1.0f, 0.5f, -1.0f, -1.0f); }

void Transition_Obj::Start_Boss_Lights()
{
    if (!Is_Boss_Door())
        return;
    const float b = m_half_width;
    // The three lights stand at the left edge, the middle and the right edge of the door: for x
    // 100 and half width 2, at 98, 100 and 102.
    for (int i = 0; i < 3; ++i)
        m_boss_lights[i].Start(m_level, k_Boss_Light, Station_Transform({m_position.x + i * b - b, m_position.y}, 0.0f));
}

void Transition_Obj::Stop_Boss_Lights()
{
    for (Station_Effect& light : m_boss_lights)
        light.Stop();
}

void Transition_Obj::Set_Body_Physics(bool on)
{
    if (m_proto)
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(on);
}

// Stores the state and runs what belongs to entering it; the conditions for leaving it are in
// Update. States without a case, such as state_entered, are just stored.
void Transition_Obj::Set_State(s32 state)
{
    m_state = state;
    // Read before the switch, because state_open sets this flag itself. A gate already used
    // changes state without the pulse.
    const bool triggered = (m_flags & flag_in_use) != 0;
    switch (state) {
    case state_closed:
    case state_open_partially:
    case state_open_completely:
        m_loop_sound.Stop();
        break;
    case state_opening_partially:
        Post_Anim_Event("event_open_partially");
        m_loop_sound.Play(static_cast<u32>(k_Transition_Loop_Sound), false);
        if (!triggered)
            Pulse();
        // This state is also entered from the fully open one, when one of two players steps back,
        // so the lights may be burning.
        Stop_Boss_Lights();
        break;
    case state_opening_completely:
        Post_Anim_Event("event_open_completely");
        Start_Boss_Lights();
        if (!triggered)
            Pulse();
        m_loop_sound.Play(static_cast<u32>(k_Transition_Loop_Sound), false);
        break;
    case state_closing:
        Post_Anim_Event("event_close");
        // Entering and state_open both take the door's body away, so closing has to make it solid
        // again.
        Set_Body_Physics(true);
        m_loop_sound.Play(static_cast<u32>(k_Transition_Loop_Sound), false);
        Stop_Boss_Lights();
        if (!triggered)
            Pulse();
        break;
    case state_open: {
        JQZ_LOG("Transition triggered.");
        // Update starts the level change while this is set. Clearing it keeps the change from
        // being started again on the next update.
        m_triggable = false;
        m_flags |= flag_in_use;
        // The body must be gone before the players are walked to the exit point, which lies behind
        // the door.
        Set_Body_Physics(false);
        if (Player_Manager* players = Level_Players(m_level)) {
            players->Set_Input_Enabled(false);
            players->Set_Awesome(true);
            players->Walk_Players_To(Get_Exit_Point().x);
            // The key opens this door once.
            if (Is_Boss_Door())
                for (u32 i = 0; i < players->Get_Player_Count(); ++i)
                    if (Player_Actor* player = players->Get_Player(i))
                        player->Get_Progress().m_collected[Collectable_Kind::boss_key_golem + m_boss_mode - 1] = 0;
        }
        // The event carries the gate's item id, the same id by which Find_Transition_Object finds
        // a gate.
        const Transition_Gate_Event gate = {m_item_id};
        if (Event_Manager* events = Get_System_Event_Manager())
            events->Post(Event_Ids::transition_gate, &gate, sizeof(gate), Event_Post_Local);
        break;
    }
    default:
        break;
    }
}

// Opens the gate for arriving players without counting them. The next Update plays the opening and
// moves on to state_entered, which has no way out in Update, so the door stands open until Close
// is called.
void Transition_Obj::Open_For_Entry()
{
    Set_State(state_entering);
    if (Is_Boss_Door())
        m_flags |= flag_in_use;
}

void Transition_Obj::Close() { Set_State(state_closing); }

// Changes the flag and the glow's target, not the state: Update reads the flag on its next run and
// decides whether the door moves.
void Transition_Obj::Set_Unlocked(bool on)
{
    m_flags = on ? (m_flags | flag_unlocked) : (m_flags & ~static_cast<u32>(flag_unlocked));
    const float target = on ? 1.0f : 0.2f;
    m_glow.Start_Value(target, target, 0.5f, -1.0f, -1.0f);
}

s32 Transition_Obj::Count_Players_In_Front()
{
    // Without a player manager or a counting box nobody is counted, which keeps a closed door shut
    // and lets an open one close.
    Player_Manager* players = Level_Players(m_level);
    if (players == nullptr || !m_collision_box)
        return 0;
    // The counting box in front of the door, not the door's own body (which Get_Collision_Box
    // prefers): players never stand inside a closed door.
    const AA_Box_2D front = m_collision_box->Get_World_Box();
    s32 n = 0;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
        Player_Actor* player = players->Get_Player(i);
        if (player == nullptr || !player->Is_Alive() || player->Get_Health() <= 0.0f)
            continue;
        // A neutral gate counts everybody, an aligned one just the players of its own alignment.
        if (m_flow_align != Flow_Align::NEUTRAL && player->Get_Flow_Align() != m_flow_align)
            continue;
        const AA_Box_2D b = player->Get_Bounds();
        // The comparisons are strict, so a player who merely touches the box's edge is not
        // counted.
        if (b.min_x < front.max_x && b.max_x > front.min_x && b.min_y < front.max_y && b.max_y > front.min_y)
            ++n;
    }
    return n;
}

void Transition_Obj::Update(float dt)
{
    m_met.Check_Touch(*this, m_level, "walks into it");
    const s32 n = Count_Players_In_Front();
    m_players_in_front = n;
    Player_Manager* players = Level_Players(m_level);
    const bool coop = Level_Obj_Support::Is_Coop(m_level);
    bool near = true;
    if (Is_Boss_Door()) {
        // For a boss door, near also means that the key is there. Any player may hold it, not
        // necessarily the nearest one whose distance is measured.
        near = false;
        if (players != nullptr && players->Get_Player_Count() > 0) {
            const Vec2 v = players->Get_Vector_To_Nearest_Player(m_position);
            if (std::sqrt(v.x * v.x + v.y * v.y) < boss_near_distance &&
                players->Any_Player_Has_Item(static_cast<u32>(m_boss_mode - 1))) {
                // Tested first so that the glow is started once, not again on each update the
                // players stand there.
                if ((m_flags & flag_unlocked) == 0)
                    Set_Unlocked(true);
                near = true;
            }
        }
    }
    const bool ready = (m_flags & flag_unlocked) != 0 && near;
    // In coop both living players must be in front. With one of them dead the count cannot reach
    // 2, so the door opens no further than partially.
    const bool all = coop ? n == 2 : n == 1;
    switch (m_state) {
    case state_closed:
        // One player is enough for the first step, which shows the other in coop that the door is
        // waiting.
        if (ready && n > 0)
            Set_State(state_opening_partially);
        break;
    case state_opening_partially:
        if (Anim_Done(Transition_Id("event_open_partially_complete")))
            Set_State(state_open_partially);
        break;
    case state_open_partially:
        // With one of two players in front neither branch applies, and the door stays half open.
        if (ready && all)
            Set_State(state_opening_completely);
        else if (n == 0)
            Close();
        break;
    case state_opening_completely:
        // The trigger mark in the animation can let the players leave before the door has opened
        // completely. The value follows the count, so someone stepping back withdraws it.
        if (Anim_Done(Transition_Id("trigger")))
            m_triggable = all;
        if (Anim_Done(Transition_Id("event_open_completely_complete")))
            Set_State(state_open_completely);
        break;
    case state_open_completely:
        if (n == 0) {
            m_triggable = false;
            Close();
        } else if (coop && n == 1) {
            // Cleared at once, or a lone player in the strip could still start the change in this
            // same update.
            m_triggable = false;
            Set_State(state_opening_partially);
        } else if (all) {
            m_triggable = true;
        }
        break;
    case state_closing:
        // The count is not looked at while closing: players who come back wait until the door is
        // shut, and it then opens from the start.
        if (Anim_Done(Transition_Id("event_close_complete"))) {
            m_state = state_closed;
            m_loop_sound.Stop();
        }
        break;
    case state_entering:
        // The effects of an arrival run here, one step after Open_For_Entry. The body goes as
        // well, so that the players can walk in through the door.
        m_door_pulse.Set_Value(1.0f);
        Start_Boss_Lights();
        Post_Anim_Event("event_open");
        Set_Body_Physics(false);
        Set_State(state_entered);
        break;
    default:
        break;
    }
    if (m_triggable && players != nullptr && players->Get_Player_Count() > 0) {
        // Each player must be present and alive, but one of them touching the strip is enough. In
        // coop the first to reach the door takes both along, while a dead partner holds the change
        // back.
        bool alive = true;
        bool inside = false;
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            Player_Actor* player = players->Get_Player(i);
            if (player == nullptr || !player->Is_Alive() || player->Get_Health() <= 0.0f) {
                alive = false;
                continue;
            }
            const AA_Box_2D b = player->Get_Bounds();
            if (b.min_x <= m_trigger_box.max_x && b.max_x >= m_trigger_box.min_x && b.min_y <= m_trigger_box.max_y &&
                b.max_y >= m_trigger_box.min_y)
                inside = true;
        }
        if (alive && inside)
            Set_State(state_open);
    }
    m_loop_sound.Set_Position(m_position);
    Level_Obj_Entity::Update(dt);
}

void Transition_Obj::On_Event(const Event_Invoke* invoke)
{
    // A boss door answers to its key alone.
    if (Is_Boss_Door() || !invoke->Is_On())
        return;
    const u32 event_id = static_cast<u32>(invoke->m_event_id);
    // An invoke without an event id names no gate: with its enable id unset, a gate would
    // otherwise unlock whenever an object that has no event id reports its state.
    if (event_id == 0)
        return;
    // If both ids are the same, the enable branch wins and the event unlocks.
    if (event_id == m_enable_event_id)
        Set_Unlocked(true);
    else if (event_id == m_disable_event_id)
        Set_Unlocked(false);
}

void Transition_Obj::Update_Graphics(float dt)
{
    m_door_pulse.Advance(dt);
    m_glow.Advance(dt);
    if (m_proto && m_proto->Has_Proto()) {
        float color[4];
        Flow_Align::Get_Color(m_flow_align, color);
        // Pulse and glow multiply the alignment's colour: at rest on a locked boss door, 1.0 * 0.2
        // turns a channel of 0.5 into 0.1. Alpha is set to 1 afterwards, so a locked door looks
        // dark and not transparent.
        const float k = m_door_pulse.Value() * m_glow.Value();
        for (int i = 0; i < 3; ++i)
            color[i] *= k;
        color[3] = 1.0f;
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(color, add);
    }
    Level_Obj_Entity::Update_Graphics(dt);
}

void Transition_Obj::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    // The flag sits in m_flags, so Visit_State offers it for saving together with the unlocked and
    // in-use flags.
    m_flags |= flag_seen;
    if ((m_flags & flag_in_use) != 0)
        m_door_pulse.Set_Value(1.0f);
}

void Transition_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 flags_id = Transition_Id("m_flags");
    static const u32 state_id = Transition_Id("m_state");
    static const u32 triggable_id = Transition_Id("m_triggable");
    Level_Obj_Support::Offer_Persistent(visitor, flags_id, m_flags);
    // The sizes are in bytes and must change with the members' types.
    visitor.Add_Deterministic(state_id, &m_state, 4);
    visitor.Add_Deterministic(triggable_id, &m_triggable, 1);
}

void Transition_Obj::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    Level_Obj_Support::Read_Persistent(visitor, m_flags);
    // The glow is set directly rather than faded, so a door restored as unlocked is bright from
    // its first frame.
    m_glow.Set_Value((m_flags & flag_unlocked) != 0 ? 1.0f : 0.2f);
}
