// Screen_Challenge_Begin and the challenge description.
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"

#include "Game/Game_Manager.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Coop_Menu_State.h"
#include "System/Localization/Localization_Ids.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// Describes a challenge before play starts and moves on when the player accepts. Display takes the
// current level from Game_Manager and hands it to Challenge_Desc, which draws either the room
// texts or the arcade texts. Update_Logic then pops the screen, or in co-op replaces it with the
// waiting screen. Challenge_Desc works on whatever GUI it is given and puts that GUI's page back
// at the end.
constexpr s32 Desc_View = 8;
constexpr s32 Coop_State_Challenge_Intro = 8;
constexpr s32 Boss_Group = 6;

void Draw(Menu_GUI& gui, const char* box, const char* text, const Text_Color& colour = Text_Color::Default)
{
    gui.Draw_Text(box, text, colour, true, nullptr, 0.0f, Desc_View, -1, 1.0f);
}

// Negative ids mean there is no text, so the box is left empty; callers can pass a failed lookup
// such as -1 straight in.
void Draw_Id(Menu_GUI& gui, const char* box, s32 id, const Text_Color& colour = Text_Color::Default)
{
    if (id >= 0)
        gui.Draw_Text_Id(box, id, colour, true, nullptr, Desc_View);
}

} // namespace

s32 Get_Challenge_Room_Desc_Text_Id(const World_Topology& topology, u32 level)
{
    // A room's description goes with its name, not with its slot: the room named by text
    // "level_name_challenge_room_N" is described by "level_desc_challenge_room_N", in whichever slot
    // (the slot follows its leaderboard) the world puts it.
    if (!topology.Is_Coop_Room(level))
        return -1;
    const s32 room_name = topology.Get_Level_Text_Id(level);
    // Tries the five numbered names until one has the same text id as this level. If number 3
    // matches, the same buffer is refilled and the id of "level_desc_challenge_room_3" is
    // returned. Each name is 27 characters, which fits the 40 bytes with its terminator.
    for (int n = 1; n <= 5; ++n) {
        char name[40];
        std::snprintf(name, sizeof(name), "level_name_challenge_room_%d", n);
        if (Menu_Text_Id(name) != room_name)
            continue;
        std::snprintf(name, sizeof(name), "level_desc_challenge_room_%d", n);
        return Menu_Text_Id(name);
    }
    return -1;
}

void Challenge_Desc(s32 mode, u32 level, const World_Topology* topology, Menu_GUI& gui)
{
    // Saved before Set_Page changes it. Both branches below run on to the last line, which
    // restores it, so an early return added here would leave the caller on the wrong page.
    const String page(gui.Get_Page());
    gui.Set_Page("ChallengeBegin");
    char title[512];
    if (mode == 2) {
        const s32 name = topology != nullptr ? topology->Get_Level_Text_Id(level) : -1;
        std::snprintf(title, sizeof(title), "%s: %s", Menu_Text(Menu_Text_Id("level_topic_challenge_room")), Menu_Text(name));
        Draw(gui, "ChallengeTitle", title);
        Draw_Id(gui, "ChallengeDescCommon", Menu_Text_Id("level_desc_challenge_room"));
        if (topology != nullptr)
            Draw_Id(gui, "ChallengeDesc", Get_Challenge_Room_Desc_Text_Id(*topology, level));
    } else {
        // Without a topology the chapter is 0: a title is still drawn, but the range check below
        // skips the chapter descriptions.
        s32 chapter = topology != nullptr ? World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(level)) : 0;
        // A level in group 6 takes its boss room number as the chapter, and that number selects
        // both the title and the description. Number 3 gives the title of group 3 and the third
        // row of the table.
        if (chapter == Boss_Group)
            chapter = World_Topology::Get_Boss_Room_Number(level);
        std::snprintf(title, sizeof(title), "%s: %s", Menu_Text(Menu_Text_Id("level_topic_arcade_chapter")),
                      Menu_Text(World_Topology::Get_Group_Text_Id(chapter)));
        Draw(gui, "ChallengeTitle", title);
        Draw_Id(gui, "ChallengeDescCommon", Menu_Text_Id("level_desc_arcade_chapter"));
        Draw_Id(gui, "ArcadeSkillTitle", Menu_Text_Id("level_desc_arcade_skill_title"));
        // Row is chapter minus 1, column is the box. A null second column leaves "ArcadeDesc2"
        // undrawn, as for chapters 1 and 2.
        static const char* const desc[5][2] = {
            {"level_desc_arcade_chapter_1", nullptr},
            {"level_desc_arcade_chapter_2", nullptr},
            {"level_desc_arcade_chapter_3", "level_desc_arcade_chapter_3_2"},
            {"level_desc_arcade_chapter_4", "level_desc_arcade_chapter_4_2"},
            {"level_desc_arcade_chapter_5", "level_desc_arcade_chapter_5_2"},
        };
        // Guards the table index: values outside 1 to 5 have no row.
        if (chapter >= 1 && chapter <= 5)
            for (int i = 0; i < 2; ++i)
                if (const char* name = desc[chapter - 1][i])
                    Draw_Id(gui, i == 0 ? "ArcadeDesc1" : "ArcadeDesc2", Menu_Text_Id(name), Text_Color::Gold);
    }
    gui.Set_Page(page.C_Str());
}

void Screen_Challenge_Begin::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("ChallengeBegin");
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(Coop_State_Challenge_Intro);
}

void Screen_Challenge_Begin::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    const Game_Manager* game = Game_Manager::Get();
    const bool coop = game != nullptr && game->Is_Coop_Game();
    Network_Error error;
    // The network is asked only in a co-op game. An error there leaves the page at once, without
    // waiting for accept.
    const bool lost = coop && Get_Coop_Network_Error(error).Is_Error();
    if (!lost && !navigator.Accept_Pressed())
        return;
    if (coop) {
        // Both players start together: the waiting screen settles it (and handles a lost partner).
        Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(false);
        // The local reference keeps the new screen alive while the request, which is given a raw
        // pointer, takes its own.
        Set_Change_Request(Make_Replace_Request(waiting.Get(), "", Screen_Change_Request::Fade_Out_In), true);
    } else {
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
    }
}

void Screen_Challenge_Begin::Display(float dt)
{
    Menu_Screen::Display(dt);
    const Game_Manager* game = Game_Manager::Get();
    // With no game the level is 0 and the topology null, which Challenge_Desc accepts.
    const u32 level = game != nullptr ? game->Get_Current_Level_Id() : 0;
    Challenge_Desc(m_is_challenge_room ? 2 : 1, level, game != nullptr ? game->Get_World_Topology() : nullptr, m_gui);
    m_gui.Draw_Button_Help(Help_Continue, Desc_View, -1, 1.0f, "ButtonHelp");
}

Ref_Ptr<Menu_Screen> Create_Screen_Challenge_Begin(bool is_challenge_room)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Challenge_Begin(is_challenge_room));
}
