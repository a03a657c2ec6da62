// Mesh batches and their manager: a list of record ranges walked newest first at each view pass.
#include "Render/Mesh_Batch.h"

#include "Core/Log.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Keeps every live mesh batch in a doubly linked list and feeds the batches' records to an object
// processor, and also builds mesh objects out of geometry blocks in a scene stream. A batch joins
// the list in its constructor and leaves it in its destructor, while the manager's destructor cuts
// the remaining batches loose, so the two sides may die in either order. A batch only points at a
// record range, and Process reads that range afresh each time it runs.
constexpr u32 Tag_GEOM = Block_Tag("GEOM");
constexpr u32 Tag_MESH = Block_Tag("MESH");
constexpr u32 Geometry_Mesh_Id_Offset = 28;

class Mesh_Batch_Manager_Impl;

class Mesh_Batch_Impl final : public Mesh_Batch {
public:
    explicit Mesh_Batch_Impl(Mesh_Batch_Manager_Impl& manager);
    ~Mesh_Batch_Impl() override;
    // Keeps the two pointers and copies no record, so the array must stay in place until another
    // range is set or the batch is gone. Before the first call both are null and the batch counts
    // as empty.
    void Set_Records(Mesh_Batch_Record* first, Mesh_Batch_Record* end) override
    {
        m_first = first;
        m_end = end;
    }

    Mesh_Batch_Impl* m_next = nullptr;
    Mesh_Batch_Impl* m_prev = nullptr;
    Mesh_Batch_Record* m_first = nullptr;
    Mesh_Batch_Record* m_end = nullptr;
    Mesh_Batch_Manager_Impl* m_manager; // null once the manager is gone
};

class Mesh_Batch_Manager_Impl final : public Mesh_Batch_Manager {
public:
    ~Mesh_Batch_Manager_Impl() override
    {
        // Batches outliving their manager stay valid but belong to no list.
        for (Mesh_Batch_Impl* b = m_first; b;) {
            // The link is read before it is cleared, otherwise the walk would end at the first
            // batch.
            Mesh_Batch_Impl* next = b->m_next;
            b->m_next = b->m_prev = nullptr;
            b->m_manager = nullptr;
            b = next;
        }
        m_first = m_last = nullptr;
    }

    void Process(const View_Setup&, Tridex_Object_Processor& processor) override
    {
        // With batches A, B and C created in that order, C's records go out first, then B's, then
        // A's. Within a batch the order is forward, and a record with a null object ends it early.
        for (Mesh_Batch_Impl* batch = m_last; batch; batch = batch->m_prev)
            for (Mesh_Batch_Record* r = batch->m_first; r != batch->m_end && r->object; ++r)
                processor.Add_To_Slot(r->object, r->slot);
    }

    void Load_Mesh_Object(Owner_Ptr<Tridex_Object>& out, Scene_Stream& stream, u32 geometry_id) override
    {
        // Emptied first, so a failed load leaves no earlier object behind.
        out.Reset();
        Resource_Handle geometry;
        stream.Get_Typed_Block(geometry, geometry_id, Tag_GEOM);
        Block_Payload payload;
        // The id word at offset 28 takes four bytes, so a payload under 32 is refused before the
        // word is read.
        if (!geometry.Value() || !stream.Find_Payload(geometry.Value(), payload) || payload.m_tag != Tag_GEOM ||
            payload.Size() < Geometry_Mesh_Id_Offset + 4) {
            JQZ_LOG_ERROR("Mesh batch: geometry block %u is missing or malformed.", geometry_id);
            return;
        }
        Resource_Handle mesh;
        stream.Get_Typed_Block(mesh, payload.Word(Geometry_Mesh_Id_Offset), Tag_MESH);
        out.Reset(new Tridex_Object(stream, mesh));
    }

    void Create_Mesh_Batch(Owner_Ptr<Mesh_Batch>& out) override { out.Reset(new Mesh_Batch_Impl(*this)); }

    void Link(Mesh_Batch_Impl& batch)
    {
        batch.m_prev = m_last;
        if (m_last)
            m_last->m_next = &batch;
        else
            m_first = &batch;
        m_last = &batch;
    }
    void Unlink(Mesh_Batch_Impl& batch)
    {
        // With A, B and C linked, removing B joins A to C and leaves both ends alone; removing C
        // moves m_last back to B.
        if (batch.m_prev)
            batch.m_prev->m_next = batch.m_next;
        else if (m_first == &batch)
            m_first = batch.m_next;
        if (batch.m_next)
            batch.m_next->m_prev = batch.m_prev;
        else if (m_last == &batch)
            m_last = batch.m_prev;
        batch.m_next = batch.m_prev = nullptr;
    }

private:
    Mesh_Batch_Impl* m_first = nullptr;
    Mesh_Batch_Impl* m_last = nullptr; // newest
};

// Defined after the manager because Link needs its complete type.
Mesh_Batch_Impl::Mesh_Batch_Impl(Mesh_Batch_Manager_Impl& manager) : m_manager(&manager) { manager.Link(*this); }

Mesh_Batch_Impl::~Mesh_Batch_Impl()
{
    if (m_manager)
        m_manager->Unlink(*this);
}

} // namespace

JQZ_ORVO::Ref_Ptr<Mesh_Batch_Manager> Create_Mesh_Batch_Manager(u32)
{
    return JQZ_ORVO::Ref_Ptr<Mesh_Batch_Manager>(new Mesh_Batch_Manager_Impl);
}

} // namespace JQZ_Ombrelite_Jul_2007
