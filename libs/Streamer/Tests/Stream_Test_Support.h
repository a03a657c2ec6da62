// Test support: a scratch directory as the working directory, packed fixtures and an update pump.
#pragma once

#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Packer.h"
#include "Streamer/Streamer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace Stream_Test {

/// Runs a test inside a fresh directory (the loader opens files below the current directory).
class Scratch_Dir_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        m_dir = Testing::Make_Scratch_Folder("tessery_stream_");
        ASSERT_FALSE(m_dir.empty());
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        Testing::Remove_Tree(m_dir);
    }

    /// Packs a description and writes it as name; fails the test on a description error.
    JQZ_Packer::Pack_Result Pack(const std::string& text, const char* name = "stream.dat")
    {
        JQZ_Packer::Pack_Result r;
        EXPECT_TRUE(JQZ_Packer::Pack_Description(text, ".", r)) << r.m_error;
        Write(r.m_file, name);
        return r;
    }

    static void Write(const std::vector<JQZ_ORVO::u8>& bytes, const char* name = "stream.dat")
    {
        std::ofstream f(name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path m_old;
    std::filesystem::path m_dir;
};

/// Updates the streamer until done() holds; false when Testing::Poll_Until gives up.
template <class F>
bool Pump(JQZ_Streamer_Nov_2004::Streamer& s, F done, std::chrono::milliseconds time_out = Testing::Poll_Time_Out)
{
    return Testing::Poll_Until([&] {
        s.Update();
        return done();
    }, time_out);
}

inline void Put_U32(std::vector<JQZ_ORVO::u8>& file, size_t offset, JQZ_ORVO::u32 v)
{
    std::memcpy(file.data() + offset, &v, 4);
}

inline JQZ_ORVO::u32 Get_U32(const void* p)
{
    JQZ_ORVO::u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace Stream_Test
