// Tests of resource sets and the resource manager over stream files made by the packer.
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Scripting.h"
#include "Streaming/Stream.h"

#include <map>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace Stream_Test;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Streamer_Nov_2004::Make_Tag;
using JQZ_Streamer_Nov_2004::Resource_Handle;

namespace {

// The sets look assets up by the 32-bit hash of their name, so tests hash the same text the
// manifest entries carry.
u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Stands in for the game's index table: tests fill m_ids directly, and an index without an entry
// maps to 0. Checking count first keeps operator[] from adding an empty entry on a failed lookup.
class Table_Mapper : public Resource_Mapper {
public:
    u32 Map(u32 index) override { return m_ids.count(index) ? m_ids[index] : 0; }
    std::map<u32, u32> m_ids;
};

// An entry gives a manifest type, an asset name and the block that holds its data. The hero uses
// type 1 and the map type 0, yet both are reached through the scene calls. Each payload is
// distinct, so a test can tell from the bytes which block it received. "Broken" is intact here;
// only the damage test alters it.
const char* const g_data = R"(
manifest
  entry 5 "Explosion" explosion
  entry 5 "Dust" dust
  entry 5 "Broken" broken
  entry 9 "strings_en.loc" strings
  entry 1 "characters.hero" hero
  entry 0 "menu.map" map
block explosion PRTC
  u32 5 5 5
block dust PRTC compress=yes
  fill 500 3
block broken PRTC compress=yes
  fill 500 4
block strings RAWD
  text "hello"
block hero SCNE
  u32 1
block map SCNE
  u32 2
)";

class Resource_Set_Test : public Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Create_Resource_Manager(m_manager);
    }
    void TearDown() override
    {
        // References are dropped from the users down: first the sets, then the stream they load
        // from, then the manager they are registered with. The locals of the test body are already
        // gone, so clearing m_sets releases the last references.
        m_sets.clear();
        m_stream.Reset();
        m_manager.Reset();
        Scratch_Dir_Test::TearDown();
    }
    // Packs the description and pumps the new stream until it reports ready, so callers can make
    // requests at once. The packer's result stays in m_packed because Block_Of needs its block
    // ids.
    void Open(const std::string& description = g_data)
    {
        m_packed = Pack(description);
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        ASSERT_TRUE(Step_Until([&] { return m_stream->Get_When_Ready() != nullptr; }));
    }
    Ref_Ptr<Resource_Set> Make_Set(u32 id)
    {
        Ref_Ptr<Resource_Set> set;
        Create_Resource_Set(set, id, m_stream, m_mapper);
        // This second reference keeps a set alive after the test drops its own. A test about
        // lifetime has to clear m_sets as well as its local pointer.
        m_sets.push_back(set);
        return set;
    }
    // Runs the stream and the sets until done() holds; false when Testing::Poll_Until gives up.
    template <class F>
    bool Step_Until(F done)
    {
        // Each step updates the stream before the sets, so a block that arrives in a step can be
        // noticed by its set in the same step. The condition is checked last, after both have run.
        return Testing::Poll_Until([&] {
            m_stream->Update();
            if (m_manager)
                m_manager->Update_All(1.0f / 60);
            return done();
        });
    }
    // Works from the last pack result, so m_packed must describe the stream that is open. A name
    // that was not packed gives 0.
    u32 Block_Of(const char* name) const
    {
        for (const auto& block : m_packed.m_blocks)
            if (block.m_name == name)
                return block.m_id;
        return 0;
    }

    // Being the first member, the capture is destroyed after the manager, the stream and the sets,
    // and so outlasts them.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Owner_Ptr<Resource_Manager> m_manager;
    JQZ_Packer::Pack_Result m_packed;
    Ref_Ptr<Stream> m_stream;
    Ref_Ptr<Table_Mapper> m_mapper{new Table_Mapper};
    std::vector<Ref_Ptr<Resource_Set>> m_sets;
};

TEST_F(Resource_Set_Test, A_Set_Loads_Until_Every_Request_Is_Resident)
{
    Open();
    Ref_Ptr<Resource_Set> set = Make_Set(0x100);
    EXPECT_TRUE(set->Nothing_Requested());
    EXPECT_FALSE(set->Is_Loading());
    set->Request_Particle(Id("Explosion"));
    set->Request_Particle(Id("Dust"));
    set->Request_Raw_Data(Id("strings_en.loc"));
    set->Request_Scene(Id("characters.hero"));
    EXPECT_FALSE(set->Nothing_Requested());
    EXPECT_TRUE(set->Is_Loading());
    EXPECT_TRUE(m_manager->Any_Set_Loading());
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));
    EXPECT_FALSE(m_manager->Any_Set_Loading());
    Resource_Handle dust, strings, hero;
    set->Find_Particle(dust, Id("Dust"));
    set->Find_Raw_Data(strings, Id("strings_en.loc"));
    // The manifest spells this name in lower case. The lookup must still hit, because the ids
    // ignore letter case.
    set->Find_Scene(hero, Id("CHARACTERS.HERO"));
    ASSERT_NE(dust.Value(), nullptr);
    ASSERT_NE(strings.Value(), nullptr);
    ASSERT_NE(hero.Value(), nullptr);
    // Dust is a compressed run of 500 bytes of value 3. Reading index 499, the last one, shows
    // that the block was unpacked to its full length.
    EXPECT_EQ(dust.Get<u8>()[499], 3);
    // The length is passed explicitly, so the check does not rely on a terminating zero after the
    // text.
    EXPECT_EQ(std::string(strings.Get<char>(), 5), "hello");
    EXPECT_EQ(Get_U32(hero.Value()), 1u);
}

TEST_F(Resource_Set_Test, Requests_Of_Resident_Blocks_Do_Not_Load_And_Pending_Ones_Wait_For_Update)
{
    Open();
    Ref_Ptr<Resource_Set> first = Make_Set(1);
    first->Request_Particle(Id("Explosion"));
    ASSERT_TRUE(Step_Until([&] { return !first->Is_Loading(); }));
    Ref_Ptr<Resource_Set> second = Make_Set(2);
    // The block is resident through the first set, so this request is recorded but leaves nothing
    // to wait for: the set is neither loading nor empty.
    second->Request_Particle(Id("Explosion"));
    EXPECT_FALSE(second->Is_Loading());
    EXPECT_FALSE(second->Nothing_Requested());
    // A pending block keeps the set loading until an update sees its object.
    second->Request_Particle(Id("Dust"));
    EXPECT_TRUE(second->Is_Loading());
    Resource_Handle dust;
    second->Get_Particle(dust, Id("Dust"));
    // Only the stream is updated here, unlike in Step_Until. Dust becomes resident while the
    // second set has not been updated, which is what makes the next check meaningful.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_stream->Update();
        return dust.Value() != nullptr;
    }));
    EXPECT_TRUE(second->Is_Loading());
    second->Update(0.0f);
    EXPECT_FALSE(second->Is_Loading());
}

TEST_F(Resource_Set_Test, Find_Sees_Only_This_Sets_Requests_And_Get_Sees_All)
{
    Open();
    Ref_Ptr<Resource_Set> owner = Make_Set(1);
    Ref_Ptr<Resource_Set> other = Make_Set(2);
    owner->Request_Particle(Id("Explosion"));
    ASSERT_TRUE(Step_Until([&] { return !owner->Is_Loading(); }));
    Resource_Handle found, got;
    // The block is resident, but only the owner requested it. Find leaves the handle unbound,
    // while Get binds it through the manifest.
    other->Find_Particle(found, Id("Explosion"));
    EXPECT_FALSE(found.Is_Bound());
    other->Get_Particle(got, Id("Explosion"));
    EXPECT_NE(got.Value(), nullptr);
    // Neither Get nor Find records a request.
    EXPECT_TRUE(other->Nothing_Requested());
    // The failed Find above is not an error: the id is in the manifest, just not among this set's
    // requests.
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "Cannot find file id"), 0);
}

TEST_F(Resource_Set_Test, Each_Set_Holds_Its_Own_Reference_To_A_Shared_Block)
{
    Open();
    Ref_Ptr<Resource_Set> a = Make_Set(1);
    Ref_Ptr<Resource_Set> b = Make_Set(2);
    a->Request_Particle(Id("Explosion"));
    // The same set asks twice on purpose. Releasing the set must give back everything it held,
    // however often the block was requested.
    a->Request_Particle(Id("Explosion"));
    b->Request_Particle(Id("Explosion"));
    ASSERT_TRUE(Step_Until([&] { return !a->Is_Loading() && !b->Is_Loading(); }));
    JQZ_Streamer_Nov_2004::Streamer* streamer = m_stream->Get_Streamer();
    const u32 block = Block_Of("explosion");
    // Both sets are also held by m_sets, so without this line resetting a and b would destroy
    // neither.
    m_sets.clear();
    a.Reset();
    // The block's state is read only after an explicit collection. With b still holding a
    // reference it stays ready; once b is gone the next collection drops it and its state becomes
    // unknown.
    streamer->Garbage_Collect();
    EXPECT_EQ(streamer->Get_Block_State(block), JQZ_Streamer_Nov_2004::Block_State_Ready);
    b.Reset();
    streamer->Garbage_Collect();
    EXPECT_EQ(streamer->Get_Block_State(block), JQZ_Streamer_Nov_2004::Block_State_Unknown);
}

TEST_F(Resource_Set_Test, Missing_And_Damaged_Assets_Are_Reported_And_Not_Waited_For)
{
    // Packs in memory instead of calling Open, so the bytes can be changed before the file is
    // written.
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(JQZ_Packer::Pack_Description(g_data, ".", packed)) << packed.m_error;
    // A block starts at its id times 64, so an id of 3 would mean byte 192. Eight bytes are
    // changed, beginning two bytes past the block's header. XOR with a nonzero value alters every
    // one of them, whatever it held.
    for (const auto& block : packed.m_blocks)
        if (block.m_name == "broken")
            for (u32 i = 0; i < 8; ++i)
                packed.m_file[block.m_id * 64 + block.m_header_size + 2 + i] ^= 0x5A;
    Write(packed.m_file);
    m_packed = packed;
    m_stream = Create_Stream("stream.dat");
    m_stream->Open();
    ASSERT_TRUE(Step_Until([&] { return m_stream->Get_When_Ready() != nullptr; }));

    Ref_Ptr<Resource_Set> set = Make_Set(7);
    set->Request_Particle(Id("Nowhere"));
    // The message prints the id as a signed number, so the expected text needs the same cast: an
    // id with its top bit set appears as negative.
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "Cannot find file id " + std::to_string(static_cast<s32>(Id("Nowhere"))) +
                           " ('<unknown>') in the manifest of type: mani_particle"),
              1);
    EXPECT_FALSE(set->Is_Loading());
    Resource_Handle none;
    set->Get_Font(none, Id("Nowhere"));
    EXPECT_FALSE(none.Is_Bound());
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "in the manifest of type: mani_font"), 1);
    // Get reported the unknown id, but Find stays silent. The total therefore remains 2: one from
    // the particle request and one from Get_Font.
    set->Find_Font(none, Id("Nowhere"));
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "Cannot find file id"), 2);

    // This asset is in the manifest, so the request is accepted and the set starts to load. The
    // damage shows only when the block arrives; the failure is logged once and the set stops
    // waiting, while Explosion loads normally.
    set->Request_Particle(Id("Broken"));
    set->Request_Particle(Id("Explosion"));
    EXPECT_TRUE(set->Is_Loading());
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "failed to load"), 1);
    Resource_Handle explosion;
    set->Find_Particle(explosion, Id("Explosion"));
    EXPECT_NE(explosion.Value(), nullptr);
}

TEST_F(Resource_Set_Test, Index_Forms_Go_Through_The_Mapper)
{
    Open();
    m_mapper->m_ids[3] = Id("menu.map");
    m_mapper->m_ids[4] = Id("Dust");
    Ref_Ptr<Resource_Set> set = Make_Set(9);
    // Index 3 maps to "menu.map", whose block holds the value 2. Reading 2 back below shows that
    // the request and the lookup went through the same mapping.
    set->Request_Scene_By_Index(3);
    set->Request_Particle_By_Index(4);
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));
    Resource_Handle map, dust;
    set->Find_Scene_By_Index(map, 3);
    set->Get_Particle_By_Index(dust, 4);
    ASSERT_NE(map.Value(), nullptr);
    EXPECT_EQ(Get_U32(map.Value()), 2u);
    EXPECT_NE(dust.Value(), nullptr);
}

TEST_F(Resource_Set_Test, Manager_Finds_Sets_And_Updates_Them_In_Id_Order)
{
    EXPECT_FALSE(m_manager->Any_Set_Loading()); // no set, and no registry needed beforehand
    Open();
    Ref_Ptr<Resource_Set> high = Make_Set(0xA7FBEC6E);
    Ref_Ptr<Resource_Set> low = Make_Set(0x155198D4);
    Ref_Ptr<Resource_Set> found;
    m_manager->Get_Set(found, 0x155198D4);
    EXPECT_EQ(found.Get(), low.Get());
    // A failed lookup empties the pointer even though it held a set before. This also drops the
    // reference to low that the previous call took, which the registry check below depends on.
    m_manager->Get_Set(found, 0x12345);
    EXPECT_FALSE(found);
    EXPECT_EQ(Resource_Manager::Instance(), m_manager.Get());
    // Sets leave the registry when their last reference goes.
    m_sets.clear();
    // With m_sets cleared and found empty, this is the last reference to low. The set made as high
    // lives on through its own local pointer.
    low.Reset();
    m_manager->Get_Set(found, 0x155198D4);
    EXPECT_FALSE(found);
    high->Request_Particle(Id("Explosion"));
    EXPECT_TRUE(m_manager->Any_Set_Loading());
    ASSERT_TRUE(Step_Until([&] { return !m_manager->Any_Set_Loading(); }));
}

TEST(Resource_Types, Names_And_Tags)
{
    EXPECT_STREQ(Resource_Type_Name(0), "mani_scene");
    EXPECT_STREQ(Resource_Type_Name(7), "mani_fullscreen_effect");
    EXPECT_STREQ(Resource_Type_Name(11), "mani_bone_anim");
    EXPECT_STREQ(Resource_Type_Name(12), "Unknown");
    EXPECT_STREQ(Resource_Type_Name(13), "Unknown");
    EXPECT_STREQ(Resource_Type_Name(14), "mani_both_scene_manifests");
    EXPECT_STREQ(Resource_Type_Name(99), "Unknown");
    // The number is the ASCII codes of "SCNE" with the first letter in the highest byte, the same
    // tag the scene blocks carry in g_data.
    EXPECT_EQ(Resource_Type_Tag(14), 0x53434E45u);
    // Type 12 has a tag although its name is "Unknown", so the two lookups do not cover the same
    // types.
    EXPECT_EQ(Resource_Type_Tag(12), Make_Tag('S', 'H', 'D', 'R'));
    EXPECT_EQ(Resource_Type_Tag(10), Make_Tag('V', 'K', 'F', 'W'));
    for (u32 type : {0u, 1u, 2u, 4u, 6u, 13u, 15u})
        EXPECT_EQ(Resource_Type_Tag(type), 0u) << type;
}

// A scripting service whose reads stay pending until the test lets them arrive.
class Pending_Scripting final : public Scripting {
public:
    // Accepts every request and notes it without loading anything. Whether a load counts as
    // pending depends on m_pending alone, which the test switches by hand.
    bool Request_Script(Stream* stream, JQZ_Core_Dec_2005::MiniMD5_Id id) override
    {
        m_requests.push_back({stream, id});
        return true;
    }
    bool Request_Script_By_Name(Stream* stream, const char* name) override { return Request_Script(stream, Id(name)); }
    void Request_Scripts_Of(Stream*) override {}
    bool Has_Pending_Loads() override { return m_pending; }
    bool Start_Instance(JQZ_Core_Dec_2005::MiniMD5_Id, Script_Instance*) override { return false; }
    bool Start_Instance_By_Name(const char*, Script_Instance*) override { return false; }
    void Run_Script(JQZ_Core_Dec_2005::MiniMD5_Id, Script_Instance*) override {}
    void Run_Script_By_Name(const char*, Script_Instance*) override {}
    void Evaluate_String(const char*, Script_Instance*) override {}
    void Update() override {}

    bool m_pending = false;
    std::vector<std::pair<Stream*, u32>> m_requests;
};

TEST_F(Resource_Set_Test, A_Pending_Script_Keeps_The_Set_Loading)
{
    Open();
    // The service is never handed to the set. Constructing it is enough for script requests to
    // reach it, as m_requests shows below.
    Pending_Scripting scripting;
    Ref_Ptr<Resource_Set> set = Make_Set(0x500);
    set->Request_Particle(Id("Explosion"));
    // The particle is loaded first, so that from here on only a script can make the set report
    // loading.
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));

    // A script the service already holds loads nothing.
    set->Request_Script(Id("known.lua"));
    EXPECT_FALSE(set->Is_Loading());

    scripting.m_pending = true;
    set->Request_Script(Id("level.lua"));
    // Both scripts were passed to the service, including the one that caused no loading, so the
    // pending one is at index 1.
    ASSERT_EQ(scripting.m_requests.size(), 2u);
    EXPECT_EQ(scripting.m_requests[1].first, m_stream.Get());
    EXPECT_EQ(scripting.m_requests[1].second, Id("level.lua"));
    EXPECT_TRUE(set->Is_Loading());
    // Every block is resident, but the script is not there yet.
    for (int i = 0; i < 3; ++i)
        m_manager->Update_All(1.0f / 60);
    EXPECT_TRUE(set->Is_Loading());
    EXPECT_TRUE(m_manager->Any_Set_Loading());

    scripting.m_pending = false;
    m_manager->Update_All(1.0f / 60);
    EXPECT_FALSE(set->Is_Loading());

    // A first request that is a script clears the nothing-requested flag too.
    Ref_Ptr<Resource_Set> scripts_only = Make_Set(0x501);
    scripts_only->Request_Script(Id("other.lua"));
    EXPECT_FALSE(scripts_only->Nothing_Requested());
}

} // namespace
