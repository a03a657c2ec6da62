// Scene mesh nodes: the static meshes of one scene item, following their collection's transform.
#pragma once

#include "Engine/DG_Transform.h"
#include "Scenery/Normal_Object_Scene.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A mesh node, registered under the id of the collection that holds it.
class Tridex_Mesh_Node : public DG_Node, public Component_Interface_Base<Tridex_Mesh_Node> {
public:
    /// Joins the graph of system_id.
    explicit Tridex_Mesh_Node(JQZ_ORVO::u32 system_id) : DG_Node(system_id) {}
    ~Tridex_Mesh_Node() override = default;
    /// Hides (takes every object out of its partition) or shows the node.
    virtual void Set_Hidden(bool hidden) = 0;
    /// Sets the world matrix and moves the objects at once.
    virtual void Set_World_Matrix(const JQZ_ORVO::Mtx44& m) = 0;
    /// Colour vectors for all objects (kept by pointer).
    virtual void Set_Colors(const float* first, const float* second) = 0;
    /// The owner word of every object.
    virtual void Set_Object_Word(JQZ_ORVO::u32 word) = 0;
    /// Not supported: reports an assertion.
    virtual void Unsupported_1() = 0;
    /// The sort bias of every object.
    virtual void Set_Sort_Bias(float bias) = 0;
    /// Not supported: reports an assertion.
    virtual void Unsupported_2() = 0;
    /// The render slot of every object.
    virtual void Set_Render_Slot(JQZ_ORVO::u8 slot) = 0;
    /// The local bounds.
    virtual void Get_Local_Bounds(AA_Box& out) const = 0;
    /// Stores the local bounds; world bounds follow at the next update.
    virtual void Set_Local_Bounds(const AA_Box& box) = 0;
};

/// One object's partition and whether the object is in it.
struct Mesh_Registration {
    Object_Partition_Ref m_partition; ///< the object's partition
    Tridex_Object* m_registered;      ///< the object while it is in the partition, else null
};

/// The node's state; the object and registration arrays live in the derived node.
class Tridex_Mesh_Node_Impl_ST : public Tridex_Mesh_Node {
public:
    void Set_Parent(const Weak_Handle<DG_Transform>& parent) override;
    ~Tridex_Mesh_Node_Impl_ST() override;
    void Update(float dt) override;
    void Set_Hidden(bool hidden) override;
    void Set_World_Matrix(const JQZ_ORVO::Mtx44& m) override;
    void Set_Colors(const float* first, const float* second) override;
    void Set_Object_Word(JQZ_ORVO::u32 word) override;
    void Unsupported_1() override;
    void Set_Sort_Bias(float bias) override;
    void Unsupported_2() override;
    void Set_Render_Slot(JQZ_ORVO::u8 slot) override;
    void Get_Local_Bounds(AA_Box& out) const override { out = m_local_bounds; }
    void Set_Local_Bounds(const AA_Box& box) override
    {
        m_local_bounds = box;
        m_seen_parent = nullptr; // the next update places the new bounds
    }

    /// The world matrix.
    const JQZ_ORVO::Mtx44& Get_World_Matrix() const { return m_world; }
    /// The world bounds.
    const AA_Box& Get_World_Bounds() const { return m_world_bounds; }
    /// Number of objects.
    JQZ_ORVO::u32 Get_Object_Count() const { return static_cast<JQZ_ORVO::u32>(m_objects_end - m_objects); }
    /// Object i.
    Tridex_Object* Get_Object(JQZ_ORVO::u32 i) const { return m_objects[i]; }
    /// True while hidden.
    bool Is_Hidden() const { return m_hidden; }

protected:
    /// Joins the graph and registers under collection_id; the arrays (count entries) belong to the
    /// derived node, which fills them with Build once they are constructed.
    Tridex_Mesh_Node_Impl_ST(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 collection_id, const Resource_Handle& geom,
                             JQZ_ORVO::u32 count, Tridex_Object** objects, Mesh_Registration* registrations);
    /// Makes the objects of the checked 'GEOM' record and files them.
    void Build(Scene_Stream& stream, Normal_Object_Scene& scene, const JQZ_ORVO::u8* record);
    /// Leaves the registry, takes the objects out of their partitions and deletes them; the derived
    /// node runs it while its arrays still exist.
    void Destroy();

private:
    void Move_Objects();

    Weak_Handle<DG_Transform> m_parent;
    JQZ_ORVO::Mtx44 m_world = JQZ_ORVO::Mtx44::Identity();
    AA_Box m_world_bounds{};
    AA_Box m_local_bounds{};
    // The parent and its world stamp the last update placed the objects by (null: none yet).
    const DG_Transform* m_seen_parent = nullptr;
    JQZ_ORVO::u64 m_seen_parent_stamp = 0;
    Tridex_Object** m_objects;
    Tridex_Object** m_objects_end;
    Mesh_Registration* m_registrations;
    Mesh_Registration* m_registrations_end;
    bool m_hidden = false;
    const float* m_first_color = nullptr;
    const float* m_second_color = nullptr;
    Resource_Handle m_geom;
};

/// A scene mesh of exactly N meshes: the arrays are part of the node (one allocation).
template <JQZ_ORVO::u32 N>
class Tridex_Scene_Mesh_Impl_T final : public Tridex_Mesh_Node_Impl_ST {
public:
    Tridex_Scene_Mesh_Impl_T(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 collection_id, Scene_Stream& stream,
                             Normal_Object_Scene& scene, const Resource_Handle& geom, const JQZ_ORVO::u8* record)
        : Tridex_Mesh_Node_Impl_ST(system_id, collection_id, geom, N, m_object_array, m_registration_array)
    {
        Build(stream, scene, record);
    }
    ~Tridex_Scene_Mesh_Impl_T() override { Destroy(); }

private:
    Tridex_Object* m_object_array[N] = {};
    Mesh_Registration m_registration_array[N];
};

/// Most meshes one scene mesh node holds.
constexpr JQZ_ORVO::u32 Max_Scene_Mesh_Count = 11;

/// A node for the 'GEOM' block geom_id of stream in the graph of system_id under collection_id,
/// its objects filed in scene; null for no meshes, too many, or a missing or malformed block.
void Create_Tridex_Scene_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, JQZ_ORVO::u32 system_id, Scene_Stream& stream,
                              Normal_Object_Scene& scene, JQZ_ORVO::u32 geom_id, JQZ_ORVO::u32 collection_id);

/// The mesh node registered under id, or null.
Tridex_Mesh_Node* Find_Tridex_Mesh_Node(JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007
