// Tests of the save object's states against a store that answers with every status code.
#include "Save_Test_Support.h"

#include <algorithm>

#include "Exceptions/Assertion.h"
#include "Persistence/Stored_Data_Serializer.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// What the scripted store answers and what it was asked.
struct Script {
    s32 m_load_status = Persistent_Not_Found;
    s32 m_save_status = Persistent_Success;
    Bytes m_file;
    bool m_keep_aside_works = true;
    int m_writes = 0;
    std::vector<bool> m_write_flags;
    int m_kept = 0;
    // Each content kept gets a name of its own, the same one when kept again.
    std::vector<Bytes> m_copies;
};
Script* g_script = nullptr;

class Scripted_Store : public Persistent_Data {
public:
    void Write(const u8*, const u8*, bool flag, u32) override
    {
        ++g_script->m_writes;
        g_script->m_write_flags.push_back(flag);
        m_save = {g_script->m_save_status, {0, 0}};
    }
    Persistent_Status Get_Save_Status() const override { return m_save; }
    void Load() override
    {
        m_loaded = g_script->m_file;
        m_load = {g_script->m_load_status, {0, 0}};
    }
    u32 Get_Loaded_Size() const override { return static_cast<u32>(m_loaded.size()); }
    void Take_Loaded_Data(u8* begin, u8* end) override
    {
        std::memcpy(begin, m_loaded.data(), std::min<size_t>(end - begin, m_loaded.size()));
        m_loaded.clear();
        m_load = {};
    }
    Persistent_Status Get_Load_Status() const override { return m_load; }
    bool Keep_Aside(const u8* begin, const u8* end, String& name) override
    {
        if (!g_script->m_keep_aside_works)
            return false;
        ++g_script->m_kept;
        std::vector<Bytes>& copies = g_script->m_copies;
        const Bytes bytes(begin, end);
        const auto copy = std::find(copies.begin(), copies.end(), bytes);
        name = String::Format("kept-%d", static_cast<int>(copy - copies.begin()));
        if (copy == copies.end())
            copies.push_back(bytes);
        return true;
    }

private:
    Persistent_Status m_save{};
    Persistent_Status m_load{};
    Bytes m_loaded;
};

void Create_Scripted_Store(Owner_Ptr<Persistent_Data>& out, const char*) { out.Reset(new Scripted_Store()); }

class Save_States_Test : public ::testing::Test {
protected:
    void SetUp() override { g_script = &m_script; }
    void TearDown() override
    {
        m_save.Reset();
        g_script = nullptr;
    }
    void Make_Save()
    {
        Save_Setup setup;
        setup.m_host = &m_host;
        setup.m_create_store = Create_Scripted_Store;
        Create_Save(m_save, setup);
    }

    Script m_script;
    Recording_Host m_host;
    Owner_Ptr<Save> m_save;
};

TEST_F(Save_States_Test, Load_Statuses_Give_Their_States_And_Texts)
{
    struct Case {
        s32 status;
        s32 state;
        const char* text;
    };
    const Case cases[] = {
        {Persistent_Failure_5, 5, "text 683"}, {Persistent_Failure_6, 10, "text 682"},
        {Persistent_Failure_7, 7, "text 137"}, {Persistent_Failure_8, 5, "text 683"},
        {Persistent_Write_Failed, 5, "text 683"},
    };
    for (const Case& c : cases) {
        m_script = Script();
        m_script.m_load_status = c.status;
        Make_Save();
        m_save->Start_Load();
        m_save->Update();
        EXPECT_EQ(m_save->Get_State(), c.state) << c.status;
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), c.text) << c.status;
        // A failed load never writes over the file, nor does a save after it: the file was never
        // read.
        m_save->Start_Save();
        EXPECT_EQ(m_save->Get_State(), c.state) << c.status;
        EXPECT_EQ(m_script.m_writes, 0) << c.status;
    }
}

TEST_F(Save_States_Test, Save_Statuses_Give_Their_States_And_Texts)
{
    struct Case {
        s32 status;
        s32 state;
        const char* text;
        bool flag_after;
    };
    const Case cases[] = {
        {Persistent_Success_Other, 3, "text 683", true}, {Persistent_Failure_5, 6, "Need 1 MB", false},
        {Persistent_Failure_7, 8, "text 138", false},    {Persistent_Failure_8, 9, "text 147", false},
        {Persistent_Write_Failed, 5, "text 683", false}, {Persistent_Failure_6, 5, "text 683", false},
    };
    for (const Case& c : cases) {
        m_script = Script();
        Make_Save();
        m_save->Start_Load();
        m_save->Update(); // not found: the empty save is written
        m_save->Update();
        ASSERT_EQ(m_save->Get_State(), 3);
        m_script.m_save_status = c.status;
        m_save->Start_Save();
        m_save->Update();
        EXPECT_EQ(m_save->Get_State(), c.state) << c.status;
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), c.text) << c.status;
        // The outcome sets the flag handed to the next write.
        m_script.m_save_status = Persistent_Success;
        m_save->Start_Save();
        EXPECT_EQ(m_script.m_write_flags.back(), c.flag_after) << c.status;
    }
}

TEST_F(Save_States_Test, Waits_While_The_Store_Is_Busy_And_Reports_The_Second_Success)
{
    m_script.m_load_status = Persistent_In_Progress;
    Make_Save();
    m_save->Start_Load();
    m_save->Update();
    m_save->Update();
    EXPECT_EQ(m_save->Get_State(), 1);
    // A good file reported as the second kind of success is taken, and not rewritten.
    m_script.m_load_status = Persistent_Success_Other;
    Make_Save();
    m_script.m_file = With_Image_Checks(Make_Save_File({World_State_Image(8.0f)}, m_save->Get_Slot_Size(), true));
    m_save->Start_Load();
    m_save->Update();
    EXPECT_EQ(m_save->Get_State(), 4);
    EXPECT_TRUE(m_save->Slot_Has_Data(0));
    EXPECT_EQ(m_script.m_writes, 0);
    EXPECT_EQ(m_script.m_kept, 0);
}

TEST_F(Save_States_Test, Localised_Text_Is_Never_Used_As_A_Format)
{
    m_host.m_text_684 = "%n%d %s of %s, 100%% %x";
    m_script.m_save_status = Persistent_Failure_5;
    Make_Save();
    m_save->Start_Load();
    m_save->Update();
    m_save->Update();
    EXPECT_EQ(m_save->Get_State(), 6);
    EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "%n%d 1 of %s, 100% %x");
}

TEST_F(Save_States_Test, A_File_That_Cannot_Be_Kept_Aside_Is_Reported_And_Not_Replaced)
{
    Make_Save();
    const u32 n = m_save->Get_Slot_Size();
    Bytes damaged = With_Part_Checks(Make_Save_File({World_State_Image(8.0f)}, n));
    damaged[300] ^= 0x10; // in slot 1
    Owner_Ptr<Stored_Data_Serializer> older;
    Create_Stored_Data_Serializer(older);
    Serialized_Value<float> time_played;
    time_played.Register(older.Get(), "m_time_played", 1, 5.0f);
    const Byte_Array older_image = older->Write_All();
    const Bytes older_slot(older_image.Begin(), older_image.End());
    const Bytes older_slots = With_Part_Checks(Make_Save_File({older_slot}, static_cast<u32>(older_slot.size())));
    Owner_Ptr<Stored_Data_Serializer> newer;
    Create_Stored_Data_Serializer(newer);
    Serialized_Value<s32> extra;
    extra.Register(newer.Get(), "m_from_another_build", 1, 7);
    const Byte_Array newer_image = newer->Write_All();
    Bytes newer_slot = World_State_Image(2.0f);
    newer_slot.insert(newer_slot.end(), newer_image.Begin() + 8, newer_image.End());
    newer_slot[4] += 1; // one element more
    const Bytes newer_file = With_Part_Checks(Make_Save_File({newer_slot}, static_cast<u32>(newer_slot.size())));
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"a damaged file", damaged},
        {"a file of older slots, to be upgraded", older_slots},
        {"a file written before saves had checks", Make_Save_File({}, n)},
        {"a file with an element this build does not know", newer_file},
        {"a newer build's file", With_Image_Checks(Make_Save_File({World_State_Image(8.0f)}, n, true), 2)},
        {"nothing readable", {3, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_script = Script();
        m_script.m_load_status = Persistent_Success;
        m_script.m_file = c.file;
        m_script.m_keep_aside_works = false;
        Scoped_Log_Capture log(9);
        Make_Save();
        m_save->Start_Load();
        m_save->Update();
        // Told as a save that could not be read or written; saving is not silently off.
        EXPECT_EQ(m_save->Get_State(), 5);
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 683");
        EXPECT_FALSE(m_save->Is_Saving_Disabled());
        EXPECT_TRUE(log->Contains(Log_Channel_Error, "could not be kept aside"));
        // No save writes over it, nor does a retry while the copy still cannot be made.
        m_save->Start_Save();
        m_save->Retry_After_Report();
        m_save->Start_Load();
        m_save->Update();
        EXPECT_EQ(m_save->Get_State(), 5);
        m_save->Start_Save();
        EXPECT_EQ(m_script.m_writes, 0);
        // Going on without saving is the player's choice.
        m_save->Disable_Saving();
        EXPECT_EQ(m_save->Get_State(), 3);
        m_save->Start_Save();
        EXPECT_EQ(m_script.m_writes, 0);
    }
}

// A save file of this layout with a game in slot 1, damaged in slot 1 when damage is given.
Bytes Checked_File(u32 slot_size, float time_played, u8 damage = 0)
{
    Bytes file = With_Image_Checks(Make_Save_File({World_State_Image(time_played)}, slot_size, true));
    file[file.size() / 6] ^= damage;
    return file;
}

TEST_F(Save_States_Test, A_Retry_Writes_Over_The_Held_File_Once_And_Only_That_File)
{
    Make_Save();
    const u32 n = m_save->Get_Slot_Size();
    const Bytes damaged = Checked_File(n, 1.0f, 0x10);
    const Bytes other_damage = Checked_File(n, 1.0f, 0x20);
    ASSERT_NE(damaged, other_damage);
    const auto load = [&](const Bytes& file) {
        m_script.m_load_status = Persistent_Success;
        m_script.m_file = file;
        m_save->Start_Load();
        m_save->Update();
    };

    // The player retried on one damaged file; the load that follows meets another: asked again.
    load(damaged);
    ASSERT_EQ(m_save->Get_State(), 10);
    m_save->Retry_After_Report();
    load(other_damage);
    EXPECT_EQ(m_save->Get_State(), 10);
    EXPECT_EQ(m_script.m_writes, 0);
    // The retry was used by that load: the first file met again is asked about again.
    load(damaged);
    EXPECT_EQ(m_save->Get_State(), 10);
    EXPECT_EQ(m_script.m_writes, 0);
    // Going on without saving clears a retry the player chose before.
    m_save->Retry_After_Report();
    m_save->Disable_Saving();
    load(damaged);
    EXPECT_EQ(m_save->Get_State(), 10);
    EXPECT_EQ(m_script.m_writes, 0);
    // A retry followed by the same file: written anew, once.
    m_save->Retry_After_Report();
    load(damaged);
    EXPECT_EQ(m_script.m_writes, 1);
    m_save->Update();
    EXPECT_EQ(m_save->Get_State(), 3);
    load(damaged);
    EXPECT_EQ(m_save->Get_State(), 10);
    EXPECT_EQ(m_script.m_writes, 1);
}

TEST_F(Save_States_Test, A_Save_Page_Retry_Writes_Once_The_Held_File_Is_Kept)
{
    struct Case {
        const char* what;
        s32 load_status;
        bool file_damaged; // else unreadable
        bool copy_works_at_load;
    };
    const Case cases[] = {
        {"a damaged file, kept at load", Persistent_Success, true, true},
        {"a damaged file that could not be kept at load", Persistent_Success, true, false},
        {"a file that could not be read", Persistent_Read_Failed, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_script = Script();
        Make_Save();
        const Bytes damaged = Checked_File(m_save->Get_Slot_Size(), 1.0f, 0x10);
        m_script.m_load_status = c.load_status;
        m_script.m_file = c.file_damaged ? damaged : Bytes();
        m_script.m_keep_aside_works = c.copy_works_at_load;
        m_save->Start_Load();
        m_save->Update();
        const s32 held = m_save->Get_State();
        ASSERT_TRUE(held == 5 || held == 10);
        // The game goes on and saves (a checkpoint): the held file stays.
        m_save->Set_Slot_Data(1, World_State_Image(5.0f).data(), 0, true);
        m_save->Start_Save();
        EXPECT_EQ(m_save->Get_State(), held);
        EXPECT_EQ(m_script.m_writes, 0);
        // The save page's retry while the file still cannot be kept (nor read): it stays.
        m_script.m_keep_aside_works = false;
        m_script.m_load_status = Persistent_Read_Failed;
        m_save->Retry_After_Report();
        m_save->Start_Save();
        if (!(c.file_damaged && c.copy_works_at_load)) {
            EXPECT_EQ(m_save->Get_State(), 5);
            EXPECT_EQ(m_script.m_writes, 0);
            // Once it can be read and kept, the next retry writes.
            m_script.m_keep_aside_works = true;
            m_script.m_load_status = Persistent_Success;
            m_script.m_file = damaged;
            m_save->Retry_After_Report();
            m_save->Start_Save();
            EXPECT_EQ(m_script.m_kept, 1);
        }
        EXPECT_EQ(m_save->Get_State(), 2);
        EXPECT_EQ(m_script.m_writes, 1);
        m_save->Update();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_TRUE(m_save->Slot_Has_Data(1));
        // Used once: the next saves write as any save does.
        m_save->Start_Save();
        EXPECT_EQ(m_script.m_writes, 2);
    }
}

TEST_F(Save_States_Test, Bad_Slot_Indices_Are_Assertions)
{
    Make_Save();
    Bytes world(m_save->Get_Slot_Size(), 1);
    EXPECT_THROW(m_save->Set_Slot_Data(3, world.data(), 0, true), Assertion);
    EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), -1);
    EXPECT_THROW(m_save->Slot_Has_Data(7), Assertion);
}

} // namespace
