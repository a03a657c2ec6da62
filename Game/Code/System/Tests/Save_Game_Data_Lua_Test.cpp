// Tests of the script-declared globals of the saved world state and the SERIALIZED_GLOBAL functions.
#include "Save_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Online/Online_API.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting_Impl.h"

#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// Checks globals that a game variables script declares with SERIALIZED_GLOBAL_define_* and that
// level scripts then read and write in a save record. Game_Variables stores the declaring script,
// and the next record created takes its extra elements from it, so the script must be stored
// before Make_Record. Run then evaluates chunks in a level instance whose accessors work on the
// record in g_current, handed over by Give_Current. An empty g_current stands for having no
// current save game.
Ref_Ptr<Save_Game_Data> g_current;
void Give_Current(Ref_Ptr<Save_Game_Data>& out) { out = g_current; }

// A level script's instance: the SERIALIZED_GLOBAL accessors, and tostring for results.
class Level_Instance : public Script_Instance {
public:
    // The record is held by plain pointer and not kept alive here; g_current owns it in these
    // tests.
    explicit Level_Instance(Save_Game_Data* record) : m_record(record) {}
    void Register_Functions(lua_State*) override { m_record->Register_Lua_Functions(this); }
    Save_Game_Data* m_record;
};

class Save_Game_Data_Lua_Test : public Persistence_Test {
protected:
    void SetUp() override
    {
        Persistence_Test::SetUp();
        Create_Scripting(m_scripting);
        Set_Current_Save_Game_Source(Give_Current);
    }
    // The level instance goes before the scripting system it was started in, and the source is
    // cleared so that no later test is handed this one's record.
    void TearDown() override
    {
        m_level.reset();
        g_current.Reset();
        Set_Current_Save_Game_Source(nullptr);
        m_scripting.Reset();
        Persistence_Test::TearDown();
    }
    // Stores the text under the hash of the script's name, replacing what an earlier call stored.
    // A record that already exists keeps the layout it was created with.
    void Game_Variables(const char* text)
    {
        static_cast<Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(JQZ_Core_Dec_2005::Generate_MiniMD5("system.game_variables.lua"),
                           static_cast<u32>(std::strlen(text)), text);
    }
    Ref_Ptr<Save_Game_Data> Make_Record()
    {
        Ref_Ptr<Save_Game_Data> record;
        Create_Save_Game_Data(record);
        return record;
    }
    // Runs a level script chunk with the accessors of the current record; the global "result" as text.
    std::string Run(const char* chunk)
    {
        // The instance is made on first use and then kept, bound to the record current at that
        // moment. A test that swaps g_current for another record resets m_level so that the next
        // Run binds afresh.
        if (!m_level) {
            m_level = std::make_unique<Level_Instance>(g_current.Get());
            m_scripting->Start_Instance_By_Name("level.lua", m_level.get()); // an empty level script
        }
        // The returned text means something only if the chunk assigns "result"; calls made for
        // their effect ignore it.
        m_scripting->Evaluate_String(chunk, m_level.get());
        return m_level->Get_Global_String("result").C_Str();
    }

    Owner_Ptr<Scripting> m_scripting;
    std::unique_ptr<Level_Instance> m_level;
};

TEST_F(Save_Game_Data_Lua_Test, Declared_Globals_Add_Their_Elements)
{
    Game_Variables("");
    EXPECT_EQ(Make_Record()->Get_Image_Size(), 50053u);
    Game_Variables("SERIALIZED_GLOBAL_define_bool('flag_abcde', false)");
    Ref_Ptr<Save_Game_Data> record = Make_Record();
    // An element costs its name, a terminator, 8 header bytes and its value: 10 + 1 + 8 + 1 = 20
    // for this boolean.
    EXPECT_EQ(record->Get_Image_Size(), 50053u + 10 + 1 + 8 + 1);
    Game_Variables("SERIALIZED_GLOBAL_define_bool('flag_abcde', true)\n"
                   "SERIALIZED_GLOBAL_define_int('coins', 7.9)");
    record = Make_Record();
    // The boolean's 20 bytes plus 5 + 1 + 8 + 4 = 18 for 'coins' make 50091. The declared 7.9 is
    // stored as the integer 7.
    EXPECT_EQ(record->Get_Image_Size(), 50053u + 20 + 5 + 1 + 8 + 4);
    Byte_Array image;
    record->Write_Image(image);
    EXPECT_EQ(image.Size(), record->Get_Image_Size());
    g_current = record;
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_get_bool('flag_abcde'))"), "true");
    EXPECT_EQ(Run("result = string.format('%d', SERIALIZED_GLOBAL_get_int('coins'))"), "7");
}

TEST_F(Save_Game_Data_Lua_Test, Once_Is_True_Once_And_Survives_A_Save_And_A_Load)
{
    Game_Variables("SERIALIZED_GLOBAL_define_bool('flag_abcde', false)");
    g_current = Make_Record();
    // Declared defaults do not count as a change; the first successful once below does, because it
    // sets the flag.
    EXPECT_FALSE(g_current->Get_Serializer().Is_Changed());
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_once('flag_abcde'))"), "true");
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_once('flag_abcde'))"), "false");
    EXPECT_TRUE(g_current->Get_Serializer().Is_Changed());
    Byte_Array image;
    g_current->Write_Image(image);

    Ref_Ptr<Save_Game_Data> loaded = Make_Record();
    ASSERT_TRUE(loaded->Read_Image(image.Begin(), image.End()));
    g_current = loaded;
    // The old instance was built for the earlier record; dropping it makes Run start one for the
    // loaded record.
    m_level.reset();
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_once('flag_abcde'))"), "false");
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_get_bool('flag_abcde'))"), "true");
}

TEST_F(Save_Game_Data_Lua_Test, Integer_Globals_Are_Set_And_Read)
{
    Game_Variables("SERIALIZED_GLOBAL_define_int('coins', -3)");
    g_current = Make_Record();
    EXPECT_EQ(Run("result = string.format('%d', SERIALIZED_GLOBAL_get_int('coins'))"), "-3");
    Run("SERIALIZED_GLOBAL_set_int('coins', 250)");
    EXPECT_EQ(Run("result = string.format('%d', SERIALIZED_GLOBAL_get_int('coins'))"), "250");
    EXPECT_TRUE(g_current->Get_Serializer().Is_Changed());
    Run("SERIALIZED_GLOBAL_set_bool('coins', true)"); // not a boolean: nothing written
    EXPECT_EQ(Run("result = string.format('%d', SERIALIZED_GLOBAL_get_int('coins'))"), "250");
}

TEST_F(Save_Game_Data_Lua_Test, Wrong_Argument_Counts_Raise_Their_Errors)
{
    // pcall catches the error of the one-argument declaration, so the script itself finishes and
    // 'coins' stays declared.
    Game_Variables("SERIALIZED_GLOBAL_define_int('coins', 1)\n"
                   "ok, define_error = pcall(SERIALIZED_GLOBAL_define_bool, 'x')");
    g_current = Make_Record();
    struct Case {
        const char* call;
        const char* message;
    };
    // The texts are matched exactly as the functions raise them, including "1 parameters" for
    // once. The count is checked before the name matters: 'a' is not declared, yet the count error
    // is what comes back.
    const Case cases[] = {
        {"SERIALIZED_GLOBAL_get_int()", "to 'SERIALIZED_GLOBAL_get_int' (Need 1 parameter)"},
        {"SERIALIZED_GLOBAL_get_bool('a', 'b')", "(Need 1 parameter)"},
        {"SERIALIZED_GLOBAL_once()", "(Need 1 parameters)"},
        {"SERIALIZED_GLOBAL_set_int('coins')", "to 'SERIALIZED_GLOBAL_set_int' (Need 2 parameters)"},
        {"SERIALIZED_GLOBAL_set_bool('coins', 1, 2)", "(Need 2 parameters)"},
    };
    // The call is wrapped in a Lua function under pcall, so the error arrives as the value e and
    // can be returned through "result".
    for (const Case& c : cases) {
        const std::string chunk = std::string("local ok, e = pcall(function() return ") + c.call +
                                  " end) result = tostring(e)";
        const std::string result = Run(chunk.c_str());
        EXPECT_NE(result.find(c.message), std::string::npos) << c.call << ": " << result;
    }
}

TEST_F(Save_Game_Data_Lua_Test, Bad_Declarations_Are_Script_Errors_Not_Assertions)
{
    Scoped_Log_Capture log(9);
    Game_Variables("SERIALIZED_GLOBAL_define_bool('twice', false)\n"
                   "SERIALIZED_GLOBAL_define_int('twice', 1)");
    Ref_Ptr<Save_Game_Data> record = Make_Record();
    EXPECT_TRUE(log->Contains(Log_Channel_Error, "Duplicate data element."));
    // The first declaration stands: 5 + 9 + 1 is a boolean named 'twice', where 9 is the
    // terminator plus the 8 header bytes. An integer would have added 4 at the end.
    EXPECT_EQ(record->Get_Image_Size(), 50053u + 5 + 9 + 1);
    // In turn: a name already used by a fixed element, a name one character too long, an empty
    // name and a missing value. The size staying at 50053 shows that none of them added an
    // element.
    for (const char* script : {"SERIALIZED_GLOBAL_define_int('m_time_played', 1)",
                               "SERIALIZED_GLOBAL_define_int(string.rep('n', 64), 1)",
                               "SERIALIZED_GLOBAL_define_int('', 1)", "SERIALIZED_GLOBAL_define_int('x')"}) {
        Game_Variables(script);
        EXPECT_EQ(Make_Record()->Get_Image_Size(), 50053u) << script;
    }
    // The longest name an element may have is accepted, and reads back.
    Game_Variables("SERIALIZED_GLOBAL_define_int(string.rep('n', 63), 5)");
    record = Make_Record();
    Byte_Array image;
    record->Write_Image(image);
    Ref_Ptr<Save_Game_Data> other = Make_Record();
    EXPECT_TRUE(other->Read_Image(image.Begin(), image.End()));
}

TEST_F(Save_Game_Data_Lua_Test, Unknown_Names_And_No_Current_Record_Touch_Nothing)
{
    Game_Variables("SERIALIZED_GLOBAL_define_bool('flag', false)");
    g_current = Make_Record();
    Scoped_Log_Capture log(9);
    Byte_Array before;
    g_current->Write_Image(before);
    // Reads that find no matching global give 0 or false. The fixed elements of the record are out
    // of reach too, so a script cannot alter them by name.
    EXPECT_EQ(Run("result = string.format('%d', SERIALIZED_GLOBAL_get_int('nowhere'))"), "0");
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_get_bool('m_time_played'))"), "false");
    Run("SERIALIZED_GLOBAL_set_int('m_world_status', 99)");
    // 'flag' is declared, but as a boolean, so the integer setter must leave it alone.
    Run("SERIALIZED_GLOBAL_set_int('flag', 99)");
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_once('m_last_checkpoint'))"), "false");
    Byte_Array after;
    g_current->Write_Image(after);
    // Comparing whole images also catches a write that landed in some other element.
    EXPECT_EQ(Bytes(before.Begin(), before.End()), Bytes(after.Begin(), after.End()));
    EXPECT_TRUE(log->Contains(Log_Channel_Error, "'nowhere' is not a declared integer global."));

    // The accessors ask for the current record at the time of the call, so the level instance
    // already running now gets the error and false.
    g_current.Reset();
    EXPECT_EQ(Run("result = tostring(SERIALIZED_GLOBAL_get_bool('flag'))"), "false");
    EXPECT_TRUE(log->Contains(Log_Channel_Error, "SERIALIZED_GLOBAL_get_bool: there is no current save game."));
}

class Save_With_Globals_Test : public Save_Game_Data_Lua_Test {};

TEST_F(Save_With_Globals_Test, Slots_Saved_Before_A_Global_Was_Declared_Are_Upgraded)
{
    Start_Online();
    Recording_Host host;
    Save_Setup setup;
    setup.m_preference_path = m_pref.c_str();
    setup.m_host = &host;
    Owner_Ptr<Save> save;
    // A run whose game variables declare nothing saves a slot.
    Game_Variables("");
    Create_Save(save, setup);
    // The load comes before the save even though no slot has been written yet, and the updates are
    // stepped by hand.
    save->Start_Load();
    save->Update();
    save->Update();
    const Bytes world = World_State_Image(9.0f);
    save->Set_Slot_Data(0, world.data(), 0, true);
    save->Start_Save();
    save->Update();
    ASSERT_EQ(save->Get_State(), 3);
    // The first Save is released before the file is read back and before a second Save is created
    // over the same path.
    save.Reset();
    const Bytes before = Read(Remote_Path("SAVEGAME.DAT"));

    // The next data file declares a global: the slot is read into the new layout.
    Game_Variables("SERIALIZED_GLOBAL_define_int('coins', 3)");
    Create_Save(save, setup);
    // The slot grows by 5 + 9 + 4 = 18 bytes to 50071, so the file on disk no longer has the
    // expected layout.
    EXPECT_EQ(save->Get_Slot_Size(), 50053u + 5 + 9 + 4);
    save->Start_Load();
    save->Update();
    save->Update();
    EXPECT_EQ(save->Get_State(), 3);
    EXPECT_TRUE(save->Slot_Has_Data(0));
    g_current = Make_Record();
    const u8 *begin, *end;
    save->Get_Slot_Data(0, begin, end);
    ASSERT_TRUE(g_current->Read_Image(begin, end));
    EXPECT_EQ(g_current->Get_Time_Played().Get(), 9.0f);
    // The old slot held no 'coins', so the value is the declared default 3, while the time played
    // of 9 came over from the old image.
    EXPECT_EQ(Run("result = string.format('%d', SERIALIZED_GLOBAL_get_int('coins'))"), "3");
    // The load has already rewritten the file at the new size, without a Start_Save.
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT")).size(), save->Get_Expected_File_Size());
    // The file of the earlier layout was kept before it was written in this one.
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), before);
    save.Reset();
}

} // namespace
