// Streamer_Impl: block records, their sets, and the steps from units to published objects.
#pragma once

#include "Streamer/Loader.h"
#include "Streamer/Streamer.h"
#include "Unpack_Worker_Thread.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace JQZ_Streamer_Nov_2004 {

// Keeps the state of blocks that are read from a unit-based stream file, inflated on worker
// threads and turned into objects by block managers. The loader thread fills windows of the file,
// and units copied from them build up a record's header and payload. An unpack job then points a
// worker at that payload and at the record's flag, through which the worker reports back. Records
// live in fixed pages, so the id map and the sets can refer to them by plain pointer.
struct Block_Record_Page;

/// One block known to the streamer.
struct Block_Record {
    JQZ_ORVO::u8* m_payload_begin;        ///< memory the manager gave (null until the first units)
    JQZ_ORVO::u8* m_payload_end;
    Stream_File_Header* m_header;         ///< own copy of the header with its tables
    JQZ_ORVO::u32 m_header_size;          ///< H
    void* m_object;                       ///< the manager's object (null until finished)
    JQZ_ORVO::u32 m_block_id;
    JQZ_ORVO::u32 m_units_received;
    JQZ_ORVO::s32 m_ref_count;
    JQZ_ORVO::u8 m_queued;                ///< handed to an unpack worker
    // Atomic because the worker stores it with release order after its last write to the payload.
    // Read it with acquire order before touching the inflated bytes. The job holds this field's
    // address, so the record must not be reused while a job is outstanding.
    std::atomic<JQZ_ORVO::u8> m_unpacked; ///< an Unpack_Status, written by the worker
    JQZ_ORVO::u8 m_failed;                ///< refused; never published
    JQZ_ORVO::u32 m_deps_referenced;      ///< dependency entries requested and referenced so far
    JQZ_ORVO::u32 m_expected_tag;         ///< the tag of the first request
    // Not a counted reference, so something else must keep the manager alive until the payload has
    // gone back to it.
    Block_Manager* m_manager;             ///< the manager that allocated the payload
    Block_Record* m_next_free;
    Block_Record_Page* m_page;
};

/// 8192 records with a free list.
struct Block_Record_Page {
    static constexpr JQZ_ORVO::u32 Records = 8192;
    Block_Record m_records[Records];
    Block_Record* m_free;
    JQZ_ORVO::u32 m_used;
};

// Orders records by id, so a set is walked in ascending id order whatever the addresses are. The
// id must not change while a record is in a set, and two records with one id count as the same
// entry.
struct Record_By_Id {
    bool operator()(const Block_Record* a, const Block_Record* b) const { return a->m_block_id < b->m_block_id; }
};
using Record_Set = std::set<Block_Record*, Record_By_Id>;

class Streamer_Impl : public Streamer {
public:
    Streamer_Impl(const JQZ_ORVO::String& file_name, JQZ_ORVO::Ref_Ptr<Block_Manager> default_manager);
    ~Streamer_Impl() override;

    JQZ_ORVO::u32 Get_Block_State(JQZ_ORVO::u32 block_id) override;
    void* Get_Null_Stream() override { return nullptr; }
    JQZ_ORVO::u32 Get_Loader_State() override;
    void Wake_Loader() override { m_loader->Signal_Retry(); }
    void Update() override;
    void Install_Block_Manager(JQZ_ORVO::u32 tag, JQZ_ORVO::Ref_Ptr<Block_Manager> manager) override;
    void Install_Listener(JQZ_ORVO::u32 tag, JQZ_ORVO::Owner_Ptr<JQZ_ORVO::Id_Binding_Map> bindings) override;
    void Garbage_Collect() override;
    void Get_Statistics(Streamer_Statistics& out) override;
    JQZ_ORVO::Id_Binding_Map& Get_Block(JQZ_ORVO::u32 block_id, JQZ_ORVO::u32 expected_tag) override;
    Block_Payload Get_Block_Payload(JQZ_ORVO::u32 block_id) override;
    JQZ_ORVO::u32 Get_Block_Tag(JQZ_ORVO::u32 block_id) override;

private:
    enum class Finish { Not_Yet, Done, Failed };

    Block_Record* Find(JQZ_ORVO::u32 id) const;
    Block_Record* New_Record(JQZ_ORVO::u32 id);
    void Free_Record(Block_Record* r);
    Block_Manager* Find_Block_Manager(JQZ_ORVO::u32 tag) const;
    JQZ_ORVO::Id_Binding_Map& Find_Bindings(JQZ_ORVO::u32 tag);
    // Whole units only, since the division drops a partial one at the end. The result is 0 until
    // the loader has opened a valid file.
    JQZ_ORVO::u32 File_Units() const { return m_loader->Get_File_Size() / Stream_Unit_Size; }

    Block_Record* Request_Block(JQZ_ORVO::u32 id, Record_Set& s);
    JQZ_ORVO::Id_Binding_Map& Reference_Block(Block_Record* r, JQZ_ORVO::u32 tag);
    void Feed_Block(Block_Record* r, Record_Set& s);
    JQZ_ORVO::u32 Copy_Block_Units(Stream_Buffer& b, Block_Record* r);
    void Request_New_Dependencies(Block_Record* r, Record_Set& s);
    const char* Check_Header(const Stream_File_Header& h, JQZ_ORVO::u32 id) const;
    bool Is_Complete(const Block_Record* r) const
    {
        // The header is tested first because it may still be null. The match is exact: with a
        // length of 5 units, 4 received is incomplete, and so is 6.
        return r->m_header && r->m_units_received == r->m_header->m_length_units;
    }
    Finish Dependencies_Ready(Block_Record* r);
    Finish Finish_Block(Block_Record* r);
    void Finish_Or_Wait(Block_Record* r);
    void Start_Waiting(Block_Record* r);
    void Refuse_Dependency_Cycles();
    void Fail_Block(Block_Record* r, const char* why);
    void Drain_Stream_Buffers();
    void Release_Block(Block_Record* r) { Drop_References({r}); }
    void Drop_References(std::vector<Block_Record*> pending);
    void Release_Payload(Block_Record* r);

    std::unique_ptr<Loader> m_loader;
    // Destroying a worker joins its thread, which ends its writes to payloads, so this must happen
    // before payload memory is freed. Implicit member destruction would reach the workers only
    // after the manager references declared below.
    std::vector<std::unique_ptr<Unpack_Worker_Thread>> m_workers;
    JQZ_ORVO::u32 m_round_robin = 0;
    JQZ_ORVO::Ref_Ptr<Block_Manager> m_default_manager;
    std::map<JQZ_ORVO::u32, Block_Manager*> m_managers;
    std::vector<JQZ_ORVO::Ref_Ptr<Block_Manager>> m_manager_list;
    JQZ_ORVO::Id_Binding_Map m_default_bindings;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Id_Binding_Map*> m_bindings;
    // Each map is allocated on its own, so its address stays the same when this vector grows.
    std::vector<std::unique_ptr<JQZ_ORVO::Id_Binding_Map>> m_binding_list;
    // 16 pages of 8192 records give room for at most 131072 records.
    Block_Record_Page* m_pages[16] = {};
    JQZ_ORVO::u32 m_live_records = 0;
    std::unordered_map<JQZ_ORVO::u32, Block_Record*> m_records;
    // The comparison reads the id through the pointer, so a record has to leave every set before
    // it is freed or given another id.
    Record_Set m_loading;
    Record_Set m_waiting;
    Record_Set m_unpublished;
    Record_Set m_referenced;
    JQZ_ORVO::u32 m_bytes_copied = 0;
    JQZ_ORVO::u32 m_request_depth = 0;
    bool m_cycle_check_due = false; ///< a block started waiting since the last check
};

} // namespace JQZ_Streamer_Nov_2004
