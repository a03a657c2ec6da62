// Network_Error: the error of an online session (0 none; a larger code is the more serious one).
#pragma once

#include "Base/Types.h"
#include "String/String.h"

class Network_Error {
public:
    /// The codes that have a name in the game's code (the rest are only looked up for their text).
    enum Code : JQZ_ORVO::u32 {
        ok = 0,
        join_end = 6,
        create_end = 19,
        host_left = 23,
        client_left = 24,
        host_disconnected = 28,
        client_disconnected = 29,
        game_not_available = 30,
        timeout = 32,
        synchronize = 33,
        disconnected = 35,
        user_not_signed_in = 36,
        connection_lost = 40,
    };

    explicit Network_Error(JQZ_ORVO::u32 code = ok) : m_code(code) {}

    /// Keeps the larger of the two codes: a milder error never hides a serious one.
    void Merge(const Network_Error& other) { Merge_Code(other.m_code); }
    void Merge_Code(JQZ_ORVO::u32 code)
    {
        if (code > m_code)
            m_code = code;
    }
    bool Is(JQZ_ORVO::u32 code) const { return m_code == code; }
    bool Is_Error() const { return m_code != ok; }
    bool Is_None() const { return m_code == ok; }
    JQZ_ORVO::u32 Get_Code() const { return m_code; }

    /// The name of the code's text (its tag); null for 42 to 44 and every code above 50.
    const char* Get_Name() const;
    /// The string id of the code's text; -1 for 42 to 44 and every code above 50.
    JQZ_ORVO::s32 Get_Text_Id() const;
    /// The code's text in the current language, markup expanded ("MISSING_FROM_DB!" without one).
    JQZ_ORVO::String Get_Text() const;

private:
    JQZ_ORVO::u32 m_code;
};
