// Tests of the loader on its own: where windows start, how requests sweep and wrap, continuations.
#include "Stream_Test_Support.h"

#include "Streamer/Loader.h"

using namespace JQZ_Streamer_Nov_2004;
using namespace Stream_Test;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

constexpr u32 File_Units = 20000;

class Loader_Test : public Scratch_Dir_Test {
protected:
    // A file of 20000 units whose unit 0 holds a header claiming 3000 units.
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        std::vector<u8> file(size_t(File_Units) * Stream_Unit_Size, 0);
        Put_U32(file, 12, 3000);
        Write(file);
        m_loader = std::make_unique<Loader>("stream.dat");
    }
    void TearDown() override
    {
        m_loader.reset();
        Scratch_Dir_Test::TearDown();
    }
    u32 In_Use()
    {
        u32 n = 0;
        for (u32 i = 0; i < Stream_Config::stream_buffer_count; ++i)
            n += m_loader->Get_Buffer(i).in_use.load() != 0;
        return n;
    }
    template <class F>
    bool Wait_For(F done)
    {
        return Testing::Poll_Until(done);
    }

    std::unique_ptr<Loader> m_loader;
};

} // namespace

TEST_F(Loader_Test, Window_Near_The_End_Moves_Back_And_A_Long_Block_Continues)
{
    m_loader->Post_Request(19000, 1);
    ASSERT_TRUE(Wait_For([&] { return In_Use() == 1; }));
    EXPECT_EQ(File_Units - Stream_Config::stream_buffer_units, m_loader->Get_Buffer(0).first_unit);
    EXPECT_EQ(Stream_Config::stream_buffer_size, m_loader->Get_Buffer(0).bytes_read);

    // The block at unit 0 is 3000 units long: a second window takes units 2048 on.
    m_loader->Post_Request(0, -1);
    ASSERT_TRUE(Wait_For([&] { return In_Use() == 3; }));
    EXPECT_EQ(0u, m_loader->Get_Buffer(1).first_unit);
    EXPECT_EQ(Stream_Config::stream_buffer_units, m_loader->Get_Buffer(2).first_unit);
    EXPECT_EQ(3u, m_loader->Get_Posted_Count());
    EXPECT_EQ(0u, m_loader->Get_Pending_Count());
}

TEST_F(Loader_Test, Requests_Sweep_Forward_Then_Wrap_To_The_Lowest)
{
    // Take every buffer, so the next request is picked and then waits for a free buffer.
    for (u32 i = 0; i < Stream_Config::stream_buffer_count; ++i) {
        m_loader->Post_Request(12000, 1);
        ASSERT_TRUE(Wait_For([&] { return In_Use() == i + 1; }));
    }
    m_loader->Post_Request(4000, 1); // its window ends at 6048, where the sweep goes on
    ASSERT_TRUE(Wait_For([&] { return m_loader->Get_Pending_Count() == 0; }));
    m_loader->Post_Request(10, 1);
    m_loader->Post_Request(3000, 1);
    m_loader->Post_Request(7000, 1);
    for (u32 i = 0; i < 4; ++i)
        m_loader->Release_Buffer(m_loader->Get_Buffer(i));
    ASSERT_TRUE(Wait_For([&] { return In_Use() == Stream_Config::stream_buffer_count; }));
    EXPECT_EQ(4000u, m_loader->Get_Buffer(0).first_unit);
    EXPECT_EQ(7000u, m_loader->Get_Buffer(1).first_unit);
    EXPECT_EQ(10u, m_loader->Get_Buffer(2).first_unit);
    EXPECT_EQ(3000u, m_loader->Get_Buffer(3).first_unit);
}
