// The streaming database: opens a stream file, fetches its master manifest and answers lookups.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "String/String.h"
#include "Streamer/Streamer.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Manifest categories.
enum Manifest_Category : JQZ_ORVO::u32 {
    Mani_Scene = 0,
    Mani_Protoscene = 1,
    Mani_Sound = 2,
    Mani_Font = 3,
    Mani_Script = 4,
    Mani_Particle = 5,
    Mani_Genmesh = 6,
    Mani_Fullscreen_Effect = 7,
    Mani_Anim_Script = 8,
    Mani_Raw_Data = 9,
    Mani_Blend_Anim = 10,
    Mani_Bone_Anim = 11,
    Mani_Both_Scene_Manifests = 14, ///< no table: a lookup in 1, then 0
};

/// One manifest entry: an asset's id and its block id.
struct Manifest_Entry {
    JQZ_ORVO::u32 m_id;    ///< minimd5 id of the asset's name
    JQZ_ORVO::s32 m_value; ///< block id
};

/// The name of a category in log lines ("Unknown" for others).
const char* Manifest_Name(JQZ_ORVO::u32 category);

/// Binary lower-bound search of a sorted table; the entry's value, or -1.
JQZ_ORVO::s32 Manifest_Find_Value(const Manifest_Entry* begin, const Manifest_Entry* end, JQZ_ORVO::u32 id);

/// Manifest word 1, kept once the manifest has arrived.
struct Master_Manifest_Value {
    JQZ_ORVO::u32 m_value; ///< the word as stored
};

class Streaming_Database {
public:
    virtual ~Streaming_Database() = default;
    /// False until the master manifest has arrived; then keeps word 1 and returns true.
    virtual bool Poll_Master_Manifest() = 0;
    /// Word 1 of the manifest (null before it arrived).
    virtual const Master_Manifest_Value* Get_Master_Manifest() const = 0;
    /// The block id of an asset, or -1; category 14 looks in 1, then 0.
    virtual JQZ_ORVO::s32 Find(JQZ_ORVO::u32 category, JQZ_ORVO::u32 id) = 0;
    /// Find is not -1.
    virtual bool Contains(JQZ_ORVO::u32 category, JQZ_ORVO::u32 id) = 0;
    /// The block id of "genmesh" in category 6, or -1; remembered once found.
    virtual JQZ_ORVO::s32 Get_Genmesh_Index() = 0;
    /// The entries of category 4 (scripts); an empty range when there are none.
    virtual void Get_Category_4_Entries(const Manifest_Entry*& begin, const Manifest_Entry*& end) = 0;
    /// The 'SCNE' block with the block id.
    virtual void Get_Scene_Block(JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 block_id) = 0;
    /// The 'SCNE' block of a scene id from category 0, else 1; unbound when neither has it.
    virtual void Get_Scene_By_Name(JQZ_Streamer_Nov_2004::Resource_Handle& out, JQZ_ORVO::u32 id) = 0;
};

/// Creates the streamer of a stream file and installs the block managers of the tags.
JQZ_ORVO::Owner_Ptr<JQZ_Streamer_Nov_2004::Streamer> Load_Stream_File(const JQZ_ORVO::String& file_name);

/// A database on the streamer (not owned); it requests the master manifest at once.
JQZ_ORVO::Owner_Ptr<Streaming_Database> Create_Streaming_Database(JQZ_Streamer_Nov_2004::Streamer& streamer);

} // namespace JQZ_Ombrelite_Jul_2007
