// Resource_Set and Resource_Manager: groups of stream assets requested, loaded and fetched together.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Component_Interface.h"
#include "Streamer/Streamer.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Stream;

/// Manifest types a set requests under; their names appear in log lines.
enum Resource_Type : JQZ_ORVO::u32 {
    Resource_Scene = 0,
    Resource_Protoscene = 1,
    Resource_Sound = 2,
    Resource_Font = 3,
    Resource_Script = 4,
    Resource_Particle = 5,
    Resource_Genmesh = 6,
    Resource_Fullscreen_Effect = 7,
    Resource_Anim_Script = 8,
    Resource_Raw_Data = 9,
    Resource_Blend_Anim = 10,
    Resource_Bone_Anim = 11,
    Resource_Effect_Shader = 12, ///< the full-screen effect shaders as the game requests them
    Resource_Unnamed_13 = 13,
    Resource_Both_Scene_Manifests = 14,
};

/// The name of a type in log lines ("Unknown" for 12, 13 and any other number).
const char* Resource_Type_Name(JQZ_ORVO::u32 type);
/// The block tag a type is requested with (0: none).
JQZ_ORVO::u32 Resource_Type_Tag(JQZ_ORVO::u32 type);

/// Turns the game's small resource numbers into file ids.
class Resource_Mapper : public JQZ_ORVO::Ref_Counted {
public:
    /// The file id of resource number index.
    virtual JQZ_ORVO::u32 Map(JQZ_ORVO::u32 index) = 0;
};

/// Expands to the six operations of one kind of resource.
#define JQZ_RESOURCE_SET_GROUP(Kind, type)                                                           \
    /** Requests resource number index of this kind. */                                              \
    void Request_##Kind##_By_Index(JQZ_ORVO::u32 index) { Load(type, Map_Index(index)); }            \
    /** Requests the file id of this kind. */                                                        \
    void Request_##Kind(JQZ_ORVO::u32 file_id) { Load(type, file_id); }                              \
    /** A handle on the object of resource number index, wherever it was requested. */               \
    void Get_##Kind##_By_Index(JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 index)     \
    {                                                                                                \
        Get(type, out, Map_Index(index));                                                            \
    }                                                                                                \
    /** A handle on the object of the file id, wherever it was requested. */                         \
    void Get_##Kind(JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 file_id)              \
    {                                                                                                \
        Get(type, out, file_id);                                                                     \
    }                                                                                                \
    /** A handle on resource number index when this set requested it, else empty. */                \
    void Find_##Kind##_By_Index(JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 index)    \
    {                                                                                                \
        Find(type, out, Map_Index(index));                                                           \
    }                                                                                                \
    /** A handle on the file id when this set requested it, else empty. */                          \
    void Find_##Kind(JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 file_id)             \
    {                                                                                                \
        Find(type, out, file_id);                                                                    \
    }

/// A set of assets registered under its set id. Requests never undo; releasing the set lets
/// the streamer collect its blocks. Main thread only.
class Resource_Set : public Component_Interface_Base<Resource_Set>, public JQZ_ORVO::Ref_Counted {
public:
    JQZ_RESOURCE_SET_GROUP(Scene, Resource_Both_Scene_Manifests)
    JQZ_RESOURCE_SET_GROUP(Blend_Anim, Resource_Blend_Anim)
    JQZ_RESOURCE_SET_GROUP(Font, Resource_Font)
    JQZ_RESOURCE_SET_GROUP(Raw_Data, Resource_Raw_Data)
    JQZ_RESOURCE_SET_GROUP(Particle, Resource_Particle)
    JQZ_RESOURCE_SET_GROUP(Fullscreen_Effect, Resource_Effect_Shader)
    JQZ_RESOURCE_SET_GROUP(Anim_Script, Resource_Anim_Script)
    JQZ_RESOURCE_SET_GROUP(Bone_Anim, Resource_Bone_Anim)

    /// Request_Script of resource number index.
    void Request_Script_By_Index(JQZ_ORVO::u32 index) { Request_Script(Map_Index(index)); }
    /// Asks the scripting service to read the script with the file id from this set's stream.
    virtual void Request_Script(JQZ_ORVO::u32 file_id) = 0;
    /// Requests the block of the file id in the type's manifest (at most once per set).
    virtual void Load(JQZ_ORVO::u32 type, JQZ_ORVO::u32 file_id) = 0;
    /// A handle on the file id's object (not recorded in the set); empty when the manifest lacks it.
    virtual void Get(JQZ_ORVO::u32 type, JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 file_id) = 0;
    /// Get, but only for blocks this set requested; empty otherwise, and no log line.
    virtual void Find(JQZ_ORVO::u32 type, JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 file_id) = 0;
    /// True until the first request.
    virtual bool Nothing_Requested() const = 0;
    /// True while something requested is not there yet.
    virtual bool Is_Loading() const = 0;
    /// Clears the loading flag once every request has its object (the step is not used).
    virtual void Update(float time_step) = 0;
    /// The mapper's file id of resource number index.
    virtual JQZ_ORVO::u32 Map_Index(JQZ_ORVO::u32 index) = 0;
};

#undef JQZ_RESOURCE_SET_GROUP

/// Creates a set registered under set_id on stream with mapper (both shared) into out.
void Create_Resource_Set(JQZ_ORVO::Ref_Ptr<Resource_Set>& out, JQZ_ORVO::u32 set_id,
                         JQZ_ORVO::Ref_Ptr<Stream> stream, JQZ_ORVO::Ref_Ptr<Resource_Mapper> mapper);

/// Finds sets by id, tells whether any is loading and updates them all. Main thread only.
class Resource_Manager : public JQZ_ORVO::Global_Singleton<Resource_Manager> {
public:
    /// The first registered set with the id, or empty.
    virtual void Get_Set(JQZ_ORVO::Ref_Ptr<Resource_Set>& out, JQZ_ORVO::u32 set_id) = 0;
    /// True when any registered set is loading.
    virtual bool Any_Set_Loading() = 0;
    /// Updates every registered set in ascending set id order.
    virtual void Update_All(float time_step) = 0;
};

/// Creates the manager into out; it becomes the global instance.
void Create_Resource_Manager(JQZ_ORVO::Owner_Ptr<Resource_Manager>& out);

} // namespace JQZ_Ombrelite_Jul_2007
