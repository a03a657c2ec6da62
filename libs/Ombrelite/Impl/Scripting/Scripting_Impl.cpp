// The scripting service: script texts by id, their reads from the stream, starting instances.
#include "Scripting/Scripting_Impl.h"

#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Streamer/Stream_File_Header.h"
#include "Streamer/Streamer.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_Core_Dec_2005::MiniMD5_Id;
using JQZ_ORVO::String;
using JQZ_ORVO::u32;

namespace {

// Keeps script texts in a table by id, fills it from SCRI blocks that a streamer delivers, and
// runs the texts in script instances. A request enters an empty text and puts a read on the
// pending list; Update later moves each arrived text into the table and restarts the registered
// instances that report its id. Requests, instance starts and text look-ups call Update first,
// while Run_Script and Has_Pending_Loads work with the state as it stands.
constexpr u32 k_Script_Buckets = 50;
constexpr u32 k_Tag_SCRI = JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'R', 'I');

// The block is untrusted data: it must be a script block by its own header, and its record and
// its text must lie inside its payload, in order.
bool Read_Script_Block(JQZ_Streamer_Nov_2004::Streamer& streamer, u32 block_id, const Script_Block* block,
                       MiniMD5_Id& id, String& text)
{
    if (streamer.Get_Block_Tag(block_id) != k_Tag_SCRI)
        return false;
    const JQZ_Streamer_Nov_2004::Block_Payload payload = streamer.Get_Block_Payload(block_id);
    const char* begin = reinterpret_cast<const char*>(payload.m_begin);
    const char* end = reinterpret_cast<const char*>(payload.m_end);
    const char* record = reinterpret_cast<const char*>(block);
    // The whole record must fit before m_begin and m_end are read from it, or the checks below
    // would themselves read past the payload.
    if (!begin || record < begin || end - record < static_cast<std::ptrdiff_t>(sizeof(Script_Block)))
        return false;
    const char* text_begin = block->m_begin.Get();
    const char* text_end = block->m_end.Get();
    // Equal pointers pass, so an empty text is valid, and text_end may equal end because both are
    // exclusive.
    if (!text_begin || !text_end || text_begin < begin || text_end > end || text_begin > text_end)
        return false;
    id = block->m_id;
    text.Assign(text_begin, text_end);
    return true;
}

} // namespace

Scripting_Impl::Scripting_Impl() : m_scripts(k_Script_Buckets) {}

Scripting_Impl::~Scripting_Impl() = default;

void Create_Scripting(JQZ_ORVO::Owner_Ptr<Scripting>& out)
{
    out.Reset(new (std::nothrow) Scripting_Impl);
}

// True means that the table has an entry for the id, not that its text has arrived.
bool Scripting_Impl::Request_Script(Stream* stream, MiniMD5_Id id)
{
    Update();
    if (m_scripts.Find(id))
        return true;
    Streaming_Database* database = stream->Get_When_Ready();
    JQZ_ASSERT_MSG(database, "scripts are requested from ready streams");
    if (!database)
        return false;
    // Entered before the manifest look-up, so a later request for the same id returns at the Find
    // above and starts no second read.
    m_scripts.Insert(id, String());
    const JQZ_ORVO::s32 block_id = database->Find(Mani_Script, id);
    // Find gives -1 for an unknown id, and block 0 is the master manifest, so a script's block
    // number starts at 1.
    if (block_id < 1)
        return false;
    JQZ_Streamer_Nov_2004::Streamer* streamer = stream->Get_Streamer();
    // Appended before the block is asked for, so that the handle being filled is the one in the
    // list, which Update polls.
    Pending_Read& read = m_pending_reads.Append(Pending_Read{{}, streamer, static_cast<u32>(block_id)});
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*streamer, read.m_handle, read.m_block_id, k_Tag_SCRI);
    return true;
}

bool Scripting_Impl::Request_Script_By_Name(Stream* stream, const char* name)
{
    return Request_Script(stream, JQZ_Core_Dec_2005::Generate_MiniMD5(name));
}

void Scripting_Impl::Request_Scripts_Of(Stream* stream)
{
    Streaming_Database* database = stream->Get_When_Ready();
    JQZ_ASSERT_MSG(database, "scripts are requested from ready streams");
    if (!database)
        return;
    const Manifest_Entry* begin = nullptr;
    const Manifest_Entry* end = nullptr;
    database->Get_Category_4_Entries(begin, end);
    // Copied first: the requests run arrived scripts, which may reach the stream.
    JQZ_ORVO::Vector<MiniMD5_Id> ids;
    for (const Manifest_Entry* entry = begin; entry != end; ++entry)
        ids.Append(entry->m_id);
    for (MiniMD5_Id id : ids)
        Request_Script(stream, id);
}

// Does not call Update: a block that has arrived but is not yet in the table no longer counts as
// pending, nor does a failed one.
bool Scripting_Impl::Has_Pending_Loads()
{
    for (const Pending_Read& read : m_pending_reads)
        if (!read.m_handle.Value() && !Has_Failed(read))
            return true;
    return false;
}

bool Scripting_Impl::Has_Failed(const Pending_Read& read)
{
    // A refused block never gets an object: waiting for it would keep its set loading for ever.
    return read.m_streamer
        && read.m_streamer->Get_Block_State(read.m_block_id) == JQZ_Streamer_Nov_2004::Block_State_Failed;
}

// Goes through the list by index and reads its size anew each round, because a script run from
// Store_Script may add or take reads. After a take, i stays put, since the last read now fills
// that slot: with A, B, C and i = 0, taking A leaves C, B, and C is looked at next.
void Scripting_Impl::Update()
{
    u32 i = 0;
    while (i < m_pending_reads.Size()) {
        Pending_Read& read = m_pending_reads[i];
        const Script_Block* block = read.m_handle.Get<const Script_Block>();
        if (!block) {
            if (Has_Failed(read)) {
                // Logged before the take, because read refers to the slot that Take_Pending_Read
                // overwrites or removes.
                JQZ_LOG_ERROR("Scripting: script block %u could not be loaded; its text is not used.\n",
                              read.m_block_id);
                Take_Pending_Read(i);
                continue;
            }
            ++i;
            continue;
        }
        // Locals, because neither the slot nor its handle can be relied on once the read is off
        // the list.
        MiniMD5_Id id = 0;
        String text;
        if (Read_Script_Block(*read.m_streamer, read.m_block_id, block, id, text)) {
            // Taken off the list before the scripts run, which may reach this service again.
            Take_Pending_Read(i);
            Store_Script(id, text.Length(), text.C_Str());
        } else {
            JQZ_LOG_ERROR("Scripting: script block %u is damaged; its text is not used.\n", read.m_block_id);
            Take_Pending_Read(i);
        }
    }
}

// Fills the gap with the last read, so the order of the list is not kept and references to its
// slots go stale.
void Scripting_Impl::Take_Pending_Read(u32 i)
{
    if (i + 1 < m_pending_reads.Size())
        m_pending_reads[i] = std::move(m_pending_reads.Back());
    m_pending_reads.Pop_Back();
}

bool Scripting_Impl::Start_Instance(MiniMD5_Id id, Script_Instance* instance)
{
    Script_Instance_Impl* impl = instance->Get_Impl();
    // A missing service doubles as the sign that the instance is not yet registered, which keeps
    // it from entering m_instances twice.
    if (!impl->Get_Service()) {
        impl->Set_Service(this);
        m_instances.Append(instance);
    }
    Update();
    // A copy: the running script may add entries to the table and move its texts.
    const String text = m_scripts.Insert(id, String());
    // The text may still be empty here; when the real one arrives, Store_Script starts the
    // instances that report this id again.
    return impl->Start(id, text.Length(), text.C_Str());
}

bool Scripting_Impl::Start_Instance_By_Name(const char* name, Script_Instance* instance)
{
    return Start_Instance(JQZ_Core_Dec_2005::Generate_MiniMD5(name), instance);
}

void Scripting_Impl::Run_Text(Script_Instance* instance, const String& text, const char* chunk_name)
{
    lua_State* L = instance->Get_Lua_State();
    if (!L)
        return;
    // On failure Lua leaves one error object on the stack in place of the chunk.
    if (luaL_loadbuffer(L, text.C_Str(), text.Length(), chunk_name) != 0) {
        const char* message = lua_tostring(L, -1);
        JQZ_LOG_ERROR("LUA PARSE ERROR: %s\n", message ? message : "(error object is not a string)");
        // Popped only after logging, since message points into the Lua string, which may be
        // collected once it is off the stack.
        lua_pop(L, 1);
        return;
    }
    Lua_Stack_Call(L, 0, LUA_MULTRET);
}

// Unlike Start_Instance, this neither collects arrived blocks nor registers the instance, so a
// text that arrives later is not run because of this call.
void Scripting_Impl::Run_Script(MiniMD5_Id id, Script_Instance* instance)
{
    const String text = m_scripts.Insert(id, String());
    char chunk_name[32];
    // Ids from 0x80000000 up print as negative numbers. The longest name, "script #-2147483648",
    // takes 19 characters and the closing zero, well inside the buffer.
    std::snprintf(chunk_name, sizeof chunk_name, "script #%d", static_cast<int>(id));
    Run_Text(instance, text, chunk_name);
}

void Scripting_Impl::Run_Script_By_Name(const char* name, Script_Instance* instance)
{
    const String text = m_scripts.Insert(JQZ_Core_Dec_2005::Generate_MiniMD5(name), String());
    Run_Text(instance, text, name);
}

void Scripting_Impl::Evaluate_String(const char* text, Script_Instance* instance)
{
    Run_Text(instance, String(text), "evaluated script");
}

String Scripting_Impl::Get_Script_Text(MiniMD5_Id id)
{
    Update();
    // Find rather than Insert: an entry made by merely asking would let Request_Script return true
    // without starting a read.
    const String* text = m_scripts.Find(id);
    return text ? *text : String();
}

void Scripting_Impl::Store_Script(MiniMD5_Id id, u32 length, const char* text)
{
    // Instances start from this local text, not from the table's entry, which a running script may
    // move by adding others.
    String stored(text, text + length);
    String* entry = m_scripts.Find(id);
    if (entry)
        *entry = stored;
    else
        m_scripts.Insert(id, stored);
    // By index: a restarted script may end instances, which leave this list.
    for (u32 i = 0; i < m_instances.Size(); ++i) {
        Script_Instance_Impl* impl = m_instances[i]->Get_Impl();
        if (impl->Get_Script_Id() == id)
            impl->Start(id, stored.Length(), stored.C_Str());
    }
}

// Does nothing for an instance that is not listed. The last instance takes the freed place, so the
// order changes.
void Scripting_Impl::Remove_Instance(Script_Instance* instance)
{
    for (u32 i = 0; i < m_instances.Size(); ++i)
        if (m_instances[i] == instance) {
            m_instances[i] = m_instances.Back();
            m_instances.Pop_Back();
            return;
        }
}

} // namespace JQZ_Ombrelite_Jul_2007
