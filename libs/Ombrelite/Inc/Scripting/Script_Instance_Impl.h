// Script_Instance_Impl: the state, script id and service behind a Script_Instance.
#pragma once

#include "Core/MiniMD5.h"

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {

class Script_Instance;
class Scripting_Impl;

/// Owned by its Script_Instance; the scripting service starts it and records itself once.
class Script_Instance_Impl {
public:
    /// Bound to owner (never null); no state, id 0, no service.
    explicit Script_Instance_Impl(Script_Instance* owner) noexcept : m_owner(owner) {}
    Script_Instance_Impl(const Script_Instance_Impl&) = delete;
    Script_Instance_Impl& operator=(const Script_Instance_Impl&) = delete;
    /// Closes the state.
    ~Script_Instance_Impl();

    /// Records id, replaces the state by a new one with the libraries, "(@)" and the owner's
    /// functions, then loads and runs the text (length bytes). False when the state could not
    /// be made or the text failed to load or run (the state then stays open).
    bool Start(JQZ_Core_Dec_2005::MiniMD5_Id id, JQZ_ORVO::u32 length, const char* text);
    /// Closes the state (nothing when closed).
    void Close() noexcept;

    /// The Script_Instance this belongs to.
    Script_Instance* Get_Owner() const noexcept { return m_owner; }
    /// The state, null while closed.
    lua_State* Get_State() const noexcept { return m_state; }
    /// The id of the script the state was last started with; 0 when none.
    JQZ_Core_Dec_2005::MiniMD5_Id Get_Script_Id() const noexcept { return m_script_id; }
    /// The service that first started the instance, or null.
    Scripting_Impl* Get_Service() const noexcept { return m_service; }
    /// Records the service (done once, by the service).
    void Set_Service(Scripting_Impl* service) noexcept { m_service = service; }

private:
    Script_Instance* m_owner;
    lua_State* m_state = nullptr;
    JQZ_Core_Dec_2005::MiniMD5_Id m_script_id = 0;
    Scripting_Impl* m_service = nullptr;
};

} // namespace JQZ_Ombrelite_Jul_2007
