// The streaming database: the master manifest's category tables, checked against the block.
#include "Streaming/Streaming_Database.h"

#include "Block_Managers/Device_Block_Managers.h"
#include "Block_Managers/Font_Block_Manager.h"
#include "Block_Managers/Render_Target_Block_Manager.h"
#include "Block_Managers/Static_Grid_Block_Manager.h"
#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <cstdint>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Make_Tag;
using JQZ_Streamer_Nov_2004::Resource_Handle;
using JQZ_Streamer_Nov_2004::Streamer;

namespace {

// Finds block numbers by category and id in the master manifest, which is block 0 of a stream
// file, and sets up the streamer that reads such a file. Load_Stream_File makes the streamer,
// creating the database asks it for block 0, and Poll_Master_Manifest has to return true before
// look-ups can find anything. Find then gets a bounds-checked range from Table and searches it
// with Manifest_Find_Value; a manifest not yet loaded or a bad table acts as an empty range and
// gives -1.
constexpr u32 Tag_SCNE = Make_Tag('S', 'C', 'N', 'E');

// Holds the streamer by reference, so the streamer must outlive it; Stream_Impl resets its
// database first for that reason.
class Streaming_Database_Impl : public Streaming_Database {
public:
    explicit Streaming_Database_Impl(Streamer& streamer) : m_streamer(streamer)
    {
        JQZ_LOG("Streaming master manifest.");
        JQZ_Streamer_Nov_2004::Get_Typed_Block(m_streamer, m_manifest_handle, 0, JQZ_Streamer_Nov_2004::Tag_MFST);
    }

    // Called until it returns true. Each successful call makes a new master value, so a pointer
    // from Get_Master_Manifest does not survive another one.
    bool Poll_Master_Manifest() override
    {
        m_manifest = m_manifest_handle.Get<u8>();
        if (!m_manifest)
            return false;
        const Block_Payload payload = m_streamer.Get_Block_Payload(0);
        m_manifest_end = payload.m_end;
        // Stays 0 when the manifest is under 8 bytes. That is logged but still counts as loaded,
        // and Table then finds no room for any category word.
        u32 word1 = 0;
        if (m_manifest_end - m_manifest >= 8)
            std::memcpy(&word1, m_manifest + 4, 4);
        else
            JQZ_LOG_ERROR("The master manifest is too small (%d bytes)", static_cast<int>(m_manifest_end - m_manifest));
        m_master.Reset(new Master_Manifest_Value{word1});
        JQZ_LOG("Finished streaming master manifest.");
        return true;
    }

    const Master_Manifest_Value* Get_Master_Manifest() const override { return m_master.Get(); }

    s32 Find(u32 category, u32 id) override
    {
        if (category == Mani_Both_Scene_Manifests) {
            // An id present in both tables gives its protoscene block here, while
            // Get_Scene_By_Name tries the scene table first.
            const s32 v = Find(Mani_Protoscene, id);
            return v != -1 ? v : Find(Mani_Scene, id);
        }
        const Manifest_Entry* begin;
        const Manifest_Entry* end;
        Table(category, begin, end);
        return Manifest_Find_Value(begin, end, id);
    }

    bool Contains(u32 category, u32 id) override { return Find(category, id) != -1; }

    s32 Get_Genmesh_Index() override
    {
        // Only a found index is kept. A miss leaves -1 and is searched again, so a call made
        // before the manifest arrived does no lasting harm.
        if (m_genmesh < 0)
            m_genmesh = Find(Mani_Genmesh, JQZ_Core_Dec_2005::Generate_MiniMD5("genmesh"));
        return m_genmesh;
    }

    // The range points straight into the manifest's payload; it is empty when there is no sound
    // table.
    void Get_Category_4_Entries(const Manifest_Entry*& begin, const Manifest_Entry*& end) override
    {
        Table(Mani_Script, begin, end);
    }

    void Get_Scene_Block(Resource_Handle& out, u32 block_id) override
    {
        JQZ_Streamer_Nov_2004::Get_Typed_Block(m_streamer, out, block_id, Tag_SCNE);
    }

    void Get_Scene_By_Name(Resource_Handle& out, u32 id) override
    {
        s32 block = Find(Mani_Scene, id);
        if (block == -1)
            block = Find(Mani_Protoscene, id);
        if (block == -1) {
            // Asking the streamer for block 0xFFFFFFFF would only fail later; say so now.
            JQZ_LOG_ERROR("Scene id 0x%08X is in neither scene manifest", id);
            // Cleared so that the caller does not go on with a scene the handle held before.
            out.Reset();
            return;
        }
        Get_Scene_Block(out, static_cast<u32>(block));
    }

private:
    // The category's table, or an empty range when the manifest does not hold a sound one: the
    // table's stream reference must name the payload and its count must fit behind it.
    void Table(u32 category, const Manifest_Entry*& begin, const Manifest_Entry*& end) const
    {
        begin = end = nullptr;
        if (!m_manifest || category >= 0x10000)
            return;
        const uintptr_t base = reinterpret_cast<uintptr_t>(m_manifest);
        const uintptr_t size = static_cast<uintptr_t>(m_manifest_end - m_manifest);
        // Two words come before the category words: category 0 is at byte 8 and category 4 at byte
        // 4 * (4 + 2) = 24.
        const u64 word_at = 4 * (u64(category) + 2);
        // Passing this also means size is at least 12, so the size - 4 below cannot wrap round.
        if (word_at + 4 > size)
            return;
        Stream_Ref table_ref;
        std::memcpy(&table_ref, m_manifest + word_at, 4);
        const uintptr_t table = reinterpret_cast<uintptr_t>(Stream_Pointer(table_ref));
        // The order matters: table - base is unsigned and means something only once table < base
        // is ruled out. Size - 4 leaves room for the count. In a payload of 100 bytes, offset 96
        // passes, 98 fails the alignment test and 100 fails the bound.
        if (table == 0 || table < base || table - base > size - 4 || (table - base) % 4 != 0) {
            Report_Bad_Table(category);
            return;
        }
        const u8* at = m_manifest + (table - base);
        u32 count;
        std::memcpy(&count, at, 4);
        // Divides the room left instead of multiplying count, which could overflow for a huge
        // value. With size 100 and the table at 40, 56 bytes follow the count, room for 7 entries
        // if each takes 8 bytes.
        if (count > (size - 4 - (table - base)) / sizeof(Manifest_Entry)) {
            Report_Bad_Table(category);
            return;
        }
        begin = reinterpret_cast<const Manifest_Entry*>(at + 4);
        end = begin + count;
    }

    void Report_Bad_Table(u32 category) const
    {
        // Each category below 32 is reported once, by its bit in m_reported; higher ones have no
        // bit and are logged each time. The range test comes first because shifting a 32-bit value
        // by 32 or more is undefined.
        if (category < 32 && (m_reported & (1u << category)))
            return;
        if (category < 32)
            m_reported |= 1u << category;
        JQZ_LOG_ERROR("Manifest table of %s lies outside the master manifest", Manifest_Name(category));
    }

    Streamer& m_streamer;
    Resource_Handle m_manifest_handle;
    // Null until the manifest has loaded, which is how Table tells that it is not ready.
    const u8* m_manifest = nullptr;
    const u8* m_manifest_end = nullptr;
    Owner_Ptr<Master_Manifest_Value> m_master;
    s32 m_genmesh = -1;
    // Mutable because the const Table marks what it has reported.
    mutable u32 m_reported = 0;
};

} // namespace

const char* Manifest_Name(u32 category)
{
    // Indexed by category number, so the order must follow those numbers, and the bound of 12
    // below must change with the list.
    static const char* const names[] = {"mani_scene",    "mani_protoscene", "mani_sound",
                                        "mani_font",     "mani_script",     "mani_particle",
                                        "mani_genmesh",  "mani_fullscreen_effect", "mani_anim_script",
                                        "mani_raw_data", "mani_blend_anim", "mani_bone_anim"};
    if (category < 12)
        return names[category];
    if (category == Mani_Both_Scene_Manifests)
        return "mani_both_scene_manifests";
    return "Unknown";
}

// A lower-bound search: entries must be in ascending order of id, and among duplicates the first
// wins.
s32 Manifest_Find_Value(const Manifest_Entry* begin, const Manifest_Entry* end, u32 id)
{
    const Manifest_Entry* lo = begin;
    u32 n = static_cast<u32>(end - begin);
    while (n > 0) {
        const u32 half = n / 2;
        // For 30 in 10, 20, 30, 40: half is 2 and 30 is not below 30, so n becomes 2; then half is
        // 1 and 20 is below, so lo moves to index 2 and n is 0.
        if (lo[half].m_id < id) {
            lo += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    // lo equals end for an empty range or when every id is smaller, so that is tested before lo is
    // read. A stored value of -1 looks the same as a miss.
    return lo != end && lo->m_id == id ? lo->m_value : -1;
}

Owner_Ptr<Streamer> Load_Stream_File(const String& file_name)
{
    using JQZ_Streamer_Nov_2004::Block_Manager;
    JQZ_LOG("Loading stream file...");
    Owner_Ptr<Streamer> streamer =
        JQZ_Streamer_Nov_2004::Create_Streamer(file_name, JQZ_Streamer_Nov_2004::Create_New_Delete_Block_Manager());
    JQZ_LOG("Done. Installing block managers...");
    streamer->Install_Block_Manager(Make_Tag('S', 'P', 'T', '0'), Ref_Ptr<Block_Manager>(new Static_Grid_Block_Manager));
    streamer->Install_Block_Manager(Make_Tag('S', 'P', 'T', '1'), Ref_Ptr<Block_Manager>(new Static_Grid_Block_Manager));
    streamer->Install_Block_Manager(Make_Tag('S', 'P', 'T', '2'), Ref_Ptr<Block_Manager>(new Static_Grid_Block_Manager));
    // Kept in variables because the mesh manager and the VDAT and IDAT tags must share the same
    // two objects.
    const Ref_Ptr<Vertex_Data_Block_Manager> vertices(new Vertex_Data_Block_Manager);
    const Ref_Ptr<Index_Data_Block_Manager> indices(new Index_Data_Block_Manager);
    streamer->Install_Block_Manager(Make_Tag('M', 'G', 'E', 'O'),
                                    Ref_Ptr<Block_Manager>(new Mesh_Block_Manager(vertices, indices)));
    // One manager serves both the RDTG and DPTG tags.
    const Ref_Ptr<Block_Manager> targets(new Render_Target_Block_Manager);
    streamer->Install_Block_Manager(Make_Tag('R', 'D', 'T', 'G'), targets);
    streamer->Install_Block_Manager(Make_Tag('D', 'P', 'T', 'G'), targets);
    streamer->Install_Block_Manager(Make_Tag('S', 'H', 'D', 'R'), Ref_Ptr<Block_Manager>(new Shader_Block_Manager));
    streamer->Install_Block_Manager(Make_Tag('V', 'D', 'A', 'T'), Ref_Ptr<Block_Manager>(vertices.Get()));
    streamer->Install_Block_Manager(Make_Tag('I', 'D', 'A', 'T'), Ref_Ptr<Block_Manager>(indices.Get()));
    streamer->Install_Block_Manager(Make_Tag('M', 'A', 'T', ' '), Ref_Ptr<Block_Manager>(new Material_Block_Manager));
    streamer->Install_Block_Manager(Make_Tag('T', 'E', 'X', ' '), Ref_Ptr<Block_Manager>(new Texture_Block_Manager));
    streamer->Install_Block_Manager(Make_Tag('F', 'O', 'N', 'T'), Ref_Ptr<Block_Manager>(new Font_Block_Manager));
    JQZ_LOG("Block managers installed!");
    return streamer;
}

Owner_Ptr<Streaming_Database> Create_Streaming_Database(Streamer& streamer)
{
    return Owner_Ptr<Streaming_Database>(new Streaming_Database_Impl(streamer));
}

} // namespace JQZ_Ombrelite_Jul_2007
