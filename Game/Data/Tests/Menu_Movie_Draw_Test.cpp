// What the "menu" movie draws, on the recording device in one process: the built data's layers and
// emblem reach the frame's draws through the menu layers, the view manager and the renderer.
#include "Frame_Fixture.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Flash/Flash_Overlay.h"

#include <gtest/gtest.h>

namespace {

class Menu_Movie_Draw_Test : public Frame_Fixture {
protected:
    void Background(int value)
    {
        m_menu_movie->Invoke("_root.CALLBACK_set_background", "%d%d", value, 0);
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
