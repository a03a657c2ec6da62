// Online_Platform: the root of the online services, handing out the signed-in user.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Network/User.h"
#include "System/Game_Context.h"

/// Objects that want to hear about platform changes; the platform never owns them.
class Online_Platform_Listener {
public:
    virtual ~Online_Platform_Listener() = default;
    /// The connection to the online platform was lost.
    virtual void On_Connection_Lost() {}
};

/// The online platform of the game (Instance: the current game context's); updated once per logic step.
class Online_Platform {
public:
    /// The current game context's online platform (null when none exists).
    static Online_Platform* Instance() { return Current_Game_Context().m_online_platform; }

    /// Becomes the game's online platform.
    Online_Platform() = default;
    /// Stops being it; listeners must have removed themselves.
    virtual ~Online_Platform() = default;

    virtual void Update(float dt) = 0;
    /// The user playing as local user index; every index yields the one signed-in user (never null).
    virtual User* Get_User(JQZ_ORVO::s32 user_index) = 0;
    /// The user's logged-on state.
    virtual bool Is_Signed_In() = 0;

    /// Adds a listener once (a second add changes nothing).
    void Add_Listener(Online_Platform_Listener* listener);
    /// Removes a listener (nothing when absent); the order of the others is not kept.
    void Remove_Listener(Online_Platform_Listener* listener);
    JQZ_ORVO::u32 Get_Listener_Count() const { return m_listeners.Size(); }
    Online_Platform_Listener* Get_Listener(JQZ_ORVO::u32 index) const { return m_listeners[index]; }

private:
    JQZ_ORVO::Vector<Online_Platform_Listener*> m_listeners;

private:
    // Registers in the game context current at construction; leaves it as it goes.
    Game_Context_Entry<Online_Platform> m_context_entry{&Game_Context::m_online_platform, this};
};

/// Creates the online platform on the online layer's current context (the game's only way to make one).
void Create_Online_Platform(JQZ_ORVO::Owner_Ptr<Online_Platform>& out);
