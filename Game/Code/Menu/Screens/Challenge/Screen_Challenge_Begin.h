// Screen_Challenge_Begin: the page that describes a challenge room or an arcade chapter before it
// starts, and Challenge_Desc, which draws that description (the world map uses it too).
#pragma once

#include "Menu/Menu_Screen.h"

class World_Topology;

/// Draws the title and description of the challenge at level into page "ChallengeBegin" (mode 2:
/// a challenge room, else an arcade chapter), then gives the GUI its page back.
void Challenge_Desc(JQZ_ORVO::s32 mode, JQZ_ORVO::u32 level, const World_Topology* topology, Menu_GUI& gui);
/// The text id of a challenge room's description, the one numbered as its name text (-1 when the
/// level is no room or its name is none of the rooms' names).
JQZ_ORVO::s32 Get_Challenge_Room_Desc_Text_Id(const World_Topology& topology, JQZ_ORVO::u32 level);

/// Shown over the paused game until the player accepts; a co-op game hands over to the waiting
/// screen, which starts both players together.
class Screen_Challenge_Begin : public Menu_Screen {
public:
    explicit Screen_Challenge_Begin(bool is_challenge_room) : m_is_challenge_room(is_challenge_room ? 1 : 0) {}
    const char* Get_Name() const override { return "Screen_Challenge_Begin"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    bool Is_Challenge_Room() const { return m_is_challenge_room != 0; }

private:
    JQZ_ORVO::s32 m_is_challenge_room;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Challenge_Begin(bool is_challenge_room);
