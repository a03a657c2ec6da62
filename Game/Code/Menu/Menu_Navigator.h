// Menu_Navigator: one player's controller as menu directions with key repeat, accept and back.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

class Game_Controller;

/// A direction that fires when pressed, again after 0.4 s of holding, then every 0.17 s.
struct Nav_Repeat {
    float timer = 0.0f;
    float last_value = 0.0f;

    /// Whether the direction fires this step: control is its button, value its stick half.
    bool Step(Game_Controller& controller, float dt, float value, JQZ_ORVO::u32 control);
};

/// Menu input of the controlling player (nobody: nothing is pressed).
class Menu_Navigator {
public:
    /// Controls of the mapping the menus read.
    enum : JQZ_ORVO::u32 {
        Control_Accept = 22,
        Control_Back = 23,
        Control_Up = 31,
        Control_Down = 32,
        Control_Left = 33,
        Control_Right = 34,
        Control_Axis_X = 35,
        Control_Axis_Y = 36,
    };

    Menu_Navigator();
    ~Menu_Navigator();
    Menu_Navigator(const Menu_Navigator&) = delete;
    Menu_Navigator& operator=(const Menu_Navigator&) = delete;

    /// Player -1, invited flag off, no direction, every repeat cleared.
    void Reset();
    /// Reset, then follow player (-1 nobody).
    void Set_Player(JQZ_ORVO::s32 player);
    JQZ_ORVO::s32 Get_Player() const { return m_player; }
    void Set_Invited_Flag(bool invited) { m_invited = invited; }
    bool Get_Invited_Flag() const { return m_invited; }

    /// The player's controller for the saved control mapping, or the null controller.
    Game_Controller& Get_Controller();
    /// Replaces the players' controllers (tests); null restores them.
    void Set_Controller_Override(Game_Controller* controller);

    /// First in every menu step: this step's directions.
    void Update(float dt);
    bool Accept_Pressed();
    bool Back_Pressed();
    /// x: -1 left, +1 right; y: +1 the next line, -1 the previous.
    float Get_Direction_X() const { return m_x; }
    float Get_Direction_Y() const { return m_y; }

private:
    JQZ_ORVO::s32 m_player = -1;
    bool m_invited = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    Nav_Repeat m_repeat[4]; // left, right, down, up
    JQZ_ORVO::Ref_Ptr<Game_Controller> m_null_controller;
    JQZ_ORVO::Ref_Ptr<Game_Controller> m_override;
};
