// Tests of the game root: the order in which it builds, steps and closes the game-wide services,
// its log lines, and the single report of missing data.
#include "Core/Poll_Until.h"
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Debug/Debug_Console.h"
#include "Events/Event_Manager.h"
#include "Exceptions/Assertion_Report.h"
#include "Main/Game_Logic_Impl.h"
#include "Game/Game_Manager.h"
#include "Game/Overlay_Focus_Watcher.h"
#include "Localization/Tag_DB.h"
#include "Flash/Flash_Manager.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Command_Line_Options.h"
#include "System/Game_Resources.h"
#include "System/Localization/Languages.h"
#include "System/Master_Stream_Container.h"
#include "Views/View_Manager.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the game root through construction, stepping and destruction and compares what it reports
// with fixed tables. The root announces its steps to Record_Step, which appends them to g_steps; a
// test empties that list before a phase so the comparison covers that phase alone. Assertion
// reports go to Count_Report, which sorts them into two counters. The fixture installs both hooks
// before a test creates the root and removes them only after the root is destroyed. The last test
// repeats the boot under several LANG values, with a scripting service and a console that outlive
// each root.
std::vector<std::string> g_steps;

void Record_Step(const char* step) { g_steps.push_back(step); }

// Compared as a whole with g_steps, so an added, missing or moved construction step fails the
// test.
const char* const g_construction[] = {
    "create id registry", "create focus watcher", "set update rate", "create master stream container",
    "create resource manager", "create network", "create online platform", "create system event manager",
    "create game event manager", "create online matching", "create online rankings", "create audio system",
    "create sub-category mixer", "set volumes", "create achievements", "create view manager",
    "create video plane targets", "create flash manager", "create transition overlay", "create menu manager",
    "create debug indicators", "init controllers",
};

// The steps of one Update call. "network receive" stands here twice on purpose: the root must
// report it both before the shader effects and again ahead of the views.
const char* const g_update[] = {
    "fatal error check", "flash begin", "network receive", "shader effects", "audio",
    "debug indicators begin", "streams", "network serializers", "online", "controllers", "flash end",
    "transition overlay", "menus", "debug indicators end", "network receive", "views", "camera offsets",
    "focus watcher",
};

// Not the mirror image of construction: the network is created before the online platform and is
// also deleted before it.
const char* const g_destruction[] = {
    "release shader effect script", "delete menu manager", "delete transition overlay",
    "delete online rankings", "delete online matching", "delete system event manager",
    "delete game event manager", "delete network", "delete online platform", "delete flash manager",
    "delete view manager", "delete resource manager", "delete master stream container",
    "delete sub-category mixer", "delete audio system",
};

// These are matched through In_Order, so other log lines may come between them without failing the
// test.
const char* const g_closing_lines[] = {
    "Closing gameplay and menus.", "Closing online rankings.", "Closing online matching.",
    "Closing event managers.", "Closing network.", "Closing online platform.", "Closing flash.",
    "Closing rendering.", "Freeing stream resources.", "Closing audio systems.",
    "Destructor finished, running implicit destructors.",
};

const char* const g_construction_lines[] = {
    "## Memory (malloc heap) report at: 'Game_Logic_Impl::ctor: begin'",
    "Initializing streaming.",
    "## Memory (malloc heap) report at: 'Game_Logic_Impl::ctor: streamer built'",
    "## Memory (malloc heap) report at: 'Game_Logic_Impl::ctor: lots of other stuff built'",
    "## Memory (malloc heap) report at: 'Game_Logic_Impl::ctor: end'",
};

// N is deduced from the array, so a table can grow or shrink without a separate count to keep in
// step.
template <std::size_t N>
std::vector<std::string> Texts(const char* const (&table)[N])
{
    return std::vector<std::string>(table, table + N);
}

// The lines of wanted that appear in lines, in the order they appear.
std::vector<std::string> In_Order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    // Repeats are kept, so comparing the result with wanted also catches a line logged twice:
    // lines A, x, B, A with wanted A, B give A, B, A. The entries of wanted must differ from one
    // another, since a line is pushed once for each entry it equals.
    std::vector<std::string> seen;
    for (const std::string& line : lines)
        for (const std::string& w : wanted)
            if (line == w)
                seen.push_back(line);
    return seen;
}

// The least stream file the game opens: its generated-mesh table.
const char* const g_genmesh_only = R"(
manifest
  entry 6 "genmesh" gen
block gen GEND
  fill 16 1
)";

// Globals because the report callback is a plain function with no fixture to reach; SetUp zeroes
// them for each test.
int g_fatal_reports = 0;
int g_other_reports = 0;

int Count_Report(const char* report, void*)
{
    // Matches on a fragment, so the rest of the message may vary. Whatever lacks the fragment
    // counts as another report.
    if (std::string(report).find("Fatal error! (Possible cause: Have you set the correct working directory") !=
        std::string::npos)
        ++g_fatal_reports;
    else
        ++g_other_reports;
    // Answering here lets the run carry on after a report, which is what makes a second one
    // countable.
    return JQZ_ORVO::Assertion_Answer_Ignore_Now;
}

class Game_Root_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        g_steps.clear();
        g_fatal_reports = 0;
        g_other_reports = 0;
        // Option values are shared by the whole process, so they are reset before this test's own
        // argument is parsed.
        Reset_Command_Line_Option_Values();
        // A game starts straight after boot rather than the menus, as the tests' runs of the
        // program ask for.
        Get_Command_Line_Options()->Parse_Arg("-startup_level:");
        // Boot makes the save object, whose file goes to the preference folder: keep it here.
        if (const char* old = getenv("XDG_DATA_HOME"))
            m_old_data_home = old;
        // The old value is copied into a string first, because setenv may invalidate the pointer
        // getenv returned.
        setenv("XDG_DATA_HOME", (m_dir / "home").c_str(), 1);
        JQZ_ORVO::Set_Assertion_Answer_Override(Count_Report, nullptr);
        // Must be in place before a test creates the root, or the construction steps would go
        // unrecorded.
        Game_Logic_Impl::Set_Step_Observer(Record_Step);
    }
    void TearDown() override
    {
        // The root goes first, while the observer, the report callback and the redirected data
        // folder are still in force for its destructor.
        m_logic.Reset();
        // Empty stands for "was not set"; the XDG rules treat an empty variable and an unset one
        // alike.
        if (m_old_data_home.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_old_data_home.c_str(), 1);
        Game_Logic_Impl::Set_Step_Observer(nullptr);
        JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
        Scratch_Dir_Test::TearDown();
    }

    // Times are stripped because In_Order compares whole lines with fixed text.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic> m_logic;
    std::string m_old_data_home;
};

} // namespace

TEST_F(Game_Root_Test, Builds_Steps_And_Closes_The_Services_In_Order)
{
    // The stream file has to exist before the root is created, otherwise the missing-data report
    // is raised.
    Pack(g_genmesh_only);
    Create_Game_Logic(m_logic);
    EXPECT_EQ(g_steps, Texts(g_construction));
    EXPECT_EQ(In_Order(m_log->Texts(), Texts(g_construction_lines)), Texts(g_construction_lines));
    // The services are reachable while the root lives.
    EXPECT_NE(Get_Network(), nullptr);
    EXPECT_NE(Get_Online_Matching(), nullptr);
    EXPECT_NE(Get_Event_Manager(), nullptr);
    EXPECT_NE(Get_System_Event_Manager(), nullptr);
    // Two non-null pointers could still be one object; the game and system managers must be
    // separate.
    EXPECT_NE(Get_Event_Manager(), Get_System_Event_Manager());
    EXPECT_NE(Get_View_Manager(), nullptr);
    EXPECT_NE(Get_Flash_Manager(), nullptr);
    EXPECT_NE(Get_Overlay_Focus_Watcher(), nullptr);
    EXPECT_NE(Master_Stream_Container::Instance(), nullptr);

    // No game runs before the menus start one: the frame only updates the menu levels.
    g_steps.clear();
    m_logic->Update_Frame(1.0f / 60.0f);
    EXPECT_EQ(g_steps, std::vector<std::string>{"menu levels post"});
    EXPECT_EQ(Game_Manager::Get(), nullptr);

    g_steps.clear();
    m_logic->Update(1.0f / 60.0f);
    EXPECT_EQ(g_steps, Texts(g_update));
    // The menus start a game once the game-wide data is in.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_logic->Update(1.0f / 60.0f);
        return Game_Manager::Get() != nullptr;
    }));

    // Drops the steps the polling piled up, an unknown number of Updates, so that just the next
    // frame is compared.
    g_steps.clear();
    m_logic->Update_Frame(1.0f / 60.0f);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"menu levels post", "game frame"}));

    EXPECT_FALSE(m_logic->Is_Quit_Requested());
    // Asking to quit just raises a flag here; the root lives on until the Reset below.
    m_logic->Request_Quit();
    EXPECT_TRUE(m_logic->Is_Quit_Requested());

    g_steps.clear();
    m_log->Clear();
    m_logic.Reset();
    EXPECT_EQ(g_steps, Texts(g_destruction));
    EXPECT_EQ(In_Order(m_log->Texts(), Texts(g_closing_lines)), Texts(g_closing_lines));
    // Each accessor must go back to null, so that no caller is left with a pointer to a deleted
    // service.
    EXPECT_EQ(Get_Network(), nullptr);
    EXPECT_EQ(Get_Online_Matching(), nullptr);
    EXPECT_EQ(Get_Event_Manager(), nullptr);
    EXPECT_EQ(Get_System_Event_Manager(), nullptr);
    EXPECT_EQ(Get_View_Manager(), nullptr);
    EXPECT_EQ(Get_Flash_Manager(), nullptr);
    EXPECT_EQ(Get_Overlay_Focus_Watcher(), nullptr);
    EXPECT_EQ(Master_Stream_Container::Instance(), nullptr);
    EXPECT_EQ(JQZ_Ombrelite_Jul_2007::Game_Logic::Instance(), nullptr);
    EXPECT_EQ(Game_Manager::Get(), nullptr);
}

// Nothing is packed here, so the scratch folder holds no stream file for the root to open.
TEST_F(Game_Root_Test, Missing_Stream_File_Is_Reported_Once_However_Many_Steps_Follow)
{
    Create_Game_Logic(m_logic);
    Master_Stream_Container* streams = Master_Stream_Container::Instance();
    ASSERT_NE(streams, nullptr);
    // Wait on the loader's failure, then keep stepping.
    Testing::Poll_Until([&] {
        m_logic->Update(1.0f / 60.0f);
        return g_fatal_reports != 0;
    });
    // Also catches a poll that timed out, since the count would then still be 0.
    ASSERT_EQ(g_fatal_reports, 1);
    EXPECT_EQ(streams->Get_Stream_State(0), Master_Stream_Container::Stream_Failed);
    // Each Update includes the fatal error check, so a report that repeated would push the count
    // past 1 within these 200 steps.
    for (int i = 0; i < 200; ++i)
        m_logic->Update(1.0f / 60.0f);
    EXPECT_EQ(g_fatal_reports, 1);
    EXPECT_EQ(g_other_reports, 0);
}

TEST_F(Game_Root_Test, Present_Stream_File_Raises_No_Report)
{
    Pack(g_genmesh_only);
    Create_Game_Logic(m_logic);
    Master_Stream_Container* streams = Master_Stream_Container::Instance();
    Testing::Poll_Until([&] {
        m_logic->Update(1.0f / 60.0f);
        // Ends on failure as well as success, so the assertion below can tell which it was without
        // waiting for the time limit.
        return streams->Get_Stream_State(0) != Master_Stream_Container::Stream_Opening;
    });
    ASSERT_EQ(streams->Get_Stream_State(0), Master_Stream_Container::Stream_Ready);
    for (int i = 0; i < 20; ++i)
        m_logic->Update(1.0f / 60.0f);
    EXPECT_EQ(g_fatal_reports, 0);
}

namespace {

// The game-wide data boot loads before the first game: the five languages' texts and a script.
const char* const g_boot_data = R"(
manifest
  entry 6 "genmesh" gen
  entry 9 "strings_de.loc" de
  entry 9 "strings_en.loc" en
  entry 9 "strings_es.loc" es
  entry 9 "strings_fr.loc" fr
  entry 9 "strings_it.loc" it
  entry 4 "system.base.lua" base
block gen GEND
  fill 16 1
block de RAWD
  text_entry "loading" "Wird geladen"
block en RAWD
  text_entry "loading" "Loading"
block es RAWD
  text_entry "loading" "Cargando"
block fr RAWD
  text_entry "loading" "Chargement"
block it RAWD
  text_entry "loading" "Caricamento"
block base SCRI
  minimd5 "system.base.lua"
  pointer text
  pointer text_end
  label text
  text "base_loaded = true"
  label text_end
)";

// The id under which the "loading" entries of the boot data are looked up.
constexpr JQZ_ORVO::u32 Loading_Text = 417;

// Sets one variable for a test's time, restoring it afterwards.
class Scoped_Env {
public:
    // A null value removes the variable for the scope instead of setting it.
    Scoped_Env(const char* name, const char* value) : m_name(name)
    {
        // m_had keeps a variable that was set but empty apart from one that was not set, so each
        // is restored as it was.
        if (const char* old = getenv(name))
            m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Scoped_Env()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST_F(Game_Root_Test, Boot_Loads_The_Texts_Chooses_The_Language_And_Reads_The_Scripts_Before_The_Game)
{
    // The language numbers fit the order de, en, es, fr, it counted from 0: "fr_CA.UTF-8" gives 3,
    // and "pt_BR.UTF-8" falls back to 1.
    const struct {
        const char* lang;
        JQZ_ORVO::s32 language;
        const char* loading;
    } cases[] = {
        {"fr_CA.UTF-8", 3, "Chargement"},
        {"it_IT", 4, "Caricamento"},
        {"pt_BR.UTF-8", 1, "Loading"}, // not one of the five: English
    };
    Pack(g_boot_data);
    // The engine's runner makes the scripting service before the game root.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> scripting_service;
    JQZ_Ombrelite_Jul_2007::Create_Scripting(scripting_service);
    // ...and the debug console, which outlives the game root.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Debug_Console> console_holder;
    JQZ_Ombrelite_Jul_2007::Create_Debug_Console(console_holder);
    auto* console = dynamic_cast<JQZ_Ombrelite_Jul_2007::Debug_Console_Impl*>(console_holder.Get());
    ASSERT_NE(nullptr, console);
    // Both variables take precedence over LANG by the POSIX rules, so a value from the machine
    // running the test would hide the cases.
    Scoped_Env no_lc_all("LC_ALL", nullptr), no_lc_messages("LC_MESSAGES", nullptr);
    for (const auto& c : cases) {
        // Set before the root is created, because the language is chosen during boot.
        Scoped_Env lang("LANG", c.lang);
        Create_Game_Logic(m_logic);
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_logic->Update(1.0f / 60.0f);
            return Game_Manager::Get() != nullptr;
        })) << c.lang;
        EXPECT_EQ(c.language, Languages::Get_Language()) << c.lang;
        EXPECT_STREQ(c.loading, L10n::Tag_DB::Get_Text(Loading_Text, true)) << c.lang;
        // Every language's block is there, whichever is chosen.
        EXPECT_STREQ("Wird geladen", L10n::Tag_DB::Get_Text_In_Language(6, Loading_Text, true));
        // The language argument is numbered differently from the table above: English is 7 here
        // but 1 there.
        EXPECT_STREQ("Loading", L10n::Tag_DB::Get_Text_In_Language(7, Loading_Text, true));
        auto* scripting = dynamic_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(JQZ_Ombrelite_Jul_2007::Scripting::Instance());
        ASSERT_NE(nullptr, scripting);
        // The script is found by the MiniMD5 of its name, the same name the boot data hashes. Its
        // source text is compared, which does not show that it ran.
        EXPECT_EQ("base_loaded = true",
                  std::string(scripting->Get_Script_Text(JQZ_Core_Dec_2005::Generate_MiniMD5("system.base.lua")).C_Str()));
        EXPECT_TRUE(Get_Global_Resource_Set());
        // The console draws from the master stream and opens with its key while the game root lives.
        EXPECT_TRUE(console->Is_Enabled());
        EXPECT_NE(nullptr, console->Get_Renderer());
        // Ends this round's root so the next case boots afresh; the console stays and must have
        // let go of the renderer.
        m_logic.Reset();
        EXPECT_FALSE(console->Is_Enabled());
        EXPECT_EQ(nullptr, console->Get_Renderer());
    }
    // Covers all three boots, as the counters are zeroed only in SetUp.
    EXPECT_EQ(g_fatal_reports, 0);
}
