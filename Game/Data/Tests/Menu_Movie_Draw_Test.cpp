// What the "menu" movie draws, on the recording device in one process: the built data's layers and
// emblem reach the frame's draws through the menu layers, the view manager and the renderer; the
// main menu's landmarks follow the saves through the menu background.
#include "Frame_Fixture.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Flash/Flash_Overlay.h"
#include "Menu/Menu_Background.h"
#include "Menu/Menu_Manager.h"
#include "Persistence/Persistent_Data.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"
#include "System/World_Status.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class Menu_Movie_Draw_Test : public Frame_Fixture {
protected:
    void Background(int value)
    {
        m_menu_movie->Invoke("_root.CALLBACK_set_background", "%d%d", value, 0);
    }

    // The journey's picture the last frame drew over the main menu's sky (1 to 5), 0 none; -1 when
    // more than one was drawn or one only in part.
    int Progress_Drawn()
    {
        int drawn = 0;
        for (int p = 1; p <= 5; ++p) {
            const int draws = Draws_Of("menu_progress_" + std::to_string(p) + "_texture");
            if (draws == 0)
                continue;
            if (draws != 2 || drawn != 0)
                return -1;
            drawn = p;
        }
        return drawn;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
};

} // namespace

// The title's scene: its sky and its hills, each drawn as two halves that drift across the screen,
// and the emblem over them; the menus' other scenes are not drawn.
TEST_F(Menu_Movie_Draw_Test, The_Title_Draws_Its_Sky_Hills_And_Emblem)
{
    Background(1);
    Frame();
    EXPECT_EQ(2, Draws_Of("menu_sky_1_texture"));
    EXPECT_EQ(2, Draws_Of("menu_hills_1_texture"));
    EXPECT_EQ(1, Draws_Of("title_emblem_texture"));
    EXPECT_EQ(0, Draws_Of("menu_sky_2_texture"));
    EXPECT_EQ(0, Draws_Of("menu_hills_3_texture"));
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The main menu's scene has no emblem; no value draws no scene at all.
TEST_F(Menu_Movie_Draw_Test, Each_Value_Draws_Its_Own_Scene_Alone)
{
    Background(2);
    Frame();
    EXPECT_EQ(2, Draws_Of("menu_sky_2_texture"));
    EXPECT_EQ(2, Draws_Of("menu_hills_2_texture"));
    EXPECT_EQ(0, Draws_Of("menu_sky_1_texture"));
    EXPECT_EQ(0, Draws_Of("title_emblem_texture"));

    Background(0);
    Frame();
    for (const char* block : {"menu_sky_1_texture", "menu_sky_2_texture", "menu_sky_3_texture", "title_emblem_texture"})
        EXPECT_EQ(0, Draws_Of(block)) << block;
}

// Over the game: the pause's veil is the night's sky and hills, a challenge's opening the dusk's
// without the emblem, the book's pages the still page alone.
TEST_F(Menu_Movie_Draw_Test, The_In_Game_Values_Draw_Their_Veils_And_The_Page)
{
    struct Row {
        int value;
        const char* sky;
        const char* hills;
        int page;
    } rows[] = {
        {8, "menu_sky_3_texture", "menu_hills_3_texture", 0},
        {9, nullptr, nullptr, 1},
        {10, "menu_sky_1_texture", "menu_hills_1_texture", 0},
    };
    const char* const all[] = {"menu_sky_1_texture", "menu_sky_2_texture", "menu_sky_3_texture", "menu_hills_1_texture",
                               "menu_hills_2_texture", "menu_hills_3_texture"};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        Background(r.value);
        Frame();
        for (const char* block : all) {
            const bool drawn = (r.sky && std::string(block) == r.sky) || (r.hills && std::string(block) == r.hills);
            EXPECT_EQ(drawn ? 2 : 0, Draws_Of(block)) << block;
        }
        EXPECT_EQ(r.page, Draws_Of("menu_page_texture"));
        EXPECT_EQ(0, Draws_Of("title_emblem_texture"));
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The main menu's values draw the day scene with the landmarks of none to all five chapters, each
// value its own picture over the sky; the other scenes draw none of them.
TEST_F(Menu_Movie_Draw_Test, The_Main_Menus_Values_Draw_The_Journey_So_Far)
{
    const struct {
        int value, progress;
    } rows[] = {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {1, 0}, {8, 0}, {9, 0}, {10, 0}, {0, 0}, {5, 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        Background(r.value);
        Frame();
        EXPECT_EQ(r.progress, Progress_Drawn());
        if (r.value >= 2 && r.value <= 7) {
            EXPECT_EQ(2, Draws_Of("menu_sky_2_texture"));
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The main menu's background asks the saves how far the player has come: the furthest latest
// chapter over the slots, less one (none up to the first), all five once the story was completed.
TEST_F(Menu_Movie_Draw_Test, The_Main_Menu_Shows_The_Landmarks_The_Saves_Have_Reached)
{
    JQZ_ORVO::Owner_Ptr<Save> save;
    const std::string folder = std::filesystem::current_path().string() + "/";
    Save_Setup setup;
    setup.m_preference_path = folder.c_str();
    setup.m_create_store = JQZ_Ombrelite_Jul_2007::Create_Persistent_Data_Posix;
    Create_Save(save, setup);
    ASSERT_TRUE(save);
    save->Start_Load();
    for (int i = 0; i < 8 && save->Get_State() != Save_State_Done; ++i)
        save->Update();
    ASSERT_EQ(Save_State_Done, save->Get_State());
    Menu_Background* background = m_menus->Get_Background();
    ASSERT_NE(nullptr, background);

    const struct {
        int chapters[Save::Slot_Count]; // each slot's latest chapter, -1 no data
        bool story_completed;
        int progress;
    } rows[] = {
        {{-1, -1, -1}, false, 0}, {{1, -1, -1}, false, 0}, {{-1, 3, -1}, false, 2}, {{2, -1, 5}, false, 4},
        {{-1, -1, 2}, false, 1},  {{-1, 2, -1}, true, 5},  {{-1, -1, -1}, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.chapters[0] << " " << r.chapters[1] << " " << r.chapters[2]
                                        << (r.story_completed ? " story completed" : ""));
        for (JQZ_ORVO::u32 slot = 0; slot < Save::Slot_Count; ++slot) {
            save->Clear_Slot(slot);
            if (r.chapters[slot] < 0)
                continue;
            JQZ_ORVO::Ref_Ptr<Save_Game_Data> data;
            Create_Save_Game_Data(data);
            ASSERT_TRUE(data);
            World_Status status = data->Get_World_Status().Get();
            status.m_latest_chapter = r.chapters[slot];
            data->Get_World_Status().Set(status);
            JQZ_ORVO::Byte_Array image;
            data->Write_Image(image);
            ASSERT_EQ(save->Get_Slot_Size(), image.Size());
            save->Set_Slot_Data(slot, image.Begin(), image.Size(), true);
        }
        save->Get_Story_Completed_Once().Set(r.story_completed);
        background->Reapply();
        Frame();
        EXPECT_EQ(2 + r.progress, background->Get_Value());
        EXPECT_EQ(r.progress, Progress_Drawn());
    }
}
