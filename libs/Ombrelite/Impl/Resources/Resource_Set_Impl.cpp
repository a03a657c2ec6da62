// Resource_Set_Impl: manifest lookups, block requests recorded once per set, the loading flag.
#include "Resources/Resource_Set.h"

#include "Containers/Vector.h"
#include "Core/Log.h"
#include "Engine/MiniMD5_Registry.h"
#include "Resource_Scripts.h"
#include "Streamer/Stream_File_Header.h"
#include "Streaming/Stream.h"

#include <set>

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_State_Failed;
using JQZ_Streamer_Nov_2004::Make_Tag;
using JQZ_Streamer_Nov_2004::Resource_Handle;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Turns a resource type and file id into a block number through the stream's manifest, then asks
// the streamer for that block under the tag of its type. Load records each block once and raises
// m_loading if its object is not there yet. The manager's Update_All drives each registered set's
// Update, which lowers the flag when no scripts are pending and each recorded block has arrived or
// failed. Get fetches a block without recording it, and Find hands out only blocks that Load has
// recorded.
struct Type_Tag {
    u32 m_type;
    u32 m_tag;
};

// Tags need not be unique: fullscreen effects and effect shaders both use 'SHDR', so a tag cannot
// be turned back into a type.
const Type_Tag g_type_tags[9] = {
    {Resource_Font, Make_Tag('F', 'O', 'N', 'T')},         {Resource_Particle, Make_Tag('P', 'R', 'T', 'C')},
    {Resource_Fullscreen_Effect, Make_Tag('S', 'H', 'D', 'R')}, {Resource_Anim_Script, Make_Tag('A', 'L', 'S', 'C')},
    {Resource_Raw_Data, Make_Tag('R', 'A', 'W', 'D')},     {Resource_Blend_Anim, Make_Tag('V', 'K', 'F', 'W')},
    {Resource_Bone_Anim, Make_Tag('A', 'N', 'I', 'M')},    {Resource_Effect_Shader, Make_Tag('S', 'H', 'D', 'R')},
    {Resource_Both_Scene_Manifests, Make_Tag('S', 'C', 'N', 'E')},
};

// The name of an id for log lines, when the minimd5 registry knows it.
const char* Name_Of(u32 id)
{
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    return registry ? registry->Get_Name(id, "<unknown>") : "<unknown>";
}

class Resource_Set_Impl final : public Resource_Set {
public:
    Resource_Set_Impl(u32 set_id, Ref_Ptr<Stream> stream, Ref_Ptr<Resource_Mapper> mapper)
        : m_stream(std::move(stream)), m_mapper(std::move(mapper))
    {
        Set_Id(set_id, this);
    }

    ~Resource_Set_Impl() override
    {
        m_requested.clear();
        // Handles go newest first, while the stream they were requested through is still held.
        while (!m_requests.Is_Empty())
            m_requests.Pop_Back();
        m_request_blocks.Clear();
        m_mapper.Reset();
        m_stream.Reset();
        Leave();
    }

    void Request_Script(u32 file_id) override
    {
        Request_Resource_Script(*m_stream, file_id);
        // The pending state belongs to the whole service, so another set's unfinished script
        // raises this flag too.
        if (Resource_Scripts_Pending())
            m_loading = true;
        m_nothing_requested = false;
    }

    void Load(u32 type, u32 file_id) override
    {
        const s32 block = Lookup_With_Report(type, file_id);
        // An asset missing from the manifest is reported and not waited for.
        if (block < 1)
            return;
        // Duplicates are judged by block, not by file id: a second Load that resolves to the same
        // block adds no handle and leaves the flags alone.
        if (!m_requested.insert(static_cast<u32>(block)).second)
            return;
        Resource_Handle handle;
        JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_stream->Get_Streamer(), handle, static_cast<u32>(block),
                                               Resource_Type_Tag(type));
        // Has to be read before the handle is moved into m_requests on the next line.
        const bool resident = handle.Value() != nullptr;
        m_requests.Append(std::move(handle));
        // Both vectors grow together, because Update uses one index for a handle and its block id.
        m_request_blocks.Append(static_cast<u32>(block));
        if (!resident)
            m_loading = true;
        m_nothing_requested = false;
    }

    void Get(u32 type, Resource_Handle& out, u32 file_id) override
    {
        // Emptied first, so a failed lookup leaves the caller with an empty handle and not an old
        // one.
        out.Reset();
        const s32 block = Lookup_With_Report(type, file_id);
        if (block < 1)
            return;
        JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_stream->Get_Streamer(), out, static_cast<u32>(block),
                                               Resource_Type_Tag(type));
    }

    void Find(u32 type, Resource_Handle& out, u32 file_id) override
    {
        out.Reset();
        Streaming_Database* database = m_stream->Get_When_Ready();
        const s32 block = database ? database->Find(type, file_id) : -1;
        // Unlike Get, a miss is silent here, and a block that is in the manifest but was not
        // requested through Load counts as a miss.
        if (block < 1 || !m_requested.count(static_cast<u32>(block)))
            return;
        JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_stream->Get_Streamer(), out, static_cast<u32>(block),
                                               Resource_Type_Tag(type));
    }

    bool Nothing_Requested() const override { return m_nothing_requested; }
    bool Is_Loading() const override { return m_loading; }

    void Update(float) override
    {
        // Pending scripts keep the flag up before the blocks are even looked at.
        if (!m_loading || Resource_Scripts_Pending())
            return;
        JQZ_Streamer_Nov_2004::Streamer* streamer = m_stream->Get_Streamer();
        for (u32 i = 0; i < m_requests.Size(); ++i) {
            if (m_requests[i].Value())
                continue;
            // A block that failed to load never gets its object: reported, not waited for.
            if (streamer->Get_Block_State(m_request_blocks[i]) == Block_State_Failed) {
                // The insert succeeds only the first time, so a failed block is logged once
                // although later updates may pass it again.
                if (m_reported_failures.insert(m_request_blocks[i]).second)
                    JQZ_LOG_ERROR("Resource set 0x%08X: block %u failed to load.", Get_Id(), m_request_blocks[i]);
                continue;
            }
            // One block still on its way is enough to keep the set loading; the scan starts over
            // at the next update.
            return;
        }
        // Also reached when some blocks failed, so a set that is no longer loading may still hold
        // empty handles.
        m_loading = false;
    }

    u32 Map_Index(u32 index) override { return m_mapper ? m_mapper->Map(index) : 0; }

private:
    // Shared by Load and Get. A missing database and an unknown file both come back as a value
    // below 1, after the error is logged.
    s32 Lookup_With_Report(u32 type, u32 file_id)
    {
        Streaming_Database* database = m_stream->Get_When_Ready();
        const s32 block = database ? database->Find(type, file_id) : -1;
        if (block < 1)
            JQZ_LOG_ERROR("Cannot find file id %d ('%s') in the manifest of type: %s", static_cast<int>(file_id),
                          Name_Of(file_id), Resource_Type_Name(type));
        return block;
    }

    // Raised by Load and Request_Script and lowered only by Update, so it stays up until an update
    // runs, even if the data arrived earlier.
    bool m_loading = false;
    // Cleared by a script request or by the first Load of a block, and not set again. A Load that
    // finds no block leaves it true.
    bool m_nothing_requested = true;
    Ref_Ptr<Stream> m_stream;
    Ref_Ptr<Resource_Mapper> m_mapper;
    Vector<Resource_Handle> m_requests;
    Vector<u32> m_request_blocks; // the block id of each request
    std::set<u32> m_requested;
    std::set<u32> m_reported_failures;
};

class Resource_Manager_Impl final : public Resource_Manager {
public:
    void Get_Set(Ref_Ptr<Resource_Set>& out, u32 set_id) override
    {
        out.Reset(Find_Component<Resource_Set>(set_id));
    }

    bool Any_Set_Loading() override
    {
        RB_Tree& tree = Component_Interface_Base<Resource_Set>::Registry().m_tree;
        for (RB_Node* node = tree.First(); node; node = tree.Next(node))
            if (Resource_Set* set = Object_Of(node); set && set->Is_Loading())
                return true;
        return false;
    }

    void Update_All(float time_step) override
    {
        RB_Tree& tree = Component_Interface_Base<Resource_Set>::Registry().m_tree;
        // The next node is taken from the current one after Update returns, so an Update must not
        // remove its own set from the tree.
        for (RB_Node* node = tree.First(); node; node = tree.Next(node))
            if (Resource_Set* set = Object_Of(node))
                set->Update(time_step);
    }

private:
    // The tree links the interface base of each component, so the cast goes to that base first and
    // the object is read from it. Both callers allow for a null object.
    static Resource_Set* Object_Of(RB_Node* node)
    {
        return static_cast<Component_Interface_Base<Resource_Set>*>(node)->Get_Object();
    }
};

} // namespace

const char* Resource_Type_Name(u32 type)
{
    // The position of a name is its type number, so the order must follow the type values and the
    // bound of 12 below must match the count.
    static const char* const names[] = {
        "mani_scene",  "mani_protoscene", "mani_sound",      "mani_font",     "mani_script",
        "mani_particle", "mani_genmesh",  "mani_fullscreen_effect", "mani_anim_script", "mani_raw_data",
        "mani_blend_anim", "mani_bone_anim",
    };
    if (type < 12)
        return names[type];
    if (type == Resource_Both_Scene_Manifests)
        return "mani_both_scene_manifests";
    return "Unknown";
}

u32 Resource_Type_Tag(u32 type)
{
    for (const Type_Tag& entry : g_type_tags)
        if (entry.m_type == type)
            return entry.m_tag;
    // A type without an entry gets tag 0, which Load, Get and Find pass on to the streamer as it
    // is.
    return 0;
}

void Create_Resource_Set(Ref_Ptr<Resource_Set>& out, u32 set_id, Ref_Ptr<Stream> stream,
                         Ref_Ptr<Resource_Mapper> mapper)
{
    out = new Resource_Set_Impl(set_id, std::move(stream), std::move(mapper));
}

void Create_Resource_Manager(Owner_Ptr<Resource_Manager>& out) { out.Reset(new Resource_Manager_Impl()); }

} // namespace JQZ_Ombrelite_Jul_2007
