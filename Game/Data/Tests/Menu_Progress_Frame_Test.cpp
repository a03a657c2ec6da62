// The main menu's scene as the real program draws it from the saves it finds in its folder: from a
// fresh folder the far range behind the menu stands bare; once a save has come as far as the third
// chapter, the landmarks of the journey so far stand on it. The save is written here, by the save
// object, where the program reads it when its remote storage has none.
#include "Menu_Frame_Fixture.h"

#include "Base/Types.h"
#include "Persistence/Persistent_Data.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"
#include "System/World_Status.h"

#include <SDL.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Menu_Progress_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Menu_Progress_Frame_Test() : Menu_Frame_Fixture("menu_progress_") {}

    // A save file in the run's folder whose second slot holds a story that reached `chapter`.
    void Write_Save(JQZ_ORVO::s32 chapter)
    {
        std::filesystem::create_directories(m_run.Pref_Dir());
        const std::string folder = m_run.Pref_Dir();
        Save_Setup setup;
        setup.m_preference_path = folder.c_str();
        setup.m_create_store = JQZ_Ombrelite_Jul_2007::Create_Persistent_Data_Posix;
        JQZ_ORVO::Owner_Ptr<Save> save;
        Create_Save(save, setup);
        ASSERT_TRUE(save);
        save->Start_Load();
        Settle(*save);
        ASSERT_EQ(Save_State_Done, save->Get_State());
        JQZ_ORVO::Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        ASSERT_TRUE(data);
        World_Status status = data->Get_World_Status().Get();
        status.m_latest_chapter = chapter;
        data->Get_World_Status().Set(status);
        JQZ_ORVO::Byte_Array image;
        data->Write_Image(image);
        ASSERT_EQ(save->Get_Slot_Size(), image.Size());
        save->Set_Slot_Data(1, image.Begin(), image.Size(), true);
        save->Start_Save();
        Settle(*save);
        ASSERT_EQ(Save_State_Done, save->Get_State());
        ASSERT_TRUE(std::filesystem::exists(folder + "SAVEGAME.DAT"));
    }
    static void Settle(Save& save)
    {
        for (int i = 0; i < 8 && save.Get_State() != Save_State_Done; ++i)
            save.Update();
    }

    // Runs from the title to the main menu and captures it once its scene has come in.
    void Capture_Main_Menu()
    {
        const std::string dir = m_run.Dir() + "/";
        Program_Run::Options options;
        options.menus = true;
        options.paced = true;
        options.environment = {{"TESSERY_CAPTURE_FRAMES", "2"},
                               {"TESSERY_CAPTURE_PATH", dir + "end.bmp"},
                               {"TESSERY_CAPTURE_KEYS", std::string(Testing::Skip_To_Title_Keys) +
                                                            ",Return,Screen=Screen_Main,F13:60,Capture=" + dir +
                                                            "main.bmp:1"}};
        ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
        m_pixels = Testing::Load_Capture(dir + "main.bmp");
        ASSERT_NE(nullptr, m_pixels);
    }

    // Pixels of the landmarks on the far range beside the menu's panel (the range's band, left and
    // right of the panel): their dark shapes against the day sky (blue the most, as no hill is) and
    // their warm lights (the day scene has none).
    int Landmark_Pixels() const
    {
        const auto landmark = [](const Rgb& c) {
            const bool shape = std::max({c.r, c.g, c.b}) <= 13 && c.b >= c.g && c.b > c.r;
            const bool light = c.r >= 30 && c.r >= c.g + 6 && c.r >= c.b + 15;
            return shape || light;
        };
        return Count_In(landmark, -1.75, -0.88, -0.45, 0.3) + Count_In(landmark, 0.88, 1.75, -0.45, 0.3);
    }
};

} // namespace

TEST_F(Menu_Progress_Frame_Test, From_A_Fresh_Folder_The_Main_Menus_Range_Stands_Bare)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Capture_Main_Menu());
    EXPECT_LE(Landmark_Pixels(), 2);
}

// The third chapter reached: the fields' gate and the hollow's camp, told half a screen apart so
// that the panel never hides both.
TEST_F(Menu_Progress_Frame_Test, A_Save_That_Reached_The_Third_Chapter_Shows_The_Journey_On_The_Range)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Write_Save(3));
    ASSERT_NO_FATAL_FAILURE(Capture_Main_Menu());
    EXPECT_GE(Landmark_Pixels(), 20);
}
