// Online_Platform: the listener list, and the platform and user on the online layer.
#include "Network/Online_Platform.h"

#include "Online/Online_Interfaces.h"

#include <cstring>

using namespace JQZ_ORVO;

// Keeps a duplicate-free list of listener pointers and answers questions about the platform and
// its user from the Steam interfaces. The factory at the end builds the Steam platform, whose step
// runs the layer's callbacks; requests made elsewhere through the layer get their results in that
// step. The platform holds one user object and passes the sign-in question on to it. That user
// stores nothing itself and turns a missing interface into a neutral answer. Friend and blocked
// queries go through the same helpers and differ only in the flag passed.
void Online_Platform::Add_Listener(Online_Platform_Listener* listener)
{
    for (Online_Platform_Listener* present : m_listeners)
        if (present == listener)
            return;
    m_listeners.Append(listener);
}

void Online_Platform::Remove_Listener(Online_Platform_Listener* listener)
{
    for (u32 i = 0; i < m_listeners.Size(); ++i) {
        if (m_listeners[i] != listener)
            continue;
        // The last entry fills the gap, so nothing has to shift: removing B from {A, B, C, D}
        // leaves {A, D, C}. A caller that removes while walking the list by index must look at the
        // same index again, or it skips the entry moved here.
        m_listeners[i] = m_listeners.Back();
        m_listeners.Pop_Back();
        // A list that emptied out gives back its storage.
        if (3 * m_listeners.Size() <= m_listeners.Capacity())
            m_listeners.Reserve(m_listeners.Capacity() / 2, true);
        return;
    }
}

namespace {

// Every call asks the layer's current context afresh (a test may change it); without one the
// user is logged off, nameless and friendless.
class User_Steam final : public User {
public:
    const char* Get_Name() override
    {
        ISteamFriends* friends = SteamFriends();
        return friends != nullptr ? friends->GetPersonaName() : "";
    }
    u64 Get_Id() override
    {
        ISteamUser* user = SteamUser();
        return user != nullptr ? user->GetSteamID().ConvertToUint64() : 0;
    }
    bool Is_Signed_In() override
    {
        ISteamUser* user = SteamUser();
        return user != nullptr && user->BLoggedOn();
    }
    bool Has_No_Restrictions() override { return Restrictions() == 0; }
    int Get_Chat_Restriction() override { return Restrictions() != 0 ? 2 : 0; }
    int Get_Friend_Count() override { return Count(Friend_Flag_All); }
    int Get_Blocked_Count() override { return Count(Friend_Flag_Blocked); }
    const char* Get_Friend_Name(int index) override { return Name(index, Friend_Flag_All); }
    const char* Get_Blocked_Name(int index) override { return Name(index, Friend_Flag_Blocked); }
    bool Is_Blocked(const char* name) override
    {
        // strcmp needs two real strings: a null name is turned away here, and Name() replaces a
        // null from the layer with an empty string.
        if (name == nullptr)
            return false;
        const int count = Get_Blocked_Count();
        for (int i = 0; i < count; ++i)
            if (std::strcmp(Name(i, Friend_Flag_Blocked), name) == 0)
                return true;
        return false;
    }
    bool Is_Friend_Available(int index) override
    {
        ISteamFriends* friends = SteamFriends();
        if (friends == nullptr)
            return false;
        // The index counts within the Friend_Flag_All list, the same numbering Get_Friend_Name
        // uses. Any state other than the two tested below, such as away or busy, counts as not
        // available.
        const int state = friends->GetFriendPersonaState(friends->GetFriendByIndex(index, Friend_Flag_All));
        return state == Persona_State_Online || state == Persona_State_Looking_To_Play;
    }

private:
    static u32 Restrictions()
    {
        ISteamFriends* friends = SteamFriends();
        return friends != nullptr ? friends->GetUserRestrictions() : 0;
    }
    static int Count(int flags)
    {
        ISteamFriends* friends = SteamFriends();
        return friends != nullptr ? friends->GetFriendCount(flags) : 0;
    }
    static const char* Name(int index, int flags)
    {
        ISteamFriends* friends = SteamFriends();
        if (friends == nullptr)
            return "";
        const char* name = friends->GetFriendPersonaName(friends->GetFriendByIndex(index, flags));
        return name != nullptr ? name : "";
    }
};

class Online_Platform_Steam final : public Online_Platform {
public:
    // The network object does not pump the layer's callbacks yet: the platform's step does.
    void Update(float) override { SteamAPI_RunCallbacks(); }
    User* Get_User(s32) override { return &m_user; }
    bool Is_Signed_In() override { return m_user.Is_Signed_In(); }

private:
    User_Steam m_user;
};

} // namespace

void Create_Online_Platform(Owner_Ptr<Online_Platform>& out) { out.Reset(new Online_Platform_Steam); }
