// The streamer: turns block ids of the stream file into live objects published to binding maps.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "DS/Id_Binding_Map.h"
#include "String/String.h"
#include "Streamer/Block_Manager.h"

namespace JQZ_Streamer_Nov_2004 {

/// A handle on a block's object: null until the object exists.
using Resource_Handle = JQZ_ORVO::Binding_Handle;

/// Block states of Streamer::Get_Block_State.
enum Block_State : JQZ_ORVO::u32 {
    Block_State_Loading = 0, ///< units still arriving
    Block_State_Ready = 1,   ///< finished (object published)
    Block_State_Waiting = 2, ///< all units in; waiting for dependencies or unpacking
    Block_State_Unknown = 3, ///< never requested, or released
    Block_State_Failed = 4,  ///< refused: damaged, or a dependency failed; never published
};

/// Loader states of Streamer::Get_Loader_State.
enum Streamer_Loader_State : JQZ_ORVO::u32 {
    Streamer_Loader_Reading = 0, ///< reading a window
    Streamer_Loader_Idle = 1,    ///< not reading
    Streamer_Loader_Failed = 3,  ///< the file could not be opened or read, or is invalid
};

/// Counters of Streamer::Get_Statistics.
struct Streamer_Statistics {
    JQZ_ORVO::u32 m_loading;         ///< records waiting for units
    JQZ_ORVO::u32 m_waiting;         ///< records waiting for dependencies or unpacking
    JQZ_ORVO::u32 m_live_records;    ///< records in use
    JQZ_ORVO::u32 m_pending_requests; ///< loader requests not yet served
    JQZ_ORVO::u32 m_posted_requests; ///< loader requests posted
    JQZ_ORVO::u32 m_loader_idle;     ///< a loader counter that stays 0
    JQZ_ORVO::u32 m_referenced;      ///< records requested and not released
    JQZ_ORVO::u32 m_bytes_copied;    ///< header and payload bytes taken from stream buffers
    JQZ_ORVO::u8 m_loader_reading;   ///< the loader is reading a window
};

/// The streamer of one stream file. Every operation runs on the main thread.
class Streamer {
public:
    virtual ~Streamer() = default;
    /// A Block_State.
    virtual JQZ_ORVO::u32 Get_Block_State(JQZ_ORVO::u32 block_id) = 0;
    /// An empty pointer.
    virtual void* Get_Null_Stream() = 0;
    /// A Streamer_Loader_State.
    virtual JQZ_ORVO::u32 Get_Loader_State() = 0;
    /// Lets a failed loader try again.
    virtual void Wake_Loader() = 0;
    /// Takes arrived units, finishes blocks and publishes their objects; every logic step.
    virtual void Update() = 0;
    /// The manager of blocks with the tag (replacing an earlier one).
    virtual void Install_Block_Manager(JQZ_ORVO::u32 tag, JQZ_ORVO::Ref_Ptr<Block_Manager> manager) = 0;
    /// The binding map that receives objects of blocks with the tag (the streamer owns it).
    virtual void Install_Listener(JQZ_ORVO::u32 tag, JQZ_ORVO::Owner_Ptr<JQZ_ORVO::Id_Binding_Map> bindings) = 0;
    /// Releases every referenced block that no handle watches any more.
    virtual void Garbage_Collect() = 0;
    /// Fills the counters.
    virtual void Get_Statistics(Streamer_Statistics& out) = 0;
    /// Requests a block; its object appears under block_id in the returned map.
    virtual JQZ_ORVO::Id_Binding_Map& Get_Block(JQZ_ORVO::u32 block_id, JQZ_ORVO::u32 expected_tag) = 0;
    /// The unpacked payload of a finished block whose object is its payload ({null, null} otherwise:
    /// a manager that makes another object may already have freed it), for checking its bounds.
    virtual Block_Payload Get_Block_Payload(JQZ_ORVO::u32 block_id) = 0;
    /// The tag in the block's own header (0 until its header has arrived); a request's tag is
    /// only where it asks for the object, never what the block is.
    virtual JQZ_ORVO::u32 Get_Block_Tag(JQZ_ORVO::u32 block_id) = 0;
};

/// A streamer of the file (its loader and unpack thread start at once); default_manager takes
/// every block whose tag has no manager of its own.
JQZ_ORVO::Owner_Ptr<Streamer> Create_Streamer(const JQZ_ORVO::String& file_name,
                                              JQZ_ORVO::Ref_Ptr<Block_Manager> default_manager);

/// Requests a block and links handle to it; the handle's value is the object once it exists.
void Get_Typed_Block(Streamer& streamer, Resource_Handle& handle, JQZ_ORVO::u32 block_id, JQZ_ORVO::u32 tag);

} // namespace JQZ_Streamer_Nov_2004
