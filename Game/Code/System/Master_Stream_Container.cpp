// Master_Stream_Container: stream entries, loader failure watch and the genmesh block of stream 0.
#include "System/Master_Stream_Container.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Streamer/Stream_File_Header.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace JQZ_Streamer_Nov_2004;

namespace {

// Keeps the open data files in a fixed array and moves each entry between opening, ready and
// failed. Update runs a stream, checks its loader and then acts on the resulting state;
// Update_Opening decides when an entry is ready. Index 0 is special: it supplies the genmesh block
// that all entries wait for, and its failure is permanent. Entries are never removed, so an index
// stays valid for the container's lifetime.
constexpr u32 Tag_GEND = Make_Tag('G', 'E', 'N', 'D');

// A loader waiting to retry (2) or failed (3).
bool Loader_Failed(Streamer* streamer)
{
    const u32 state = streamer->Get_Loader_State();
    return state == 2 || state == Streamer_Loader_Failed;
}

} // namespace

Master_Stream_Container::Master_Stream_Container() { Open_Stream(Master_Stream_Path, "Master Stream"); }

Master_Stream_Container::~Master_Stream_Container()
{
    JQZ_LOG("Freeing stream resources.");
    // The genmesh block belongs to stream 0, so its handle is dropped while that stream is still
    // held.
    m_genmesh.Reset();
    // Testing before the decrement lets the unsigned index run from 63 down to 0 and stop there.
    for (u32 i = Max_Streams; i-- > 0;)
        m_entries[i].m_stream.Reset();
}

s32 Master_Stream_Container::Open_Stream(const char* path, const char* name)
{
    const s32 found = Find_Stream(path);
    if (found >= 0) {
        Streamer* streamer = m_entries[found].m_stream->Get_Streamer();
        // Waking the loader leaves the entry's state alone; a later Update restores it once the
        // loader no longer reports failure, except for stream 0.
        if (Loader_Failed(streamer))
            streamer->Wake_Loader();
        return found;
    }
    if (m_count == Max_Streams) {
        JQZ_LOG_ERROR("Cannot open stream '%s': all %u stream entries are in use.", path ? path : "",
                      static_cast<unsigned>(Max_Streams));
        return -1;
    }
    Entry& entry = m_entries[m_count];
    entry.m_stream = Create_Stream(String(path));
    entry.m_state = Stream_Opening;
    entry.m_saved_state = Stream_Opening;
    entry.m_path = path;
    entry.m_name = name;
    entry.m_stream->Open();
    // The count grows only after the entry is filled, so loops up to m_count meet no entry without
    // a stream.
    return static_cast<s32>(m_count++);
}

s32 Master_Stream_Container::Find_Stream(const char* path) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_entries[i].m_path == path)
            return static_cast<s32>(i);
    return -1;
}

void Master_Stream_Container::Get_Stream(Ref_Ptr<Stream>& out, u32 index) const
{
    out.Reset(index < m_count ? m_entries[index].m_stream.Get() : nullptr);
}

s32 Master_Stream_Container::Get_Stream_State(u32 index) const
{
    JQZ_ASSERT(index < m_count);
    return index < m_count ? m_entries[index].m_state : Stream_Failed;
}

Streaming_Database* Master_Stream_Container::Get_Stream_Ready(u32 index) const
{
    return index < m_count ? m_entries[index].m_stream->Get_When_Ready() : nullptr;
}

void Master_Stream_Container::Garbage_Collect()
{
    JQZ_LOG("### STREAMER GARBAGE COLLECT ###");
    for (u32 i = 0; i < m_count; ++i)
        m_entries[i].m_stream->Get_Streamer()->Garbage_Collect();
}

void Master_Stream_Container::Update()
{
    for (u32 i = 0; i < m_count; ++i) {
        Entry& entry = m_entries[i];
        Streamer* streamer = entry.m_stream->Get_Streamer();
        // Runs before the check below, so a failure that shows up in this step is noticed in the
        // same step.
        entry.m_stream->Update();
        // Skipping entries already failed protects m_saved_state: a second pass would overwrite it
        // with Stream_Failed, and the entry could never return to its earlier state.
        if (entry.m_state != Stream_Failed && Loader_Failed(streamer)) {
            JQZ_LOG("Stream failure detected (id:%d)", static_cast<int>(i));
            entry.m_saved_state = entry.m_state;
            entry.m_state = Stream_Failed;
        }
        switch (entry.m_state) {
        case Stream_Opening:
            Update_Opening(i);
            break;
        case Stream_Failed:
            // The master stream's failure is final: the game cannot go on without its data.
            if (i != 0 && !Loader_Failed(streamer))
                entry.m_state = entry.m_saved_state;
            break;
        default:
            break;
        }
    }
}

void Master_Stream_Container::Update_Opening(u32 index)
{
    Entry& entry = m_entries[index];
    Streaming_Database* database = entry.m_stream->Get_When_Ready();
    if (!database)
        return;
    // Stream 0 repeats this on each Update until the handle is filled, then skips it.
    if (index == 0 && !m_genmesh.Value()) {
        Streamer* streamer = entry.m_stream->Get_Streamer();
        const s32 block = database->Get_Genmesh_Index();
        // Without its genmesh data the master stream never becomes ready: a broken data file is
        // reported as a failed stream rather than waited for forever.
        if (block < 0 || streamer->Get_Block_State(static_cast<u32>(block)) == Block_State_Failed) {
            JQZ_LOG_ERROR(block < 0 ? "Stream %d has no genmesh data." : "Stream %d: its genmesh data is damaged.",
                          static_cast<int>(index));
            entry.m_saved_state = entry.m_state;
            entry.m_state = Stream_Failed;
            return;
        }
        Get_Typed_Block(*streamer, m_genmesh, static_cast<u32>(block), Tag_GEND);
    }
    // An empty handle leaves the entry opening for the next Update. The test applies to every
    // index, so a later stream with its database in place still waits for the genmesh data of
    // stream 0.
    if (m_genmesh.Value())
        entry.m_state = Stream_Ready;
}

s32 Master_Stream_Container::Leaderboard_Number_Table(u32 index)
{
    static const s32 table[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    JQZ_ASSERT(index < 15);
    // An index of 15 or more gives 0, the same value as entry 0.
    return index < 15 ? table[index] : 0;
}
