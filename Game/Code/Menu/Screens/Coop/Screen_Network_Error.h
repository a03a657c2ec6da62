// Screen_Network_Error: shows a network error, closes the online session and, once confirmed,
// returns to the online menu, the main menu or the title screen.
#pragma once

#include "Menu/Menu_Screen.h"
#include "Network/Network_Error.h"

class Screen_Network_Error : public Menu_Screen {
public:
    explicit Screen_Network_Error(const Network_Error& error) : m_error(error) {}
    const char* Get_Name() const override { return "Screen_Network_Error"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    const Network_Error& Get_Error() const { return m_error; }
    const JQZ_ORVO::String& Get_Message() const { return m_message; }
    const JQZ_ORVO::String& Get_Target() const { return m_target; }

private:
    Network_Error m_error;
    JQZ_ORVO::String m_message;
    JQZ_ORVO::String m_target;
};

/// Callers wrap it in a replace request.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Network_Error_Screen(const Network_Error& error);
