// Protoscene_Helper: instancing a protoscene into the gameplay level and steering its meshes.
#include "Game/Entities/Proto/Protoscene_Helper.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Factory.h"
#include "Engine/Level.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

/// The node attribute "item_name": it names a definition or a tag.
u32 Item_Name_Attribute()
{
    // Hashed once, on the first call, and kept for later lookups.
    static const u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5("item_name");
    return id;
}

/// Most nodes the mesh walk visits.
constexpr u32 Max_Mesh_Nodes = 512;

/// Calls visit for root and its sub-collections, depth first (a node before its children),
/// stopping after limit nodes; below the root only when recursive.
template <class Visit>
void Walk_Collections(DG_Collection* root, bool recursive, u32 limit, Visit&& visit)
{
    if (!root)
        return;
    // An explicit stack of fixed size instead of recursion, so a deep tree can't exhaust the call
    // stack. Children that find it full are not visited.
    DG_Collection* stack[Max_Mesh_Nodes];
    u32 depth = 0;
    u32 visited = 0;
    stack[depth++] = root;
    while (depth > 0 && visited < limit) {
        DG_Collection* node = stack[--depth];
        ++visited;
        visit(node);
        if (!recursive && node != root)
            continue;
        // Children pushed last first, so the first child is visited next.
        const u32 n = node->Get_Component_Count();
        // Counts from n down to 1 and reads i - 1, because an unsigned index could never drop
        // below 0 to end the loop.
        for (u32 i = n; i > 0 && depth < Max_Mesh_Nodes; --i)
            stack[depth++] = static_cast<DG_Collection*>(node->Get_Component(i - 1));
        if (!recursive)
            break;
    }
}

/// The value word of the node's attribute, or 0 (attribute 0 reads 0).
u32 Attribute_Value(const DG_Collection& node, u32 attribute)
{
    if (attribute == 0)
        return 0;
    // A missing record reads the same as a stored 0, so callers can't tell the two apart.
    // Instantiate relies on this: a mesh without the attributes simply gets mesh id 0 and subset
    // 0.
    const Component_Parameter_Record* record = node.Get_Parameter_List()->Get_Record(attribute);
    return record ? record->m_value : 0;
}

/// The node's transform: a collection carries one under its own id, or wraps a transformed one.
DG_Transform* Node_Transform(const DG_Collection& node)
{
    return Find_DG_Transform(node.Get_Id());
}

} // namespace

// ---- Proto_Mesh_Set ----

bool Proto_Mesh_Set::Add(Tridex_Mesh_Node* mesh, Blend_Object* blend, u32 mesh_id, u32 subset_id)
{
    // A full set refuses the mesh, which then stays outside the colour and visibility control of
    // this set.
    if (m_count >= max_entries)
        return false;
    // Clear lowers m_count but keeps the allocated entries, so a slot may be a used one; that is
    // why every piece of old state is reset below before the slot is filled. Entries are held by
    // pointer, so their colour arrays keep their addresses when the vector grows.
    if (m_count == m_entries.size())
        m_entries.push_back(std::make_unique<Proto_Mesh_Entry>());
    Proto_Mesh_Entry& entry = *m_entries[m_count++];
    entry.m_mesh.Release();
    entry.m_blend.Release();
    entry.m_override = false;
    entry.m_visible_override = false;
    entry.m_hidden_by_id = false;
    for (int c = 0; c < 4; ++c) {
        entry.m_multiply[c] = 1.0f;
        entry.m_add[c] = 0.0f;
    }
    if (mesh)
        Find_Component_Handle(mesh->Get_Id(), entry.m_mesh);
    if (blend)
        Find_Component_Handle(blend->Get_Id(), entry.m_blend);
    entry.m_mesh_id = mesh_id;
    entry.m_subset_id = subset_id;
    // Colours are brought up to date here, but visibility is not: the caller has to run Refresh
    // after its last Add.
    Apply_Colors(entry);
    return true;
}

// Has to run while the meshes still exist, so that each one is given null colours before its entry
// can be reused for another mesh. The set's own defaults, subset and visible flag survive and
// apply to the next instance.
void Proto_Mesh_Set::Clear()
{
    for (u32 i = 0; i < m_count; ++i) {
        Proto_Mesh_Entry& entry = *m_entries[i];
        if (Tridex_Mesh_Node* mesh = entry.m_mesh.Get())
            mesh->Set_Colors(nullptr, nullptr);
        entry.m_mesh.Release();
        entry.m_blend.Release();
        entry.m_override = false;
    }
    m_count = 0;
}

// Picks the entry's own colours while its override is on, otherwise the set's defaults, and copies
// the choice into the entry before handing it on. With a default multiply of {1, 0, 0, 1} and an
// override still at {1, 1, 1, 1}, the mesh is drawn with the latter.
void Proto_Mesh_Set::Apply_Colors(Proto_Mesh_Entry& entry)
{
    const float* multiply = entry.m_override ? entry.m_multiply : m_multiply;
    const float* add = entry.m_override ? entry.m_add : m_add;
    std::memcpy(entry.m_applied_multiply, multiply, sizeof entry.m_applied_multiply);
    std::memcpy(entry.m_applied_add, add, sizeof entry.m_applied_add);
    if (Tridex_Mesh_Node* mesh = entry.m_mesh.Get())
        mesh->Set_Colors(entry.m_applied_multiply, entry.m_applied_add);
    // A blend mesh is tinted as a plain one is (a stomp switch's light shaft takes its flow's colour).
    if (Blend_Object* blend = entry.m_blend.Get())
        blend->Set_Colors(entry.m_applied_multiply, entry.m_applied_add);
}

// All four conditions must hold, so an override can't bring back a mesh that the subset, the
// hidden flag or the whole set hides. Subset 0 lets every entry pass; with subset 5 selected, an
// entry of subset 3 or 0 is hidden.
bool Proto_Mesh_Set::Is_Entry_Shown(u32 i) const
{
    const Proto_Mesh_Entry& entry = *m_entries[i];
    return (m_subset == 0 || m_subset == entry.m_subset_id) && (!entry.m_override || entry.m_visible_override) &&
           !entry.m_hidden_by_id && m_visible;
}

// Works out each entry's state afresh from the flags, so it can be called at any time and as often
// as needed. Changes to the flags take effect only through it.
void Proto_Mesh_Set::Refresh()
{
    for (u32 i = 0; i < m_count; ++i) {
        const bool shown = Is_Entry_Shown(i);
        if (Tridex_Mesh_Node* mesh = m_entries[i]->m_mesh.Get())
            mesh->Set_Hidden(!shown);
        if (Blend_Object* blend = m_entries[i]->m_blend.Get())
            blend->Set_Hidden(!shown);
    }
}

void Proto_Mesh_Set::Set_Visible(bool visible)
{
    // An unchanged flag touches no mesh, so this call can't stand in for Refresh after new entries
    // were added.
    if (visible == m_visible)
        return;
    m_visible = visible;
    Refresh();
}

void Proto_Mesh_Set::Set_Subset(u32 subset)
{
    m_subset = subset;
    Refresh();
}

// Entries with an override keep their own colours for now; the new defaults reach them when the
// override is switched off, because Apply_Colors chooses again then.
void Proto_Mesh_Set::Set_Default_Colors(const float* multiply, const float* add)
{
    std::memcpy(m_multiply, multiply, sizeof m_multiply);
    std::memcpy(m_add, add, sizeof m_add);
    for (u32 i = 0; i < m_count; ++i)
        Apply_Colors(*m_entries[i]);
}

// Several entries may share a mesh id, and all of them take the colours. They are stored even
// without an override but show only while one is on, and switching it on resets them: call
// Set_Mesh_Override first, then this.
void Proto_Mesh_Set::Set_Mesh_Colors(u32 mesh_id, const float* multiply, const float* add)
{
    for (u32 i = 0; i < m_count; ++i) {
        Proto_Mesh_Entry& entry = *m_entries[i];
        if (entry.m_mesh_id != mesh_id)
            continue;
        std::memcpy(entry.m_multiply, multiply, sizeof entry.m_multiply);
        std::memcpy(entry.m_add, add, sizeof entry.m_add);
        Apply_Colors(entry);
    }
}

void Proto_Mesh_Set::Set_Mesh_Override(u32 mesh_id, bool on)
{
    for (u32 i = 0; i < m_count; ++i) {
        Proto_Mesh_Entry& entry = *m_entries[i];
        if (entry.m_mesh_id != mesh_id)
            continue;
        entry.m_override = on;
        // Each switch to on, even a repeated one, starts from neutral colours: multiply by 1, add
        // 0. Switching off leaves the stored values alone, since they are not read without the
        // override.
        if (on) {
            for (int c = 0; c < 4; ++c) {
                entry.m_multiply[c] = 1.0f;
                entry.m_add[c] = 0.0f;
            }
            entry.m_visible_override = true;
        }
        Apply_Colors(entry);
    }
    Refresh();
}

// This flag is separate from the override, so switching an override on or off does not reveal a
// mesh hidden here. Refresh walks the whole set, hence the check for a real change.
void Proto_Mesh_Set::Set_Mesh_Hidden(u32 mesh_id, bool hidden)
{
    bool changed = false;
    for (u32 i = 0; i < m_count; ++i)
        if (m_entries[i]->m_mesh_id == mesh_id && m_entries[i]->m_hidden_by_id != hidden) {
            m_entries[i]->m_hidden_by_id = hidden;
            changed = true;
        }
    if (changed)
        Refresh();
}

void Proto_Mesh_Set::Set_Mesh_Bounds(const Vec3& half)
{
    // The box is centred on the mesh's local origin: half extents (1, 2, 3) give a box from (-1,
    // -2, -3) to (1, 2, 3).
    const AA_Box box{{-half.x, -half.y, -half.z}, {half.x, half.y, half.z}};
    for (u32 i = 0; i < m_count; ++i)
        if (Tridex_Mesh_Node* mesh = m_entries[i]->m_mesh.Get())
            mesh->Set_Local_Bounds(box);
}

// ---- the bones of an instance's anim script ----

namespace {

// The skeleton of an anim-script component: names are the ids of the nodes its bones drive, the
// matrices are the last update's model-space pose. A component that is gone has no bones.
class Anim_Script_Bone_Set final : public Proto_Bone_Set {
public:
    explicit Anim_Script_Bone_Set(u32 component_id) { Find_Component_Handle(component_id, m_anim); }

    // The count follows the pose matrices, while names and parents come from tables with sizes of
    // their own. Each getter therefore checks its index against the table it reads.
    u32 Get_Bone_Count() const override
    {
        const DG_Anim_Script_Component* anim = m_anim.Get();
        return anim ? static_cast<u32>(anim->Get_Bone_Matrices().size()) : 0;
    }
    u32 Get_Bone_Name(u32 i) const override
    {
        const DG_Anim_Script_Component* anim = m_anim.Get();
        const JQZ_Core_Dec_2005::Bone_Animation_Data* data = anim ? anim->Get_Anim_Data() : nullptr;
        if (!data)
            return 0;
        const JQZ_Core_Dec_2005::Bone_Node_Id_Range ids = data->Node_Ids();
        // An index past the name table answers 0, so 0 means no name and is not a useful id to
        // search for.
        return i < static_cast<u32>(ids.m_end - ids.m_begin) ? ids.m_begin[i] : 0;
    }
    u32 Get_Parent(u32 i) const override
    {
        const DG_Anim_Script_Component* anim = m_anim.Get();
        // The root and an unknown bone both answer 0, the same value as a real child of bone 0
        // gives; Collision_Skeleton treats all three alike.
        if (!anim || i == 0 || i >= anim->Get_Skeleton().Size())
            return 0;
        return anim->Get_Skeleton().m_begin[i];
    }
    Mtx44 Get_Bone_Matrix(u32 i) const override
    {
        const DG_Anim_Script_Component* anim = m_anim.Get();
        return anim && i < anim->Get_Bone_Matrices().size() ? anim->Get_Bone_Matrices()[i] : Mtx44::Identity();
    }

private:
    Weak_Handle<DG_Anim_Script_Component> m_anim;
};

} // namespace

// ---- Protoscene_Helper ----

Protoscene_Helper::Protoscene_Helper(const Level_Services* level) : m_level(level) {}

Protoscene_Helper::~Protoscene_Helper()
{
    // Release_Instance leaves the collision body alone, so it is dropped here.
    m_collision_obj.Reset();
    Release_Instance();
}

// Takes the instance apart from the outside in: the mesh sets first, while their meshes can still
// be given null colours, then the handles into the tree, then the tree itself. The scene resource
// is let go only after the root has been removed. Harmless when nothing is loaded.
void Protoscene_Helper::Release_Instance()
{
    m_mesh_data.Clear();
    m_mesh_data_blend.Clear();
    m_anim_script.Release();
    m_root_transform.Release();
    m_bone_set.Reset();
    if (DG_Collection* root = m_root_handle.Get()) {
        // The raw pointer was read beforehand, because removing the root still needs it after the
        // handle is gone.
        m_root_handle.Release();
        // The level owns the placed root; a level that died has deleted it already.
        if (Level* level = Find_Level(m_level_id))
            level->m_root->Remove_Component(root);
    }
    m_root_handle.Release();
    m_scene.Reset();
    // Makes the next Load build again, even for the same id.
    m_loaded_name = 0;
}

bool Protoscene_Helper::Load(u32 name_id, bool global, Entity_Base* collision_owner, u32 mesh_id_attribute,
                             u32 subset_attribute, const Vec2& scale)
{
    m_name_id = name_id;
    m_global = global;
    // The same protoscene is kept as it stands, and the owner, attributes and scale passed this
    // time have no effect. Has_Proto is asked as well because the instance may have gone with its
    // level since it was loaded.
    if (name_id != 0 && name_id == m_loaded_name && Has_Proto())
        return true;
    // From here on the old instance is gone, so a load that fails leaves the helper empty and not
    // with its former scene.
    Release_Instance();
    Protoscene_Source* source = Level_Protoscenes(m_level);
    if (!source || name_id == 0)
        return false;
    Resource_Handle scene;
    source->Find_Scene(scene, name_id, global);
    if (!scene.Value()) {
        JQZ_LOG_WARNING("Protoscene_Helper: no scene resource for protoscene %08x.", name_id);
        return false;
    }
    Instantiate(*source, scene, collision_owner, mesh_id_attribute, subset_attribute, scale);
    // Recorded only on success, so a failed id is tried again on the next call.
    if (Has_Proto())
        m_loaded_name = name_id;
    return Has_Proto();
}

// Expects Release_Instance to have run, since it adds to the mesh sets without clearing them. It
// reports nothing itself: an early return leaves the root handle empty, and Load sees that through
// Has_Proto.
void Protoscene_Helper::Instantiate(Protoscene_Source& source, const Resource_Handle& scene, Entity_Base* owner,
                                    u32 mesh_id_attribute, u32 subset_attribute, const Vec2& scale)
{
    Level* level = source.Get_Gameplay_Level();
    Scene_Stream* stream = source.Get_Scene_Stream();
    if (!level || !stream)
        return;

    // 1-2. The instance at an identity placement, its root placed in the level.
    Owner_Ptr<DG_Collection> built;
    const Mtx44 placement = Mtx44::Identity();
    level->m_factory->Build(built, *stream, level, static_cast<const Scene_Desc*>(scene.Value()), &placement, nullptr,
                            false);
    if (!built) {
        JQZ_LOG_WARNING("Protoscene_Helper: the protoscene could not be instanced.");
        return;
    }
    // Taken before the move below, which hands ownership to the level and leaves built empty. From
    // then on this helper reaches the root through a handle only.
    DG_Collection* root = built.Get();
    level->m_root->Add_Component(std::move(built));
    Find_Component_Handle(root->Get_Id(), m_root_handle);
    // The level is remembered by id and not by pointer, so Release_Instance can look up whether it
    // still exists.
    m_level_id = level->Get_Id();
    Find_DG_Transform_Handle(root->Get_Id(), m_root_transform);

    // 3-4. The first anim script, and the meshes, depth first from the root.
    Walk_Collections(root, true, Max_Mesh_Nodes, [&](DG_Collection* node) {
        const u32 id = node->Get_Id();
        // Only the first script met in the walk is steered and supplies the bones; any later one
        // keeps the settings it was built with.
        if (!m_anim_script)
            if (DG_Anim_Script_Component* anim = Find_DG_Anim_Script_Component(id)) {
                Find_Component_Handle(id, m_anim_script);
                anim->Set_Root_Motion(false);
                anim->Set_Enabled(true);
                m_bone_set = Ref_Ptr<Proto_Bone_Set>(new Anim_Script_Bone_Set(id));
            }
        // Both values are read per node, and a node that has a plain mesh as well as a blend
        // object is entered in both sets with the same ids.
        const u32 mesh_id = Attribute_Value(*node, mesh_id_attribute);
        const u32 subset_id = Attribute_Value(*node, subset_attribute);
        if (Tridex_Mesh_Node* mesh = Find_Tridex_Mesh_Node(id))
            m_mesh_data.Add(mesh, nullptr, mesh_id, subset_id);
        if (Blend_Object* blend = Find_Blend_Object(id))
            m_mesh_data_blend.Add(nullptr, blend, mesh_id, subset_id);
    });
    // Add doesn't apply visibility, so this brings the new meshes in line with the visible flag
    // and subset that the sets kept from before.
    m_mesh_data.Refresh();
    m_mesh_data_blend.Refresh();

    // 5. Bounds: the six floats after the root address (min x, y, z, max x, y, z).
    Block_Payload payload;
    if (Find_Scene_Payload(*stream, static_cast<const Scene_Desc*>(scene.Value()), payload)) {
        float box[6];
        // The z values at 2 and 5 are skipped: floats -1, -2, -3, 4, 5, 6 give bounds from (-1,
        // -2) to (4, 5). Copied bytewise, which asks nothing of the data's alignment.
        std::memcpy(box, static_cast<const u8*>(scene.Value()) + 4, sizeof box);
        m_bounds = {box[0], box[1], box[3], box[4]};
    }
    // Holds the scene resource for as long as the instance lives; Release_Instance gives it up.
    m_scene = scene;

    // 6. Collision from the scene for an owner.
    if (owner)
        Create_Collision_Obj(owner, scale);
}

// Both handles must still resolve: a root without a transform can't be placed and counts as not
// loaded.
bool Protoscene_Helper::Has_Proto() const
{
    return m_root_handle.Get() != nullptr && m_root_transform.Get() != nullptr;
}

// Hiding also stops the anim script, so the pose stands still until the helper is shown again.
// Without with_collision the body keeps its state, which allows an unseen but solid object.
void Protoscene_Helper::Set_Visible(bool visible, bool with_collision)
{
    m_mesh_data.Set_Visible(visible);
    m_mesh_data_blend.Set_Visible(visible);
    if (with_collision && m_collision_obj)
        m_collision_obj->Set_Physics_Enabled(visible);
    if (DG_Anim_Script_Component* anim = m_anim_script.Get())
        anim->Set_Enabled(visible);
}

void Protoscene_Helper::Set_Transform(const Vec2& position, float rotation, const Vec2& scale)
{
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    // Each axis row is scaled by its own factor, and a positive rotation turns x towards negative
    // y. A quarter turn with scale (2, 1) sends the x axis to about (0, -2) and the y axis to (1,
    // 0). Only the visible instance moves; the body needs Set_Collision_Transform.
    const Mtx44 m{{c * scale.x, -s * scale.x, 0.0f, 0.0f, s * scale.y, c * scale.y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                   position.x, position.y, 0.0f, 1.0f}};
    Set_World_Matrix(m);
}

void Protoscene_Helper::Set_World_Matrix(const Mtx44& matrix)
{
    if (DG_Transform* root = m_root_transform.Get()) {
        root->Set_World_Matrix(matrix);
        // Lets nodes that depend on the root, such as a Collision_Skeleton's update node, follow
        // the new placement.
        root->Mark_Dirty();
    }
}

// Answers 1 when a body was moved and 0 when the helper has none.
int Protoscene_Helper::Set_Collision_Transform(const Vec2& position, float rotation)
{
    if (!m_collision_obj)
        return 0;
    m_collision_obj->Set_Transform(position, rotation);
    return 1;
}

int Protoscene_Helper::Set_Collision_Transform_From_Matrix(const Mtx44& matrix)
{
    // Undoes the layout built by Set_Transform: m[4] is sin times scale.y and m[0] is cos times
    // scale.x, so the angle comes out exactly when both scales are equal and positive. For
    // rotation 0.5 at scale 1 it is atan2(sin 0.5, cos 0.5) = 0.5.
    return Set_Collision_Transform({matrix.m[12], matrix.m[13]}, std::atan2(matrix.m[4], matrix.m[0]));
}

void Protoscene_Helper::Set_Visible_Subset(u32 subset)
{
    m_mesh_data.Set_Subset(subset);
    m_mesh_data_blend.Set_Subset(subset);
}

void Protoscene_Helper::Set_Visibility_Colors(const float* multiply, const float* add)
{
    m_mesh_data.Set_Default_Colors(multiply, add);
    m_mesh_data_blend.Set_Default_Colors(multiply, add);
}

void Protoscene_Helper::Set_Mesh_Colors(u32 mesh_id, const float* multiply, const float* add)
{
    m_mesh_data.Set_Mesh_Colors(mesh_id, multiply, add);
    m_mesh_data_blend.Set_Mesh_Colors(mesh_id, multiply, add);
}

void Protoscene_Helper::Set_Mesh_Override(u32 mesh_id, bool on)
{
    m_mesh_data.Set_Mesh_Override(mesh_id, on);
    m_mesh_data_blend.Set_Mesh_Override(mesh_id, on);
}

void Protoscene_Helper::Set_Mesh_Hidden(u32 mesh_id, bool hidden)
{
    m_mesh_data.Set_Mesh_Hidden(mesh_id, hidden);
    m_mesh_data_blend.Set_Mesh_Hidden(mesh_id, hidden);
}

void Protoscene_Helper::Set_Mesh_Bounds(const Vec3& half)
{
    m_mesh_data.Set_Mesh_Bounds(half);
}

Vec2 Protoscene_Helper::Get_Root_Position() const
{
    const Mtx44 m = Get_Root_Transform();
    return {m.m[12], m.m[13]};
}

Mtx44 Protoscene_Helper::Get_Root_Transform() const
{
    if (DG_Transform* root = m_root_transform.Get())
        return root->Get_World_Matrix();
    return Mtx44::Identity();
}

// Without a body the answer is an empty box at the origin, not an error.
AA_Box_2D Protoscene_Helper::Get_Collision_Box() const
{
    if (m_collision_obj)
        return m_collision_obj->Get_World_Box();
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

void Protoscene_Helper::Create_Collision_Obj(Entity_Base* owner, const Vec2& factors)
{
    // The body is solid level geometry of the owner's collision world: none without a world.
    Collision_Manager* collision = owner != nullptr ? Level_Collision(owner->Get_Level()) : nullptr;
    // Drops a body left from an earlier load too, so none remains in a world the new owner doesn't
    // have.
    if (!collision) {
        m_collision_obj.Reset();
        return;
    }
    // The factors scale the box about its centre, not about the origin: bounds from 0 to 4 in x
    // with factor 0.5 give centre 2 and hx 1, hence 1 to 3. The box stays relative to the root,
    // whose position is passed separately.
    const Vec2 centre = m_bounds.Get_Center();
    const float hx = (m_bounds.max_x - m_bounds.min_x) * 0.5f * factors.x;
    const float hy = (m_bounds.max_y - m_bounds.min_y) * 0.5f * factors.y;
    // The body names its owner, so that a character standing on it knows which object it is on.
    m_collision_obj = collision->Create_Box_Body({centre.x - hx, centre.y - hy, centre.x + hx, centre.y + hy},
                                                 Get_Root_Position(), owner != nullptr ? owner->Get_Obj_Id() : 0);
}

// Proto_Pool::Acquire relies on this so that a reused helper plays from the start and doesn't
// resume where its last user left it.
void Protoscene_Helper::Restart_Anim_Script()
{
    if (DG_Anim_Script_Component* anim = m_anim_script.Get()) {
        // As a fresh instance's: no events of the last run are still to be seen.
        anim->Reset_Script();
        anim->Clear_Events();
        anim->Set_Enabled(true);
    }
}

// A linear search in which the first match wins; -1 also covers an instance without an anim
// script. Callers that need a bone on each update should keep the index, as Collision_Skeleton
// does.
s32 Protoscene_Helper::Find_Bone_Index(u32 bone_name_id) const
{
    if (!m_bone_set)
        return -1;
    const u32 n = m_bone_set->Get_Bone_Count();
    for (u32 i = 0; i < n; ++i)
        if (m_bone_set->Get_Bone_Name(i) == bone_name_id)
            return static_cast<s32>(i);
    return -1;
}

s32 Protoscene_Helper::Find_Bone_Index_By_Name(const char* name) const
{
    return Find_Bone_Index(JQZ_Core_Dec_2005::Generate_MiniMD5(name));
}

// Takes a signed index so that the -1 of a failed search can be passed straight in and yields
// identity. The matrix is in model space; the root transform still has to be applied for a world
// position.
Mtx44 Protoscene_Helper::Get_Bone_Matrix(s32 index) const
{
    if (!m_bone_set || index < 0 || static_cast<u32>(index) >= m_bone_set->Get_Bone_Count())
        return Mtx44::Identity();
    return m_bone_set->Get_Bone_Matrix(static_cast<u32>(index));
}

// Tests only that the attribute is present, whatever its value. out needs room for max_found_nodes
// pointers; matches beyond that are dropped without notice.
void Protoscene_Helper::Find_Node_With_Attribute(u32 attribute, DG_Collection** out, u32& count, bool recursive) const
{
    count = 0;
    Walk_Collections(Get_Root(), recursive, Max_Mesh_Nodes, [&](DG_Collection* node) {
        if (count < max_found_nodes && node->Get_Parameter_List()->Get_Record(attribute))
            out[count++] = node;
    });
}

void Protoscene_Helper::Find_Nodes_By_Attribute(u32 attribute, u32 value, DG_Collection** out, u32& count,
                                                bool recursive) const
{
    count = 0;
    Walk_Collections(Get_Root(), recursive, Max_Mesh_Nodes, [&](DG_Collection* node) {
        const Component_Parameter_Record* record = node->Get_Parameter_List()->Get_Record(attribute);
        // The record is checked for null before its value is read, so asking for value 0 doesn't
        // match nodes that lack the attribute.
        if (count < max_found_nodes && record && record->m_value == value)
            out[count++] = node;
    });
}

DG_Transform* Protoscene_Helper::Find_Tagged_Node(u32 value, bool fall_back_to_root) const
{
    DG_Collection* found[max_found_nodes];
    u32 count = 0;
    Find_Nodes_By_Attribute(Item_Name_Attribute(), value, found, count, true);
    // Only the first match in walk order is considered. If it has no transform, the answer is the
    // same as for no match at all.
    if (count > 0)
        if (DG_Transform* transform = Node_Transform(*found[0]))
            return transform;
    return fall_back_to_root ? m_root_transform.Get() : nullptr;
}

// Each node with an item name becomes one entity, its attribute value serving as the definition
// id, up to max_found_nodes of them. The node's attributes then overwrite the entity's members of
// the same name.
void Protoscene_Helper::Spawn_Node_Entities(Entity_Manager* manager, const Vec2& position, u32 parent_id)
{
    if (!manager)
        return;
    DG_Collection* nodes[max_found_nodes];
    u32 count = 0;
    Find_Node_With_Attribute(Item_Name_Attribute(), nodes, count, true);
    for (u32 n = 0; n < count; ++n) {
        const DG_Collection& node = *nodes[n];
        const u32 definition = Attribute_Value(node, Item_Name_Attribute());
        const DG_Transform* transform = Node_Transform(node);
        const Mtx44 m = transform ? transform->Get_World_Matrix() : Mtx44::Identity();
        // The node's translation is added to position: a node at (2, 1) with position (10, 5)
        // spawns at (12, 6). The angle uses m[4] and m[5], which share one row, so a positive
        // scale of that row cancels out.
        Entity_Base* entity = manager->Create_Entity(definition, {position.x + m.m[12], position.y + m.m[13]},
                                                     std::atan2(m.m[4], m.m[5]), parent_id);
        if (!entity)
            continue;
        Lua_Accessor::Pair pairs[Lua_Accessor::max_copied];
        u32 pair_count = 0;
        entity->Get_Accessor().Copy_Accessors(pairs, pair_count);
        const Component_Parameter_List& list = *node.Get_Parameter_List();
        for (u32 i = 0; i < pair_count; ++i) {
            // A member the node says nothing about keeps the value the entity was created with.
            const Component_Parameter_Record* record = list.Get_Record(pairs[i].m_name_id);
            if (!record)
                continue;
            // Records of other types are skipped, because the copy below takes just the single
            // value word.
            if (record->m_type != 1 && record->m_type != 3 && record->m_type != 6)
                continue;
            // The value word goes in as it is, except that a bool member takes its own byte
            // only, never a word over its neighbours.
            const Lua_Accessor_Record& accessor = *pairs[i].m_accessor;
            if (accessor.m_kind == Lua_Accessor_Record::kind_bool)
                *static_cast<bool*>(accessor.m_address) = record->m_value != 0;
            else
                std::memcpy(accessor.m_address, &record->m_value, sizeof record->m_value);
        }
    }
}
