// The scripting service on a real stream file: scripts packed as 'SCRI' blocks reach instances.
#include "Script_Test_Support.h"
#include "Stream_Test_Support.h"

#include "Scripting/Scripting_Impl.h"
#include "Streaming/Stream.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"

#include <cstdio>

namespace {

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using Script_Test::Test_Instance;

// Builds the packer's text for one script block: the script's id, a pointer to the first text
// byte, a pointer just past the last one, then the text itself. That is the id, begin, end order
// of Script_Block. The script text is put between double quotes without escaping, so the scripts
// used here contain no double quotes.
std::string Script_Block_Text(const char* block, const char* name, const char* text, const char* compress)
{
    // The longest result is "0x" plus eight digits plus the terminator, 11 characters, so 16
    // leaves room.
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", Generate_MiniMD5(name));
    return std::string("block ") + block + " SCRI compress=" + compress + "\n"
           "  u32 " + id + "\n"
           "  pointer text\n"
           "  pointer text_end\n"
           "  label text\n"
           "  text \"" + text + "\"\n"
           "  label text_end\n";
}

class Scripting_On_A_Stream : public Stream_Test::Scratch_Dir_Test {};

TEST_F(Scripting_On_A_Stream, Packed_Scripts_Start_Their_Instances)
{
    // Each entry line ties a script name to a block label, and the name is hashed again inside the
    // block. One block is stored plain and the other compressed, so both ways of unpacking are
    // covered.
    Pack(std::string("manifest\n"
                     "  entry 4 \"system.base.lua\" base\n"
                     "  entry 4 \"level.lua\" level\n") +
         Script_Block_Text("base", "system.base.lua", "base_loaded = true", "no") +
         Script_Block_Text("level", "level.lua", "answer = 41 + 1 -- a level script, long enough to compress well, well, well, well", "yes"));

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> service;
    JQZ_Ombrelite_Jul_2007::Create_Scripting(service);
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream = JQZ_Ombrelite_Jul_2007::Create_Stream("stream.dat");
    stream->Open();
    // The condition calls Update itself, so the stream moves on with each poll until its database
    // is available. Requests need that database.
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return stream->Get_When_Ready() != nullptr;
    }));

    service->Request_Scripts_Of(stream.Get());
    EXPECT_FALSE(service->Request_Script_By_Name(stream.Get(), "unlisted.lua"));
    Test_Instance level;
    // The text has not been taken in yet, so the instance starts empty and its global is still nil
    // (kind 0).
    service->Start_Instance_By_Name("level.lua", &level);
    EXPECT_EQ(level.Get_Global_Kind("answer"), 0);

    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return !service->Has_Pending_Loads();
    }));
    // Update hands the arrived text to the waiting instance and restarts it, so 41 + 1 is
    // evaluated only now.
    service->Update();
    EXPECT_EQ(level.Get_Global_Number("answer"), 42.0);
    // The base script runs inside the level's own Lua state, which is why its global can be read
    // from that instance.
    service->Run_Script_By_Name("system.base.lua", &level);
    EXPECT_EQ(level.Eval("return tostring(base_loaded)"), "true");
}

TEST_F(Scripting_On_A_Stream, A_Script_Block_That_Fails_To_Unpack_Is_Not_Waited_For)
{
    JQZ_Packer::Pack_Result packed = Pack(
        std::string("manifest\n"
                    "  entry 4 \"good.lua\" good\n"
                    "  entry 4 \"broken.lua\" broken\n") +
        Script_Block_Text("good", "good.lua", "good_loaded = true -- long enough to compress, compress, compress", "yes") +
        Script_Block_Text("broken", "broken.lua", "broken_loaded = true -- long enough to compress, compress, compress", "yes"));
    const JQZ_Packer::Packed_Block* broken = nullptr;
    for (const JQZ_Packer::Packed_Block& b : packed.m_blocks)
        if (b.m_name == "broken")
            broken = &b;
    // The file position below is the block id times 64, plus header and stored sizes, minus one.
    // For example, id 3 with a 32-byte header and 100 stored bytes gives 192 + 32 + 99 = 323.
    ASSERT_NE(nullptr, broken);
    // The last stored byte belongs to the checksum: the block is refused by the unpacker.
    packed.m_file[broken->m_id * 64u + broken->m_header_size + broken->m_stored_size - 1] ^= 1;
    // The altered bytes replace the packed file before any stream opens it.
    Write(packed.m_file);

    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9);
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> service;
    JQZ_Ombrelite_Jul_2007::Create_Scripting(service);
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream = JQZ_Ombrelite_Jul_2007::Create_Stream("stream.dat");
    stream->Open();
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return stream->Get_When_Ready() != nullptr;
    }));
    service->Request_Scripts_Of(stream.Get());
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return !service->Has_Pending_Loads();
    })) << "a refused block must not keep the service loading";
    service->Update();
    EXPECT_TRUE(log->Contains("could not be loaded; its text is not used."));

    // Created after the refusal, this instance shows that the good script's text was stored
    // although its neighbour failed.
    Test_Instance instance;
    service->Start_Instance_By_Name("good.lua", &instance);
    EXPECT_EQ(instance.Eval("return tostring(good_loaded)"), "true");
}

} // namespace
