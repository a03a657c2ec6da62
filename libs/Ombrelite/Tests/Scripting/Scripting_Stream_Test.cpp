// The scripting service on a real stream file: scripts packed as 'SCRI' blocks reach instances.
#include "Script_Test_Support.h"
#include "Stream_Test_Support.h"

#include "Scripting/Scripting_Impl.h"
#include "Streaming/Stream.h"

#include "Core/MiniMD5.h"

#include <cstdio>

namespace {

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using Script_Test::Test_Instance;

std::string Script_Block_Text(const char* block, const char* name, const char* text, const char* compress)
{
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
    Pack(std::string("manifest\n"
                     "  entry 4 \"system.base.lua\" base\n"
                     "  entry 4 \"level.lua\" level\n") +
         Script_Block_Text("base", "system.base.lua", "base_loaded = true", "no") +
         Script_Block_Text("level", "level.lua", "answer = 41 + 1 -- a level script, long enough to compress well, well, well, well", "yes"));

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> service;
    JQZ_Ombrelite_Jul_2007::Create_Scripting(service);
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream = JQZ_Ombrelite_Jul_2007::Create_Stream("stream.dat");
    stream->Open();
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return stream->Get_When_Ready() != nullptr;
    }));

    service->Request_Scripts_Of(stream.Get());
    EXPECT_FALSE(service->Request_Script_By_Name(stream.Get(), "unlisted.lua"));
    Test_Instance level;
    service->Start_Instance_By_Name("level.lua", &level);
    EXPECT_EQ(level.Get_Global_Kind("answer"), 0);

    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return !service->Has_Pending_Loads();
    }));
    service->Update();
    EXPECT_EQ(level.Get_Global_Number("answer"), 42.0);
    service->Run_Script_By_Name("system.base.lua", &level);
    EXPECT_EQ(level.Eval("return tostring(base_loaded)"), "true");
}

} // namespace
