// The component factory: scene descriptions ('SCNE' blocks) built into collections and nodes.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Engine/DG_Collection.h"
#include "Engine/Scene_Stream.h"

#include <map>

namespace JQZ_Ombrelite_Jul_2007 {

class Level;

/// The object of a 'SCNE' block (read only through checked offsets): +0 the root node's stream
/// reference, +28 eight static-grid block ids.
struct Scene_Desc;

/// One typed entry of a description node.
struct Scene_Desc_Entry {
    JQZ_ORVO::u32 m_kind;  ///< entry kind
    JQZ_ORVO::u32 m_value; ///< a stream reference for kinds 2 and 103 (Stream_Pointer), a number otherwise
};

/// Entry kinds the builder itself handles.
enum Scene_Entry_Kind : JQZ_ORVO::u32 {
    Scene_Entry_None = 1,
    Scene_Entry_Child = 2,
    Scene_Entry_Parameters = 50,
    Scene_Entry_Item = 103,
    Scene_Entry_Wrapped = 111,
    Scene_Entry_Geometry = 200,
};

/// Makes the component of one entry kind.
class DG_Component_Factory : public JQZ_ORVO::Ref_Counted {
public:
    /// The node for one entry, or null.
    virtual void Create(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, Level* level, JQZ_ORVO::u32 kind,
                        JQZ_ORVO::u32 value, JQZ_ORVO::u32 collection_id, JQZ_ORVO::u32 scene_data_id) = 0;
};

/// A factory that makes nothing: kinds whose components this engine does not build yet.
class Null_DG_Component_Factory final : public DG_Component_Factory {
public:
    void Create(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream&, Level*, JQZ_ORVO::u32, JQZ_ORVO::u32,
                JQZ_ORVO::u32, JQZ_ORVO::u32) override
    {
        out.Reset();
    }
};

/// A level's scene builder.
class DG_Factory {
public:
    virtual ~DG_Factory() = default;
    /// Builds scene for level and hands back its root collection (null when the scene has no
    /// root or is not a loaded, well-formed 'SCNE' object). The root's transform gets placement
    /// and, with a parent, follows the parent's transform.
    virtual void Build(JQZ_ORVO::Owner_Ptr<DG_Collection>& out, Scene_Stream& stream, Level* level,
                       const Scene_Desc* scene, const JQZ_ORVO::Mtx44* placement, const DG_Collection* parent,
                       bool register_static_grids) = 0;
    /// The factory for kind (replacing and releasing an earlier one).
    virtual void Register_Factory(JQZ_ORVO::u32 kind, JQZ_ORVO::Ref_Ptr<DG_Component_Factory> factory) = 0;
};

/// The only scene builder.
class DG_Factory_Impl final : public DG_Factory {
public:
    void Build(JQZ_ORVO::Owner_Ptr<DG_Collection>& out, Scene_Stream& stream, Level* level, const Scene_Desc* scene,
               const JQZ_ORVO::Mtx44* placement, const DG_Collection* parent, bool register_static_grids) override;
    void Register_Factory(JQZ_ORVO::u32 kind, JQZ_ORVO::Ref_Ptr<DG_Component_Factory> factory) override;

private:
    struct Build_State;
    JQZ_ORVO::Owner_Ptr<DG_Collection> Build_Node(Build_State& state, JQZ_ORVO::Stream_Ref node, bool with_scene_data,
                                                  JQZ_ORVO::u32 depth);

    Level* m_level = nullptr;
    Scene_Data_Node* m_scene_data = nullptr;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Ref_Ptr<DG_Component_Factory>> m_factories;
};

/// A new scene builder.
JQZ_ORVO::Owner_Ptr<DG_Factory> Create_DG_Factory();

/// Called with a copy of the node's matrix, its entry count, its first entry and the context.
using Scene_Node_Visitor = void (*)(const JQZ_ORVO::Mtx44& matrix, JQZ_ORVO::u32 entry_count,
                                    const Scene_Desc_Entry* entries, void* context);

/// Visits the description node at node inside payload when it is well formed; false otherwise.
bool Visit_Scene_Node(const Block_Payload& payload, const void* node, Scene_Node_Visitor visitor, void* context);

/// The scene's payload when scene is a loaded 'SCNE' object of stream big enough for its fixed
/// part; false otherwise.
bool Find_Scene_Payload(const Scene_Stream& stream, const Scene_Desc* scene, Block_Payload& out);

/// Appends, depth first in entry order, the value of every entry of kind and the world matrix of its
/// node (its own placement, then each parent's).
void Collect_Scene_Items_Of_Type(const Scene_Stream& stream, const Scene_Desc& scene, JQZ_ORVO::u32 kind,
                                 JQZ_ORVO::Vector<JQZ_ORVO::u32>& values, JQZ_ORVO::Vector<JQZ_ORVO::Mtx44>& matrices);

} // namespace JQZ_Ombrelite_Jul_2007
