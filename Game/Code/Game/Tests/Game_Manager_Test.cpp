// Tests of the running game: its states through level start-ups, save slot loading, checkpoints,
// challenges and co-op errors.
#include "Core/Poll_Until.h"
#include "Game_Services.h"
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Listener.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Checkpoint_Def.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Arcade_Score.h"
#include "Game/Game_Save_Data.h"
#include "Game/Level_Startup_Jobs.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Scripting.h"
#include "Streaming/Stream.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Script.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Online/Online_Context.h"
#include "System/Localization/Localization_Ids.h"
#include "Text_Block_Writer.h"
#include "System/Audio/Audio_Category_Fader.h"
#include "Loopback_Network.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"
#include "System/Command_Line_Options.h"
#include "System/Game_Context.h"
#include "System/Master_Stream_Container.h"
#include "System/Save.h"
#include "Util/Task_Sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

const char* const g_level_data = R"(
manifest
  entry 6 "genmesh" gen
block gen GEND
  fill 16 1
)";

constexpr float Step = 1.0f / 60.0f;

Game_Session_Parameters Make_Params(bool coop, bool new_game, u32 slot, u32 start_level, s32 mode)
{
    Game_Session_Parameters p = Game_Session_Parameters::Make_Default();
    p.m_bytes[0] = coop ? 1 : 0;
    p.m_bytes[2] = new_game ? 1 : 0;
    std::memcpy(p.m_bytes + 4, &slot, 4);
    if (start_level != 0) {
        std::memcpy(p.m_bytes + 12, &start_level, 4);
        p.m_bytes[16] = 1;
    }
    p.Set_Game_Mode(mode);
    return p;
}

std::vector<u8> Image_Of(Save_Game_Data& data)
{
    Byte_Array bytes;
    data.Write_Image(bytes);
    return std::vector<u8>(bytes.Begin(), bytes.End());
}

// The game-wide services a running game needs, without the menus that would start a game of
// their own.
class Game_Manager_Test : public Stream_Test::Scratch_Dir_Test, protected Game_Services {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Reset_Command_Line_Option_Values();
        Open_Game_Services();
    }
    void TearDown() override
    {
        m_game.Reset();
        m_resources.Reset();
        m_scripting.Reset();
        Close_Game_Services();
        m_streams.reset();
        Reset_Command_Line_Option_Values();
        Scratch_Dir_Test::TearDown();
    }

    void Open_Streams(bool with_data = true)
    {
        if (with_data)
            Pack(g_level_data);
        m_streams = std::make_unique<Master_Stream_Container>();
    }

    // Opens the packed stream without the level data, with scripting and resources, and runs its
    // world topology script.
    void Open_Packed_Scripts()
    {
        Open_Streams(false);
        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting);
        JQZ_Ombrelite_Jul_2007::Create_Resource_Manager(m_resources);
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_streams->Update();
            return m_streams->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready;
        }));
        Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream;
        m_streams->Get_Stream(stream, 0);
        ASSERT_TRUE(m_scripting->Request_Script_By_Name(stream.Get(), "resources.world_topology.lua"));
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_streams->Update();
            m_scripting->Update();
            return !m_scripting->Has_Pending_Loads();
        }));
    }

    // One step as the game screen runs it.
    void Run_Step()
    {
        if (m_streams)
            m_streams->Update();
        if (m_scripting)
            m_scripting->Update();
        if (m_resources)
            m_resources->Update_All(Step);
        m_system_events->Dispatch(Step);
        m_synchronizers->Update(Step);
        m_game->Update(Step);
        if (m_after_step)
            m_after_step();
    }

    // Steps until a requested level change has begun (a few steps at most); whether it began.
    bool Run_Until_Starting_Up()
    {
        for (int i = 0; i < 10 && !m_game->Is_Starting_Up(); ++i)
            Run_Step();
        return m_game->Is_Starting_Up();
    }

    // Steps until the game is in gameplay (false after a guard of steps).
    // Steps taken while the stream still opens, or while its streamer still waits for blocks from
    // its loader and unpack threads, do not count against the guard: how long that takes is the
    // machine's, not the game's.
    bool Run_Until_Gameplay(int guard = 5000)
    {
        for (int i = 0; i < guard;) {
            Run_Step();
            if (m_game->Is_In_Gameplay())
                return true;
            if (m_game->Get_Error_Text_Id() >= 0)
                return false;
            if (m_streams && m_streams->Get_Stream_State(0) == Master_Stream_Container::Stream_Opening) {
                if (!Testing::Poll_Until([&] {
                        Run_Step();
                        return m_streams->Get_Stream_State(0) != Master_Stream_Container::Stream_Opening;
                    }))
                    return false;
            } else if (Blocks_Arriving()) {
                if (!Testing::Poll_Until([&] {
                        Run_Step();
                        return m_game->Is_In_Gameplay() || m_game->Get_Error_Text_Id() >= 0 || !Blocks_Arriving();
                    }))
                    return false;
            } else {
                ++i;
            }
        }
        return false;
    }
    // True while the first stream's streamer has blocks still on their way from its threads.
    bool Blocks_Arriving() const
    {
        if (!m_streams)
            return false;
        Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream;
        m_streams->Get_Stream(stream, 0);
        JQZ_Streamer_Nov_2004::Streamer* streamer = stream ? stream->Get_Streamer() : nullptr;
        if (!streamer)
            return false;
        JQZ_Streamer_Nov_2004::Streamer_Statistics statistics{};
        streamer->Get_Statistics(statistics);
        return statistics.m_loading || statistics.m_waiting || statistics.m_pending_requests;
    }

    /// Looks at the game after each step (none: nothing).
    std::function<void()> m_after_step;
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    std::unique_ptr<Master_Stream_Container> m_streams;
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Manager> m_resources;
    Owner_Ptr<Game_Manager> m_game;
};

} // namespace

TEST_F(Game_Manager_Test, New_Game_Starts_Up_Plays_And_Moves_To_The_Next_Level)
{
    Open_Streams();
    const u32 first = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.test_first");
    const u32 second = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.test_second");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, first, Game_Session_Parameters::Mode_Story), false);
    EXPECT_EQ(Game_Manager::Get(), m_game.Get());
    EXPECT_TRUE(m_game->Is_Idle());
    EXPECT_TRUE(m_game->Is_Story());
    EXPECT_FALSE(m_game->Is_Coop_Game());
    EXPECT_EQ(m_game->Get_Start_Level(), first);
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[0], first);

    ASSERT_TRUE(Run_Until_Gameplay());
    EXPECT_EQ(m_game->Get_Level_Manager()->Get_Level_Id(), first);
    EXPECT_TRUE(m_game->Is_Level_Created());
    EXPECT_EQ(m_game->Get_Startup_Sequence(), nullptr);
    EXPECT_TRUE(m_game->Is_Gameplay_Active());

    // The jobs ran in order, once each.
    const char* const jobs[] = {
        "Game_Manager: changing to state state_level_startup", "Job_Destroy_Level: Start",
        "Game_Manager::Level_Destroy: (start)", "Job_Sync: Start(2)", "Job_Serialize_World_State: Start (NLID: 5)",
        "Job_Update_World_Topology: Start", "Job_Load_And_Create_Level: Start", "Game_Manager::Level_Create",
        "Job_Sync: Start(3)", "Job_Level_Init: Start", "Job_Sync: Start(4)", "Job_Player_Init: Start",
        "Job_Level_Enter: Start", "Game_Manager::Extract_Serializer_Data", "Game_Manager: state_gameplay",
    };
    std::vector<std::string> seen;
    for (const std::string& line : m_log->Texts())
        for (const char* job : jobs)
            if (line == job)
                seen.push_back(line);
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(jobs), std::end(jobs)));
    // The level's creation reports the heap in one line of its own.
    EXPECT_EQ(m_log->Find("Mem: Level_Create() asdf: ").size(), 1u);
    // The level load took at least its two seconds of steps.
    const auto finish = m_log->Find("Job_Load_And_Create_Level: Finish (");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_GE(std::stof(finish[0].m_text.substr(std::strlen("Job_Load_And_Create_Level: Finish ("))), 2.0f);

    // Through a door: the old level goes (its state gathered), the new one comes.
    m_log->Clear();
    m_game->Request_Transition(second, Transition_Type::door);
    m_game->Request_Transition(first, Transition_Type::door); // a second request in a level is ignored
    // The level being loaded (the loading picture's level) is the level manager's: named by the
    // load job, not before, and no longer once the level is built, while the start-up goes on.
    struct Run {
        u32 loading;
        bool starting_up;
        bool created; ///< the level's creation was logged by the run's first step
    };
    std::vector<Run> runs;
    const auto look = [&] {
        const u32 loading = m_game->Get_Loading_Level_Id();
        EXPECT_EQ(loading, m_game->Get_Level_Manager()->Get_Next_Level_Id());
        if (runs.empty() || runs.back().loading != loading || runs.back().starting_up != m_game->Is_Starting_Up())
            runs.push_back({loading, m_game->Is_Starting_Up(), m_log->Contains("Game_Manager::Level_Create")});
    };
    ASSERT_TRUE(Run_Until_Starting_Up());
    m_after_step = look;
    look();
    ASSERT_TRUE(Run_Until_Gameplay());
    m_after_step = nullptr;
    ASSERT_EQ(runs.size(), 4u);
    const Run expected[] = {{0, true, false}, {second, true, false}, {0, true, true}, {0, false, true}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].loading, expected[i].loading);
        EXPECT_EQ(runs[i].starting_up, expected[i].starting_up);
        EXPECT_EQ(runs[i].created, expected[i].created);
    }
    EXPECT_EQ(m_game->Get_Level_Manager()->Get_Level_Id(), second);
    EXPECT_EQ(m_game->Get_Loading_Level_Id(), 0u);
    EXPECT_EQ(m_game->Get_Transition().m_type, Transition_Type::door);
    EXPECT_EQ(m_log->Count("Game_Manager::Level_Destroy: gather"), 1);
    EXPECT_EQ(m_log->Count("Game_Manager: changing to state state_level_startup"), 1);

    m_log->Clear();
    m_game.Reset();
    EXPECT_EQ(Game_Manager::Get(), nullptr);
    EXPECT_EQ(m_log->Count("Game_Manager::Level_Destroy: (end)"), 1);
    EXPECT_EQ(m_log->Count("Game_Manager::Level_Destroy: gather"), 0);
}

TEST_F(Game_Manager_Test, Startup_Level_Option_Names_The_First_Level)
{
    Open_Streams();
    Get_Command_Line_Options()->Parse_Arg("-startup_level:levels.ch0_hub2");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 0, Game_Session_Parameters::Mode_Story), false);
    EXPECT_EQ(m_game->Get_Start_Level(), JQZ_Core_Dec_2005::Generate_MiniMD5("levels.ch0_hub2"));
}

TEST_F(Game_Manager_Test, Coop_Game_From_A_Single_Player_Save_Copies_Player_One_Progress)
{
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.saved");
    Ref_Ptr<Save_Game_Data> stored;
    Create_Save_Game_Data(stored);
    stored->Get_Game_Session_Params().Set(Make_Params(false, false, 1, 0, Game_Session_Parameters::Mode_Story));
    Player_Progress progress = Player_Progress::Make_Default();
    progress.m_bytes[100] = 42;
    stored->Get_Player_Progress_1().Set(progress);
    stored->Get_Last_Checkpoint().Set(Saved_Location{{level, 7}});
    const std::vector<u8> image = Image_Of(*stored);
    ASSERT_EQ(image.size(), m_save->Get_Slot_Size());
    m_save->Set_Slot_Data(1, image.data(), static_cast<u32>(image.size()), true);

    Create_Game_Manager(m_game, Make_Params(true, false, 1, 0, Game_Session_Parameters::Mode_Story), false);
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    EXPECT_TRUE(m_game->Is_Coop_Game());
    EXPECT_EQ(save->Get_Player_Progress_2().Get().m_bytes[100], 42);
    EXPECT_EQ(m_game->Get_Start_Level(), level);
    // The snapshot is a copy of what was loaded.
    EXPECT_EQ(Image_Of(*m_game->Get_Level_Start_Snapshot()), Image_Of(*save));
}

TEST_F(Game_Manager_Test, Damaged_Save_Slot_Starts_From_Defaults)
{
    std::vector<u8> junk(m_save->Get_Slot_Size(), 0xEE);
    m_save->Set_Slot_Data(2, junk.data(), static_cast<u32>(junk.size()), true);
    Create_Game_Manager(m_game, Make_Params(false, false, 2, 0, Game_Session_Parameters::Mode_Arcade), false);
    EXPECT_EQ(m_log->Count("save slot 2 could not be read"), 1);
    EXPECT_TRUE(m_game->Is_Arcade());
    // A slot whose entity variables claim more keys than the table holds.
    m_game.Reset();
    Ref_Ptr<Save_Game_Data> stored;
    Create_Save_Game_Data(stored);
    Entity_Variables variables;
    const u32 count = 0x7FFFFFFF;
    std::memcpy(reinterpret_cast<u8*>(&variables) + Entity_Variables_Max_Entries * 12, &count, 4);
    stored->Get_Entity_Variables().Set(variables);
    const std::vector<u8> image = Image_Of(*stored);
    m_save->Set_Slot_Data(1, image.data(), static_cast<u32>(image.size()), true);
    Create_Game_Manager(m_game, Make_Params(false, false, 1, 0, Game_Session_Parameters::Mode_Story), false);
    EXPECT_EQ(m_log->Count("save slot 1 could not be read"), 1);
    Ref_Ptr<Save_Game_Data> loaded;
    m_game->Get_Save_Game(loaded);
    EXPECT_TRUE(Is_Save_Game_Data_Usable(*loaded));
    // A slot index outside the save is no slot at all.
    m_game.Reset();
    Create_Game_Manager(m_game, Make_Params(false, false, 9, 0, Game_Session_Parameters::Mode_Story), false);
    EXPECT_EQ(m_log->Count("save slot 9 could not be read"), 1);
}

TEST_F(Game_Manager_Test, Missing_Level_Data_Times_Out_The_Startup)
{
    Open_Streams(false);
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 5, Game_Session_Parameters::Mode_Story), false);
    EXPECT_FALSE(Run_Until_Gameplay(60 * 40));
    EXPECT_EQ(m_game->Get_Error_Text_Id(), Game_Manager::Error_Startup_Timed_Out);
    EXPECT_TRUE(m_game->Is_Starting_Up());
    // The level was asked for and never built: the load gave up, it did not go on with nothing.
    EXPECT_EQ(m_game->Get_Level_Manager()->Get_Next_Level_Id(), 5u);
    EXPECT_FALSE(m_game->Get_Level_Manager()->Is_Level_Loaded());
    EXPECT_EQ(m_log->Count("Game_Manager::Level_Create"), 0);
    EXPECT_EQ(m_log->Count("Job_Load_And_Create_Level: Finish"), 0);
}

// A level whose data never comes: its load has no time-out of its own, and the whole start-up ends
// once its 30 s of steps have passed, with the start-up's error; not before, and not the load's own
// 30 s after the jobs ahead of it.
TEST_F(Game_Manager_Test, A_Load_That_Never_Completes_Ends_The_Startup_At_Its_30_Seconds)
{
    Open_Streams(false);
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 5, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Starting_Up());
    const Task_Sequence* startup = m_game->Get_Startup_Sequence();
    ASSERT_NE(nullptr, startup);
    float before_last = 0.0f;
    for (int step = 0; step < 40 * 60 && m_game->Get_Error_Text_Id() < 0; ++step) {
        before_last = startup->Get_Elapsed();
        Run_Step();
    }
    EXPECT_EQ(m_game->Get_Error_Text_Id(), Game_Manager::Error_Startup_Timed_Out);
    EXPECT_EQ(startup->Get_State(), Basic_Task::state_timed_out);
    EXPECT_LE(before_last, Basic_Task::default_timeout) << "ended before its 30 s";
    EXPECT_GT(startup->Get_Elapsed(), Basic_Task::default_timeout);
    EXPECT_EQ(m_log->Count("Job_Load_And_Create_Level: Start"), 1);
    EXPECT_EQ(m_log->Count("Job_Load_And_Create_Level: Finish"), 0);
    EXPECT_FALSE(m_game->Get_Level_Manager()->Is_Level_Loaded());
}

// A packed script block of name holding text.
std::string Script_Block(const std::string& block, const std::string& name, const std::string& text)
{
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", JQZ_Core_Dec_2005::Generate_MiniMD5(name.c_str()));
    return "block " + block + " SCRI\n  u32 " + id + "\n  pointer " + block + "_t\n  pointer " + block +
           "_e\n  label " + block + "_t\n  text \"" + text + "\"\n  label " + block + "_e\n";
}

// A packed world of one level, "levels.scripted", whose locator-export script is locators.
std::string Scripted_Level(const std::string& locators)
{
    return "manifest\n"
           "  entry 6 \"genmesh\" gen\n"
           "  entry 4 \"resources.world_topology.lua\" topology\n"
           "  entry 4 \"levels.scripted.locator_export.lua\" locators\n"
           "block gen GEND\n  fill 16 1\n" +
           Script_Block("topology", "resources.world_topology.lua", "define_level('levels.scripted')") +
           Script_Block("locators", "levels.scripted.locator_export.lua", locators);
}

// A name the world does not define is told by name (the level's load names only its hash).
TEST_F(Game_Manager_Test, A_Startup_Level_The_World_Lacks_Is_Named_In_An_Error)
{
    Pack("manifest\n"
         "  entry 6 \"genmesh\" gen\n"
         "  entry 4 \"resources.world_topology.lua\" topology\n"
         "block gen GEND\n  fill 16 1\n" +
         Script_Block("topology", "resources.world_topology.lua", "define_level('levels.scripted')"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const std::string error = "names no level of the world";
    for (const char* name : {"levels.scripted", "levels.nowhere"}) {
        SCOPED_TRACE(name);
        m_log->Clear();
        Get_Command_Line_Options()->Parse_Arg((std::string("-startup_level:") + name).c_str());
        Create_Game_Manager(m_game, Make_Params(false, true, 0, 0, Game_Session_Parameters::Mode_Story), false);
        const bool known = std::string(name) == "levels.scripted";
        EXPECT_EQ(known ? 0 : 1, m_log->Count(std::string("-startup_level:") + name + " " + error));
        m_game.Reset();
    }
}

// The level's scripts run at their points of the entry: the locator-export script while the level is
// created, the gameplay script's enter callback once entered (with the destination object) and its exit
// callback when the level is destroyed. Each callback reports itself by raising an error.
TEST_F(Game_Manager_Test, The_Level_Scripts_Run_When_The_Level_Is_Created_Entered_And_Left)
{
    Pack("manifest\n"
         "  entry 6 \"genmesh\" gen\n"
         "  entry 4 \"resources.world_topology.lua\" topology\n"
         "  entry 4 \"levels.scripted.gameplay_script.lua\" gameplay\n"
         "  entry 4 \"levels.scripted.locator_export.lua\" locators\n"
         "block gen GEND\n  fill 16 1\n" +
         Script_Block("topology", "resources.world_topology.lua", "define_level('levels.scripted')") +
         Script_Block("gameplay", "levels.scripted.gameplay_script.lua",
                      "function LEVEL_on_enter(d) error('entered') end function LEVEL_on_exit(s) error('left') end") +
         Script_Block("locators", "levels.scripted.locator_export.lua", "error('placed')"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.scripted");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());

    std::vector<std::string> order;
    for (const std::string& line : m_log->Texts())
        for (const char* mark : {"Game_Manager::Level_Create", "placed", "Job_Level_Enter: Start", "entered",
                                 "Job_Level_Enter: Finish"})
            if (line == mark || (line.find("LUA ERROR") != std::string::npos && line.find(mark) != std::string::npos))
                order.push_back(mark);
    EXPECT_EQ(order, (std::vector<std::string>{"Game_Manager::Level_Create", "placed", "Job_Level_Enter: Start",
                                               "entered", "Job_Level_Enter: Finish"}));
    EXPECT_EQ(m_log->Count(": left"), 0);
    m_game.Reset();
    EXPECT_EQ(m_log->Count(": left"), 1);
}

TEST_F(Game_Manager_Test, Level_Script_Functions_Reach_The_Game_Of_Their_Level_Whatever_Context_Is_Current)
{
    Pack("manifest\n"
         "  entry 6 \"genmesh\" gen\n"
         "  entry 4 \"resources.world_topology.lua\" topology\n"
         "  entry 4 \"levels.scripted.gameplay_script.lua\" gameplay\n"
         "block gen GEND\n  fill 16 1\n" +
         Script_Block("topology", "resources.world_topology.lua", "define_level('levels.scripted')") +
         Script_Block("gameplay", "levels.scripted.gameplay_script.lua",
                      "function LEVEL_on_enter(d) end function LEVEL_on_update(t, dt) end "
                      "function GAMESCRIPT_update(t, dt) end function CUTSCENE_update(t, dt) end"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.scripted");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    Level_Script* script = m_game->Get_Level_Script();
    ASSERT_NE(script, nullptr);
    ASSERT_NE(m_game->Get_Player_Manager(), nullptr);
    const Player_Actor* player = m_game->Get_Player_Manager()->Get_Player(0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->Get_Health(), 2.0f);
    {
        // Another game's context is current (a second game in the process, say): the functions of
        // this game's level script still act on this game.
        Game_Context other;
        Game_Context_Scope scope(other);
        m_scripting->Evaluate_String("PLAYER_set_health(2)", script);
    }
    EXPECT_EQ(player->Get_Health(), 2.0f);
    EXPECT_EQ(m_log->Count("LUA ERROR"), 0);
}

TEST_F(Game_Manager_Test, Checkpoint_Save_Writes_The_Slot_And_Reloads_The_Same_Record)
{
    Open_Streams();
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.cp");
    Create_Game_Manager(m_game, Make_Params(false, true, 1, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    save->Get_Time_Played().Set(12.5f);
    ASSERT_NE(m_game->Get_Entity_Variables(), nullptr);
    m_game->Get_Entity_Variables()->Set(level, 7, 99);

    m_game->Save_Checkpoint(55, true);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[0], level);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], 55u);
    EXPECT_TRUE(m_game->Is_Save_In_Progress());
    ASSERT_TRUE(m_save->Slot_Has_Data(1));
    const u8* begin = nullptr;
    const u8* end = nullptr;
    m_save->Get_Slot_Data(1, begin, end);
    Ref_Ptr<Save_Game_Data> reloaded;
    Create_Save_Game_Data(reloaded);
    ASSERT_TRUE(reloaded->Read_Image(begin, end));
    EXPECT_EQ(Image_Of(*reloaded), Image_Of(*save));
    EXPECT_EQ(Image_Of(*m_game->Get_Level_Start_Snapshot()), Image_Of(*save));
    EXPECT_EQ(reloaded->Get_Entity_Variables().Get().Get(level, 7), 99); // the level's store went along

    // A reset checkpoint keeps the level and warns.
    m_game->Save_Checkpoint(0, false);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], 0u);
    EXPECT_EQ(m_log->Count("Last checkpoint was reset."), 1);
}

TEST_F(Game_Manager_Test, Coming_Out_Of_A_Gate_Saves_The_Slot_There)
{
    Open_Streams();
    const u32 first = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.test_first");
    const u32 second = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.test_second");
    const u32 gate = JQZ_Core_Dec_2005::Generate_MiniMD5("portal_west");
    Create_Game_Manager(m_game, Make_Params(false, true, 2, first, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    EXPECT_FALSE(m_save->Slot_Has_Data(2)) << "a new game has saved nothing yet";

    m_game->Request_Transition(second, gate, Transition_Type::door);
    ASSERT_TRUE(Run_Until_Starting_Up());
    ASSERT_TRUE(Run_Until_Gameplay());
    Run_Step(); // the gameplay step that performs the pending save
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[0], second);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], gate) << "the gate the player came out of";
    ASSERT_TRUE(m_save->Slot_Has_Data(2)) << "written to the game's slot";
    const u8* begin = nullptr;
    const u8* end = nullptr;
    m_save->Get_Slot_Data(2, begin, end);
    Ref_Ptr<Save_Game_Data> reloaded;
    Create_Save_Game_Data(reloaded);
    ASSERT_TRUE(reloaded->Read_Image(begin, end));
    EXPECT_EQ(reloaded->Get_Last_Checkpoint().Get().m_words[1], gate);
}

TEST_F(Game_Manager_Test, Checkpoint_In_Arcade_Updates_The_Snapshot_But_Writes_No_Slot)
{
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 3, Game_Session_Parameters::Mode_Arcade), false);
    m_game->Save_Checkpoint(9, true);
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], 9u);
    EXPECT_EQ(Image_Of(*m_game->Get_Level_Start_Snapshot()), Image_Of(*save));
    EXPECT_FALSE(m_save->Slot_Has_Data(0));
    EXPECT_FALSE(m_game->Is_Save_In_Progress());
}

TEST_F(Game_Manager_Test, Challenge_Goals_And_End_Arcade_Notifies)
{
    Open_Streams();
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 3, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    Run_Step(); // the first gameplay step only takes the input: play runs a step behind it
    const Notify_Event end_arcade = {28};
    m_game_events->Post(Event_Ids::notify, &end_arcade, sizeof(end_arcade), Event_Post_Local);
    m_game_events->Post(Event_Ids::notify, &end_arcade, sizeof(end_arcade), Event_Post_Local);
    Run_Step();
    EXPECT_EQ(m_log->Count("Game_Manager: 'end arcade' received."), 1);
    EXPECT_EQ(m_game->Take_Screen_Request(), 4);
    EXPECT_EQ(m_game->Take_Screen_Request(), 0);

    const Challenge_Goal_Event reached = {0, 1};
    m_game_events->Post(Event_Ids::challenge_goal, &reached, sizeof(reached), Event_Post_Local);
    Run_Step();
    EXPECT_FALSE(m_game->Is_Paused());
    const Challenge_Goal_Event failed = {0, 3};
    m_game_events->Post(Event_Ids::challenge_goal, &failed, sizeof(failed), Event_Post_Local);
    Run_Step();
    EXPECT_TRUE(m_game->Is_Paused());
    EXPECT_EQ(m_game->Get_Audio_Category_Fader()->Get_Target(Audio_Category_Fader::Gameplay), 0.0f);
    EXPECT_EQ(m_log->Count("Game_Manager: challenge goal message received"), 2);
    m_game->Resume();
    EXPECT_FALSE(m_game->Is_Paused());
    EXPECT_EQ(m_game->Get_Audio_Category_Fader()->Get_Target(Audio_Category_Fader::Gameplay), 1.0f);
    EXPECT_EQ(m_log->Count("Game_Manager: goal reached, timer disabled."), 1);
}

namespace {

class Gone_Partner_Matching : public Online_Matching {
public:
    u32 Get_Current_Player_Cnt() const override { return m_players; }
    void Get_Error(Network_Error& out) const override { out = Network_Error(m_own); }
    bool Is_Session_Host() const override { return m_host; }
    bool Is_Remote_Disconnected() const override { return m_disconnected; }
    u32 m_players = 1;
    s32 m_own = 0;
    bool m_host = true;
    bool m_disconnected = false;
};

} // namespace

TEST_F(Game_Manager_Test, Coop_Network_Error_Names_The_Partners_Loss)
{
    const struct {
        bool coop;
        u32 players;
        s32 own;
        bool host;
        bool disconnected;
        s32 code;
    } cases[] = {
        {true, 1, 0, true, true, Network_Error::client_disconnected},
        {true, 1, 0, true, false, Network_Error::client_left},
        {true, 1, 0, false, true, Network_Error::host_disconnected},
        {true, 1, 0, false, false, Network_Error::host_left},
        {true, 2, 0, true, true, 0},  // both still play
        {true, 0, 0, true, true, 0},  // local co-op: no session
        {false, 1, 0, true, true, 0}, // single player
        {true, 1, 7, true, true, 7},  // online matching's own error comes unchanged
        {true, 1, 40, false, false, 40},
        // A partner that said goodbye has left, though the link dropped behind it; a lost link
        // that came first stays what it was.
        {true, 1, Network_Error::disconnected, false, false, Network_Error::host_left},
        {true, 1, Network_Error::disconnected, true, false, Network_Error::client_left},
        {true, 1, Network_Error::disconnected, false, true, Network_Error::disconnected},
        {true, 2, Network_Error::disconnected, false, false, Network_Error::disconnected},
    };
    for (const auto& c : cases) {
        Gone_Partner_Matching matching;
        matching.m_players = c.players;
        matching.m_own = c.own;
        matching.m_host = c.host;
        matching.m_disconnected = c.disconnected;
        Create_Game_Manager(m_game, Make_Params(c.coop, true, 0, 3, Game_Session_Parameters::Mode_Story), false);
        Network_Error error(99);
        EXPECT_EQ(Get_Coop_Network_Error(error).Get_Code(), c.code)
            << "coop " << c.coop << " players " << c.players << " own " << c.own << " host " << c.host;
        m_game.Reset();
    }
}

namespace {

// Keeps the payloads of one event id posted to a manager.
class Payload_Catcher final : public Event_Listener {
public:
    Payload_Catcher(Event_Manager* manager, u32 id) : m_manager(manager), m_id(id) { m_manager->Add_Listener(this); }
    ~Payload_Catcher() override { m_manager->Remove_Listener(this); }
    void Handle_Event(u32, const Event_Payload_View& payload) override
    {
        m_payloads.emplace_back(payload.m_begin, payload.m_end);
    }
    u32 Get_Event_Id() const override { return m_id; }
    std::vector<std::vector<u8>> m_payloads;

private:
    Event_Manager* m_manager;
    u32 m_id;
};

} // namespace

TEST_F(Game_Manager_Test, Leaving_An_Arcade_Level_Returns_To_The_Chapter_Of_Its_Group_Or_Boss)
{
    Open_Streams();
    const u32 boss_room = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.boss_room_03");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, boss_room, Game_Session_Parameters::Mode_Arcade), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    ASSERT_TRUE(m_game->Is_Arcade());
    World_Topology& topology = *m_game->Get_World_Topology();
    String error;
    ASSERT_TRUE(topology.Define_Level("levels.boss_room_03", "boss", 0, 0, error));
    for (u32 i = 0; i < World_Topology::Room_Count; ++i)
        ASSERT_TRUE(topology.Set_Arcade_Chapter(i, Room_Entry{100 + i, 60.0f, -1}));
    m_game->Leave_Level();
    ASSERT_TRUE(Run_Until_Starting_Up());
    EXPECT_EQ(m_game->Get_Transition().m_type, Transition_Type::arcade_start);
    EXPECT_EQ(m_game->Get_Transition().m_level_id, 102u) << "boss room 3 leads to chapter entry 2";
}

// One player: the player's tally and the signed-in user's name. (A game of two steps only with
// its online peer, so its host and client names are not reached here.)
TEST_F(Game_Manager_Test, Challenge_Result_Carries_The_Players_Tally_And_Name)
{
    std::filesystem::create_directories("rendezvous");
    std::filesystem::create_directories("pref");
    Online_Config config;
    config.m_rendezvous_dir = std::filesystem::current_path().string() + "/rendezvous";
    config.m_pref_dir = std::filesystem::current_path().string() + "/pref/";
    config.m_persona = "Solo Sam";
    Online_Context context(config);
    ASSERT_TRUE(context.Is_Ready());
    Online_Context_Scope current(context);
    Open_Streams();
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 3, Game_Session_Parameters::Mode_Challenge), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    Player_Manager* players = m_game->Get_Player_Manager();
    ASSERT_EQ(players->Get_Player_Count(), 1u);
    players->Get_Player(0)->m_challenge_tally = 7;

    Payload_Catcher ends(m_system_events.Get(), Event_Ids::challenge_end);
    const Challenge_Goal_Event failed = {0, 3};
    m_game_events->Post(Event_Ids::challenge_goal, &failed, sizeof(failed), Event_Post_Local);
    for (int i = 0; i < 10 && ends.m_payloads.empty(); ++i)
        Run_Step();
    ASSERT_EQ(ends.m_payloads.size(), 1u);
    ASSERT_EQ(ends.m_payloads[0].size(), sizeof(Challenge_Result));
    Challenge_Result result;
    std::memcpy(&result, ends.m_payloads[0].data(), sizeof(result));
    EXPECT_EQ(result.m_player_count, 1u);
    EXPECT_EQ(result.m_tally[0], 7u);
    EXPECT_EQ(result.m_tally[1], 0u);
    EXPECT_EQ(result.m_tally_sum, 7u);
    EXPECT_STREQ(result.m_name[0], "Solo Sam");
    EXPECT_STREQ(result.m_name[1], "");
    m_game.Reset();
}

TEST_F(Game_Manager_Test, Region_Tip_Reads_The_Localised_Format_And_Region_Name)
{
    using L10n::Tag_DB;
    Tag_DB::Reset();
    Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    std::vector<u8> bytes;
    JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(301), "You found %s!");
    JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(44), "The Sunken Vale");
    Tag_DB::Add_Language_Block(7, new L10n::Language_Text_Block(bytes));
    Tag_DB::Set_Language(7);
    Create_Game_Manager(m_game, Make_Params(false, true, 0, 3, Game_Session_Parameters::Mode_Story), false);
    EXPECT_STREQ(m_game->Get_Localized_Text(301).C_Str(), "You found %s!");
    EXPECT_STREQ(m_game->Get_Region_Name(2).C_Str(), "The Sunken Vale") << "group 2 is named by text 44";
    Tag_DB::Reset();
}

TEST_F(Game_Manager_Test, A_Checkpoint_Activation_Is_Saved_And_A_Death_Restart_Starts_On_It)
{
    Pack(Scripted_Level("local c = ENTITY_create('checkpoint', Vec3(20.0, 0.0, 0.0), 0.0) "
                       "c:Set_Obj_Param('item_id', 'cp_test')"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.scripted");
    const u32 item = JQZ_Core_Dec_2005::Generate_MiniMD5("cp_test");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    ASSERT_NE(m_game->Get_Entity_Manager(), nullptr);
    auto* checkpoint = static_cast<Checkpoint_Def*>(m_game->Get_Entity_Manager()->Find_Entity_By_Item_Id(Checkpoint_Def::type_id, item));
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_GT(std::fabs(m_game->Get_Player_Manager()->Get_Player(0)->Get_Position().x - 20.0f), 1.0f)
        << "a new game starts at the level's entry";

    // What the checkpoint posts when the players walk into it.
    const Checkpoint_Activation_Event activation = {item, 0, {0, 0, 0}};
    Post_Local_Game_Event(Event_Ids::checkpoint_activation, &activation, sizeof(activation));
    Run_Step(); // posted during a step, heard at the next
    Run_Step();
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[0], level);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], item);
    EXPECT_NE(checkpoint->Get_Flags() & Checkpoint_Def::flag_activated, 0u);
    EXPECT_TRUE(checkpoint->Is_Last_Checkpoint());
    // The snapshot a restart starts from holds it too, read back from its image.
    Ref_Ptr<Save_Game_Data> reloaded;
    Create_Save_Game_Data(reloaded);
    const std::vector<u8> image = Image_Of(*m_game->Get_Level_Start_Snapshot());
    ASSERT_TRUE(reloaded->Read_Image(image.data(), image.data() + image.size()));
    EXPECT_EQ(reloaded->Get_Last_Checkpoint().Get().m_words[1], item);

    // Restarted after a death, the players start on the checkpoint.
    m_game->Request_Transition(level, 0, Transition_Type::death_restart);
    ASSERT_TRUE(Run_Until_Starting_Up());
    ASSERT_TRUE(Run_Until_Gameplay());
    auto* again = static_cast<Checkpoint_Def*>(m_game->Get_Entity_Manager()->Find_Entity_By_Item_Id(Checkpoint_Def::type_id, item));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->Get_Flags() & Checkpoint_Def::flag_activated, 0u);
    EXPECT_NEAR(m_game->Get_Player_Manager()->Get_Player(0)->Get_Position().x, 20.0f, 0.01f);
}

// Continuing from a gate the players came out of starts them beside it, facing into the level,
// clear of the strip that would send them straight back and of the box in front of it where it
// counts them: standing still there, the gate stays shut.
TEST_F(Game_Manager_Test, Continuing_From_A_Saved_Gate_Starts_Beside_It_Facing_Into_The_Level)
{
    Pack(Scripted_Level("LEVEL_entry_point('any', Vec3(0.0, 0.0, 0.0)) "
                       "local w = ENTITY_create('transition', Vec3(-36.0, 0.0, 0.0), 0.0) "
                       "w:Set_Obj_Param('item_id', 'portal_west') w:Set_Obj_Param('dir', 0) "
                       "local e = ENTITY_create('transition', Vec3(38.0, 0.0, 0.0), 0.0) "
                       "e:Set_Obj_Param('item_id', 'portal_east') e:Set_Obj_Param('dir', 1)"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    // The game variables script puts the walk in's end past the box where a gate counts players;
    // this world has none, so the test gives the game's value.
    struct Entry_Extra {
        float saved = g_transition_entry_extra;
        Entry_Extra() { g_transition_entry_extra = 0.2f; }
        ~Entry_Extra() { g_transition_entry_extra = saved; }
    } entry_extra;
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.scripted");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    const struct {
        const char* gate;
        float inward; // the direction from the gate into the level
    } cases[] = {{"portal_west", 1.0f}, {"portal_east", -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        const u32 gate_id = JQZ_Core_Dec_2005::Generate_MiniMD5(c.gate);
        m_game->Request_Transition(level, gate_id, Transition_Type::door);
        ASSERT_TRUE(Run_Until_Starting_Up());
        ASSERT_TRUE(Run_Until_Gameplay());
        Run_Step(); // the gameplay step that performs the pending save
        Ref_Ptr<Save_Game_Data> save;
        m_game->Get_Save_Game(save);
        ASSERT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], gate_id);

        m_game->Request_Transition(level, 0, Transition_Type::last_checkpoint);
        ASSERT_TRUE(Run_Until_Starting_Up());
        ASSERT_TRUE(Run_Until_Gameplay());
        auto* gate = static_cast<Transition_Obj*>(m_game->Get_Entity_Manager()->Find_Entity_By_Item_Id(Transition_Obj::type_id, gate_id));
        ASSERT_NE(gate, nullptr);
        Player_Actor& player = *m_game->Get_Player_Manager()->Get_Player(0);
        EXPECT_NEAR(player.Get_Position().x, gate->Get_Entry_Point().x, 0.01f);
        EXPECT_GT((player.Get_Position().x - gate->Get_Position().x) * c.inward, 4.0f) << "beside the gate, inside the level";
        const AA_Box_2D body = player.Get_Bounds();
        const AA_Box_2D& strip = gate->Get_Trigger_Box();
        EXPECT_TRUE(body.max_x < strip.min_x || body.min_x > strip.max_x) << "clear of the gate's trigger";
        EXPECT_EQ(player.Get_Facing_Dir(), static_cast<s32>(c.inward));
        EXPECT_FALSE(m_game->Is_Starting_Up());
        for (int i = 0; i < 30; ++i)
            Run_Step();
        EXPECT_EQ(gate->Get_Players_In_Front(), 0) << "nobody stands where the gate counts players";
        EXPECT_EQ(gate->m_state, Transition_Obj::state_closed) << "a player standing still keeps it shut";
    }
}

// A teleport from the world map lands the players on the station it names, not at the level's
// entry, and saves that station as where a restart begins; nobody runs in from a gate.
TEST_F(Game_Manager_Test, A_Teleport_Arrives_On_Its_Station_And_Saves_It)
{
    Pack(Scripted_Level("LEVEL_entry_point('any', Vec3(0.0, 0.0, 0.0)) "
                       "local t = ENTITY_create('teleporter', Vec3(24.0, 0.0, 0.0), 0.0) "
                       "t:Set_Obj_Param('item_id', 'station_test')"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.scripted");
    const u32 station = JQZ_Core_Dec_2005::Generate_MiniMD5("station_test");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    ASSERT_GT(std::fabs(m_game->Get_Player_Manager()->Get_Player(0)->Get_Position().x - 24.0f), 1.0f)
        << "a new game starts at the level's entry";

    m_game->Request_Transition(level, station, Transition_Type::other_entry_2);
    ASSERT_TRUE(Run_Until_Starting_Up());
    ASSERT_TRUE(Run_Until_Gameplay());
    EXPECT_NEAR(m_game->Get_Player_Manager()->Get_Player(0)->Get_Position().x, 24.0f, 0.01f);
    EXPECT_EQ(m_game->Get_Transition().m_target_portal_id, 0u) << "no gate to run in from";
    EXPECT_FALSE(m_game->Is_Transition_Active());
    Run_Step(); // the gameplay step that performs the pending save
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[0], level);
    EXPECT_EQ(save->Get_Last_Checkpoint().Get().m_words[1], station);
}

// Back from a challenge room, the players come out of the challenge teleporter that sent them in
// (a checkpoint of the same id is no teleporter), and the teleport is used up; a teleporter the
// level lacks leaves them at the entry.
TEST_F(Game_Manager_Test, Back_From_A_Challenge_The_Players_Come_Out_Of_Its_Teleporter)
{
    Pack(Scripted_Level("LEVEL_entry_point('any', Vec3(0.0, 0.0, 0.0)) "
                       "local c = ENTITY_create('checkpoint', Vec3(-30.0, 0.0, 0.0), 0.0) "
                       "c:Set_Obj_Param('item_id', 'trial_gate') "
                       "local t = ENTITY_create('challenge_teleporter', Vec3(24.0, 0.0, 0.0), 0.0) "
                       "t:Set_Obj_Param('item_id', 'trial_gate')"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.scripted");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, level, Game_Session_Parameters::Mode_Story), false);
    ASSERT_TRUE(Run_Until_Gameplay());
    const float entry_x = m_game->Get_Player_Manager()->Get_Player(0)->Get_Position().x;
    ASSERT_GT(std::fabs(entry_x - 24.0f), 1.0f) << "a new game starts at the level's entry";

    const struct {
        const char* teleporter;
        float x; // where the players stand after
    } cases[] = {{"trial_gate", 24.0f}, {"trial_elsewhere", entry_x}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.teleporter);
        const u32 teleporter = JQZ_Core_Dec_2005::Generate_MiniMD5(c.teleporter);
        Ref_Ptr<Save_Game_Data> save;
        m_game->Get_Save_Game(save);
        save->Get_Last_Challenge_Teleporter().Set(Saved_Location{{level, teleporter}});
        m_game->Request_Transition(level, teleporter, Transition_Type::leave_challenge);
        ASSERT_TRUE(Run_Until_Starting_Up());
        ASSERT_TRUE(Run_Until_Gameplay());
        EXPECT_NEAR(m_game->Get_Player_Manager()->Get_Player(0)->Get_Position().x, c.x, 0.01f);
        EXPECT_EQ(m_game->Get_Transition().m_target_portal_id, 0u) << "no gate to run in from";
        m_game->Get_Save_Game(save);
        EXPECT_EQ(save->Get_Last_Challenge_Teleporter().Get().m_words[0], 0u);
        EXPECT_EQ(save->Get_Last_Challenge_Teleporter().Get().m_words[1], 0u);
    }
}

// A challenge room's start and an arcade chapter's start show their start page over a black
// picture; once play runs the picture stays black for 31 steps and the level fades in over 10.
// Other starts never darken it.
TEST_F(Game_Manager_Test, A_Room_Or_Chapter_Start_Holds_The_Picture_Black_Then_Fades_The_Level_In)
{
    const char* const levels[] = {"levels.plain", "levels.room", "levels.chapter"};
    std::string manifest = "manifest\n  entry 6 \"genmesh\" gen\n  entry 4 \"resources.world_topology.lua\" topology\n";
    std::string blocks = "block gen GEND\n  fill 16 1\n" +
                         Script_Block("topology", "resources.world_topology.lua",
                                      "define_level('levels.plain') define_level('levels.room') "
                                      "define_level('levels.chapter') set_coop_room_level(0, 'levels.room', 1, 90) "
                                      "set_arcade_chapter_level(0, 'levels.chapter', 300)");
    for (int i = 0; i < 3; ++i) {
        const std::string block = "locators" + std::to_string(i);
        const std::string name = std::string(levels[i]) + ".locator_export.lua";
        manifest += "  entry 4 \"" + name + "\" " + block + "\n";
        blocks += Script_Block(block, name, "LEVEL_entry_point('any', Vec3(0.0, 0.0, 0.0))");
    }
    Pack(manifest + blocks);
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const u32 plain = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.plain");

    const struct {
        const char* what;
        s32 mode;
        const char* level;
        u32 type;
        s32 screen_request; // the start page asked for; 0: none, play goes on at once
    } cases[] = {
        {"a co-op challenge room", Game_Session_Parameters::Mode_Story, "levels.room", Transition_Type::enter_challenge, 1},
        {"an arcade chapter", Game_Session_Parameters::Mode_Arcade, "levels.chapter", Transition_Type::arcade_start, 2},
        {"a story level through a gate", Game_Session_Parameters::Mode_Story, "levels.plain", Transition_Type::door, 0},
        {"an arcade level not at its chapter's start", Game_Session_Parameters::Mode_Arcade, "levels.chapter",
         Transition_Type::door, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.Reset();
        Create_Game_Manager(m_game, Make_Params(false, true, 0, plain, c.mode), false);
        ASSERT_TRUE(Run_Until_Gameplay());
        (void)m_game->Take_Screen_Request();
        EXPECT_EQ(m_game->Get_Black_Quad_Alpha(), 0.0f) << "the first level starts in the clear";

        m_game->Request_Transition(JQZ_Core_Dec_2005::Generate_MiniMD5(c.level), 0, c.type);
        ASSERT_TRUE(Run_Until_Starting_Up());
        ASSERT_TRUE(Run_Until_Gameplay());
        EXPECT_EQ(m_game->Take_Screen_Request(), c.screen_request);
        if (c.screen_request == 0) {
            for (int step = 0; step < 50; ++step) {
                ASSERT_EQ(m_game->Get_Black_Quad_Alpha(), 0.0f) << "step " << step;
                Run_Step();
            }
            continue;
        }
        // Black while the start page shows (the game waits for it), then held and faded in play.
        EXPECT_TRUE(m_game->Is_Paused());
        for (int i = 0; i < 20; ++i)
            Run_Step();
        EXPECT_EQ(m_game->Get_Black_Quad_Alpha(), 1.0f);
        m_game->Resume();
        std::vector<float> seen;
        for (int step = 0; step < 45; ++step) {
            Run_Step();
            seen.push_back(m_game->Get_Black_Quad_Alpha());
        }
        for (int step = 0; step < 45; ++step) {
            const float expected = step < 31 ? 1.0f : std::max(0.0f, 1.0f - 0.1f * float(step - 30));
            EXPECT_NEAR(seen[size_t(step)], expected, 1e-5f) << "step " << step + 1;
        }
    }
}

// The players are made ready for play (each one's Initialize) only once the whole start-up has
// succeeded: not while the level is entered and started. A start page that holds the game paused
// keeps the local player's co-op marker hidden until play resumes.
TEST_F(Game_Manager_Test, The_Players_Are_Initialized_Once_The_Start_Up_Has_Succeeded)
{
    Pack("manifest\n  entry 6 \"genmesh\" gen\n  entry 4 \"resources.world_topology.lua\" topology\n"
         "  entry 4 \"levels.plain.locator_export.lua\" plain\n  entry 4 \"levels.room.locator_export.lua\" room\n"
         "block gen GEND\n  fill 16 1\n" +
         Script_Block("topology", "resources.world_topology.lua",
                      "define_level('levels.plain') define_level('levels.room') "
                      "set_coop_room_level(0, 'levels.room', 1, 90)") +
         Script_Block("plain", "levels.plain.locator_export.lua", "LEVEL_entry_point('any', Vec3(0.0, 0.0, 0.0))") +
         Script_Block("room", "levels.room.locator_export.lua", "LEVEL_entry_point('any', Vec3(0.0, 0.0, 0.0))"));
    ASSERT_NO_FATAL_FAILURE(Open_Packed_Scripts());
    const struct {
        const char* what;
        bool coop;
        const char* level;
        bool paused; // a start page holds the game once it has started
    } cases[] = {
        {"a story level", false, "levels.plain", false},
        {"a co-op challenge room", true, "levels.room", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.Reset();
        m_log->Clear();
        Create_Game_Manager(m_game,
                            Make_Params(c.coop, true, 0, JQZ_Core_Dec_2005::Generate_MiniMD5(c.level),
                                        Game_Session_Parameters::Mode_Story),
                            false);
        // Each step of the start-up once its players are made: whether any of them was initialized.
        int steps_with_players = 0;
        int steps_initialized = 0;
        m_after_step = [&] {
            const Player_Manager* players = m_game->Get_Player_Manager();
            if (!m_game->Is_Starting_Up() || players == nullptr || !m_log->Contains("Job_Player_Init: Start"))
                return;
            ++steps_with_players;
            for (u32 i = 0; i < 2; ++i)
                if (const Player_Actor* player = players->Get_Player(i); player != nullptr && player->Is_Initialized())
                    ++steps_initialized;
        };
        ASSERT_TRUE(Run_Until_Gameplay());
        m_after_step = nullptr;
        EXPECT_GT(steps_with_players, 0) << "the players were made while the start-up ran";
        EXPECT_EQ(steps_initialized, 0) << "a player was initialized before the start-up had succeeded";
        const Player_Manager* players = m_game->Get_Player_Manager();
        ASSERT_NE(players, nullptr);
        const u32 count = c.coop ? 2u : 1u;
        for (u32 i = 0; i < count; ++i) {
            ASSERT_NE(players->Get_Player(i), nullptr) << "player " << i;
            EXPECT_TRUE(players->Get_Player(i)->Is_Initialized()) << "player " << i;
        }
        EXPECT_EQ(m_game->Is_Paused(), c.paused);
        if (!c.coop)
            continue;
        const Player_Actor* local = players->Get_Local_Player();
        EXPECT_EQ(local->Is_Coop_Marker_Shown(), !c.paused) << "while the start page holds the game";
        m_game->Resume();
        Run_Step();
        EXPECT_TRUE(local->Is_Coop_Marker_Shown()) << "once play runs";
    }
}

namespace {

// A presentation whose HUD and effects write what the game asks of them to one list.
class Recording_Presentation final : public Session_Presentation {
public:
    class Hud final : public Session_Hud {
    public:
        explicit Hud(std::vector<std::string>& calls) : m_calls(calls) {}
        void Set_Visible(bool visible) override { m_calls.push_back(visible ? "hud shown" : "hud hidden"); }
        void Show_Tip(u32 tip, u32) override { m_calls.push_back("tip " + std::to_string(tip)); }
        void Queue_Tip(const char*) override {}
        void Queue_Tip_Text_Id(u32) override {}
        void Set_Boss_Status(bool active, float, float, u32) override
        {
            m_calls.push_back(active ? "boss bar" : "no boss bar");
        }
        void Set_Level(const Level_Services* level) override { m_level = level; }
        void Level_Reset() override { m_calls.push_back("hud level reset"); }
        void Update(float, bool) override { ++m_updates; }
        void Clear_Tips() override { m_calls.push_back("tips cleared"); }
        void Clear_Map_Markers() override { m_calls.push_back("markers cleared"); }
        void Draw_Score(const Arcade_Score& score) override
        {
            m_drawn = &score;
            m_drawn_clock = score.Get_Clock();
            ++m_draws;
        }
        const Level_Services* m_level = nullptr;
        int m_updates = 0;
        // The score drawn last, its clock as it was drawn, and how often.
        const Arcade_Score* m_drawn = nullptr;
        float m_drawn_clock = -1.0f;
        int m_draws = 0;

    private:
        std::vector<std::string>& m_calls;
    };
    class Effects final : public Session_Screen_Effects {
    public:
        explicit Effects(std::vector<std::string>& calls) : m_calls(calls) {}
        void Start_Effect(u32 effect) override { m_calls.push_back("effect " + std::to_string(effect)); }
        void Set_Player_Flow(s32, bool, s32) override {}
        void Set_Radial_Center(const float[2]) override {}
        void Reset_All() override { m_calls.push_back("effects reset"); }
        void Set_Level_Bloom(u32 bloom) override { m_calls.push_back("bloom " + std::to_string(bloom)); }

    private:
        std::vector<std::string>& m_calls;
    };

    void Create_Hud(Owner_Ptr<Session_Hud>& out, bool coop) override
    {
        m_calls.push_back(coop ? "hud for two" : "hud for one");
        out.Reset(m_hud = new Hud(m_calls));
    }
    void Create_Screen_Effects(Owner_Ptr<Session_Screen_Effects>& out) override
    {
        out.Reset(m_effects = new Effects(m_calls));
    }

    std::vector<std::string> m_calls;
    Hud* m_hud = nullptr;
    Effects* m_effects = nullptr;
};

} // namespace

// The game shows what the context's presentation makes: its HUD follows the level's services and
// plays along, and every level built resets the effects before setting its bloom; the level torn
// down resets the HUD's tips, boss bar, map markers and the effects.
TEST_F(Game_Manager_Test, The_Hud_And_Effects_Come_From_The_Contexts_Presentation)
{
    Open_Streams();
    Recording_Presentation presentation;
    Game_Context_Entry<Session_Presentation> entry(&Game_Context::m_session_presentation, &presentation);
    const u32 first = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.test_first");
    Create_Game_Manager(m_game, Make_Params(false, true, 0, first, Game_Session_Parameters::Mode_Story), false);
    ASSERT_NE(presentation.m_hud, nullptr);
    ASSERT_NE(presentation.m_effects, nullptr);
    EXPECT_EQ(m_game->Get_Hud_Overlay(), presentation.m_hud);
    EXPECT_EQ(m_game->Get_Screen_Effects(), presentation.m_effects);
    EXPECT_EQ(presentation.m_hud->m_level, &m_game->Get_Level_Services());
    EXPECT_EQ(presentation.m_calls, std::vector<std::string>{"hud for one"});

    presentation.m_calls.clear();
    ASSERT_TRUE(Run_Until_Gameplay());
    EXPECT_EQ(m_game->Get_Level_Services().hud, presentation.m_hud);
    EXPECT_EQ(m_game->Get_Level_Services().effects, presentation.m_effects);
    const u32 bloom = m_game->Get_World_Topology()->Get_Level_Extra_Id(first);
    // The level shows the HUD whatever the level before did with it (a flashback fight hides it).
    const std::vector<std::string> built{"effects reset", "bloom " + std::to_string(bloom), "hud level reset",
                                         "hud shown"};
    ASSERT_GE(presentation.m_calls.size(), built.size());
    EXPECT_EQ(std::vector<std::string>(presentation.m_calls.end() - 4, presentation.m_calls.end()), built);
    const int updates = presentation.m_hud->m_updates;
    const int draws = presentation.m_hud->m_draws;
    for (int i = 0; i < 10; ++i)
        Run_Step();
    EXPECT_GT(presentation.m_hud->m_updates, updates) << "the HUD runs while the level plays";
    // The HUD draws the game's own score once per update, as the score stands after its own.
    EXPECT_EQ(presentation.m_hud->m_draws - draws, presentation.m_hud->m_updates - updates);
    EXPECT_EQ(presentation.m_hud->m_drawn, m_game->Get_Arcade_Score());
    EXPECT_GT(presentation.m_hud->m_drawn_clock, 0.0f);
    EXPECT_EQ(presentation.m_hud->m_drawn_clock, m_game->Get_Arcade_Score()->Get_Clock());

    presentation.m_calls.clear();
    std::vector<std::string>& calls = presentation.m_calls;
    m_game.Reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"effects reset", "no boss bar", "tips cleared", "markers cleared"}));
}
