// The scripting service: requests, arrivals, starting and restarting instances, running chunks.
#include "Script_Test_Support.h"

#include "Scripting/Scripting_Impl.h"

#include "Core/MiniMD5.h"
#include "DS/Id_Binding_Map.h"
#include "Exceptions/Assertion.h"
#include "Mem/Stream_Arena.h"
#include "Streamer/Stream_File_Header.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Core_Dec_2005::MiniMD5_Id;
using JQZ_Ombrelite_Jul_2007::Script_Block;
using JQZ_Ombrelite_Jul_2007::Scripting;
using JQZ_Ombrelite_Jul_2007::Scripting_Impl;
using Script_Test::Only_Line;
using Script_Test::Test_Instance;
using ::testing::HasSubstr;

// A ready stream whose manifest lists scripts by name; a block "loads" when the test says so,
// published in a binding map as the streamer publishes it. Its payload is the 'SCRI' layout.
class Fake_Stream : public JQZ_Ombrelite_Jul_2007::Stream,
                    public JQZ_Streamer_Nov_2004::Streamer,
                    public JQZ_Ombrelite_Jul_2007::Streaming_Database {
public:
    Fake_Stream() : m_blocks(16, nullptr) {}

    // Adds a script to the manifest and builds its payload, a Script_Block record followed
    // directly by the text without a terminator. Nothing is published yet; that is left to Load,
    // so a test can request a script, damage it or start an instance before it arrives.
    void List(const char* name, const std::string& text)
    {
        const MiniMD5_Id id = Generate_MiniMD5(name);
        Entry& entry = m_listed[id];
        // The id is taken before the manifest grows, so the first script listed gets block 1, the
        // second 2. Zero and -1 are never used for a listed script.
        entry.block_id = static_cast<JQZ_ORVO::u32>(m_manifest.size()) + 1;
        m_manifest.push_back({id, static_cast<JQZ_ORVO::s32>(entry.block_id)});
        // The buffer gets its final size before pointers into it are taken. Resizing it later
        // would leave m_begin and m_end pointing at freed memory.
        entry.payload.resize(sizeof(Script_Block) + text.size());
        std::memcpy(entry.payload.data() + sizeof(Script_Block), text.data(), text.size());
        const char* text_begin = reinterpret_cast<const char*>(entry.payload.data()) + sizeof(Script_Block);
        Script_Block block{id, {}, {}};
        block.m_begin.Set(text_begin);
        block.m_end.Set(text_begin + text.size());
        // The record is finished on the stack and then copied in front of the text, which already
        // sits at offset sizeof(Script_Block).
        std::memcpy(entry.payload.data(), &block, sizeof block);
    }
    // Publishes the payload's address under its block id, which is what the service sees as an
    // arrival. The service is not called from here; it notices at one of its own later calls. An
    // unlisted name throws from at().
    void Load(const char* name)
    {
        Entry& entry = m_listed.at(Generate_MiniMD5(name));
        m_blocks.Set(entry.block_id, entry.payload.data());
    }
    // Gives access to the record inside the payload, so a change made here before Load is what the
    // service reads.
    Script_Block* Block_Of(const char* name)
    {
        return reinterpret_cast<Script_Block*>(m_listed.at(Generate_MiniMD5(name)).payload.data());
    }
    // Cuts the payload to n bytes as the streamer reports it.
    void Cut_Payload(const char* name, size_t n) { m_listed.at(Generate_MiniMD5(name)).reported_size = n; }

    // Stream
    void Open() override {}
    JQZ_Streamer_Nov_2004::Streamer* Get_Streamer() override { return this; }
    // Returning null is how the stream says that its database cannot be used yet.
    JQZ_Ombrelite_Jul_2007::Streaming_Database* Get_When_Ready() override { return m_ready ? this : nullptr; }
    void Update() override {}

    // Streamer: block requests and payload bounds
    JQZ_ORVO::Id_Binding_Map& Get_Block(JQZ_ORVO::u32, JQZ_ORVO::u32 tag) override
    {
        // Counts requests for the tests that check how many reads were queued. Every block shares
        // the one map, so the block id is ignored here.
        ++m_reads;
        EXPECT_EQ(tag, JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'R', 'I'));
        return m_blocks;
    }
    // Reports where a block's payload begins and ends, which are the bounds the record's pointers
    // are held against. The end is the smaller of the real and the reported size, so a cut
    // shortens the range without touching the bytes. An unknown id gives an empty null range.
    JQZ_Streamer_Nov_2004::Block_Payload Get_Block_Payload(JQZ_ORVO::u32 block_id) override
    {
        for (auto& [id, entry] : m_listed)
            if (entry.block_id == block_id) {
                const size_t size = std::min(entry.payload.size(), entry.reported_size);
                return {entry.payload.data(), entry.payload.data() + size};
            }
        return {nullptr, nullptr};
    }
    JQZ_ORVO::u32 Get_Block_Tag(JQZ_ORVO::u32) override { return m_tag; }
    JQZ_ORVO::u32 Get_Block_State(JQZ_ORVO::u32) override { return 0; }
    void* Get_Null_Stream() override { return nullptr; }
    JQZ_ORVO::u32 Get_Loader_State() override { return 0; }
    void Wake_Loader() override {}
    void Install_Block_Manager(JQZ_ORVO::u32, JQZ_ORVO::Ref_Ptr<JQZ_Streamer_Nov_2004::Block_Manager>) override {}
    void Install_Listener(JQZ_ORVO::u32, JQZ_ORVO::Owner_Ptr<JQZ_ORVO::Id_Binding_Map>) override {}
    void Garbage_Collect() override {}
    void Get_Statistics(JQZ_Streamer_Nov_2004::Streamer_Statistics&) override {}

    // Streaming database: the script manifest
    bool Poll_Master_Manifest() override { return true; }
    const JQZ_Ombrelite_Jul_2007::Master_Manifest_Value* Get_Master_Manifest() const override { return nullptr; }
    // Returns the block id for a listed script and -1 for any other. Ids start at 1, so the two
    // cannot be confused.
    JQZ_ORVO::s32 Find(JQZ_ORVO::u32 category, JQZ_ORVO::u32 id) override
    {
        EXPECT_EQ(category, JQZ_Ombrelite_Jul_2007::Mani_Script);
        auto found = m_listed.find(id);
        return found == m_listed.end() ? -1 : static_cast<JQZ_ORVO::s32>(found->second.block_id);
    }
    bool Contains(JQZ_ORVO::u32 category, JQZ_ORVO::u32 id) override { return Find(category, id) != -1; }
    JQZ_ORVO::s32 Get_Genmesh_Index() override { return -1; }
    // Hands out a half-open range straight into the vector. A later List may move the vector, so
    // the pointers are good only until then.
    void Get_Category_4_Entries(const JQZ_Ombrelite_Jul_2007::Manifest_Entry*& begin,
                                const JQZ_Ombrelite_Jul_2007::Manifest_Entry*& end) override
    {
        begin = m_manifest.data();
        end = m_manifest.data() + m_manifest.size();
    }
    void Get_Scene_Block(JQZ_Streamer_Nov_2004::Resource_Handle&, JQZ_ORVO::u32) override {}
    void Get_Scene_By_Name(JQZ_Streamer_Nov_2004::Resource_Handle&, JQZ_ORVO::u32) override {}

    int m_reads = 0;
    bool m_ready = true;
    /// The tag every block's own header carries.
    JQZ_ORVO::u32 m_tag = JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'R', 'I');

private:
    struct Entry {
        JQZ_ORVO::u32 block_id = 0;
        JQZ_ORVO::Stream_Bytes payload; ///< in the stream arena, as the streamer's payloads
        // The largest size_t means no cut, because the minimum taken in Get_Block_Payload then
        // picks the real size.
        size_t reported_size = SIZE_MAX;
    };
    // A map does not move its entries when others are added, so payload addresses already
    // published or stored in a record stay valid.
    std::map<MiniMD5_Id, Entry> m_listed;
    std::vector<JQZ_Ombrelite_Jul_2007::Manifest_Entry> m_manifest;
    JQZ_ORVO::Id_Binding_Map m_blocks;
};

// Gives each test a new service and a stream listing three scripts, none of them loaded. The
// service is also kept as its implementation type, because Get_Script_Text is called through that.
class Scripting_Service : public ::testing::Test {
protected:
    void SetUp() override
    {
        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_service);
        ASSERT_TRUE(m_service);
        m_impl = static_cast<Scripting_Impl*>(m_service.Get());
        // The counter shows how often the text ran in one Lua state: 1 after a single run, 2 if it
        // were run again without a new state.
        m_stream.List("level.lua", "runs = (runs or 0) + 1 name = 'level'");
        m_stream.List("helper.lua", "helped = true return 1, 2");
        // A syntax error, so this script fails when it is parsed and no statement of it runs.
        m_stream.List("broken.lua", "x = = 1");
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Script_Test::Log_Slot, Script_Test::Log_Flags};
    // Declared before the service and therefore destroyed after it, so the blocks the service
    // refers to outlive it.
    Fake_Stream m_stream;
    JQZ_ORVO::Owner_Ptr<Scripting> m_service;
    Scripting_Impl* m_impl = nullptr;
};

TEST_F(Scripting_Service, Is_The_Singleton_While_It_Lives)
{
    EXPECT_EQ(Scripting::Instance(), m_service.Get());
    m_service.Reset();
    EXPECT_EQ(Scripting::Instance(), nullptr);
}

TEST_F(Scripting_Service, Requests_Queue_One_Read_Per_Script)
{
    EXPECT_TRUE(m_service->Request_Script_By_Name(&m_stream, "level.lua"));
    // The upper-case spelling resolves to the same id, so it joins the first request and the read
    // count stays at 1.
    EXPECT_TRUE(m_service->Request_Script_By_Name(&m_stream, "LEVEL.LUA"));
    EXPECT_EQ(m_stream.m_reads, 1);
    EXPECT_TRUE(m_service->Has_Pending_Loads());

    // Not listed: false once, then known (empty) and true without a read.
    EXPECT_FALSE(m_service->Request_Script_By_Name(&m_stream, "missing.lua"));
    EXPECT_TRUE(m_service->Request_Script_By_Name(&m_stream, "missing.lua"));
    EXPECT_EQ(m_stream.m_reads, 1);

    m_stream.Load("level.lua");
    // No Update comes between the load and this call: asking for pending loads is enough to take
    // the arrival in.
    EXPECT_FALSE(m_service->Has_Pending_Loads());
    EXPECT_EQ(m_impl->Get_Script_Text(Generate_MiniMD5("level.lua")), "runs = (runs or 0) + 1 name = 'level'");
    EXPECT_EQ(m_impl->Get_Script_Text(Generate_MiniMD5("missing.lua")), "");
    EXPECT_TRUE(m_log->Lines().empty());
}

TEST_F(Scripting_Service, Request_Scripts_Of_Reads_The_Whole_Manifest)
{
    m_service->Request_Scripts_Of(&m_stream);
    EXPECT_EQ(m_stream.m_reads, 3);
    // The arrivals come in a different order from the manifest, and loading stays pending until
    // the last of the three is there.
    m_stream.Load("helper.lua");
    m_stream.Load("level.lua");
    EXPECT_TRUE(m_service->Has_Pending_Loads());
    m_stream.Load("broken.lua");
    EXPECT_FALSE(m_service->Has_Pending_Loads());
}

TEST_F(Scripting_Service, An_Instance_Started_Early_Is_Restarted_When_Its_Text_Arrives)
{
    Test_Instance early, late;
    ASSERT_TRUE(m_service->Request_Script_By_Name(&m_stream, "level.lua"));
    // Starting without the text still succeeds: the functions are registered, no script runs, and
    // the id is kept so that the arrival can find this instance.
    EXPECT_TRUE(m_service->Start_Instance_By_Name("level.lua", &early));
    EXPECT_EQ(early.m_registrations, 1);
    EXPECT_EQ(early.Get_Global_Kind("runs"), 0);
    EXPECT_EQ(early.Get_Impl()->Get_Script_Id(), Generate_MiniMD5("level.lua"));

    m_stream.Load("level.lua");
    m_service->Update();
    // The second registration shows that the restart set up a new Lua state instead of running the
    // text in the old one.
    EXPECT_EQ(early.m_registrations, 2);
    // The first start had no text to run, so the count is 1 after the restart.
    EXPECT_EQ(early.Get_Global_Number("runs"), 1.0);

    // Started after the arrival: gets the stored text directly; the early one is not run again.
    EXPECT_TRUE(m_service->Start_Instance_By_Name("level.lua", &late));
    EXPECT_EQ(late.Get_Global_String("name"), "level");
    EXPECT_EQ(early.m_registrations, 2);
    // The arrival has been dealt with, so a further Update restarts nothing.
    m_service->Update();
    EXPECT_EQ(early.m_registrations, 2);
}

TEST_F(Scripting_Service, Every_Waiting_Instance_Is_Restarted_But_Not_Destroyed_Ones)
{
    Test_Instance first, second;
    // Held on the heap so that it can be destroyed while it is still waiting. The service has to
    // forget it then, or the arrival would restart a dead object.
    auto gone = std::make_unique<Test_Instance>();
    m_service->Request_Script_By_Name(&m_stream, "level.lua");
    m_service->Start_Instance_By_Name("level.lua", &first);
    m_service->Start_Instance_By_Name("level.lua", &second);
    m_service->Start_Instance_By_Name("level.lua", gone.get());
    gone.reset();

    m_stream.Load("level.lua");
    // Any request takes the arrivals in first.
    EXPECT_FALSE(m_service->Request_Script_By_Name(&m_stream, "other.lua"));
    EXPECT_EQ(first.Get_Global_Number("runs"), 1.0);
    EXPECT_EQ(second.Get_Global_Number("runs"), 1.0);
}

// Restarting while the text is absent sets the script id to 0. The arrival is matched by id, so it
// passes this instance by and "runs" stays nil.
TEST_F(Scripting_Service, Restart_Before_Arrival_Leaves_Id_Zero)
{
    Test_Instance instance;
    m_service->Request_Script_By_Name(&m_stream, "level.lua");
    m_service->Start_Instance_By_Name("level.lua", &instance);
    instance.Restart();
    EXPECT_EQ(instance.Get_Impl()->Get_Script_Id(), 0u);
    m_stream.Load("level.lua");
    m_service->Update();
    EXPECT_EQ(instance.Get_Global_Kind("runs"), 0);

    // After the arrival a restart finds the text.
    instance.Get_Impl()->Start(Generate_MiniMD5("level.lua"), 0, "");
    // The Start above put the id back with an empty text. Restart looks up the stored text by that
    // id and runs it.
    instance.Restart();
    EXPECT_EQ(instance.Get_Global_Number("runs"), 1.0);
}

TEST_F(Scripting_Service, A_Broken_Script_Is_Logged_And_Its_Instance_Still_Works)
{
    Test_Instance instance;
    m_service->Request_Script_By_Name(&m_stream, "broken.lua");
    m_stream.Load("broken.lua");
    // The text is already there, so it is compiled during the start itself and the parse error
    // comes back as false.
    EXPECT_FALSE(m_service->Start_Instance_By_Name("broken.lua", &instance));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("LUA PARSE ERROR: "));
    // The engine functions were registered despite the error. The value 1 lies halfway through 0
    // to 2, which maps to 5 in 0 to 10, and the Lua number is turned into text with fourteen
    // decimals.
    EXPECT_EQ(instance.Eval("return map_range(1, 0, 2, 0, 10)"), "5.00000000000000");
}

TEST_F(Scripting_Service, Run_Script_And_Evaluate_In_An_Instance)
{
    Test_Instance instance;
    m_service->Request_Scripts_Of(&m_stream);
    m_stream.Load("helper.lua");
    m_stream.Load("broken.lua");
    // Id 0 stands for no script: the state has the engine functions and nothing else, ready for
    // chunks from elsewhere.
    ASSERT_TRUE(m_service->Start_Instance(0, &instance));
    lua_State* L = instance.Get_Lua_State();

    m_service->Run_Script_By_Name("helper.lua", &instance);
    // The global is a boolean, and the string getter gives an empty string for it, so the next
    // check converts it inside Lua.
    EXPECT_EQ(instance.Get_Global_String("helped"), "");
    EXPECT_EQ(instance.Eval("return tostring(helped)"), "true");
    EXPECT_EQ(lua_gettop(L), 2); // the chunk's results stay on the stack
    // The two results of helper.lua are dropped so that the last check of the test can expect an
    // empty stack.
    lua_settop(L, 0);

    // "run_script" reaches the service through its global pointer; a missing script is an
    // empty chunk and logs nothing.
    m_service->Evaluate_String("run_script('never_requested.lua') evaluated = 1", &instance);
    EXPECT_EQ(instance.Get_Global_Number("evaluated"), 1.0);
    EXPECT_TRUE(m_log->Lines().empty());

    m_service->Run_Script(Generate_MiniMD5("broken.lua"), &instance);
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("LUA PARSE ERROR: [string \"script #"));
    // Only_Line accepts exactly one line, so the parse error has to go before the next failure is
    // logged.
    m_log->Clear();
    m_service->Evaluate_String("error('evaluated failure')", &instance);
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("LUA ERROR (Stack_Call): [string \"evaluated script\"]"));
    // Neither the failed chunks nor the successful evaluation left anything on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Scripting_Service, A_Block_Whose_Text_Leaves_The_Payload_Stores_No_Text)
{
    m_service->Request_Scripts_Of(&m_stream);
    // The text ends exactly where the payload does, so one extra byte is the smallest overrun
    // there can be.
    m_stream.Block_Of("level.lua")->m_end.m_ref += 1;             // one byte past the payload
    // One byte less than the record, so its pointers must not be read at all.
    m_stream.Cut_Payload("helper.lua", sizeof(Script_Block) - 1); // no room for the record
    m_stream.Block_Of("broken.lua")->m_begin.m_ref = 12; // not relocated
    m_stream.Load("level.lua");
    m_stream.Load("helper.lua");
    m_stream.Load("broken.lua");
    m_service->Update();
    EXPECT_EQ(m_log->Lines().size(), 3u);
    for (const char* name : {"level.lua", "helper.lua", "broken.lua"})
        EXPECT_EQ(m_impl->Get_Script_Text(Generate_MiniMD5(name)), "") << name;
    // Damaged blocks count as arrived with an empty text; otherwise the service would report
    // pending loads for ever.
    EXPECT_FALSE(m_service->Has_Pending_Loads());
}

TEST_F(Scripting_Service, A_Stream_That_Is_Not_Ready_Is_Refused)
{
    m_stream.m_ready = false;
    // The refusal may show up as a false result or as a thrown assertion, depending on how
    // assertions are answered, and both are accepted.
    try {
        EXPECT_FALSE(m_service->Request_Script_By_Name(&m_stream, "level.lua"));
    } catch (const JQZ_ORVO::Assertion&) {
    }
    m_stream.m_ready = true;
    // The refused request left no entry behind, so the same script can be requested again. The
    // single read shows that the first attempt never reached the streamer.
    EXPECT_TRUE(m_service->Request_Script_By_Name(&m_stream, "level.lua"));
    EXPECT_EQ(m_stream.m_reads, 1);
}

TEST_F(Scripting_Service, A_Block_With_A_Backward_Range_Stores_No_Text)
{
    m_service->Request_Script_By_Name(&m_stream, "level.lua");
    Script_Block* block = m_stream.Block_Of("level.lua");
    // Both pointers stay inside the payload, so bounds alone would accept them. The length would
    // be -37 for this 37-character text, which is why the order is checked too.
    std::swap(block->m_begin, block->m_end);
    m_stream.Load("level.lua");
    // Asking for the text takes the arrival in, so the damage is found and logged here without an
    // Update.
    EXPECT_EQ(m_impl->Get_Script_Text(Generate_MiniMD5("level.lua")), "");
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("is damaged"));
    EXPECT_FALSE(m_service->Has_Pending_Loads());
}

TEST_F(Scripting_Service, A_Block_Of_Another_Tag_Stores_No_Text)
{
    m_service->Request_Script_By_Name(&m_stream, "level.lua");
    // Changed after the request, so the request still passes the fake's own tag check and the
    // mismatch is met only when the block arrives.
    m_stream.m_tag = JQZ_Streamer_Nov_2004::Make_Tag('T', 'E', 'X', 'T');
    m_stream.Load("level.lua");
    EXPECT_EQ(m_impl->Get_Script_Text(Generate_MiniMD5("level.lua")), "");
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("is damaged"));
    EXPECT_FALSE(m_service->Has_Pending_Loads());
}

} // namespace
