// Screen_Pause and Screen_Pause_Quit: the pause menu over a running game and its quit question.
#pragma once

#include "Menu/Popup_Screen.h"

/// Resume, the challenge lines, leaderboards, options and quit; the pause control or back closes it.
class Screen_Pause : public Menu_Screen {
public:
    Screen_Pause();
    ~Screen_Pause() override;
    const char* Get_Name() const override { return "Screen_Pause"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

private:
    void Close();
};

/// "Really quit?": yes asks the game to quit and returns to the game screen, which then leaves.
class Screen_Pause_Quit : public Popup_Screen {
public:
    const char* Get_Name() const override { return "Screen_Pause_Quit"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Pause();
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Pause_Quit();

/// Which challenge lines the pause menu shows: retry in a challenge room or an arcade game, quit in a
/// challenge room; both only on the host and once the challenge's clock has passed 0.1 s.
struct Pause_Challenge_Lines {
    bool retry = false;
    bool quit = false;
};
Pause_Challenge_Lines Get_Pause_Challenge_Lines();

/// The game's co-op network error, when a co-op game runs and has one.
bool Has_Coop_Network_Error();
/// The way from an in-game page back to play: through the waiting screen in a co-op game, else a pop.
Screen_Change_Request Make_Back_To_Game_Request();
