// Scripting_Impl: the scripting service's texts, pending reads and started instances.
#pragma once

#include "Scripting/Scripting.h"

#include "DS/Id_Hash_Map.h"
#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Texts are kept for the whole run; an empty text stands for a script requested and not yet
/// arrived, or not listed.
class Scripting_Impl final : public Scripting {
public:
    Scripting_Impl();
    ~Scripting_Impl() override;

    bool Request_Script(Stream* stream, JQZ_Core_Dec_2005::MiniMD5_Id id) override;
    bool Request_Script_By_Name(Stream* stream, const char* name) override;
    void Request_Scripts_Of(Stream* stream) override;
    bool Has_Pending_Loads() override;
    bool Start_Instance(JQZ_Core_Dec_2005::MiniMD5_Id id, Script_Instance* instance) override;
    bool Start_Instance_By_Name(const char* name, Script_Instance* instance) override;
    void Run_Script(JQZ_Core_Dec_2005::MiniMD5_Id id, Script_Instance* instance) override;
    void Run_Script_By_Name(const char* name, Script_Instance* instance) override;
    void Evaluate_String(const char* text, Script_Instance* instance) override;
    void Update() override;

    /// After Update, a copy of the id's text (empty when unknown).
    JQZ_ORVO::String Get_Script_Text(JQZ_Core_Dec_2005::MiniMD5_Id id);
    /// Stores text (length bytes) under id and restarts every instance running that id.
    void Store_Script(JQZ_Core_Dec_2005::MiniMD5_Id id, JQZ_ORVO::u32 length, const char* text);
    /// Forgets instance (the last one takes its place).
    void Remove_Instance(Script_Instance* instance);

private:
    // Removes pending read i (the last takes its place), releasing its handle.
    void Take_Pending_Read(JQZ_ORVO::u32 i);
    // Loads and runs text in instance's state under chunk_name; errors are logged.
    void Run_Text(Script_Instance* instance, const JQZ_ORVO::String& text, const char* chunk_name);

    // A requested block with what checking its bounds needs.
    struct Pending_Read {
        JQZ_Streamer_Nov_2004::Resource_Handle m_handle;
        JQZ_Streamer_Nov_2004::Streamer* m_streamer;
        JQZ_ORVO::u32 m_block_id;
    };

    static bool Has_Failed(const Pending_Read& read);

    JQZ_ORVO::Vector<Script_Instance*> m_instances;
    JQZ_ORVO::Vector<Pending_Read> m_pending_reads;
    JQZ_ORVO::Id_Hash_Map<JQZ_ORVO::String> m_scripts;
};

} // namespace JQZ_Ombrelite_Jul_2007
