// Scene_Decoration: building the scene, its per-step work and the script operations on it.
#include "Game/Entities/Decor/Scene_Decoration.h"

#include "Game/Entities/Decor/Particle_Decoration.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "System/Audio/Audio_Event.h"
#include "Game/Entities/Core/Level_Services.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/Anim_Lisp_Interpreter.h"
#include "Engine/DG_Factory.h"
#include "Engine/MiniMD5_Registry.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// The scene data keys its attributes and named values by this hash, so a word such as "distance"
// is hashed before it is compared with a record's value.
u32 Md5(const char* text) { return JQZ_Core_Dec_2005::Generate_MiniMD5(text); }

// Node attributes of the scene data.
constexpr u32 Item_Name_Attribute = 0xF3B16CFB;    // "item_name"
constexpr u32 Particle_Item = 0x22991858;          // "particle"
constexpr u32 Particle_Name_Attribute = 0x93FFDA2B; // the locator's effect
constexpr u32 Locator_Distance_Attribute = 0xB1025606;
constexpr u32 Locator_Slot_Attribute = 0x7513D939;
constexpr u32 Blend_Rate_Min_Attribute = 0x84F8C823;
constexpr u32 Blend_Rate_Max_Attribute = 0x90052539;
constexpr u32 Blend_Random_Start_Attribute = 0x948B657D;

// Half the side of the box given to the meshes when the record asks for unbounded bounds: -10000
// to 10000 on each axis.
constexpr float Unbounded = 10000.0f;
constexpr float Near_Squared = 0.25f; // a player within 0.5 units
// Limits both the stack of Walk and the number of nodes it visits, so nodes beyond the 512th are
// not reached.
constexpr u32 Max_Nodes = 512;

// Null means that the node has no parameter list or that the list lacks the attribute; callers
// treat both as "not given".
const Component_Parameter_Record* Record(const DG_Collection& node, u32 attribute)
{
    const Component_Parameter_List* list = node.Get_Parameter_List();
    return list ? list->Get_Record(attribute) : nullptr;
}

// The record keeps a float as its raw 32 bits, so the bits are copied and not converted:
// 0x3F800000 gives 1.0. A cast of the integer would give a huge number instead.
float Record_Float(const Component_Parameter_Record& record)
{
    float value;
    std::memcpy(&value, &record.m_value, sizeof value);
    return value;
}

// Calls visit for root and every collection below it, depth first, a node before its children.
template <class Visit>
void Walk(DG_Collection* root, Visit&& visit)
{
    if (root == nullptr)
        return;
    // An explicit stack instead of recursion, so a deep scene costs a fixed amount of call stack.
    DG_Collection* stack[Max_Nodes];
    u32 depth = 0;
    u32 visited = 0;
    stack[depth++] = root;
    while (depth > 0 && visited < Max_Nodes) {
        DG_Collection* node = stack[--depth];
        ++visited;
        visit(*node);
        // Children are pushed last to first because the stack hands back the newest entry. With
        // children A and B, B goes in first, then A; A is popped next, and its whole subtree is
        // visited before B. Once the stack is full, no more children are pushed.
        for (u32 i = node->Get_Component_Count(); i > 0 && depth < Max_Nodes; --i)
            stack[depth++] = static_cast<DG_Collection*>(node->Get_Component(i - 1));
    }
}

} // namespace

// ---- Scene_Source_Decoration_Resources ----

Scene_Stream* Scene_Source_Decoration_Resources::Get_Scene_Stream()
{
    Protoscene_Source* source = Level_Protoscenes(m_manager.Get_Level());
    return source ? source->Get_Scene_Stream() : nullptr;
}

// The layer is ignored: every layer resolves to the gameplay level of the protoscene source, or to
// null when there is no source.
Level* Scene_Source_Decoration_Resources::Get_Layer_Level(s32)
{
    Protoscene_Source* source = Level_Protoscenes(m_manager.Get_Level());
    return source ? source->Get_Gameplay_Level() : nullptr;
}

void Scene_Source_Decoration_Resources::Find_Scene(Resource_Handle& out, u32 id)
{
    // Emptied first, so that a caller that reuses a handle sees "not found" and not its earlier
    // scene when there is no source.
    out.Reset();
    Protoscene_Source* source = Level_Protoscenes(m_manager.Get_Level());
    if (source == nullptr)
        return;
    // The second lookup, with the flag set, runs only when the first left the handle empty, so a
    // scene found by the first one wins.
    source->Find_Scene(out, id, false);
    if (!out.Value())
        source->Find_Scene(out, id, true);
}

// On a false return neither level_id nor root_out has been written. On success the level owns the
// scene and the caller holds only a weak handle and the level's id, the pair that
// Remove_Decoration_Scene needs.
bool Place_Decoration_Scene(Decoration_Resources& resources, const Resource_Handle& scene, s32 layer,
                            const Mtx44& transform, u32& level_id, Weak_Handle<DG_Collection>& root_out)
{
    Level* level = resources.Get_Layer_Level(layer);
    Scene_Stream* stream = resources.Get_Scene_Stream();
    if (level == nullptr || stream == nullptr || !scene.Value())
        return false;
    Owner_Ptr<DG_Collection> built;
    level->m_factory->Build(built, *stream, level, static_cast<const Scene_Desc*>(scene.Value()), &transform, nullptr,
                            true);
    if (!built)
        return false;
    // The id must be read before the move below, which leaves built empty.
    Find_Component_Handle(built->Get_Id(), root_out);
    level_id = level->Get_Id();
    level->m_root->Add_Component(std::move(built));
    return true;
}

void Remove_Decoration_Scene(u32 level_id, Weak_Handle<DG_Collection>& root)
{
    if (DG_Collection* placed = root.Get()) {
        // The handle is emptied before the removal, so it never refers to a root that is being
        // deleted; the raw pointer is enough for the call.
        root.Release();
        // The level owns the placed root; a level that went has deleted it already.
        if (Level* level = Find_Level(level_id))
            level->m_root->Remove_Component(placed);
    }
    // Also reached when the root is already gone: Get then gives null, but the handle itself is
    // still released.
    root.Release();
}

// ---- Decoration_Mesh_List ----

bool Decoration_Mesh_List::Add(Tridex_Mesh_Node& mesh, u32 subset_id)
{
    if (m_count >= max_meshes)
        return false;
    Decoration_Mesh& entry = m_meshes[m_count++];
    // Only a weak handle is kept, as the scene owns the mesh. Code that goes through the list must
    // therefore expect null from Get.
    Find_Component_Handle(mesh.Get_Id(), entry.m_mesh);
    entry.m_subset_id = subset_id;
    for (int c = 0; c < 4; ++c) {
        entry.m_multiply[c] = 1.0f;
        entry.m_add[c] = 0.0f;
    }
    // The mesh is given the addresses of the entry's arrays, not a copy made here. The entry must
    // stay where it is while the mesh uses them, which is why the list is a fixed array and cannot
    // be copied.
    mesh.Set_Colors(entry.m_multiply, entry.m_add);
    // The visibility rule: the flag must be set, and the current subset must be 0 or equal to the
    // mesh's own. With current subset 3, a mesh of subset 3 shows and one of subset 0 is hidden.
    mesh.Set_Hidden(!(m_visible && (m_subset == 0 || m_subset == subset_id)));
    return true;
}

// The visible flag and the current subset survive, so meshes added afterwards follow the same
// choice as the dropped ones.
void Decoration_Mesh_List::Clear()
{
    for (u32 i = 0; i < m_count; ++i) {
        // Takes back the pointers into this list before the entry is reused or the list is
        // destroyed; a mesh that outlived them would read dead memory.
        if (Tridex_Mesh_Node* mesh = m_meshes[i].m_mesh.Get())
            mesh->Set_Colors(nullptr, nullptr);
        m_meshes[i].m_mesh.Release();
    }
    m_count = 0;
}

void Decoration_Mesh_List::Apply_Visibility()
{
    for (u32 i = 0; i < m_count; ++i)
        if (Tridex_Mesh_Node* mesh = m_meshes[i].m_mesh.Get())
            mesh->Set_Hidden(!(m_visible && (m_subset == 0 || m_subset == m_meshes[i].m_subset_id)));
}

void Decoration_Mesh_List::Set_Visible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Apply_Visibility();
}

void Decoration_Mesh_List::Set_Subset(u32 subset)
{
    m_subset = subset;
    Apply_Visibility();
}

// Overwrites the arrays in place. The meshes got their addresses in Add, so they need no further
// call.
void Decoration_Mesh_List::Set_Colors(const float multiply[4], const float add[4])
{
    for (u32 i = 0; i < m_count; ++i) {
        std::memcpy(m_meshes[i].m_multiply, multiply, sizeof m_meshes[i].m_multiply);
        std::memcpy(m_meshes[i].m_add, add, sizeof m_meshes[i].m_add);
    }
}

// ---- Scene_Decoration ----

Scene_Decoration::Scene_Decoration(const Decoration_Def& def, Decoration_Manager& manager)
    : Decoration(def), m_manager(manager)
{
}

Scene_Decoration::~Scene_Decoration() { Release_Scene(); }

// Takes the scene apart from its users inward: animators go before the blend meshes they drive,
// and the colour pointers are taken back before the root is removed from the level. It runs at the
// start of each Activate and in the destructor, so it must also work when nothing was built. The
// active flag is left alone.
void Scene_Decoration::Release_Scene()
{
    for (u32 i = 0; i < m_blend_animator_count; ++i)
        m_blend_animators[i].Reset();
    m_blend_animator_count = 0;
    for (u32 i = 0; i < m_blend_mesh_count; ++i)
        m_blend_meshes[i].Release();
    m_blend_mesh_count = 0;
    m_meshes.Clear();
    m_anim_script.Release();
    if (DG_Collection* root = m_root.Get()) {
        m_root.Release();
        // The level owns the placed root; a level that went has deleted it already.
        if (Level* level = Find_Level(m_level_id))
            level->m_root->Remove_Component(root);
    }
    m_root.Release();
    // The particle children are the manager's decorations, known here only by id. Each must be
    // killed before the count is cleared, since the ids are then forgotten.
    for (u32 i = 0; i < m_child_count; ++i)
        m_manager.Kill(m_child_ids[i]);
    m_child_count = 0;
    Stop_Particle_Instance(m_attached);
    m_transform.Release();
    // Makes the next build start its union from the first mesh box instead of widening the old
    // bounds.
    m_bounds_known = false;
}

void Scene_Decoration::Activate()
{
    // Cleared so that a player already standing at the decoration counts as newly arrived in the
    // next Step. The active flag below is set before anything can fail, so Is_Active is true even
    // when the scene is not found.
    m_player_near = false;
    m_active = true;
    // Each activation builds the scene: the earlier instance goes first, so none is left behind.
    Release_Scene();

    Decoration_Resources& resources = m_manager.Get_Resources();
    Resource_Handle scene;
    resources.Find_Scene(scene, m_def.asset_md5);
    const char* scene_name = Decoration_Id_Name(m_def.asset_md5);
    if (!scene.Value()) {
        JQZ_LOG_ERROR("Requested scene <%s> was not found in any resource sets", scene_name);
        return;
    }
    Level* level = resources.Get_Layer_Level(m_def.layer_idx);
    Scene_Stream* stream = resources.Get_Scene_Stream();
    if (level == nullptr || stream == nullptr)
        return;
    Owner_Ptr<DG_Collection> built;
    level->m_factory->Build(built, *stream, level, static_cast<const Scene_Desc*>(scene.Value()), &m_def.spawn_transform,
                            nullptr, true);
    if (!built)
        return;
    DG_Collection* root = built.Get();
    Find_Component_Handle(root->Get_Id(), m_root);
    m_level_id = level->Get_Id();
    m_scene_data_id = root->Get_Id();
    Find_DG_Transform_Handle(root->Get_Id(), m_transform);

    // The anim script, the blend meshes and the meshes, depth first.
    u32 blend_nodes[max_blend_meshes] = {};
    // Holds one more than the allowed children, 17 for 16. If one of 17 locators lacks its effect
    // name, the others still fill all 16 places; otherwise Create_Particle_Child turns the last
    // one away.
    DG_Collection* locators[max_particle_children + 1] = {};
    u32 locator_count = 0;
    Walk(root, [&](DG_Collection& node) {
        const u32 id = node.Get_Id();
        // Only the first script in depth-first order is taken; later ones are neither stored nor
        // changed.
        if (!m_anim_script)
            if (DG_Anim_Script_Component* anim = Find_DG_Anim_Script_Component(id)) {
                Find_Component_Handle(id, m_anim_script);
                anim->Set_Root_Motion(false);
            }
        if (Blend_Object* blend = Find_Blend_Object(id))
            if (m_blend_mesh_count < max_blend_meshes) {
                // Two ids are in play: the handle is found by the blend object's own id, while
                // blend_nodes keeps the id of the collection, which carries the animation
                // attributes. Both arrays share one index.
                Find_Component_Handle(blend->Get_Id(), m_blend_meshes[m_blend_mesh_count]);
                blend_nodes[m_blend_mesh_count++] = id;
            }
        if (Tridex_Mesh_Node* mesh = Find_Tridex_Mesh_Node(id))
            m_meshes.Add(*mesh, 0);
        const Component_Parameter_Record* item = Record(node, Item_Name_Attribute);
        if (item != nullptr && item->m_value == Particle_Item && locator_count < max_particle_children + 1)
            locators[locator_count++] = &node;
    });

    // Blend animations: the record's for every blend mesh, else each mesh's own.
    if (m_def.blend_asset_md5 != 0) {
        // An animation in the record overrides those of the scene data: the meshes' own attributes
        // are not read in this branch.
        if (m_blend_mesh_count == 0)
            JQZ_LOG_ERROR("Tried to apply blend animation, but no blend meshes were found in scene (scene: %s, "
                          "anim:%s, animid:%d)",
                          scene_name, Decoration_Id_Name(m_def.blend_asset_md5), static_cast<int>(m_def.blend_asset_md5));
        else
            Add_Blend_Animator(blend_nodes, m_blend_mesh_count, m_def.blend_asset_md5, m_def.blend_rate_min,
                               m_def.blend_rate_max, m_def.blend_rand_start != 0);
    } else {
        for (u32 i = 0; i < m_blend_mesh_count; ++i) {
            const DG_Collection* node = Find_DG_Collection(blend_nodes[i]);
            const Component_Parameter_Record* anim = node ? Record(*node, Md5("blend_animation")) : nullptr;
            if (anim == nullptr) {
                JQZ_LOG_ERROR("Found a blend mesh without any blend animation information assigned. (scene:%s)",
                              scene_name);
                continue;
            }
            JQZ_LOG("Applying animation '%s'", Decoration_Id_Name(anim->m_value));
            const Component_Parameter_Record* low = Record(*node, Blend_Rate_Min_Attribute);
            const Component_Parameter_Record* high = Record(*node, Blend_Rate_Max_Attribute);
            const Component_Parameter_Record* random = Record(*node, Blend_Random_Start_Attribute);
            // A missing rate becomes 0, which Add_Blend_Animator takes as "play at rate 1".
            Add_Blend_Animator(&blend_nodes[i], 1, anim->m_value, low ? Record_Float(*low) : 0.0f,
                               high ? Record_Float(*high) : 0.0f, random != nullptr && random->m_value != 0);
        }
    }

    // A render slot for every mesh and blend animator's target.
    if (m_def.draw_slot_override >= 0)
        for (u32 i = 0; i < m_meshes.Get_Count(); ++i)
            if (Tridex_Mesh_Node* mesh = m_meshes.Get(i).m_mesh.Get())
                mesh->Set_Render_Slot(static_cast<u8>(m_def.draw_slot_override));

    // Bounds: the union of the meshes' boxes.
    for (u32 i = 0; i < m_meshes.Get_Count(); ++i) {
        Tridex_Mesh_Node* mesh = m_meshes.Get(i).m_mesh.Get();
        if (mesh == nullptr)
            continue;
        AA_Box box;
        mesh->Get_Local_Bounds(box);
        // The first box replaces the placeholder bounds, and later ones widen them. Boxes spanning
        // x from -1 to 2 and from 0 to 5 give -1 to 5. Only x and y are kept.
        if (!m_bounds_known)
            m_bounds = {box.m_min.x, box.m_min.y, box.m_max.x, box.m_max.y};
        else
            m_bounds = {std::fmin(m_bounds.min_x, box.m_min.x), std::fmin(m_bounds.min_y, box.m_min.y),
                        std::fmax(m_bounds.max_x, box.m_max.x), std::fmax(m_bounds.max_y, box.m_max.y)};
        m_bounds_known = true;
    }

    const bool gameplay_layer = m_def.layer_idx == resources.Get_Gameplay_Layer();
    // Ownership passes to the level and built is empty from here on. The locator pointers still
    // hold, because the nodes themselves do not move.
    level->m_root->Add_Component(std::move(built));
    for (u32 i = 0; i < locator_count; ++i)
        Create_Particle_Child(*locators[i], gameplay_layer);

    // Done after the union above, so m_bounds keeps the real extent and only the meshes get the
    // huge box. The other order would spread the decoration's own box over the whole range.
    if (m_def.unbounded_bounds) {
        const AA_Box box{{-Unbounded, -Unbounded, -Unbounded}, {Unbounded, Unbounded, Unbounded}};
        for (u32 i = 0; i < m_meshes.Get_Count(); ++i)
            if (Tridex_Mesh_Node* mesh = m_meshes.Get(i).m_mesh.Get())
                mesh->Set_Local_Bounds(box);
    }
    // The script starts enabled; Step may switch it off again by the camera's distance.
    if (DG_Anim_Script_Component* anim = m_anim_script.Get())
        anim->Set_Enabled(true);
}

// One rate and one random start are drawn per call and shared by all its nodes, so meshes driven
// by the record's animation run at the same rate. Meshes with their own animation get a call each
// and so draw separately.
void Scene_Decoration::Add_Blend_Animator(const u32* blend_nodes, u32 count, u32 anim_id, float rate_min,
                                          float rate_max, bool random_start)
{
    const char* scene_name = Decoration_Id_Name(m_def.asset_md5);
    Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data = m_manager.Get_Resources().Find_Blend_Animation(anim_id);
    if (!data) {
        JQZ_LOG_ERROR("Tried to apply blend animation, but no animation resource was loaded (scene: %s, anim: %s)",
                      scene_name, Decoration_Id_Name(anim_id));
        return;
    }
    float rate = 1.0f;
    // Three outcomes. A reversed, negative or above-50 range is logged and leaves rate 1. Two
    // positive limits are blended: 0.5 and 1.5 with a draw of 0.25 give 0.75. If either limit is
    // 0, as in 0 and 2, the rate stays 1 without a message.
    if (rate_min > rate_max || rate_min > 50.0f || rate_max > 50.0f || rate_min < 0.0f || rate_max < 0.0f)
        JQZ_LOG_ERROR("Blend rate parameters are insane (%f,%f), failing randomization (scene: %s, id: %d)",
                      static_cast<double>(rate_min), static_cast<double>(rate_max), scene_name,
                      static_cast<int>(m_def.asset_md5));
    else if (rate_min > 0.0f && rate_max > 0.0f)
        rate = rate_min + (rate_max - rate_min) * Decoration_Unit_Rand();
    // A fraction of the animation, not a time; it is scaled by each animator's duration below.
    const float start = random_start ? Decoration_Unit_Rand() : 0.0f;
    for (u32 i = 0; i < count && m_blend_animator_count < max_blend_meshes; ++i) {
        Weak_Handle<Blend_Object> target;
        Find_Blend_Object_Handle(blend_nodes[i], target);
        Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> shared = data;
        // The slot is counted only once an animator exists, so a failed creation leaves it for the
        // next node. This keeps the first m_blend_animator_count slots filled, and the playback
        // methods use them without a null check.
        Owner_Ptr<Blend_Animator>& animator = m_blend_animators[m_blend_animator_count];
        Create_Blend_Animator(animator, target, shared);
        if (!animator)
            continue;
        if (random_start)
            animator->Set_Time(start * animator->Get_Duration());
        animator->Play(rate);
        animator->Set_Looping(true);
        ++m_blend_animator_count;
    }
}

void Scene_Decoration::Create_Particle_Child(DG_Collection& locator, bool gameplay_layer)
{
    const Component_Parameter_Record* name = Record(locator, Particle_Name_Attribute);
    if (name == nullptr) {
        JQZ_LOG_ERROR("Particle locator in a decoration protoscene '%s' misses the particle asset name attribute!",
                      Decoration_Id_Name(m_def.asset_md5));
        return;
    }
    if (m_child_count >= max_particle_children)
        return;
    Decoration_Def child;
    child.kind = Deco_Particle;
    // The default depends on the layer: the active area in the gameplay layer, always elsewhere.
    // The locator may override it with "distance" or "always"; another value keeps the default.
    child.activation_type = gameplay_layer ? Deco_Activate_Active_Area : Deco_Activate_Always;
    if (const Component_Parameter_Record* type = Record(locator, Md5("activation_type"))) {
        if (type->m_value == Md5("distance"))
            child.activation_type = Deco_Activate_Distance;
        else if (type->m_value == Md5("always"))
            child.activation_type = Deco_Activate_Always;
    }
    const Component_Parameter_Record* distance = Record(locator, Locator_Distance_Attribute);
    child.activation_distance = distance ? Record_Float(*distance) : 5.0f;
    // The slot attribute holds the slot's number (the slot names are resolved by the scene data).
    const Component_Parameter_Record* slot = Record(locator, Locator_Slot_Attribute);
    // -1 stands for no override.
    child.draw_slot_override = slot ? static_cast<s32>(slot->m_value) : -1;
    // The graph has not run over the new instance yet: the world matrix is composed up the chain.
    Mtx44 world = Mtx44::Identity();
    // Each step applies the parent's matrix after what is gathered so far, so the order of the
    // product matters. Without rotation or scale, a locator at x 2 under a parent at x 10 ends at
    // x 12.
    for (const DG_Transform* node = Find_DG_Transform(locator.Get_Id()); node != nullptr; node = node->Get_Parent())
        world = world * node->Get_Local_Matrix();
    child.spawn_transform = world;
    // A fresh id from the manager, not a name from the scene data. Step and Release_Scene later
    // reach the child through it.
    child.node_name_md5 = m_manager.Next_Child_Id();
    child.asset_md5 = name->m_value;
    child.layer_idx = m_def.layer_idx;
    Decoration* spawned = m_manager.Spawn(child);
    if (spawned == nullptr)
        return;
    // Recorded only after a successful spawn, so no place is used up by a child that was not made.
    m_child_ids[m_child_count++] = child.node_name_md5;
    Weak_Handle<DG_Transform> node;
    Find_DG_Transform_Handle(locator.Get_Id(), node);
    // The cast relies on the kind set above being Deco_Particle; change the two together. The
    // spawn transform gives only the starting place, and the link makes the effect follow the
    // locator when the scene moves or animates.
    static_cast<Particle_Decoration*>(spawned)->Link_Node(node);
}

Vec3& Scene_Decoration::Get_Position(Vec3& out) const
{
    // Elements 12 to 14 hold the translation. The live node is preferred, so the result follows
    // Set_Transform and animation.
    if (const DG_Transform* node = m_transform.Get()) {
        const Mtx44& world = node->Get_World_Matrix();
        out = {world.m[12], world.m[13], world.m[14]};
        return out;
    }
    return Decoration::Get_Position(out);
}

// positions holds count pairs of x and y, and camera at least x and y; either may be null.
// Distances and boxes are taken from the record's position, not from the node that Set_Transform
// moves.
void Scene_Decoration::Step(float, const float* positions, u32 count, const float* camera)
{
    const Vec3 p = m_def.Get_Position();
    if (DG_Anim_Script_Component* anim = m_anim_script.Get()) {
        float shutdown = m_def.animation_shutdown_distance_override;
        // Without an override, the distance depends on depth: z within 10 of zero gives 30,
        // anything further gives 90, so z of -12 gives 90.
        if (shutdown <= 0.0f)
            shutdown = std::fabs(p.z) < 10.0f ? 30.0f : 90.0f;
        // Without a camera the script keeps its present state. Squares are compared to avoid a
        // root: at 20 by 20 units away, 800 is below 900, so a shutdown distance of 30 leaves the
        // script running.
        if (camera != nullptr) {
            const float cx = p.x - camera[0];
            const float cy = p.y - camera[1];
            anim->Set_Enabled(cx * cx + cy * cy < shutdown * shutdown);
        }
        // The largest float, so that with no players the nearest distance fails the test below.
        float nearest = 3.4028235e38f;
        for (u32 i = 0; positions != nullptr && i < count; ++i) {
            const float dx = p.x - positions[2 * i];
            const float dy = p.y - positions[2 * i + 1];
            nearest = std::fmin(nearest, dx * dx + dy * dy);
        }
        const bool near = nearest < Near_Squared;
        // Fires on arrival only. A player who stays within range sets off nothing more until a
        // step finds nobody near. Without an anim script this part is skipped, so there is no
        // particle or sound reaction either.
        if (near && !m_player_near) {
            Call_Anim_Action("player_near");
            React_To_Player();
        }
        m_player_near = near;
    } else {
        m_player_near = false;
    }

    if (m_bounds_known) {
        // The bounds are shifted by the position: -1 to 2 in x at position 10 gives 9 to 12. The
        // children's views get the same box, so they are judged by the whole scene's extent and
        // not by their own effect.
        const AA_Box_2D box{m_bounds.min_x + p.x, m_bounds.min_y + p.y, m_bounds.max_x + p.x, m_bounds.max_y + p.y};
        if (Entity_View* view = Get_View())
            view->m_box = box;
        for (u32 i = 0; i < m_child_count; ++i)
            if (Decoration* child = m_manager.Find(m_child_ids[i]))
                if (Entity_View* view = child->Get_View())
                    view->m_box = box;
    }
}

void Scene_Decoration::Set_Anim_Rate(float rate)
{
    if (DG_Anim_Script_Component* anim = m_anim_script.Get())
        anim->Set_Time_Scale(rate);
}

void Scene_Decoration::Call_Anim_Action(const char* action)
{
    DG_Anim_Script_Component* anim = m_anim_script.Get();
    // A script without a context has nothing to run the action in, so the call is dropped, as it
    // is for a null name.
    if (anim != nullptr && action != nullptr && anim->Get_Context() != nullptr)
        Anim_Lisp_Interpreter::Call_By_Name(*anim->Get_Context(), action);
}

bool Scene_Decoration::Check_Anim_Event(u32 event_id) const
{
    const DG_Anim_Script_Component* anim = m_anim_script.Get();
    return anim != nullptr && anim->Find_Event(event_id);
}

void Scene_Decoration::Set_Visibility(bool visible)
{
    // Meshes combine this flag with their subset. Blend meshes are outside that list and follow
    // the flag alone, so Set_Visibility_Subset does not touch them.
    m_meshes.Set_Visible(visible);
    for (u32 i = 0; i < m_blend_mesh_count; ++i)
        if (Blend_Object* blend = m_blend_meshes[i].Get())
            blend->Set_Hidden(!visible);
}

void Scene_Decoration::Set_Visibility_Subset(u32 subset) { m_meshes.Set_Subset(subset); }

void Scene_Decoration::Set_Transform(const Mtx44& transform)
{
    // Moves only the built scene. The record keeps its spawn transform, so the next Activate puts
    // the scene back there.
    if (DG_Transform* node = m_transform.Get())
        node->Set_Local_Matrix(transform);
}

void Scene_Decoration::React_To_Player()
{
    // An asset id of 0 means no reaction of that sort; particle and sound are independent of each
    // other.
    if (m_def.reaction_particle_asset_md5 != 0)
        if (Decoration_Particles* particles = m_manager.Get_Particles())
            particles->Spawn_One_Shot(m_def.layer_idx, m_def.reaction_particle_asset_md5, m_def.spawn_transform, -1);
    if (m_def.reaction_sound_asset_md5 != 0) {
        const Vec3 p = m_def.Get_Position();
        Audio_Event::Play_At(Audio_Event::Find_By_Id(m_def.reaction_sound_asset_md5), Vec2(p.x, p.y));
    }
}

void Scene_Decoration::Attached_Particle_Fire(u32 particle_id, const Vec3& offset)
{
    // At most one attached effect exists at a time: the earlier one is stopped even if the new one
    // cannot be made.
    Stop_Particle_Instance(m_attached);
    if (Decoration_Particles* particles = m_manager.Get_Particles())
        particles->Spawn_Attached_Current(m_attached, particle_id, -1);
    if (!m_attached)
        return;
    Mtx44 local = Mtx44::Identity();
    local.m[12] = offset.x;
    local.m[13] = offset.y;
    local.m[14] = offset.z;
    // The offset is in the frame of the scene's root transform, so the effect moves with the
    // scene.
    m_attached->Attach(m_transform, local);
}

void Scene_Decoration::Attached_Particle_Kill() { Stop_Particle_Instance(m_attached); }

void Scene_Decoration::Set_Alpha(float alpha)
{
    // Overwrites all eight colour values, not just the alpha, so a tint set earlier on the meshes
    // is reset to neutral.
    const float multiply[4] = {1.0f, 1.0f, 1.0f, alpha};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_meshes.Set_Colors(multiply, add);
}

void Scene_Decoration::Set_Shader_Params(const float multiply[4], const float add[4])
{
    if (m_blend_mesh_count == 0) {
        m_meshes.Set_Colors(multiply, add);
        return;
    }
    std::memcpy(m_color_multiply, multiply, sizeof m_color_multiply);
    std::memcpy(m_color_add, add, sizeof m_color_add);
}

// out is left untouched when there is no scene or no match, so the caller must give it a sensible
// value first.
void Scene_Decoration::Get_Sub_Location(Vec3& out, u32 node_name) const
{
    bool found = false;
    Walk(m_root.Get(), [&](DG_Collection& node) {
        // Walk cannot be stopped early, so the flag turns the remaining visits into no-ops and the
        // first match in depth-first order stands. A matching node without a transform is passed
        // over and the search goes on.
        if (found)
            return;
        const Component_Parameter_Record* item = Record(node, Item_Name_Attribute);
        if (item == nullptr || item->m_value != node_name)
            return;
        if (const DG_Transform* transform = Find_DG_Transform(node.Get_Id())) {
            const Mtx44& world = transform->Get_World_Matrix();
            out = {world.m[12], world.m[13], world.m[14]};
            found = true;
        }
    });
}

void Scene_Decoration::Play_Blend_Animation(float rate, bool looping)
{
    for (u32 i = 0; i < m_blend_animator_count; ++i) {
        // Replaces the looping that Add_Blend_Animator switched on when the animator was made.
        m_blend_animators[i]->Set_Looping(looping);
        m_blend_animators[i]->Play(rate);
    }
}

void Scene_Decoration::Stop_Blend_Animation()
{
    // The animators are kept, so Play_Blend_Animation can set them going again without a new
    // build.
    for (u32 i = 0; i < m_blend_animator_count; ++i)
        m_blend_animators[i]->Pause();
}

void Scene_Decoration::Set_Blend_Animation_Time(float time)
{
    // The time is handed on as it is, unlike the random start, which is a fraction scaled by the
    // duration.
    for (u32 i = 0; i < m_blend_animator_count; ++i)
        m_blend_animators[i]->Set_Time(time);
}
