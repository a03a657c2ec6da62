// The world map page over a story game, on the recording device in one process: the built map's art
// draws the ways between the places as part of its own mesh, and the page lays no quads of its own.
#include "Frame_Fixture.h"
#include "Game_Services.h"

#include "Containers/Owner_Ptr.h"
#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Game_Manager.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "System/Save.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace {

class World_Map_Draw_Test : public Frame_Fixture, protected Game_Services {
protected:
    void SetUp() override
    {
        Frame_Fixture::SetUp();
        if (HasFatalFailure())
            return;
        Open_Game_Services();
    }
    void TearDown() override
    {
        m_menus.Reset();
        Close_Game_Services();
        Frame_Fixture::TearDown();
    }

    /// A draw of the last frame: its vertices and primitives, and whether it bound a texture.
    struct Draw {
        unsigned vertices = 0, primitives = 0;
        bool textured = false;
    };
    std::vector<Draw> Draws()
    {
        std::vector<Draw> draws;
        const std::vector<std::string> textures = Drawn_Textures();
        size_t next = 0;
        for (const std::string& call : m_device.Get_Recorder().Calls()) {
            const bool indexed = call.find("DrawIndexedPrimitive(") != std::string::npos;
            if (!indexed && call.find("DrawPrimitive(") == std::string::npos)
                continue;
            Draw d;
            unsigned type = 0, start = 0;
            int base = 0;
            unsigned min_index = 0;
            if (indexed)
                std::sscanf(call.c_str() + call.find('(') + 1, "%u, %d, %u, %u, %u, %u", &type, &base, &min_index,
                            &d.vertices, &start, &d.primitives);
            else
                std::sscanf(call.c_str() + call.find('(') + 1, "%u, %u, %u", &type, &start, &d.primitives);
            d.textured = next < textures.size() && !textures[next].empty();
            ++next;
            draws.push_back(d);
        }
        return draws;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
};

} // namespace

// Over a story game the world map draws its sheet and its ways (one mesh of the map's art, a band of
// two triangles a way) and one icon per station or boss's place (a side room without a station, of
// map_type "place", has only its ways); nothing else of it is drawn without a picture (the
// background, the page and the texts are), so the page lays no quads of its own between the places.
TEST_F(World_Map_Draw_Test, The_Maps_Art_Draws_The_Ways_And_The_Page_Lays_No_Quads)
{
    Owner_Ptr<Game_Manager> game;
    Game_Session_Parameters params = Make_Session_Params(false);
    Set_Session_Param(params, Session_Param::New_Game, 1);
    Set_Session_Param(params, Session_Param::Save_Slot, 0);
    Set_Session_Param(params, Session_Param::Game_Mode, 0);
    Create_Game_Manager(game, params, false);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->Is_Story());
    // The places are the map's nodes: one parameter block each in the built data, those of the side
    // rooms naming their type "place".
    int places = 0, side_rooms = 0;
    const u32 place_type = JQZ_Core_Dec_2005::Generate_MiniMD5("place");
    for (const JQZ_Packer::Packed_Block& block : m_blocks) {
        if (block.m_name.rfind("world_map_", 0) != 0 || block.m_name.size() <= 7 ||
            block.m_name.compare(block.m_name.size() - 7, 7, "_params") != 0)
            continue;
        bool side_room = false;
        for (size_t at = 0; at + 4 <= block.m_payload.size(); at += 4)
            side_room |= std::memcmp(&block.m_payload[at], &place_type, 4) == 0;
        ++(side_room ? side_rooms : places);
    }
    ASSERT_GT(places, 2);
    EXPECT_GT(side_rooms, 0);

    Frame();
    Menu_Screen* first = m_menus->Get_Screen(0);
    const Ref_Ptr<Menu_Screen> map = Create_Screen_Ingame_World_Map(false);
    first->Set_Change_Request(Make_Push_Request(map.Get(), Screen_Change_Request::Cut), false);
    for (int i = 0; i < 90; ++i)
        Frame();
    ASSERT_EQ(map.Get(), m_menus->Get_Screen(m_menus->Get_Stack_Count() - 1));

    int ways = 0, plain_quads = 0, other = 0;
    for (const Draw& d : Draws()) {
        if (d.textured)
            continue;
        if (d.vertices == 4 && d.primitives == 2)
            ++plain_quads;
        else if (d.vertices > 4 && d.vertices % 4 == 0 && d.primitives == d.vertices / 2)
            ++ways;
        else
            ++other;
    }
    EXPECT_EQ(1, ways) << "the ways: one mesh of the map's art, several bands in one draw";
    EXPECT_EQ(1 + places, plain_quads) << "the sheet and one icon per station's or boss's place, no bar between two places";
    EXPECT_EQ(0, other);
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
    m_menus.Reset();
    game.Reset();
}
