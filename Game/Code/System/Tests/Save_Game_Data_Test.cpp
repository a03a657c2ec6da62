// Tests of the saved world state's fixed elements: image size and order, defaults, session queries.
#include "Save_Test_Support.h"

#include "Core/MiniMD5.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Log_Channel_Normal;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// Checks the layout, defaults, session queries and round trip of a save record made without script
// globals. Names_In walks a written image element by element and returns the names in stored
// order, while Bytes_Of exposes a value's raw memory so that it can be compared byte for byte.
// Writing an image, reading it into a fresh record and writing it again ties these checks
// together.
std::vector<std::string> Names_In(const Byte_Array& image)
{
    std::vector<std::string> names;
    u32 count;
    // The element count sits at offset 4, and the first element starts at offset 8.
    std::memcpy(&count, image.Begin() + 4, 4);
    u32 at = 8;
    for (u32 i = 0; i < count; ++i) {
        std::string name(reinterpret_cast<const char*>(image.Begin() + at));
        at += static_cast<u32>(name.size()) + 1;
        u32 size;
        // After the name and its terminator come 4 bytes not looked at here, then the value's
        // size, then the value. For m_time_played that is 13 + 1 + 8 + 4 = 26 bytes.
        std::memcpy(&size, image.Begin() + at + 4, 4);
        at += 8 + size;
        names.push_back(name);
    }
    // The walk must end exactly at the end of the image; a wrong size field or trailing bytes
    // would show here.
    EXPECT_EQ(at, image.Size());
    return names;
}

// Padding is included, so a byte left unset in a record is visible to the comparisons.
template <class T>
Bytes Bytes_Of(const T& value)
{
    const u8* p = reinterpret_cast<const u8*>(&value);
    return Bytes(p, p + sizeof(T));
}

TEST(Save_Game_Data, Image_Of_The_Fixed_Elements)
{
    // The capture has to exist before the record, because the size is logged during creation.
    Scoped_Log_Capture log(9);
    Ref_Ptr<Save_Game_Data> data;
    Create_Save_Game_Data(data);
    EXPECT_EQ(data->Get_Image_Size(), 50053u);
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "++ Current save game size is 50053 bytes."));
    Byte_Array image;
    data->Write_Image(image);
    EXPECT_EQ(image.Size(), 50053u);
    const std::vector<std::string> order = {
        "m_last_challenge_teleporter", "m_save_check", "m_last_checkpoint",     "m_world_status",       "m_time_played",
        "m_entity_variables",          "m_game_session_params", "m_player_progress_1", "m_player_progress_2"};
    EXPECT_EQ(Names_In(image), order);
}

TEST(Save_Game_Data, Defaults_Are_Whole_Records_With_No_Unset_Bytes)
{
    Ref_Ptr<Save_Game_Data> data;
    Create_Save_Game_Data(data);
    EXPECT_EQ(Bytes_Of(data->Get_Game_Session_Params().Get()), Bytes(52, 0));
    EXPECT_EQ(data->Get_Time_Played().Get(), 0.0f);
    // The expected 208 bytes are zero except for four fields: 3.0 at offset 4, 1.0 at 8, the mask
    // at 112 and 3.0 at 116.
    Bytes progress(208, 0);
    const float three = 3.0f, one = 1.0f;
    const u32 mask = 0xFFFF;
    std::memcpy(&progress[4], &three, 4);
    std::memcpy(&progress[8], &one, 4);
    std::memcpy(&progress[112], &mask, 4);
    std::memcpy(&progress[116], &three, 4);
    EXPECT_EQ(Bytes_Of(data->Get_Player_Progress_1().Get()), progress);
    EXPECT_EQ(Bytes_Of(data->Get_Player_Progress_2().Get()), progress);
    const Bytes variables = Bytes_Of(data->Get_Entity_Variables().Get());
    // A stray nonzero byte in this large record would lower the count of zeros.
    EXPECT_EQ(std::count(variables.begin(), variables.end(), 0), 49160);
    EXPECT_EQ(Bytes_Of(data->Get_Last_Checkpoint().Get()), Bytes(8, 0));
    EXPECT_EQ(Bytes_Of(data->Get_Last_Challenge_Teleporter().Get()), Bytes(8, 0));
    const World_Status& world = data->Get_World_Status().Get();
    EXPECT_EQ(world.m_latest_chapter, 0);
    EXPECT_EQ(world.m_entries[0].m_level_id, JQZ_Core_Dec_2005::Generate_MiniMD5("levels.meadow_gate"));
    EXPECT_EQ(world.m_entries[16].m_level_id, 0u); // a row the world leaves empty
    for (const World_Status::Entry& entry : world.m_entries) {
        EXPECT_EQ(entry.m_teleport_active, 0);
        // These three bytes go into the image along with the entry, so they have to be zero for
        // equal records to give equal files.
        EXPECT_EQ(Bytes(entry.m_zero, entry.m_zero + 3), Bytes(3, 0));
    }
    // Two fresh records write the same bytes.
    Ref_Ptr<Save_Game_Data> other;
    Create_Save_Game_Data(other);
    Byte_Array a, b;
    data->Write_Image(a);
    other->Write_Image(b);
    EXPECT_EQ(Bytes(a.Begin(), a.End()), Bytes(b.Begin(), b.End()));
}

TEST(Save_Game_Data, Session_Queries_Read_The_Session_Record)
{
    Ref_Ptr<Save_Game_Data> data;
    Create_Save_Game_Data(data);
    struct Case {
        s32 mode;
        bool story, arcade, challenge;
    };
    // Modes 0, 1 and 2 each answer to one query; 7 matches none, so there is no fallback mode.
    for (const Case& c : {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, false, false, true},
                          Case{7, false, false, false}}) {
        // The record is edited as a copy and handed back through Set, which is also what marks the
        // data changed.
        Game_Session_Parameters session = data->Get_Game_Session_Params().Get();
        session.Set_Game_Mode(c.mode);
        data->Get_Game_Session_Params().Set(session);
        EXPECT_EQ(data->Is_Story(), c.story) << c.mode;
        EXPECT_EQ(data->Is_Arcade(), c.arcade) << c.mode;
        EXPECT_EQ(data->Is_Challenge(), c.challenge) << c.mode;
    }
    Game_Session_Parameters session = data->Get_Game_Session_Params().Get();
    EXPECT_FALSE(data->Is_Coop());
    // Byte 0 is read as the coop flag, byte 1 as the session flag and bytes 4 to 7 as a signed
    // value.
    session.m_bytes[0] = 1;
    session.m_bytes[1] = 9;
    const s32 value = -12;
    std::memcpy(session.m_bytes + 4, &value, 4);
    data->Get_Game_Session_Params().Set(session);
    EXPECT_TRUE(data->Is_Coop());
    EXPECT_EQ(data->Get_Session_Flag(), 9);
    EXPECT_EQ(data->Get_Session_Value(), -12);
    // Setting an element marks the record changed.
    EXPECT_TRUE(data->Get_Serializer().Is_Changed());
}

TEST(Save_Game_Data, An_Image_Read_By_A_Fresh_Record_Is_Reproduced_Byte_For_Byte)
{
    Ref_Ptr<Save_Game_Data> written;
    Create_Save_Game_Data(written);
    written->Get_Time_Played().Set(4321.5f);
    Player_Progress progress = written->Get_Player_Progress_2().Get();
    // The product wraps at 256, for example 37 * 7 = 259 is stored as 3. As 7 is odd, the 208
    // bytes are all different, so a shifted or swapped byte cannot go unnoticed.
    for (u32 i = 0; i < 208; ++i)
        progress.m_bytes[i] = static_cast<u8>(i * 7);
    written->Get_Player_Progress_2().Set(progress);
    World_Status world = written->Get_World_Status().Get();
    world.m_latest_chapter = 4;
    world.m_entries[3].m_teleport_active = 1;
    written->Get_World_Status().Set(world);
    written->Get_Last_Checkpoint().Set(Saved_Location{{11, 22}});
    Byte_Array image;
    written->Write_Image(image);

    Ref_Ptr<Save_Game_Data> read;
    Create_Save_Game_Data(read);
    EXPECT_TRUE(read->Read_Image(image.Begin(), image.End()));
    // Reading fills the elements without marking them changed, unlike Set.
    EXPECT_FALSE(read->Get_Serializer().Is_Changed());
    Byte_Array again;
    read->Write_Image(again);
    EXPECT_EQ(Bytes(again.Begin(), again.End()), Bytes(image.Begin(), image.End()));
    EXPECT_EQ(read->Get_Time_Played().Get(), 4321.5f);
    EXPECT_EQ(read->Get_World_Status().Get().m_entries[3].m_teleport_active, 1);
    // A damaged image stops at the damage.
    EXPECT_FALSE(read->Read_Image(image.Begin(), image.Begin() + image.Size() / 2));
    EXPECT_FALSE(read->Read_Image(nullptr, nullptr));
}

} // namespace
