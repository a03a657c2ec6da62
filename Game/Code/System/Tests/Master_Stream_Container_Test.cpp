// Tests of the master stream container: readiness after the genmesh data, failures, lookups.
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Exceptions/Assertion.h"
#include "System/Master_Stream_Container.h"


using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace Stream_Test;

namespace {

// Runs a Master_Stream_Container against data files packed by the tests and checks how its streams
// open, fail, recover and are looked up. A test packs a script such as this one, builds the
// container, whose constructor already opens stream 0, and steps it with Update until the wanted
// state shows. Whether Pack comes before or after construction decides if the loader finds its
// file. The log capture spans the whole test, so messages are counted over the container's full
// life.
const char* const g_data = R"(
manifest
  entry 6 "genmesh" gen
  entry 9 "raw" raw
block gen GEND compress=yes
  fill 300 7
block raw RAWD
  u32 1 2 3
)";

class Master_Stream_Container_Test : public Scratch_Dir_Test {
protected:
    // The container goes first, while what the base fixture set up still stands. A test that has
    // already reset it arrives here with a null pointer, which reset accepts.
    void TearDown() override
    {
        m_container.reset();
        Scratch_Dir_Test::TearDown();
    }
    // Steps the container until done() holds; false when Testing::Poll_Until gives up.
    template <class F>
    bool Step_Until(F done)
    {
        // Update runs before done() in each poll, so the condition sees the result of that step,
        // and a state that is already right still costs one Update.
        return Testing::Poll_Until([&] {
            m_container->Update();
            return done();
        });
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    std::unique_ptr<Master_Stream_Container> m_container;
};

TEST_F(Master_Stream_Container_Test, Master_Stream_Is_Ready_Once_Manifest_And_Genmesh_Are_There)
{
    Pack(g_data);
    m_container = std::make_unique<Master_Stream_Container>();
    EXPECT_EQ(Master_Stream_Container::Instance(), m_container.get());
    EXPECT_EQ(m_container->Get_Stream_Count(), 1u);
    // No Update has run yet: the constructor registers the stream but does not wait for its data.
    EXPECT_EQ(m_container->Get_Stream_State(0), Master_Stream_Container::Stream_Opening);
    // Waiting for the end of Stream_Opening, not for Stream_Ready, lets a failure end the wait
    // too; the next check then tells which it was.
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) != Master_Stream_Container::Stream_Opening; }));
    EXPECT_EQ(m_container->Get_Stream_State(0), Master_Stream_Container::Stream_Ready);
    EXPECT_NE(m_container->Get_Stream_Ready(0), nullptr);
    Ref_Ptr<Stream> stream;
    m_container->Get_Stream(stream, 0);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Get_When_Ready(), m_container->Get_Stream_Ready(0));
    // The genmesh block stays referenced through a garbage collection.
    const s32 gen = stream->Get_When_Ready()->Get_Genmesh_Index();
    m_container->Garbage_Collect();
    EXPECT_EQ(m_log->Count("### STREAMER GARBAGE COLLECT ###"), 1);
    EXPECT_EQ(stream->Get_Streamer()->Get_Block_State(static_cast<u32>(gen)), JQZ_Streamer_Nov_2004::Block_State_Ready);
    // Instance() must become null with the container, even though the local stream still holds its
    // own reference.
    m_container.reset();
    EXPECT_EQ(Master_Stream_Container::Instance(), nullptr);
    EXPECT_EQ(m_log->Count("Freeing stream resources."), 1);
}

TEST_F(Master_Stream_Container_Test, Streams_Are_Found_By_Exact_Path_And_Opened_Once)
{
    Pack(g_data);
    m_container = std::make_unique<Master_Stream_Container>();
    EXPECT_EQ(m_container->Find_Stream("stream.dat"), 0);
    EXPECT_EQ(m_container->Find_Stream("STREAM.DAT"), -1);
    // A known path gives back its index, here 0, even with a different name beside it.
    EXPECT_EQ(m_container->Open_Stream("stream.dat", "again"), 0);
    EXPECT_EQ(m_container->Get_Stream_Count(), 1u);
    Ref_Ptr<Stream> none;
    // Index 5 is past the single stream. The two pointer lookups answer with null, while the state
    // query asserts.
    m_container->Get_Stream(none, 5);
    EXPECT_FALSE(none);
    EXPECT_EQ(m_container->Get_Stream_Ready(5), nullptr);
    EXPECT_THROW(m_container->Get_Stream_State(5), Assertion);
}

TEST_F(Master_Stream_Container_Test, Master_Stream_Failure_Is_Final)
{
    // No file: the loader fails.
    m_container = std::make_unique<Master_Stream_Container>();
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Failed; }));
    EXPECT_EQ(m_log->Count("Stream failure detected (id:0)"), 1);
    // The file appears and the loader is woken: once it has recovered, stream 0 still stays failed
    // (another stream would return to its state here).
    Pack(g_data);
    m_container->Open_Stream("stream.dat", "Master Stream");
    Ref_Ptr<Stream> stream;
    m_container->Get_Stream(stream, 0);
    ASSERT_TRUE(stream);
    JQZ_Streamer_Nov_2004::Streamer* streamer = stream->Get_Streamer();
    ASSERT_TRUE(Step_Until([&] {
        const u32 state = streamer->Get_Loader_State();
        return state != 2 && state != JQZ_Streamer_Nov_2004::Streamer_Loader_Failed;
    }));
    // Step_Until's last Update ran before the loader state was read, so the recovery may have come
    // after it. One more step makes sure the container has had the chance to react.
    m_container->Update();
    EXPECT_EQ(m_container->Get_Stream_State(0), Master_Stream_Container::Stream_Failed);
    EXPECT_EQ(m_log->Count("Stream failure detected (id:0)"), 1);
}

TEST_F(Master_Stream_Container_Test, Another_Stream_Returns_To_Its_State_When_Its_Loader_Recovers)
{
    Pack(g_data);
    m_container = std::make_unique<Master_Stream_Container>();
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready; }));
    EXPECT_EQ(m_container->Open_Stream("second.dat", "Second"), 1);
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(1) == Master_Stream_Container::Stream_Failed; }));
    EXPECT_EQ(m_log->Count("Stream failure detected (id:1)"), 1);
    Pack(g_data, "second.dat");
    // The same path keeps index 1, so no third stream appears, and the call gets the loader to try
    // the file that now exists.
    EXPECT_EQ(m_container->Open_Stream("second.dat", "Second"), 1);
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(1) == Master_Stream_Container::Stream_Ready; }));
    EXPECT_EQ(m_container->Get_Stream_State(0), Master_Stream_Container::Stream_Ready);
}

TEST_F(Master_Stream_Container_Test, Data_Without_Genmesh_Is_Reported_Not_Waited_For)
{
    Pack("manifest\n  entry 9 \"raw\" raw\nblock raw RAWD\n  u32 1\n");
    m_container = std::make_unique<Master_Stream_Container>();
    // If missing genmesh data left the stream opening, this wait would end only when Poll_Until
    // gives up.
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) != Master_Stream_Container::Stream_Opening; }));
    EXPECT_EQ(m_container->Get_Stream_State(0), Master_Stream_Container::Stream_Failed);
    EXPECT_EQ(m_log->Count("Stream 0 has no genmesh data."), 1);
}

TEST_F(Master_Stream_Container_Test, Leaderboard_Numbers_Are_Their_Indices)
{
    // Indices 0 to 14 are valid; 15 is the first past the end and asserts.
    for (u32 i = 0; i < 15; ++i)
        EXPECT_EQ(Master_Stream_Container::Leaderboard_Number_Table(i), static_cast<s32>(i));
    EXPECT_THROW(Master_Stream_Container::Leaderboard_Number_Table(15), Assertion);
}

} // namespace
