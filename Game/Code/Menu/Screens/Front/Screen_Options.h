// Screen_Options: the options menu: help, controls, settings, the gallery and the credits.
#pragma once

#include "Menu/Menu_Screen.h"

class Screen_Options : public Menu_Screen {
public:
    explicit Screen_Options(bool in_game) : m_in_game(in_game) {}
    const char* Get_Name() const override { return "Screen_Options"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

private:
    bool m_in_game;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Options(bool in_game);
