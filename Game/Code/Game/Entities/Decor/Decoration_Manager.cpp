// Decoration_Manager: spawning, the id map, the activation rules and the script operations.
#include "Game/Entities/Decor/Decoration_Manager.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Decor/Decoration.h"
#include "Game/Entities/Decor/Decoration_Kinds.h"
#include "Scripting/Support/Member_Info.h"

#include "Core/Log.h"

#include <cmath>

using namespace JQZ_ORVO;

// The strings are the keys looked up in the Lua table, so renaming one cuts off the script data
// that uses it. The description belongs to the type, so only the first record built adds the
// fields and later ones return early.
Decoration_Def::Decoration_Def() : spawn_transform(Mtx44::Identity())
{
    using Info = Member_Info<Decoration_Def>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    Info::Add("spawn_transform", Member_Type_Mtx44, &Decoration_Def::spawn_transform);
    Info::Add("box_width", Member_Type_Float, &Decoration_Def::box_width);
    Info::Add("box_height", Member_Type_Float, &Decoration_Def::box_height);
    Info::Add("node_name_md5", Member_Type_Id, &Decoration_Def::node_name_md5);
    Info::Add("asset_md5", Member_Type_Id, &Decoration_Def::asset_md5);
    Info::Add("layer_idx", Member_Type_Int, &Decoration_Def::layer_idx);
    Info::Add("draw_slot_override", Member_Type_Int, &Decoration_Def::draw_slot_override);
    Info::Add("activation_type", Member_Type_Int, &Decoration_Def::activation_type);
    Info::Add("activation_distance", Member_Type_Float, &Decoration_Def::activation_distance);
    Info::Add("activate_event_id", Member_Type_Id, &Decoration_Def::activate_event_id);
    Info::Add("deactivate_event_id", Member_Type_Id, &Decoration_Def::deactivate_event_id);
    Info::Add("blend_asset_md5", Member_Type_Id, &Decoration_Def::blend_asset_md5);
    Info::Add("blend_rate_min", Member_Type_Float, &Decoration_Def::blend_rate_min);
    Info::Add("blend_rate_max", Member_Type_Float, &Decoration_Def::blend_rate_max);
    Info::Add("blend_rand_start", Member_Type_Int, &Decoration_Def::blend_rand_start);
    Info::Add("reaction_particle_asset_md5", Member_Type_Id, &Decoration_Def::reaction_particle_asset_md5);
    Info::Add("reaction_sound_asset_md5", Member_Type_Id, &Decoration_Def::reaction_sound_asset_md5);
    Info::Add("animation_shutdown_distance_override", Member_Type_Float,
              &Decoration_Def::animation_shutdown_distance_override);
    Info::Add("reaction_particle_interval", Member_Type_Float, &Decoration_Def::reaction_particle_interval);
    Info::Add("reaction_particle_direction", Member_Type_Int, &Decoration_Def::reaction_particle_direction);
}

Decoration_Manager::Decoration_Manager()
{
    for (Decoration*& decoration : m_decorations)
        decoration = nullptr;
    for (Map_Entry*& bucket : m_buckets)
        bucket = nullptr;
}

// The map goes first and owns only its entries, while the array owns the decorations. Since bucket
// is a reference, each chain ends up null, and a lookup made from a decoration's destructor finds
// nothing instead of reading a deleted entry.
Decoration_Manager::~Decoration_Manager()
{
    for (Map_Entry*& bucket : m_buckets)
        while (bucket != nullptr) {
            Map_Entry* next = bucket->next;
            delete bucket;
            bucket = next;
        }
    // A decoration may reach the manager while it goes (a child particle node's kill): the count
    // drops before each delete.
    while (m_count > 0) {
        Decoration* last = m_decorations[--m_count];
        m_decorations[m_count] = nullptr;
        delete last;
    }
}

// The choice is made anew on each call, so it follows the level set at that time and the resources
// that level then holds.
Decoration_Resources& Decoration_Manager::Get_Resources()
{
    Decoration_Resources* own = m_level != nullptr ? m_level->decoration_resources : nullptr;
    return own != nullptr ? *own : m_scene_source_resources;
}

// The manager keeps ownership of the decoration it returns; the pointer is valid until Kill or the
// manager's destructor deletes it. The duplicate and capacity checks come before the build, so
// those refusals create nothing.
Decoration* Decoration_Manager::Spawn(const Decoration_Def& def)
{
    if (Exists(def.node_name_md5)) {
        JQZ_LOG_WARNING("Found two decorations with identical id, failing second spawn. '%s'",
                        Decoration_Id_Name(def.node_name_md5));
        return nullptr;
    }
    if (m_count >= max_decorations) {
        JQZ_LOG_WARNING("Too many decorations, failing spawn. '%s'", Decoration_Id_Name(def.node_name_md5));
        return nullptr;
    }
    Decoration* decoration = Create_Decoration(def, *this);
    if (decoration == nullptr) {
        JQZ_LOG_WARNING("Unknown decoration kind %d, failing spawn. '%s'", static_cast<int>(def.kind),
                        Decoration_Id_Name(def.node_name_md5));
        return nullptr;
    }
    decoration->Watch_Area(Level_Views(m_level));
    if (def.activation_type == Deco_Activate_Always)
        decoration->Activate();
    // A scene's activation may spawn its child particles: the count is read again here.
    if (m_count >= max_decorations) {
        // The decoration is in neither the map nor the array yet, so a plain delete is enough.
        // With 2047 decorations present a scene passes the first check, but if its activation
        // spawns one child, the count reaches 2048 and the scene itself is dropped.
        delete decoration;
        return nullptr;
    }
    // Id 123 lands in bucket 23. The new entry becomes the head of its chain, and the Exists check
    // above keeps ids unique within it.
    const u32 bucket = def.node_name_md5 % bucket_count;
    m_buckets[bucket] = new Map_Entry{def.node_name_md5, decoration, m_buckets[bucket]};
    // Children spawned during the activation above are already in the array, so they sit before
    // their parent and Update reaches them first.
    m_decorations[m_count++] = decoration;
    return decoration;
}

// Walking the links rather than the entries lets the head of a chain and a later entry be unlinked
// by the same assignment.
void Decoration_Manager::Map_Remove(u32 id)
{
    for (Map_Entry** link = &m_buckets[id % bucket_count]; *link != nullptr; link = &(*link)->next)
        if ((*link)->id == id) {
            Map_Entry* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
}

// The decoration leaves both the array and the map before the delete, so a call back into the
// manager from its destructor no longer finds it.
void Decoration_Manager::Kill(u32 id)
{
    Decoration* decoration = Find(id);
    if (decoration == nullptr)
        return;
    for (u32 i = 0; i < m_count; ++i)
        if (m_decorations[i] == decoration) {
            // The last decoration fills the gap, so killing B in A, B, C, D leaves A, D, C. Array
            // order and indexes given to Get_Decoration therefore do not survive a kill. If the
            // victim is last, it is written over itself and the next line clears the slot.
            m_decorations[i] = m_decorations[--m_count];
            m_decorations[m_count] = nullptr;
            break;
        }
    Map_Remove(id);
    delete decoration;
}

bool Decoration_Manager::Exists(u32 id) const { return Find(id) != nullptr; }

Decoration* Decoration_Manager::Find(u32 id) const
{
    for (const Map_Entry* entry = m_buckets[id % bucket_count]; entry != nullptr; entry = entry->next)
        if (entry->id == id)
            return entry->decoration;
    return nullptr;
}

// The kind check is what makes the static_casts in the operations below valid, as the factory ties
// each kind to one class. An unknown id returns null silently; only a wrong kind is logged.
Decoration* Decoration_Manager::Find_Kind(u32 id, s32 kind, const char* op) const
{
    Decoration* decoration = Find(id);
    if (decoration == nullptr)
        return nullptr;
    if (decoration->Get_Kind() != kind) {
        JQZ_LOG_ERROR("Mismatched types on object '%s', while calling %s", Decoration_Id_Name(id), op);
        return nullptr;
    }
    return decoration;
}

namespace {

// Comparing with the current state means that a running decoration is not started again every
// step. A kind that keeps the base's Is_Active reports false, so its Activate is called on each
// step that wants it on.
void Switch(Decoration& decoration, bool on)
{
    if (on) {
        if (!decoration.Is_Active())
            decoration.Activate();
    } else if (decoration.Is_Active()) {
        decoration.Deactivate();
    }
}

} // namespace

// Only the first position pair drives the activation rules; the whole array is passed on to Step.
// The count is read on each pass, so a decoration appended during the loop still gets its turn in
// the same call.
void Decoration_Manager::Update(float dt, const float* positions, u32 count, const float* camera)
{
    const bool has_player = positions != nullptr && count > 0;
    for (u32 i = 0; i < m_count; ++i) {
        Decoration& decoration = *m_decorations[i];
        switch (decoration.Get_Def().activation_type) {
        case Deco_Activate_Active_Area:
            // Without a view Is_On_Screen is false, so such a decoration is kept off.
            Switch(decoration, decoration.Is_On_Screen());
            break;
        case Deco_Activate_Distance: {
            bool near = false;
            if (has_player) {
                Vec3 p;
                decoration.Get_Position(p);
                const float dx = p.x - positions[0];
                const float dy = p.y - positions[1];
                // Depth is ignored and the comparison is strict. A player 3 across and 4 down is 5
                // away, which is off at an activation distance of 5 and on at 5.5.
                near = std::sqrt(dx * dx + dy * dy) < decoration.Get_Def().activation_distance;
            }
            Switch(decoration, near);
            break;
        }
        case Deco_Activate_Always:
            // Spawn has already activated it once; this starts it again if it has become inactive
            // since.
            Switch(decoration, true);
            break;
        // The state stays as the last operation or event left it. Without this case the default
        // branch would switch it off every step.
        case Deco_Activate_Scripted:
            break;
        case Deco_Activate_Audio_Area: {
            bool inside = false;
            // The base Get_Area writes nothing, so kinds without an area are excluded here and
            // stay off.
            if (has_player && decoration.Has_Area()) {
                AA_Box_2D area{};
                decoration.Get_Area(area);
                const float x = positions[0];
                const float y = positions[1];
                // The minimum edges belong to the box and the maximum edges do not, so a player on
                // the border shared by two adjoining areas is inside only one of them.
                inside = area.min_x <= x && x < area.max_x && area.min_y <= y && y < area.max_y;
            }
            Switch(decoration, inside);
            break;
        }
        default:
            Switch(decoration, false);
            break;
        }
        // Step runs for inactive decorations too, and it comes after the switch so that it sees
        // the state chosen for this step.
        decoration.Step(dt, positions, count, camera);
    }
}

// Scene operations.

void Decoration_Manager::Set_Anim_Rate(u32 id, float rate)
{
    // A null from Find_Kind stays null through the cast, so a scene operation on an unknown id or
    // another kind does nothing. The scene operations below follow the same pattern.
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Anim_Rate")))
        scene->Set_Anim_Rate(rate);
}

void Decoration_Manager::Call_Anim_Action(u32 id, const char* action)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Call_Anim_Action")))
        scene->Call_Anim_Action(action);
}

bool Decoration_Manager::Check_Anim_Event(u32 id, u32 event_id)
{
    auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Check_Anim_Event"));
    // False can mean that the event did not occur, that the id is unknown or that the decoration
    // is not a scene.
    return scene != nullptr && scene->Check_Anim_Event(event_id);
}

void Decoration_Manager::Set_Visibility(u32 id, bool visible)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Visibility")))
        scene->Set_Visibility(visible);
}

void Decoration_Manager::Set_Visibility_Subset(u32 id, u32 subset)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Visibility_Subset")))
        scene->Set_Visibility_Subset(subset);
}

void Decoration_Manager::Set_Decoration_Transform(u32 id, const Mtx44& transform)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Decoration_Transform")))
        scene->Set_Transform(transform);
}

void Decoration_Manager::Attached_Deco_Particle_Fire(u32 id, u32 particle_id, const Vec3& offset)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Attached_Deco_Particle_Fire")))
        scene->Attached_Particle_Fire(particle_id, offset);
}

void Decoration_Manager::Attached_Deco_Particle_Kill(u32 id)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Attached_Deco_Particle_Kill")))
        scene->Attached_Particle_Kill();
}

void Decoration_Manager::Set_Decoration_Alpha(u32 id, float alpha)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Decoration_Alpha")))
        scene->Set_Alpha(alpha);
}

void Decoration_Manager::Set_Decoration_Shader_Params(u32 id, const float multiply[4], const float add[4])
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Decoration_Shader_Params")))
        scene->Set_Shader_Params(multiply, add);
}

// The caller gets its own out back even on failure, so it should hold a usable fallback before the
// call.
Vec3& Decoration_Manager::Get_Sub_Location(Vec3& out, u32 id, u32 node_name)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Get_Sub_Location")))
        scene->Get_Sub_Location(out, node_name);
    return out;
}

void Decoration_Manager::Play_Blend_Animation(u32 id, float rate, bool looping)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Play_Blend_Animation")))
        scene->Play_Blend_Animation(rate, looping);
}

void Decoration_Manager::Stop_Blend_Animation(u32 id)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Stop_Blend_Animation")))
        scene->Stop_Blend_Animation();
}

void Decoration_Manager::Set_Blend_Animation_Time(u32 id, float time)
{
    if (auto* scene = static_cast<Scene_Decoration*>(Find_Kind(id, Deco_Scene, "Set_Blend_Animation_Time")))
        scene->Set_Blend_Animation_Time(time);
}

// Particle and point-audio operations.

void Decoration_Manager::Fire_Decoration_Particle(u32 id)
{
    // This bypasses Switch, so firing an effect that is already running spawns a new instance. The
    // activation type is kept, and a distance or area rule may switch the effect off at the next
    // Update.
    if (Decoration* particle = Find_Kind(id, Deco_Particle, "Fire_Decoration_Particle"))
        particle->Activate();
}

void Decoration_Manager::Kill_Decoration_Particle(u32 id, bool immediately)
{
    // Kill_Particles also changes the activation type to scripted, so Update does not start the
    // effect again afterwards.
    if (auto* particle = static_cast<Particle_Decoration*>(Find_Kind(id, Deco_Particle, "Kill_Decoration_Particle")))
        particle->Kill_Particles(immediately);
}

void Decoration_Manager::Activate_Point_Audio(u32 id)
{
    if (Decoration* audio = Find_Kind(id, Deco_Audio_Point, "Activate_Point_Audio"))
        audio->Activate();
}

void Decoration_Manager::Shutdown_Point_Audio(u32 id)
{
    // The activation type is not changed here, so unless it is scripted, its rule decides again at
    // the next Update.
    if (Decoration* audio = Find_Kind(id, Deco_Audio_Point, "Shutdown_Point_Audio"))
        audio->Deactivate();
}

// Every kind.

Vec3& Decoration_Manager::Get_Location(Vec3& out, u32 id)
{
    if (const Decoration* decoration = Find(id))
        decoration->Get_Position(out);
    return out;
}

// A known decoration may also return -1, since that is the record's default layer; use Exists to
// tell the two apart.
s32 Decoration_Manager::Get_Layer(u32 id)
{
    const Decoration* decoration = Find(id);
    return decoration != nullptr ? decoration->Get_Def().layer_idx : -1;
}

// The new manager has no level and no particle operations. Set both before the first Spawn,
// because decorations take them when they are built.
void Create_Decoration_Manager(Owner_Ptr<Decoration_Manager>& out) { out.Reset(new Decoration_Manager); }
