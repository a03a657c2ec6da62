// Scripting: the engine's one owner of script texts, which starts and feeds script instances.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Mem/Stream_Arena.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Core/MiniMD5.h"
#include "Streaming/Stream.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Script_Instance;

/// The object of a loaded 'SCRI' block (its payload): the script's id and its text [begin, end),
/// two payload offsets made stream references by the block's relocations.
struct Script_Block {
    JQZ_Core_Dec_2005::MiniMD5_Id m_id;        ///< id under which the text is stored
    JQZ_ORVO::Stream_Ptr<const char> m_begin; ///< first byte of the Lua source
    JQZ_ORVO::Stream_Ptr<const char> m_end;   ///< one past the last byte
};

static_assert(sizeof(Script_Block) == 12, "a script block is {id, text start, text end}");

/// The scripting service (one per run, a global singleton). Main thread only.
class Scripting : public JQZ_ORVO::Global_Singleton<Scripting> {
public:
    /// Frees the texts and the pending reads; instances are not touched.
    ~Scripting() override = default;
    /// Queues the read of a script from a ready stream; true when it is known already or was
    /// queued, false when the manifest does not list it (or the stream is not ready).
    virtual bool Request_Script(Stream* stream, JQZ_Core_Dec_2005::MiniMD5_Id id) = 0;
    /// Request_Script with the minimd5 id of name.
    virtual bool Request_Script_By_Name(Stream* stream, const char* name) = 0;
    /// Requests every script the stream's manifest lists.
    virtual void Request_Scripts_Of(Stream* stream) = 0;
    /// True while a queued read has not completed.
    virtual bool Has_Pending_Loads() = 0;
    /// Starts instance with the script's text (empty until it arrives); true when it ran cleanly.
    virtual bool Start_Instance(JQZ_Core_Dec_2005::MiniMD5_Id id, Script_Instance* instance) = 0;
    /// Start_Instance with the minimd5 id of name.
    virtual bool Start_Instance_By_Name(const char* name, Script_Instance* instance) = 0;
    /// Runs the script's stored text inside instance's state (chunk "script #<id>").
    virtual void Run_Script(JQZ_Core_Dec_2005::MiniMD5_Id id, Script_Instance* instance) = 0;
    /// Runs the named script's stored text inside instance's state (chunk name = name).
    virtual void Run_Script_By_Name(const char* name, Script_Instance* instance) = 0;
    /// Runs a zero-terminated text inside instance's state (chunk "evaluated script").
    virtual void Evaluate_String(const char* text, Script_Instance* instance) = 0;
    /// Takes every arrived script out of the pending reads into the table.
    virtual void Update() = 0;
};

/// Creates the service into out; it becomes the singleton.
void Create_Scripting(JQZ_ORVO::Owner_Ptr<Scripting>& out);

} // namespace JQZ_Ombrelite_Jul_2007
