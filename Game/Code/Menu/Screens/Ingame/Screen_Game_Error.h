// Screen_Game_Error: a full-screen message that ends the running game (sign-out, an invitation,
// a failed level start-up).
#pragma once

#include "Menu/Menu_Screen.h"

/// Accept returns to the title; with an invitation, back declines it.
class Screen_Game_Error : public Menu_Screen {
public:
    Screen_Game_Error(JQZ_ORVO::s32 text_id, bool invitation);

    JQZ_ORVO::s32 Handle_Menu_Exception(JQZ_ORVO::u32 code) override;
    const char* Get_Name() const override { return "Screen_Game_Error"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    JQZ_ORVO::s32 Get_Text_Id() const { return m_text_id; }
    bool Is_Invitation() const { return m_invitation != 0; }

private:
    void Pop_To_Title();

    JQZ_ORVO::u8 m_invitation;
    JQZ_ORVO::s32 m_text_id;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Game_Error(JQZ_ORVO::s32 text_id, bool invitation);
