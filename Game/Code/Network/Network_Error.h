// Network_Error: the code of a network failure (0 none, 1 to 50 errors).
#pragma once

#include "Base/Types.h"

class Network_Error {
public:
    /// Codes of the partner's loss.
    enum Code : JQZ_ORVO::s32 {
        host_left = 23,
        client_left = 24,
        host_disconnected = 28,
        client_disconnected = 29,
    };

    explicit Network_Error(JQZ_ORVO::s32 code = 0) : m_code(code) {}
    bool Is_None() const { return m_code == 0; }
    /// Keeps the larger of the two codes.
    void Merge_Code(JQZ_ORVO::s32 code)
    {
        if (code > m_code)
            m_code = code;
    }
    JQZ_ORVO::s32 Get_Code() const { return m_code; }

private:
    JQZ_ORVO::s32 m_code;
};
