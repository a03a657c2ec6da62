// The streamer: copies blocks out of stream buffers, checks them, fixes them up and publishes them.
#include "Streamer_Impl.h"

#include "Dependency_Cycles.h"
#include "Core/Log.h"
#include "Mem/Aligned_Alloc.h"
#include "Mem/Stream_Arena.h"
#include "Thread/Thread_Starter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace JQZ_Streamer_Nov_2004 {

using namespace JQZ_ORVO;

namespace {

// Turns block ids into finished objects. Get_Block creates a record and asks the loader for its
// units; Update copies arriving units out of the stream buffers, which also requests the
// dependencies named in the header. A complete block waits until its dependencies have objects, is
// unpacked on a worker if compressed, then has its fix-ups applied and gets its object from its
// manager. m_loading and m_waiting hold the records in those stages, and a refused block leaves
// both but keeps its record. References from callers and dependent blocks keep a record alive;
// Garbage_Collect gives up those of the callers.
constexpr u32 Max_Pages = 16;
// A sanity bound on one payload: a hostile size must not reach the allocator.
constexpr u32 Max_Unpacked_Size = 0x10000000;
// Blocks found in stream buffers while requesting dependencies are fed at once up to this depth;
// deeper ones wait for the loader, so a long chain of dependencies cannot exhaust the stack.
constexpr u32 Max_Request_Depth = 32;
constexpr u32 Max_Finished_Per_Update = 65535;

// Goes through memcpy because the fix-up offsets are not checked for 4-byte alignment.
u32 Read_U32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void Write_U32(u8* p, u32 v)
{
    std::memcpy(p, &v, 4);
}

const u32* Table_U32(const Block_Record* r, u32 offset)
{
    return reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(r->m_header) + offset);
}

} // namespace

Streamer_Impl::Streamer_Impl(const String& file_name, Ref_Ptr<Block_Manager> default_manager)
    : m_default_manager(std::move(default_manager)), m_default_bindings(1000, nullptr)
{
    m_loader = std::make_unique<Loader>(file_name);
    m_workers.push_back(std::make_unique<Unpack_Worker_Thread>());
}

Streamer_Impl::~Streamer_Impl()
{
    // Threads first: the unpack worker may still be writing a payload that is about to be freed.
    m_loader.reset();
    m_workers.clear();
    // Release_Payload passes the header to the manager, so the header is freed after it, and the
    // pages that hold the records go last.
    for (auto& [id, r] : m_records) {
        Release_Payload(r);
        Aligned_Free(r->m_header);
    }
    m_records.clear();
    for (Block_Record_Page*& page : m_pages) {
        delete page;
        page = nullptr;
    }
    m_loading.clear();
    m_waiting.clear();
    m_unpublished.clear();
    m_referenced.clear();
}

Block_Record* Streamer_Impl::Find(u32 id) const
{
    const auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}

// Takes a record from the first page with a free one, or fills an empty page slot, and registers
// it under id. Records sit in pages, not in the map, so a pointer to one stays valid while the map
// grows. Returns null when all pages are full.
Block_Record* Streamer_Impl::New_Record(u32 id)
{
    Block_Record_Page* page = nullptr;
    for (Block_Record_Page* p : m_pages)
        if (p && p->m_free) {
            page = p;
            break;
        }
    if (!page) {
        for (Block_Record_Page*& slot : m_pages) {
            if (slot)
                continue;
            slot = new Block_Record_Page;
            for (u32 i = 0; i < Block_Record_Page::Records; ++i) {
                slot->m_records[i].m_next_free = i + 1 < Block_Record_Page::Records ? &slot->m_records[i + 1] : nullptr;
                slot->m_records[i].m_page = slot;
            }
            slot->m_free = slot->m_records;
            slot->m_used = 0;
            page = slot;
            break;
        }
    }
    if (!page) {
        JQZ_LOG_ERROR("Streamer: %u blocks are live, block %u is refused", Max_Pages * Block_Record_Page::Records, id);
        return nullptr;
    }
    Block_Record* r = page->m_free;
    page->m_free = r->m_next_free;
    ++page->m_used;
    ++m_live_records;
    r->m_payload_begin = r->m_payload_end = nullptr;
    r->m_header = nullptr;
    r->m_header_size = 0;
    r->m_object = nullptr;
    r->m_block_id = id;
    r->m_units_received = 0;
    r->m_ref_count = 0;
    r->m_queued = 0;
    r->m_unpacked.store(Unpack_Pending);
    r->m_failed = 0;
    r->m_deps_referenced = 0;
    r->m_expected_tag = 0;
    r->m_manager = nullptr;
    r->m_next_free = nullptr;
    m_records[id] = r;
    return r;
}

// Puts the record back on its page's free list and deletes the page when that was the last one in
// use, so r must not be touched after the call.
void Streamer_Impl::Free_Record(Block_Record* r)
{
    Block_Record_Page* page = r->m_page;
    r->m_next_free = page->m_free;
    page->m_free = r;
    --m_live_records;
    if (--page->m_used == 0)
        for (Block_Record_Page*& slot : m_pages)
            if (slot == page) {
                delete slot;
                slot = nullptr;
            }
}

Block_Manager* Streamer_Impl::Find_Block_Manager(u32 tag) const
{
    const auto it = m_managers.find(tag);
    return it == m_managers.end() ? m_default_manager.Get() : it->second;
}

Id_Binding_Map& Streamer_Impl::Find_Bindings(u32 tag)
{
    const auto it = m_bindings.find(tag);
    return it == m_bindings.end() ? m_default_bindings : *it->second;
}

// Lookups use the raw pointer, and the list keeps the manager alive. Replacing a tag's manager
// leaves the old one in the list, since existing records may still point at it.
void Streamer_Impl::Install_Block_Manager(u32 tag, Ref_Ptr<Block_Manager> manager)
{
    m_managers[tag] = manager.Get();
    m_manager_list.push_back(std::move(manager));
}

void Streamer_Impl::Install_Listener(u32 tag, Owner_Ptr<Id_Binding_Map> bindings)
{
    m_bindings[tag] = bindings.Get();
    m_binding_list.emplace_back(bindings.Release());
}

u32 Streamer_Impl::Get_Block_State(u32 block_id)
{
    Block_Record* r = Find(block_id);
    if (!r)
        return Block_State_Unknown;
    if (r->m_failed)
        return Block_State_Failed;
    if (m_loading.count(r))
        return Block_State_Loading;
    if (m_waiting.count(r))
        return Block_State_Waiting;
    return Block_State_Ready;
}

u32 Streamer_Impl::Get_Loader_State()
{
    if (m_loader->Get_State() == Loader_State_Failed)
        return Streamer_Loader_Failed;
    return m_loader->Is_Reading() ? Streamer_Loader_Reading : Streamer_Loader_Idle;
}

void Streamer_Impl::Get_Statistics(Streamer_Statistics& out)
{
    out.m_loading = static_cast<u32>(m_loading.size());
    out.m_waiting = static_cast<u32>(m_waiting.size());
    out.m_live_records = m_live_records;
    out.m_pending_requests = m_loader->Get_Pending_Count();
    out.m_posted_requests = m_loader->Get_Posted_Count();
    out.m_loader_idle = m_loader->Get_Idle_Count();
    out.m_referenced = static_cast<u32>(m_referenced.size());
    out.m_bytes_copied = m_bytes_copied;
    out.m_loader_reading = m_loader->Is_Reading() ? 1 : 0;
}

Block_Payload Streamer_Impl::Get_Block_Payload(u32 block_id)
{
    Block_Record* r = Find(block_id);
    // A manager whose object is something else may free the payload once the object exists (the
    // device managers do): only a payload that is the object is known to be still there.
    if (!r || !r->m_object || r->m_object != r->m_payload_begin)
        return {nullptr, nullptr};
    return {r->m_payload_begin, r->m_payload_end};
}

u32 Streamer_Impl::Get_Block_Tag(u32 block_id)
{
    Block_Record* r = Find(block_id);
    return r && r->m_header ? r->m_header->m_tag : 0;
}

// Returns the binding map for the expected tag whether or not the object exists yet. A known but
// incomplete block is fed at once from the buffers at hand, so it may finish inside this call.
Id_Binding_Map& Streamer_Impl::Get_Block(u32 block_id, u32 expected_tag)
{
    Block_Record* r = Find(block_id);
    if (!r) {
        r = Request_Block(block_id, m_loading);
        if (!r)
            return Find_Bindings(expected_tag);
    } else if (!r->m_object && !r->m_failed && !Is_Complete(r)) {
        Feed_Block(r, m_loading);
        if (!r->m_failed && Is_Complete(r)) {
            m_loading.erase(r);
            Finish_Or_Wait(r);
        }
    }
    return Reference_Block(r, expected_tag);
}

// m_referenced limits the callers' share of a block to one reference, however often it is asked
// for. The expected tag is kept for Garbage_Collect, which needs it to find the map of a block
// without a header.
Id_Binding_Map& Streamer_Impl::Reference_Block(Block_Record* r, u32 tag)
{
    const bool added = m_referenced.insert(r).second;
    if (added) {
        ++r->m_ref_count;
        if (!r->m_expected_tag)
            r->m_expected_tag = tag;
    }
    // The object goes only under the block's own tag, as Finish_Block publishes it: a map of
    // another tag would keep it after the block is released.
    if (!r->m_object)
        m_unpublished.insert(r);
    else if (added)
        Find_Bindings(r->m_header->m_tag).Set(r->m_block_id, r->m_object);
    return Find_Bindings(tag);
}

// Creates the record, takes what the buffers already hold and asks the loader for the rest. The
// record is registered before it is fed, so a dependency that leads back to it finds it instead of
// requesting it again.
Block_Record* Streamer_Impl::Request_Block(u32 id, Record_Set& s)
{
    Block_Record* r = New_Record(id);
    if (!r)
        return nullptr;
    const u32 units = File_Units();
    // While the unit count is still zero this check is skipped, and Update makes it later.
    if (units && id >= units) {
        Fail_Block(r, "it lies beyond the end of the file");
        return r;
    }
    if (m_request_depth < Max_Request_Depth) {
        ++m_request_depth;
        Feed_Block(r, s);
        --m_request_depth;
    }
    if (r->m_failed)
        return r;
    if (Is_Complete(r)) {
        Finish_Or_Wait(r);
        return r;
    }
    // For block 10 with 3 of its 8 units copied, this asks for 5 units from unit 13. The -1 below
    // leaves the length to the loader, which reads it from the header.
    if (r->m_units_received)
        m_loader->Post_Request(id + r->m_units_received,
                               static_cast<s32>(r->m_header->m_length_units - r->m_units_received));
    else
        m_loader->Post_Request(id, -1);
    s.insert(r);
    return r;
}

// Units are copied in order but the buffers may hold them in any order, so a hit resets the miss
// count and the search ends after a full round without progress. If unit 8 is needed next, buffer
// 0 holds units 16 to 23 and buffer 1 holds 8 to 15, then buffer 0 misses at first and hits on the
// second round.
void Streamer_Impl::Feed_Block(Block_Record* r, Record_Set& s)
{
    if (r->m_failed || Is_Complete(r))
        return;
    u32 index = Stream_Config::stream_buffer_count - 1;
    u32 misses = 0;
    while (misses < Stream_Config::stream_buffer_count) {
        Stream_Buffer& b = m_loader->Get_Buffer(index);
        index = (index + 1) % Stream_Config::stream_buffer_count;
        if (!b.in_use.load(std::memory_order_acquire)) {
            ++misses;
            continue;
        }
        const u32 n = Copy_Block_Units(b, r);
        if (r->m_failed)
            return;
        if (!n) {
            ++misses;
            continue;
        }
        Request_New_Dependencies(r, s);
        if (r->m_failed || Is_Complete(r))
            return;
        misses = 0;
    }
}

// Returns the reason for a refusal, or null. The length must be the total size rounded up to
// units: with units of 100 bytes and a total of 250, (250 + 99) / 100 gives 3. The 64-bit sums
// keep a large stored size or length from wrapping.
const char* Streamer_Impl::Check_Header(const Stream_File_Header& h, u32 id) const
{
    const u64 header_size = Stream_Header_Size(h);
    const u64 total = header_size + h.m_stored_size;
    if (h.m_length_units == 0 || u64(h.m_length_units) != (total + Stream_Unit_Size - 1) / Stream_Unit_Size)
        return "its length in units does not match its header and payload sizes";
    const u32 units = File_Units();
    if (u64(id) + h.m_length_units > units)
        return "it runs past the end of the file";
    // The stored bytes are placed at the end of a payload of the unpacked size, so they must fit
    // in it.
    if (h.m_stored_size > h.m_unpacked_size)
        return "its stored size exceeds its unpacked size";
    if (h.m_unpacked_size > Max_Unpacked_Size)
        return "its unpacked size is too large";
    return nullptr;
}

// Copies the next units the block needs if this buffer holds them and returns how many; zero means
// a miss or a refusal. The first unit also brings the header, which is checked before its sizes
// are used to allocate.
u32 Streamer_Impl::Copy_Block_Units(Stream_Buffer& b, Block_Record* r)
{
    const u64 u = u64(r->m_block_id) + r->m_units_received;
    const u32 read_units = b.bytes_read / Stream_Unit_Size;
    if (u < b.first_unit || u >= u64(b.first_unit) + read_units)
        return 0;
    u8* const p = b.mem + Stream_Unit_Size * static_cast<u32>(u - b.first_unit);
    u8* const read_end = b.mem + b.bytes_read;

    if (r->m_units_received == 0) {
        const Stream_File_Header& h = *reinterpret_cast<const Stream_File_Header*>(p);
        if (const char* why = Check_Header(h, r->m_block_id)) {
            Fail_Block(r, why);
            return 0;
        }
        const u32 header_size = static_cast<u32>(Stream_Header_Size(h));
        r->m_header = static_cast<Stream_File_Header*>(Aligned_Alloc(header_size));
        if (!r->m_header) {
            Fail_Block(r, "no memory for its header");
            return 0;
        }
        // The fixed part is copied at once so that the sizes below can be read from the record's
        // own header; the tables follow as their bytes arrive.
        std::memcpy(r->m_header, p, sizeof(Stream_File_Header));
        r->m_header_size = header_size;
        r->m_manager = Find_Block_Manager(h.m_tag);
        const Block_Payload payload = r->m_manager->Allocate(h, h.m_unpacked_size);
        r->m_payload_begin = payload.m_begin;
        r->m_payload_end = payload.m_end;
        if (!payload.m_begin || payload.m_end < payload.m_begin ||
            static_cast<u32>(payload.m_end - payload.m_begin) != h.m_unpacked_size) {
            Fail_Block(r, "its manager gave no memory of the unpacked size");
            return 0;
        }
        // Fix-ups store 4-byte references to the payload in it: it must lie in the stream arena.
        if (!Stream_Arena_Contains(payload.m_begin, h.m_unpacked_size)) {
            Fail_Block(r, "its manager gave memory outside the stream arena");
            return 0;
        }
    }

    const u32 header_size = r->m_header_size;
    const u32 stored = r->m_header->m_stored_size;
    // c is the offset in the block where this copy starts, and a is the number of bytes it takes.
    // With 100-byte units, a 130-byte header and 250 stored bytes, the second unit alone has c =
    // 100 and a = 100: 30 bytes finish the header, and bytes 130 to 199 go to the start of the
    // stored area.
    const u32 c = Stream_Unit_Size * r->m_units_received;
    const u32 total = header_size + stored;
    const u32 want = total - c;
    const u32 available = static_cast<u32>(read_end - p);
    const u32 a = want < available ? want : available;
    if (c < header_size) {
        const u32 k = std::min(a, header_size - c);
        std::memcpy(reinterpret_cast<u8*>(r->m_header) + c, p, k);
    }
    const u32 x0 = std::max(c, header_size);
    const u32 x1 = c + a;
    if (x1 > x0)
        std::memcpy(r->m_payload_end - stored + (x0 - header_size), p + (x0 - c), x1 - x0);
    m_bytes_copied += a;
    // Rounding up counts a partly filled last unit as received, so the count can reach
    // m_length_units.
    const u32 units = (a + Stream_Unit_Size - 1) / Stream_Unit_Size;
    r->m_units_received += units;
    return units;
}

// Takes references on dependencies as soon as their table entries have arrived, which may be
// before the rest of the block. m_deps_referenced moves together with each reference, so that
// Drop_References later gives back exactly those taken.
void Streamer_Impl::Request_New_Dependencies(Block_Record* r, Record_Set& s)
{
    const u32 count = r->m_header->m_dependency_count;
    const u32 have = std::min(Stream_Unit_Size * r->m_units_received, r->m_header_size);
    const u32* table = Table_U32(r, Stream_Dependencies_Offset(*r->m_header));
    const u32 units = File_Units();
    // With 48 header bytes present the second entry passes, as 40 + 4 * 2 = 48, and the third has
    // to wait for more units.
    while (r->m_deps_referenced < count && 40 + 4 * (r->m_deps_referenced + 1) <= have) {
        const u32 dep = table[r->m_deps_referenced];
        if (dep == r->m_block_id) {
            Fail_Block(r, "it depends on itself");
            return;
        }
        if (dep >= units) {
            Fail_Block(r, "it depends on a block beyond the end of the file");
            return;
        }
        Block_Record* d = Find(dep);
        if (!d)
            d = Request_Block(dep, s);
        if (!d) {
            Fail_Block(r, "its dependency could not be requested");
            return;
        }
        ++d->m_ref_count;
        ++r->m_deps_referenced;
    }
}

// Needs the complete dependency table. A failed dependency decides at once, even after one that is
// not ready; with no dependencies the answer is Done.
Streamer_Impl::Finish Streamer_Impl::Dependencies_Ready(Block_Record* r)
{
    const u32 count = r->m_header->m_dependency_count;
    const u32* table = Table_U32(r, Stream_Dependencies_Offset(*r->m_header));
    Finish result = Finish::Done;
    for (u32 i = 0; i < count; ++i) {
        const Block_Record* d = Find(table[i]);
        if (d && d->m_failed)
            return Finish::Failed;
        if (!d || !d->m_object)
            result = Finish::Not_Yet;
    }
    return result;
}

// The record stays in m_records, so later requests find the refusal instead of loading the block
// again. Only the first reason is logged.
void Streamer_Impl::Fail_Block(Block_Record* r, const char* why)
{
    if (r->m_failed)
        return;
    JQZ_LOG_ERROR("Streamer: block %u is refused: %s", r->m_block_id, why);
    r->m_failed = 1;
    m_loading.erase(r);
    m_waiting.erase(r);
}

// Tries to finish a complete block straight away. It goes to m_waiting if a dependency has no
// object yet or its payload is still being unpacked.
void Streamer_Impl::Finish_Or_Wait(Block_Record* r)
{
    if (r->m_failed)
        return;
    const Finish deps = Dependencies_Ready(r);
    if (deps == Finish::Failed) {
        Fail_Block(r, "a block it depends on was refused");
        return;
    }
    if (deps == Finish::Done && Finish_Block(r) != Finish::Not_Yet)
        return;
    Start_Waiting(r);
}

void Streamer_Impl::Start_Waiting(Block_Record* r)
{
    // Only a newly inserted record can close a cycle among the waiting blocks, so a repeated
    // insert needs no new check.
    if (m_waiting.insert(r).second)
        m_cycle_check_due = true;
}

// Blocks that wait on each other would wait for ever. Only waiting blocks can form a cycle
// (each has its whole dependency table and a finished dependency is never on one), so the
// check looks at them alone, once per update in which a block started waiting.
void Streamer_Impl::Refuse_Dependency_Cycles()
{
    const std::vector<Block_Record*> nodes(m_waiting.begin(), m_waiting.end());
    std::unordered_map<const Block_Record*, u32> node_of;
    node_of.reserve(nodes.size());
    for (u32 i = 0; i < nodes.size(); ++i)
        node_of.emplace(nodes[i], i);
    Dependency_Graph graph;
    graph.m_first_edge.reserve(nodes.size() + 1);
    for (Block_Record* r : nodes) {
        graph.m_first_edge.push_back(static_cast<u32>(graph.m_edges.size()));
        const u32* deps = Table_U32(r, Stream_Dependencies_Offset(*r->m_header));
        for (u32 i = 0; i < r->m_deps_referenced; ++i) {
            // A dependency that is not waiting gets no edge. Node numbers are positions in the
            // nodes snapshot, and Find_Cycle_Members returns its flags in that order.
            const auto it = node_of.find(Find(deps[i]));
            if (it != node_of.end())
                graph.m_edges.push_back(it->second);
        }
    }
    graph.m_first_edge.push_back(static_cast<u32>(graph.m_edges.size()));

    const std::vector<u8> on_cycle = Find_Cycle_Members(graph);
    std::vector<Block_Record*> cycle;
    for (u32 i = 0; i < nodes.size(); ++i)
        if (on_cycle[i]) {
            Fail_Block(nodes[i], "it is part of a dependency cycle");
            cycle.push_back(nodes[i]);
        }
    // The blocks of a cycle hold references on each other that no release would ever drop.
    std::vector<Block_Record*> dropped;
    // The dependencies are looked up before any reference is dropped, since dropping can free
    // records. Zeroing m_deps_referenced keeps Drop_References from giving the same references
    // back again.
    for (Block_Record* r : cycle) {
        const u32* deps = Table_U32(r, Stream_Dependencies_Offset(*r->m_header));
        for (u32 i = 0; i < r->m_deps_referenced; ++i)
            if (Block_Record* d = Find(deps[i]))
                dropped.push_back(d);
        r->m_deps_referenced = 0;
    }
    Drop_References(std::move(dropped));
}

// Expects the dependencies to be done. Relocations, links and patches are applied in that order
// before the object is created. Not_Yet is returned only before the first of these writes, so a
// later call can start from the top without adding the base twice.
Streamer_Impl::Finish Streamer_Impl::Finish_Block(Block_Record* r)
{
    const Stream_File_Header& h = *r->m_header;
    const u32 size = h.m_unpacked_size;
    u8* const begin = r->m_payload_begin;
    const bool compressed = h.Is_Compressed();
    if (compressed) {
        // The job reads from the payload's end and writes from its start. It reports through
        // r->m_unpacked, so record and payload must outlive it; the m_queued flag keeps a second
        // call from queuing it again.
        if (!r->m_queued) {
            r->m_queued = 1;
            const Unpack_Job job{r->m_payload_end - h.m_stored_size, h.m_stored_size, begin, size, &r->m_unpacked};
            m_workers[m_round_robin]->Queue_Job(job);
            m_round_robin = (m_round_robin + 1) % static_cast<u32>(m_workers.size());
            return Finish::Not_Yet;
        }
        const u8 status = r->m_unpacked.load(std::memory_order_acquire);
        if (status == Unpack_Pending)
            return Finish::Not_Yet;
        if (status != Unpack_Done) {
            Fail_Block(r, "its payload did not unpack");
            return Finish::Failed;
        }
    }
    // Payload words hold stream references: the payload's own plus an offset inside it.
    const Stream_Ref base = Stream_Ref_Of(begin);

    const u32* relocations = Table_U32(r, Stream_Relocations_Offset(h));
    for (u32 i = 0; i < h.m_relocation_count; ++i) {
        const u32 o = relocations[i];
        // Testing size < 4 first keeps size - 4 from wrapping. For a size of 64 the last accepted
        // offset is 60.
        if (size < 4 || o > size - 4) {
            Fail_Block(r, "a relocation lies outside the payload");
            return Finish::Failed;
        }
        const u32 v = Read_U32(begin + o);
        // A value equal to size is accepted, so a reference may point just past the end of the
        // payload.
        if (v > size) {
            Fail_Block(r, "a relocation points outside the payload");
            return Finish::Failed;
        }
        Write_U32(begin + o, static_cast<u32>(v + base));
    }

    if (h.m_link_count) {
        const u32* deps = Table_U32(r, Stream_Dependencies_Offset(h));
        std::vector<u32> sorted(deps, deps + h.m_dependency_count);
        std::sort(sorted.begin(), sorted.end());
        const Stream_File_Link* links =
            reinterpret_cast<const Stream_File_Link*>(Table_U32(r, Stream_Links_Offset(h)));
        for (u32 i = 0; i < h.m_link_count; ++i) {
            const Stream_File_Link& link = links[i];
            if (size < 4 || link.m_offset > size - 4) {
                Fail_Block(r, "a link lies outside the payload");
                return Finish::Failed;
            }
            if (!std::binary_search(sorted.begin(), sorted.end(), link.m_block_id)) {
                Fail_Block(r, "it links to a block it does not depend on");
                return Finish::Failed;
            }
            const Block_Record* target = Find(link.m_block_id);
            Stream_Ref object = 0;
            if (!Try_Stream_Ref(target ? target->m_object : nullptr, object)) {
                Fail_Block(r, "it links to an object outside the stream arena");
                return Finish::Failed;
            }
            // The value stored in the word is kept as an addend: 16 with an object reference of
            // 4096 becomes 4112.
            Write_U32(begin + link.m_offset, static_cast<u32>(Read_U32(begin + link.m_offset) + object));
        }
    }

    if (compressed) {
        const Stream_File_Patch* patches =
            reinterpret_cast<const Stream_File_Patch*>(Table_U32(r, Stream_Patches_Offset(h)));
        // Patches overwrite words instead of adding to them, and they come last, so they win where
        // they share a word with a relocation or link.
        for (u32 i = 0; i < h.m_patch_count; ++i) {
            if (size < 4 || patches[i].m_offset > size - 4) {
                Fail_Block(r, "a patch lies outside the payload");
                return Finish::Failed;
            }
            Write_U32(begin + patches[i].m_offset, patches[i].m_value);
        }
    }

    void* object = r->m_manager->Create_Object(h, begin, r->m_payload_end);
    if (!object) {
        Fail_Block(r, "its manager made no object of it");
        return Finish::Failed;
    }
    r->m_object = object;
    // Publishes the object for callers that asked before it existed. A block loaded just as a
    // dependency stays out of the map.
    if (m_unpublished.erase(r))
        Find_Bindings(h.m_tag).Set(r->m_block_id, object);
    return Finish::Done;
}

void Streamer_Impl::Drain_Stream_Buffers()
{
    bool noted[Stream_Config::stream_buffer_count];
    // Filled buffers are noted before the feeding. One that the loader fills meanwhile may not
    // have been offered to blocks already passed, so it is kept for the next update.
    for (u32 i = 0; i < Stream_Config::stream_buffer_count; ++i)
        noted[i] = m_loader->Get_Buffer(i).in_use.load(std::memory_order_acquire) != 0;
    Record_Set fresh;
    const std::vector<Block_Record*> loading(m_loading.begin(), m_loading.end());
    for (Block_Record* r : loading)
        if (m_loading.count(r))
            Feed_Block(r, fresh);
    m_loading.insert(fresh.begin(), fresh.end());
    for (u32 i = 0; i < Stream_Config::stream_buffer_count; ++i)
        if (noted[i])
            m_loader->Release_Buffer(m_loader->Get_Buffer(i));
}

void Streamer_Impl::Update()
{
    Drain_Stream_Buffers();

    const u32 units = File_Units();
    const std::vector<Block_Record*> loading(m_loading.begin(), m_loading.end());
    for (Block_Record* r : loading) {
        if (r->m_failed) {
            m_loading.erase(r);
        } else if (Is_Complete(r)) {
            m_loading.erase(r);
            Start_Waiting(r);
        } else if (units && !r->m_units_received && r->m_block_id >= units) {
            Fail_Block(r, "it lies beyond the end of the file");
        }
    }

    if (m_cycle_check_due) {
        m_cycle_check_due = false;
        Refuse_Dependency_Cycles();
    }

    u32 finished = 0;
    // The snapshot is taken after the cycle check, which may free records. A block visited before
    // its dependency finishes is taken up in the next update.
    const std::vector<Block_Record*> waiting(m_waiting.begin(), m_waiting.end());
    for (Block_Record* r : waiting) {
        if (!m_waiting.count(r))
            continue;
        const Finish deps = Dependencies_Ready(r);
        if (deps == Finish::Failed) {
            Fail_Block(r, "a block it depends on was refused");
            continue;
        }
        if (deps != Finish::Done)
            continue;
        const Finish done = Finish_Block(r);
        if (done == Finish::Not_Yet)
            continue;
        m_waiting.erase(r);
        if (done == Finish::Done && ++finished == Max_Finished_Per_Update)
            break;
    }
}

// Gives up the callers' reference on blocks that are no longer watched. A block with no units yet
// that was not refused is left for a later pass. Release comes after the loop, once the binding
// and m_referenced no longer name the block.
void Streamer_Impl::Garbage_Collect()
{
    std::vector<Block_Record*> release;
    const std::vector<Block_Record*> referenced(m_referenced.begin(), m_referenced.end());
    for (Block_Record* r : referenced) {
        if (!r->m_units_received && !r->m_failed)
            continue;
        Id_Binding_Map& bindings = Find_Bindings(r->m_header ? r->m_header->m_tag : r->m_expected_tag);
        if (bindings.Is_Watched(r->m_block_id))
            continue;
        bindings.Reset(r->m_block_id);
        release.push_back(r);
        m_referenced.erase(r);
    }
    for (Block_Record* r : release)
        Release_Block(r);
}

void Streamer_Impl::Release_Payload(Block_Record* r)
{
    if (!r->m_payload_begin)
        return;
    r->m_manager->Release(*r->m_header, r->m_payload_begin, r->m_payload_end, r->m_object);
    // With the pointers cleared, a second call returns early, so the payload goes back to its
    // manager once.
    r->m_payload_begin = r->m_payload_end = nullptr;
}

// Each entry in pending stands for one reference to give back, so a record may appear more than
// once. If A depends on B and B on C, with no other references, dropping A pushes B, and dropping
// B pushes C.
void Streamer_Impl::Drop_References(std::vector<Block_Record*> pending)
{
    // Iterative: a long chain of dependencies must not run the stack out.
    while (!pending.empty()) {
        Block_Record* r = pending.back();
        pending.pop_back();
        if (--r->m_ref_count > 0)
            continue;
        if (r->m_header) {
            const u32* deps = Table_U32(r, Stream_Dependencies_Offset(*r->m_header));
            for (u32 i = 0; i < r->m_deps_referenced; ++i)
                if (Block_Record* d = Find(deps[i]))
                    pending.push_back(d);
        }
        // The record must be out of the sets and the map before Free_Record, which may delete its
        // page.
        m_unpublished.erase(r);
        m_loading.erase(r);
        m_waiting.erase(r);
        m_referenced.erase(r);
        m_records.erase(r->m_block_id);
        // A queued job still writes into this payload and stores its status in the record, so both
        // have to stay until it reports.
        if (r->m_payload_begin)
            while (r->m_queued && r->m_unpacked.load(std::memory_order_acquire) == Unpack_Pending)
                JQZ_Thread_Nov_2004::Get_Thread_Starter()->Sleep(0.0001f);
        Release_Payload(r);
        Aligned_Free(r->m_header);
        r->m_header = nullptr;
        Free_Record(r);
    }
}

Owner_Ptr<Streamer> Create_Streamer(const String& file_name, Ref_Ptr<Block_Manager> default_manager)
{
    return Owner_Ptr<Streamer>(new Streamer_Impl(file_name, std::move(default_manager)));
}

// The link is made by block id, so a handle can be set up before the block's object exists.
void Get_Typed_Block(Streamer& streamer, Resource_Handle& handle, u32 block_id, u32 tag)
{
    Id_Binding_Map& map = streamer.Get_Block(block_id, tag);
    handle.Link(map, block_id);
}

} // namespace JQZ_Streamer_Nov_2004
