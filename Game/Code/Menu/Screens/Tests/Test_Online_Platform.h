// The online platform of the menu screens' tests: one user, signed in and free to play online
// unless the test says otherwise.
#pragma once

#include "Base/Types.h"
#include "Network/Online_Platform.h"

class Test_User final : public User {
public:
    const char* Get_Name() override { return "Tester"; }
    JQZ_ORVO::u64 Get_Id() override { return 1; }
    bool Is_Signed_In() override { return m_signed_in; }
    bool Has_No_Restrictions() override { return m_unrestricted; }
    int Get_Chat_Restriction() override { return 0; }
    int Get_Friend_Count() override { return 0; }
    int Get_Blocked_Count() override { return 0; }
    const char* Get_Friend_Name(int) override { return ""; }
    const char* Get_Blocked_Name(int) override { return ""; }
    bool Is_Blocked(const char*) override { return false; }
    bool Is_Friend_Available(int) override { return false; }
    bool m_signed_in = true;
    bool m_unrestricted = true;
};
class Test_Platform final : public Online_Platform {
public:
    void Update(float) override {}
    User* Get_User(JQZ_ORVO::s32) override { return &m_user; }
    bool Is_Signed_In() override { return m_user.m_signed_in; }
    Test_User m_user;
};
