// Mesh batches: records of prepared objects that game code fills, filed into the sorter per view.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Engine/Scene_Stream.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/Tridex_Object_Source.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// One element of a batch, laid out by its user around the two fields the batch reads.
struct Mesh_Batch_Record {
    JQZ_ORVO::u8 user_data[64];
    Tridex_Object* object; ///< null ends the batch
    JQZ_ORVO::u32 slot;    ///< render slot
    JQZ_ORVO::u8 user_tail[8];
};

static_assert(offsetof(Mesh_Batch_Record, object) == 64, "the object follows 64 bytes of the user's");
static_assert(sizeof(Mesh_Batch_Record) == JQZ_ORVO::By_Pointer_Size(80, 88), "a batch record");

/// A range of records owned by the batch's user; the batch only points at them.
class Mesh_Batch {
public:
    /// The records [first, end).
    virtual void Set_Records(Mesh_Batch_Record* first, Mesh_Batch_Record* end) = 0;
    /// Leaves its manager.
    virtual ~Mesh_Batch() = default;
};

/// An object source of a scene that files the objects of its batches into every view pass.
class Mesh_Batch_Manager : public Tridex_Object_Source {
public:
    /// Collection: batches from the newest to the oldest, each from its first record up to its end
    /// or its first record without an object, filed with key 0 into the record's slot.
    void Process(const View_Setup& view, Tridex_Object_Processor& processor) override = 0;
    /// A render object bound to the 'MESH' block that the 'GEOM' block geometry_id names (its word
    /// at byte 28); null when the geometry block is missing or too short.
    virtual void Load_Mesh_Object(JQZ_ORVO::Owner_Ptr<Tridex_Object>& out, Scene_Stream& stream,
                                  JQZ_ORVO::u32 geometry_id) = 0;
    /// A new, empty batch appended to this manager's list; deleting it unlinks it.
    virtual void Create_Mesh_Batch(JQZ_ORVO::Owner_Ptr<Mesh_Batch>& out) = 0;
};

/// A new manager without batches (the buffer size is not used).
JQZ_ORVO::Ref_Ptr<Mesh_Batch_Manager> Create_Mesh_Batch_Manager(JQZ_ORVO::u32 buffer_size);

} // namespace JQZ_Ombrelite_Jul_2007
