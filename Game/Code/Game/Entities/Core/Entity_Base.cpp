// Entity_Base: the default behaviour of every entity operation.
#include "Game/Entities/Core/Entity_Base.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Events/Event_Manager.h"
#include "Exceptions/Assert.h"
#include "Game/Entities/Actors/Anim_Name_Table.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "System/Audio/Audio_Event.h"
#include "System/Entity_Variables.h"

#include <cstring>
#include <algorithm>
#include <cstdio>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Anim_Lisp_Context;
using JQZ_Ombrelite_Jul_2007::Anim_Lisp_Interpreter;
using JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;

namespace {

// Name ids of the definition keys, computed once.
struct Key_Ids {
    // Each string is the key under which the constructor binds a field, so changing one cuts the
    // field off from data that uses the old key.
    u32 flow_align = Generate_MiniMD5("flow_align");
    u32 item_id = Generate_MiniMD5("item_id");
    u32 group_id = Generate_MiniMD5("group_id");
    u32 event_id = Generate_MiniMD5("event_id");
    u32 storage_id = Generate_MiniMD5("storage_id");
    u32 protoscene_name = Generate_MiniMD5("protoscene_name");
    u32 protoscene_global = Generate_MiniMD5("protoscene_global");
    u32 view_radius = Generate_MiniMD5("view_radius");
    u32 scale_x = Generate_MiniMD5("scale_x");
    u32 scale_y = Generate_MiniMD5("scale_y");
    u32 parent_id = Generate_MiniMD5("parent_id");
};

const Key_Ids& Keys()
{
    // Built on the first call, so no entity depends on the order in which global objects are
    // initialized.
    static const Key_Ids ids;
    return ids;
}

// The smallest box holding both: (0, 0)-(2, 2) and (1, -1)-(3, 1) give (0, -1)-(3, 2).
AA_Box_2D Union(const AA_Box_2D& a, const AA_Box_2D& b)
{
    return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
            std::max(a.max_y, b.max_y)};
}

} // namespace

Entity_Base::Entity_Base(u32 obj_id, const Vec2& position, float rotation, u32 default_proto_id)
    : m_position(position), m_rotation(rotation), m_default_proto_id(default_proto_id), m_obj_id(obj_id)
{
    // The map is given the addresses of this object's own members, so a value set by key lands
    // directly in the field. Nothing is read yet: the fields keep their defaults until the
    // properties arrive.
    const Key_Ids& keys = Keys();
    m_accessor.Add_Int(keys.flow_align, &m_flow_align);
    m_accessor.Add_Id(keys.item_id, &m_item_id);
    m_accessor.Add_Id(keys.group_id, &m_group_id);
    m_accessor.Add_Id(keys.event_id, &m_event_id);
    m_accessor.Add_Id(keys.storage_id, &m_storage_id);
    m_accessor.Add_Id(keys.protoscene_name, &m_protoscene_name);
    m_accessor.Add_Bool(keys.protoscene_global, &m_protoscene_global);
    m_accessor.Add_Float(keys.view_radius, &m_view_radius);
    m_accessor.Add_Float(keys.scale_x, &m_scale.x);
    m_accessor.Add_Float(keys.scale_y, &m_scale.y);
    m_accessor.Add_Id(keys.parent_id, &m_parent_id);
}

void Entity_Base::Set_Level(Level_Services* level)
{
    // Stored first, because Create_Protoscene hands m_level to the helper it makes.
    m_level = level;
    // The default scene comes from the level's scene source, before the object's properties are
    // read; it gets no body here (the kind makes its collision when it initializes).
    if (m_default_proto_id != 0 && !m_proto)
        Create_Protoscene(m_default_proto_id, nullptr);
    // The hook runs last, so an override finds both the level and the default scene in place.
    On_Added_To_Level();
}

Entity_Base::~Entity_Base()
{
    // Members go in reverse order: viewport, collision box, protoscene, property map.
}

// Joins the entity to its parent's group, places its scene and collision, and marks it active. A
// parent that cannot be found is logged, and the entity goes on without one.
void Entity_Base::Initialize()
{
    if (m_parent_id != 0) {
        Entity_Manager* manager = m_level != nullptr ? m_level->entities : nullptr;
        Entity_Base* parent = manager ? manager->Find_Entity_By_Item_Id(0, m_parent_id) : nullptr;
        if (parent == nullptr) {
            JQZ_LOG_ERROR("Error! Invalid parent entity '0x%08X'", m_parent_id);
        } else {
            // Told before the group is settled, so an override still sees the child's own group
            // id.
            parent->On_Child_Added(this);
            // A parent without a group becomes the head of one named after its own item id: parent
            // item 7 with group 0 gives both entities group 7.
            if (parent->m_group_id == 0)
                parent->m_group_id = parent->m_item_id;
            m_group_id = parent->m_group_id;
        }
    }
    Update_Transform();
    // Hides the scene directly, leaving m_visible as it was; Set_Visible or Screen_Activate shows
    // it later.
    if (Has_Proto())
        m_proto->Set_Visible(false, true);
    m_is_active = true;
    m_initialized = true;
}

void Entity_Base::On_Child_Added(Entity_Base*) {}

// Takes over the spawner's polarity by writing the field; without a spawner the entity keeps its
// own.
void Entity_Base::Inherit_From(Entity_Base* spawner)
{
    if (spawner != nullptr)
        m_flow_align = spawner->m_flow_align;
}

void Entity_Base::Pause_Game(bool from_game)
{
    // A pause from the game passes over entities that are not pausable; any other caller pauses
    // them regardless.
    if (from_game && !m_pausable)
        return;
    m_paused_game = true;
    if (Has_Anim_Script() && m_visible) {
        // Noted before the script is disabled, because Has_Anim_Event answers false for a disabled
        // script.
        m_has_anim_events = m_proto->Get_Anim_Script()->Has_Events();
        m_proto->Get_Anim_Script()->Set_Enabled(false);
    }
}

void Entity_Base::Unpause_Game(bool from_game)
{
    if (from_game && !m_pausable)
        return;
    // The flag is cleared for a hidden entity too, but its script is left alone, as in Pause_Game.
    m_paused_game = false;
    if (Has_Anim_Script() && m_visible)
        m_proto->Get_Anim_Script()->Set_Enabled(true);
}

void Entity_Base::Update(float) {}
void Entity_Base::Post_Update(float) {}

void Entity_Base::Update_Graphics(float)
{
    Update_Transform();
}

// Brings the scene, its collision body and the separate collision box to the entity's position.
// The body takes no scale here because its scale was fixed when the scene was loaded.
void Entity_Base::Update_Transform()
{
    if (Has_Proto()) {
        m_proto->Set_Transform(m_position, m_rotation, m_scale);
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            collision->Set_Transform(m_position, m_rotation);
    }
    // The offset is added along the world axes and does not turn with the entity: position (10, 5)
    // and offset (0, 1) put the box at (10, 6) for any rotation.
    if (m_collision_box)
        m_collision_box->Set_Transform({m_position.x + m_box_offset.x, m_position.y + m_box_offset.y}, m_rotation);
}

void Entity_Base::Create_Protoscene(u32 default_id, Entity_Base* collision_owner)
{
    // The body gets the scale the entity has at this moment; a later change of m_scale reaches the
    // picture through Update_Transform but not the body.
    Create_Protoscene_Scaled_Body(default_id, collision_owner, m_scale);
}

void Entity_Base::Create_Protoscene_Scaled_Body(u32 default_id, Entity_Base* collision_owner, const Vec2& body_scale)
{
    if (!m_proto)
        m_proto = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    // A name set in the entity's properties wins over the kind's default.
    const u32 name = m_protoscene_name != 0 ? m_protoscene_name : default_id;
    // The default is always looked up as a global scene; a name of the entity's own is global only
    // when protoscene_global says so.
    const bool global = m_protoscene_name == 0 || m_protoscene_global;
    m_proto->Load(name, global, collision_owner, 0, 0, body_scale);
}

void Entity_Base::On_Invoke(const Event_Invoke&) {}

// Only announces the damage as an event; health changes in Receive_Damage.
void Entity_Base::Post_Damage(const Damage_Info& info)
{
    Entity_Damage_Event event;
    event.m_obj_type = m_obj_type;
    event.m_obj_id = m_obj_id;
    event.m_info = info;
    Post_Local_Game_Event(Event_Ids::entity_damage, &event, sizeof(event));
}

// By default an entity refuses hits, gives no score and has no cooldown to wait out; kinds that
// can be hit override these.
bool Entity_Base::Can_Be_Hit(u32, u32) { return false; }
float Entity_Base::Get_Hit_Interval() { return 0.14f; }
s32 Entity_Base::Get_Hit_Score() { return 0; }
s32 Entity_Base::Get_Kill_Score(u32) { return 0; }
bool Entity_Base::Hit_Cooldown_Expired() { return true; }
void Entity_Base::On_Kill() {}

// The entity's own timed pause, separate from m_paused_game. A second call replaces the time left
// instead of adding to it.
void Entity_Base::Pause(float time)
{
    m_is_paused = true;
    m_pause_time = time;
}

bool Entity_Base::Update_Pause(float dt)
{
    if (m_is_paused) {
        m_pause_time -= dt;
        if (m_pause_time < 0.0f)
            Unpause();
    }
    return m_is_paused;
}

void Entity_Base::Unpause()
{
    m_is_paused = false;
}

void Entity_Base::Set_Active(bool active)
{
    m_is_active = active;
}

void Entity_Base::Set_Visible(bool visible)
{
    // Kept even when no scene is loaded, since Pause_Game and Visit_State read it.
    m_visible = visible;
    if (Has_Proto())
        m_proto->Set_Visible(visible, true);
}

// The script knows its inputs and functions by name. An id reaches it through the name table; an id
// without a name is reported once, so a figure that never reacts is not a silent mystery.
namespace {
const char* Anim_Name_Or_Report(JQZ_ORVO::u32 id)
{
    const char* name = Anim_Name_Table::Find(id);
    if (name == nullptr && Anim_Name_Table::Report_Unknown(id))
        JQZ_LOG_WARNING("Animation name id 0x%08X has no name; calls with it are dropped", id);
    return name;
}
} // namespace

void Entity_Base::Set_Anim_Input(u32 input_id, u32 symbol_id)
{
    // Checked before the names, so an entity without a script never causes an unknown id to be
    // reported.
    if (!Has_Anim_Script())
        return;
    // Both names are looked up before either is tested, so two unknown ids are both reported.
    const char* input = Anim_Name_Or_Report(input_id);
    const char* symbol = Anim_Name_Or_Report(symbol_id);
    if (input != nullptr && symbol != nullptr)
        Set_Anim_Input(input, symbol);
}

void Entity_Base::Set_Anim_Input_Number(u32 input_id, float value)
{
    if (!Has_Anim_Script())
        return;
    if (const char* input = Anim_Name_Or_Report(input_id))
        Set_Anim_Input_Number(input, value);
}

void Entity_Base::Post_Anim_Event(u32 function_id)
{
    if (!Has_Anim_Script())
        return;
    if (const char* name = Anim_Name_Or_Report(function_id))
        Post_Anim_Event(name);
}

// The forms taking ids end here, but callers can also come directly, so the script and both names
// are checked again.
void Entity_Base::Set_Anim_Input(const char* input, const char* symbol)
{
    if (Has_Anim_Script() && input != nullptr && symbol != nullptr)
        m_proto->Get_Anim_Script()->Set_Input_Symbol(input, symbol);
}

void Entity_Base::Set_Anim_Input_Number(const char* input, float value)
{
    if (Has_Anim_Script() && input != nullptr)
        m_proto->Get_Anim_Script()->Set_Input_Float(input, value);
}

void Entity_Base::Post_Anim_Event(const char* function)
{
    // The context can be null although a script exists, so it is tested apart from
    // Has_Anim_Script.
    Anim_Lisp_Context* context = Has_Anim_Script() ? m_proto->Get_Anim_Script()->Get_Context() : nullptr;
    if (context != nullptr && function != nullptr)
        Anim_Lisp_Interpreter::Call_By_Name(*context, function);
}

bool Entity_Base::Has_Anim_Event(u32 event_id)
{
    const DG_Anim_Script_Component* anim = Has_Anim_Script() ? m_proto->Get_Anim_Script() : nullptr;
    // A disabled script counts as having no event, so the answer is false while Pause_Game holds
    // the script off.
    return anim != nullptr && anim->Is_Enabled() && anim->Find_Event(event_id);
}
void Entity_Base::Detach_From_Spawner() {}

float Entity_Base::Get_Contact_Damage()
{
    return m_contact_damage * m_damage_factor;
}

void Entity_Base::Set_Entity_Align(s32 value)
{
    m_entity_align = value;
}

void Entity_Base::Set_Flow_Align(s32 value)
{
    Set_Flow_Align_Raw(value);
}

// Writes the field and nothing more. Request_Flow_Align is the counterpart that posts the change
// as an event and leaves the field alone.
void Entity_Base::Set_Flow_Align_Raw(s32 value)
{
    m_flow_align = value;
}

void Entity_Base::Set_Facing_Dir(s32 value)
{
    m_facing_dir = value;
}

void Entity_Base::Create_Collision_Box()
{
    // group_cnt stands for a group not yet chosen, so m_dyn_col_group must be set before this or
    // any of the box-shaping methods is first called.
    JQZ_ASSERT_MSG(m_dyn_col_group != group_cnt, "collision group not set before the collision box");
    Create_Collision_Object(m_collision_box, m_dyn_col_group, this, Level_Collision(m_level));
    // A full collision table refuses the box (and says so): the entity goes on without one.
    if (m_collision_box)
        m_collision_box->Set_Transform(m_position, m_rotation);
}

void Entity_Base::On_Enter_Screen() {}
void Entity_Base::On_Exit_Screen() {}

void Entity_Base::Screen_Activate()
{
    // Placed before it is shown, so the scene does not appear at an old position.
    if (Has_Proto())
        Update_Transform();
    if (m_collision_box)
        m_collision_box->Enable();
    Set_Visible(true);
}

void Entity_Base::Screen_Deactivate()
{
    // The box is disabled but kept, so Screen_Activate can enable it again.
    if (m_collision_box && m_collision_box->Is_Enabled())
        m_collision_box->Disable();
    Set_Visible(false);
}

// Starts from a box one unit wide and high, so the result is never empty, then grows to cover the
// view radius, the collision box, the scene's bounds and its body. The viewport reference is built
// from it.
AA_Box_2D Entity_Base::Get_Bounding_Box()
{
    AA_Box_2D box = {m_position.x - 0.5f, m_position.y - 0.5f, m_position.x + 0.5f, m_position.y + 0.5f};
    if (m_view_radius > 0.0f) {
        box = Union(box, {m_position.x - m_view_radius, m_position.y - m_view_radius, m_position.x + m_view_radius,
                          m_position.y + m_view_radius});
    }
    if (m_collision_box)
        box = Union(box, m_collision_box->Get_World_Box());
    if (Has_Proto()) {
        const AA_Box_2D& bounds = m_proto->Get_Bounds();
        const float hw = (bounds.max_x - bounds.min_x) * 0.5f;
        const float hh = (bounds.max_y - bounds.min_y) * 0.5f;
        // Bounds without area add nothing.
        if (hw * hh > 0.0f) {
            const Vec2 centre = bounds.Get_Center();
            // The scene's bounds are scaled about its origin but not rotated. At position (10, 5),
            // bounds (0, 0)-(4, 2) with scale (2, 1) have their centre at (14, 6) and half sizes 4
            // and 1, giving (10, 5)-(18, 7).
            const float cx = m_position.x + centre.x * m_scale.x;
            const float cy = m_position.y + centre.y * m_scale.y;
            const float ex = hw * m_scale.x;
            const float ey = hh * m_scale.y;
            box = Union(box, {cx - ex, cy - ey, cx + ex, cy + ey});
        }
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            box = Union(box, collision->Get_World_Box());
    }
    return box;
}

// The scene's own body comes before the separate box when both exist. With neither, the call is
// logged as an error and returns a box of zero size, so callers should ask Has_Collision_Box
// first.
AA_Box_2D Entity_Base::Get_Collision_Box()
{
    if (Has_Proto()) {
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            return collision->Get_World_Box();
    }
    if (m_collision_box)
        return m_collision_box->Get_World_Box();
    // No name registry of definitions exists here: the definition is named by its id.
    char definition[16];
    std::snprintf(definition, sizeof definition, "0x%08X", m_definition_id);
    JQZ_LOG_ERROR("Error! Attempted to call Get_Collision_Box on object that didn't have one. Object type: %s. "
                  "Please let a programmer know about this!",
                  definition);
    // Nothing to collide with: an empty box at the position.
    return {m_position.x, m_position.y, m_position.x, m_position.y};
}

bool Entity_Base::Has_Collision_Box()
{
    return m_collision_box || (Has_Proto() && m_proto->Get_Collision_Object() != nullptr);
}

// Measures from the centre to the nearest point of the box, taking 0 along an axis where the
// centre lies within it. Touching counts: for box (0, 0)-(2, 2) and centre (5, 6) the distances
// are 3 and 4, so radius 5 overlaps.
bool Entity_Base::Overlaps_Circle(const Vec2& centre, float radius)
{
    const AA_Box_2D box = Get_Collision_Box();
    const float dx = centre.x < box.min_x ? box.min_x - centre.x : (centre.x > box.max_x ? centre.x - box.max_x : 0.0f);
    const float dy = centre.y < box.min_y ? box.min_y - centre.y : (centre.y > box.max_y ? centre.y - box.max_y : 0.0f);
    return dx * dx + dy * dy <= radius * radius;
}

bool Entity_Base::Contains_Point(const Vec2& point)
{
    const AA_Box_2D box = Get_Collision_Box();
    // The lower edges belong to the box and the upper ones do not, so a point on the border
    // between two adjoining boxes is in just one. A box of zero size contains no point.
    return box.min_x <= point.x && box.min_y <= point.y && box.max_x > point.x && box.max_y > point.y;
}

bool Entity_Base::Overlaps_Entity(Entity_Base* other)
{
    const AA_Box_2D a = Get_Collision_Box();
    const AA_Box_2D b = other->Get_Collision_Box();
    // Strict on every side, so boxes that only share an edge do not overlap.
    return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

void Entity_Base::Receive_Damage(const Damage_Info& info)
{
    // On_Death sets this flag, so later hits in the same step or after cannot run the death twice.
    if (m_death_processed) {
        JQZ_LOG_WARNING("On_Death already processed for entity %u:%u", static_cast<u32>(m_obj_type), m_obj_id);
        return;
    }
    Apply_Damage(info);
    // Death comes just above zero: health 1.0 less damage 0.95 leaves 0.05, which is below 0.1.
    // Small rounding remainders therefore do not keep an entity alive.
    if (m_health < 0.1f)
        On_Death(info);
}

void Entity_Base::Visit_State(Entity_State_Visitor& visitor)
{
    // One value of the members packed end to end: one record per entity keeps the hash cheap, and
    // no padding byte reaches it. Written straight into the recorder's record where it takes the
    // values in place (the step hash, every entity each hashed step).
    constexpr u32 size = 48;
    u8 packed[size];
    u8* const in_place = visitor.Extend_In_Place(size);
    u8* const at = in_place != nullptr ? in_place : packed;
    // The offsets follow from the sizes before them: 8 + 4 + 8 + 8 + 4 + 4 + 4 + 4 makes 44, and
    // four single-byte flags fill 48. A new member needs its own offset and a larger size, or it
    // overwrites a neighbour.
    std::memcpy(at, &m_position, 8);
    std::memcpy(at + 8, &m_rotation, 4);
    std::memcpy(at + 12, &m_velocity, 8);
    std::memcpy(at + 20, &m_scale, 8);
    std::memcpy(at + 28, &m_facing_dir, 4);
    std::memcpy(at + 32, &m_flow_align, 4);
    std::memcpy(at + 36, &m_health, 4);
    std::memcpy(at + 40, &m_health_max, 4);
    at[44] = u8(m_alive);
    at[45] = u8(m_is_paused);
    at[46] = u8(m_is_active);
    at[47] = u8(m_visible);
    // Values written in place are already in the record; only the local copy has to be handed
    // over.
    if (in_place == nullptr) {
        static const u32 base_id = Generate_MiniMD5("Entity_Base");
        visitor.Add_Deterministic(base_id, packed, size);
    }
}

void Entity_Base::Restore_State(Entity_State_Visitor&) {}

void Entity_Base::Save_Variables()
{
    Entity_Variables* variables = m_level != nullptr ? m_level->variables : nullptr;
    // Saves only when the variables are idle, so it does not begin a save inside one already under
    // way.
    if (variables == nullptr || variables->Get_State() != Entity_Variables::state_none)
        return;
    const u32 level = m_level->level_id;
    variables->Begin_Save();
    Store_State(variables, level, false);
    variables->End();
}

void Entity_Base::Apply_Damage(const Damage_Info& info)
{
    // Set_Health keeps the result within range. Whether the entity dies is decided by
    // Receive_Damage afterwards.
    Set_Health(m_health - info.m_damage);
}

// Takes the entity out of collision but does not remove it: m_alive stays set and the scene stays
// visible until Kill.
void Entity_Base::On_Death(const Damage_Info&)
{
    Release_Collision_Box();
    if (Has_Proto()) {
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            collision->Set_Physics_Enabled(false);
    }
    m_death_processed = true;
}

bool Entity_Base::Has_Proto() const
{
    // The helper can exist before its scene has loaded, so both are tested.
    return m_proto && m_proto->Is_Loaded();
}

bool Entity_Base::Has_Anim_Script() const
{
    return Has_Proto() && m_proto->Has_Anim_Script();
}

void Entity_Base::Set_Health(float value)
{
    // The inner max keeps the upper limit from falling below the lower, which std::clamp requires.
    // With a maximum of 20, 25 becomes 20 and -3 becomes 0; the maximum must be set first, since
    // under a maximum of 0 every value becomes 0.
    m_health = std::clamp(value, 0.0f, std::max(0.0f, m_health_max));
}

// Removes the entity from play: it posts the removal, hides the scene, drops its collision and
// clears the alive and active flags.
void Entity_Base::Kill()
{
    Entity_Remove_Event event = {m_obj_type, m_obj_id};
    Post_Local_Game_Event(Event_Ids::entity_remove, &event, sizeof(event));
    if (Has_Proto())
        m_proto->Set_Visible(false, true);
    Release_Collision_Box();
    if (Has_Proto()) {
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            collision->Set_Physics_Enabled(false);
    }
    m_alive = false;
    Set_Active(false);
    On_Kill();
    // Last, so the saved state holds the cleared flags and whatever On_Kill changed.
    Save_Variables();
}

// Asks for a polarity by event; m_flow_align is not changed here. SWAP is first turned into the
// opposite of the current polarity, LIGHT to DARK and DARK to LIGHT, and a request for the
// polarity already held posts nothing.
void Entity_Base::Request_Flow_Align(s32 value)
{
    if (value == Flow_Align::SWAP) {
        JQZ_ASSERT_MSG(Flow_Align::Is_Defined(m_flow_align), "SWAP asked of an object without polarity");
        value = m_flow_align == Flow_Align::LIGHT ? Flow_Align::DARK : Flow_Align::LIGHT;
    }
    if (value == m_flow_align)
        return;
    Entity_Changed_Flow_Align_Event event = {m_obj_id, m_obj_type, value};
    Post_Local_Game_Event(Event_Ids::entity_changed_flow_align, &event, sizeof(event));
}

void Entity_Base::Send_Invoke_Event(u32 event_id)
{
    // The id travels in a signed field: one with its top bit set becomes negative, and a cast back
    // to u32 restores it.
    Event_Invoke invoke = {1, -1, 0, -1, 0, static_cast<s32>(event_id), 0};
    Post_Local_Game_Event(Event_Ids::invoke, &invoke, sizeof(invoke));
}

void Entity_Base::Create_Aligned_Protoscene(u32 neutral_id, u32 dark_id, u32 light_id, Entity_Base* collision_owner)
{
    JQZ_ASSERT(neutral_id != 0 && dark_id != 0 && light_id != 0);
    // Light is what remains when the polarity is neither dark, neutral nor undefined. The chosen
    // id is still only a default, which m_protoscene_name overrides in Create_Protoscene.
    u32 id = light_id;
    if (m_flow_align == Flow_Align::DARK)
        id = dark_id;
    else if (m_flow_align == Flow_Align::NEUTRAL || m_flow_align == Flow_Align::UNDEFINED)
        id = neutral_id;
    Create_Protoscene(id, collision_owner);
}

void Entity_Base::Create_Protoscene_At(u32 name_id, bool global, Entity_Base* collision_owner, u32 mesh_id_attribute,
                                       u32 subset_attribute, const Vec2& scale)
{
    if (!m_proto)
        m_proto = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    // Uses exactly the name and scale given; m_protoscene_name and m_scale play no part here.
    m_proto->Load(name_id, global, collision_owner, mesh_id_attribute, subset_attribute, scale);
}

void Entity_Base::Set_Collision_Box_Size(float width, float height)
{
    if (!m_collision_box)
        Create_Collision_Box();
    // Tested again because a full collision table can refuse the box; the size is then dropped.
    if (m_collision_box)
        m_collision_box->Set_Box_Size(width, height);
}

void Entity_Base::Set_Collision_Circle(float radius)
{
    if (!m_collision_box)
        Create_Collision_Box();
    if (m_collision_box)
        m_collision_box->Set_Circle(radius);
}

void Entity_Base::Set_Collision_Box_Shape(const AA_Box_2D& box)
{
    if (!m_collision_box)
        Create_Collision_Box();
    if (m_collision_box)
        m_collision_box->Set_Box_From(box);
}

// Sizes the box from a given outline, scaled like the entity and then by the factors, which shrink
// or grow it about its centre. Outline (0, 0)-(2, 4) with scale (1.5, 1) and factors (0.5, 1)
// gives width 1.5, height 4 and centre (1.5, 2).
void Entity_Base::Fit_Collision_Box(const AA_Box_2D& box, const Vec2& factors)
{
    if (!m_collision_box)
        Create_Collision_Box();
    if (!m_collision_box)
        return;
    const Vec2 centre = box.Get_Center();
    const float half_width = (box.max_x - box.min_x) * 0.5f;
    const float half_height = (box.max_y - box.min_y) * 0.5f;
    const float width = half_width * m_scale.x * 2.0f * factors.x;
    const float height = half_height * m_scale.y * 2.0f * factors.y;
    m_collision_box->Set_Box(width, height, {centre.x * m_scale.x, centre.y * m_scale.y});
}

void Entity_Base::Fit_Collision_Box_Square(const AA_Box_2D& box, float factor)
{
    Fit_Collision_Box(box, {factor, factor});
}

void Entity_Base::Release_Collision_Box()
{
    // On_Death and Kill both come here, so the second call finds no box and does nothing.
    if (!m_collision_box)
        return;
    // The owner is cleared first, so a box that someone else still references no longer points at
    // this entity.
    m_collision_box->Set_Owner(nullptr);
    if (m_collision_box->Is_Enabled())
        m_collision_box->Disable();
    m_collision_box.Reset();
}

void Entity_Base::Load_State(Entity_Variables* variables, u32 level_id)
{
    // The item id is part of the key for stored state, so an entity without one is neither loaded
    // nor stored.
    if (m_item_id == 0)
        return;
    Entity_State_Visitor visitor(variables, level_id, m_item_id, false);
    Restore_State(visitor);
}

void Entity_Base::Store_State(Entity_Variables* variables, u32 level_id, bool record, Entity_State_Recorder* recorder)
{
    if (m_item_id == 0)
        return;
    // Uses the same level and item id as Load_State, so what is stored here can be found there.
    Entity_State_Visitor visitor(variables, level_id, m_item_id, record, recorder);
    Visit_State(visitor);
}

Audio_Event_Control Entity_Base::Play_Audio_Event(s32 event_index)
{
    return Audio_Event::Play_At(event_index, m_position);
}

// An id of 0 or one that is not found gives an empty control instead of a sound.
Audio_Event_Control Entity_Base::Play_Sfx(u32 audio_id)
{
    if (audio_id == 0)
        return Audio_Event_Control();
    const s32 index = Audio_Event::Find_By_Id(audio_id);
    if (index < 0)
        return Audio_Event_Control();
    return Play_Audio_Event(index);
}

void Entity_Base::Set_Anim_Paused(bool paused)
{
    if (Has_Anim_Script())
        m_proto->Get_Anim_Script()->Set_Enabled(!paused);
}

void Entity_Base::Step_Anim_Script(float dt)
{
    // A script disabled by Pause_Game or Set_Anim_Paused does not advance.
    if (Has_Anim_Script() && m_proto->Get_Anim_Script()->Is_Enabled())
        m_proto->Get_Anim_Script()->Update(dt);
}

Viewport_Ref* Entity_Base::Create_Viewport_Ref()
{
    // The box is taken once, as it is now; Update_Viewport_Box follows later movement. The entity
    // keeps the reference, and the caller gets a plain pointer.
    m_viewport = Ref_Ptr<Viewport_Ref>(new Viewport_Ref(Get_Bounding_Box(), Level_Views(m_level)));
    return m_viewport.Get();
}

void Entity_Base::Set_Viewport_Ref(Viewport_Ref* ref)
{
    m_viewport = ref;
}

void Entity_Base::Update_Viewport_Box()
{
    // Only a reference held by this entity alone is resized; one shared with others keeps its box,
    // so a single sharer cannot pull it to its own bounds.
    if (m_viewport && m_viewport->Ref_Count() == 1)
        m_viewport->Set_Box(Get_Bounding_Box());
}
