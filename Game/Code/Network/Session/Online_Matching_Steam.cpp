// Online_Matching_Steam: the lobby jobs, invitations, the connection test and the chat restriction.
// Lobby texts and ids come from other users: they are parsed strictly and checked before use.
#include "Network/Session/Online_Matching_Steam.h"

#include "Core/Log.h"
#include "Network/Session/Lobby_Data.h"
#include "Network/Online_Platform.h"
#include "Online/Online_Context.h"
#include "System/Command_Line_Options.h"
#include "Util/Task_Sequence.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// The connection test lets this much summed frame time pass before it reads the sign-in state,
// once.
constexpr float Connection_Test_Seconds = 5.0f;

// An unchecked downcast. It holds because the jobs below get their anchor only from
// Online_Matching_Steam's own hooks; a job queued by another kind of matching must not use it.
Online_Matching_Steam* Steam_Of(Online_Matching* matching)
{
    return static_cast<Online_Matching_Steam*>(matching);
}

// A session built from a lobby's data.
Ref_Ptr<Available_Network_Session> Make_Session(ISteamMatchmaking& lobbies, CSteamID lobby, float sort_key)
{
    Network_Properties properties;
    Lobby_Data::Read_Game_Data(lobbies, lobby, properties);
    // Set to zero first because the results of the two reads below are not checked.
    u32 public_slots = 0;
    u32 private_slots = 0;
    properties.Try_Get_Unsigned(npk_public_slots, public_slots);
    properties.Try_Get_Unsigned(npk_private_slots, private_slots);
    const char* name = lobbies.GetLobbyData(lobby, "name");
    const String text(name != nullptr ? name : "");
    Network_Address host;
    // The host is not known from a search; Join_Job fills it in from the lobby's owner once this
    // machine has entered.
    host.m_steam_id = Network_Address::None_Id;
    Ref_Ptr<Available_Network_Session> session(
        new Available_Network_Session(text, text, public_slots, private_slots, 0, sort_key, properties, host));
    // Join_Job joins by this id alone, so a session without it cannot be joined.
    session->m_lobby_id = lobby.ConvertToUint64();
    return session;
}

} // namespace

// Create --------------------------------------------------------------------------------------

class Online_Matching_Steam::Create_Job : public Basic_Task {
public:
    // The job shares ownership of the anchor, not of the matching. It must therefore read
    // m_matching afresh and test it for null at each use.
    Create_Job(Online_Matching::Anchor* anchor, const Network_Properties& properties)
        : m_anchor(anchor), m_properties(properties)
    {
    }
    // Sends the request and returns. The job then stays in state_running until On_Created is
    // called with the answer.
    void Start() override
    {
        Basic_Task::Start();
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        if (lobbies == nullptr) {
            Fail();
            return;
        }
        // One private slot is enough to make the whole lobby private: 1 public and 0 private gives
        // a public lobby, 0 and 1 a private one. Either way it holds at most two members.
        const bool is_public = m_properties.Get_Unsigned(npk_private_slots) == 0;
        m_result.Set(lobbies->CreateLobby(is_public ? Lobby_Type_Public : Lobby_Type_Private, 2), this,
                     &Create_Job::On_Created);
        Set_State(state_running);
    }
    void Update(float) override {}
    // Detaches the call result, so that an answer arriving late does not call into a job that has
    // ended.
    void On_End() override { m_result.Cancel(); }

private:
    void Fail()
    {
        if (Online_Matching* m = m_anchor->m_matching)
            m->Set_Error(Network_Error(Network_Error::create_end));
        Set_State(state_failed);
    }
    void On_Created(LobbyCreated_t* result, bool io_failure)
    {
        Online_Matching* m = m_anchor->m_matching;
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        if (Get_State() != state_running || m == nullptr || lobbies == nullptr)
            return;
        // io_failure is tested first, since the result's fields mean nothing when the call itself
        // failed.
        if (io_failure || result->m_result != Online_Result_OK || !CSteamID(result->m_lobby).IsValid()) {
            Fail();
            return;
        }
        Online_Matching_Steam* steam = Steam_Of(m);
        // From here on the matching holds the lobby, and Leave_Lobby is what gives it up.
        steam->m_lobby = CSteamID(result->m_lobby);
        char name[96];
        const char* persona = SteamFriends() ? SteamFriends()->GetPersonaName() : "";
        // Cut to 95 characters plus the terminator. The text is never empty, even without a
        // persona name, and that matters: Find_Job drops lobbies that have no name.
        std::snprintf(name, sizeof name, "%s's Lobby", persona != nullptr ? persona : "");
        lobbies->SetLobbyData(steam->m_lobby, "name", name);
        Lobby_Data::Write_Game_Data(*lobbies, steam->m_lobby, m_properties);
        Set_State(state_succeeded);
    }

    Ref_Ptr<Online_Matching::Anchor> m_anchor;
    Network_Properties m_properties;
    CCallResult<Create_Job, LobbyCreated_t> m_result;
};

// Find ----------------------------------------------------------------------------------------

class Online_Matching_Steam::Find_Job : public Basic_Task {
public:
    explicit Find_Job(const Shared_Session_List_Ptr& list) : m_list(list) {}
    // The search has up to two stages: On_List takes the lobbies whose data is already here and
    // asks for the rest, then On_Data_Update collects those one by one. The job succeeds when no
    // request is left pending.
    void Start() override
    {
        JQZ_LOG("Steam_Find_Job::Start");
        Basic_Task::Start();
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        if (lobbies == nullptr) {
            Set_State(state_failed);
            return;
        }
        // Registered before the list is requested, so the listener is in place when On_List starts
        // asking for lobby data.
        m_data_update.Register(this, &Find_Job::On_Data_Update);
        m_result.Set(lobbies->RequestLobbyList(), this, &Find_Job::On_List);
        Set_State(state_running);
    }
    void Update(float) override {}
    void Cancel() override
    {
        Basic_Task::Cancel();
        m_result.Cancel();
    }
    // Gives the list its final form for whoever shares it. Listening stops first, so nothing is
    // appended while the list is being tidied.
    void On_End() override
    {
        m_result.Cancel();
        m_data_update.Unregister();
        Available_Network_Session_List* list = m_list.Get();
        if (list == nullptr)
            return;
        // A cancelled search leaves no partial results behind.
        if (Get_State() == state_cancelled)
            list->m_sessions.Clear();
        // The last session fills the gap of a removed one, so i stays put to check the newcomer.
        // With names A, empty, C: at i = 1 C moves in, the size drops to 2, and C is looked at
        // next. This can change the order; the sort keys keep it.
        for (u32 i = 0; i < list->m_sessions.Size();) {
            if (list->m_sessions[i]->m_name.Is_Empty()) {
                list->m_sessions[i] = list->m_sessions.Back();
                list->m_sessions.Pop_Back();
            } else {
                ++i;
            }
        }
        // Set last, and whatever state the job ended in, so a reader waiting for the list is
        // released after a failure too.
        list->m_status = Available_Network_Session_List::status_ready;
    }

private:
    void Append(ISteamMatchmaking& lobbies, CSteamID lobby, float sort_key)
    {
        if (Available_Network_Session_List* list = m_list.Get())
            list->m_sessions.Append(Make_Session(lobbies, lobby, sort_key));
    }
    // A missing name is taken to mean that the lobby's data has not arrived yet, as Create_Job
    // gives its lobbies a name.
    static bool Has_Name(ISteamMatchmaking& lobbies, CSteamID lobby)
    {
        const char* name = lobbies.GetLobbyData(lobby, "name");
        return name != nullptr && *name != 0;
    }
    void On_List(LobbyMatchList_t* result, bool io_failure)
    {
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        if (Get_State() != state_running || lobbies == nullptr)
            return;
        // A failed call counts as zero lobbies, so the search then succeeds with an empty list. A
        // larger answer is clamped: 40 matches give 32.
        const u32 count = io_failure ? 0 : (result->m_lobbies_matching < Max_Found_Lobbies ? result->m_lobbies_matching
                                                                                           : Max_Found_Lobbies);
        for (u32 i = 0; i < count; ++i) {
            const CSteamID lobby = lobbies->GetLobbyByIndex(static_cast<int>(i));
            if (!lobby.IsValid())
                continue;
            if (Has_Name(*lobbies, lobby)) {
                // The key follows the platform's order: index 0 gets 0, index 3 gets 30.
                Append(*lobbies, lobby, 10.0f * static_cast<float>(i));
            } else {
                // Noted before the request goes out, so that On_Data_Update can find the lobby
                // when its data comes.
                m_pending.Append(lobby.ConvertToUint64());
                lobbies->RequestLobbyData(lobby);
            }
        }
        if (m_pending.Is_Empty())
            Set_State(state_succeeded);
        else
            JQZ_LOG("Steam_Find_Job: %u lobbies without data, asking for it.", m_pending.Size());
    }
    void On_Data_Update(LobbyDataUpdate_t* update)
    {
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        if (Get_State() != state_running || lobbies == nullptr)
            return;
        // Only the lobbies this search asked about count against its pending requests.
        u32 index = 0;
        while (index < m_pending.Size() && m_pending[index] != update->m_lobby)
            ++index;
        if (index == m_pending.Size())
            return;
        // Removal by moving the last id into the gap; the order of pending ids does not matter. It
        // happens before the success test below, so a lobby that fails to deliver its data still
        // counts as answered and cannot hold up the search.
        m_pending[index] = m_pending.Back();
        m_pending.Pop_Back();
        const CSteamID lobby(update->m_lobby);
        if (update->m_success && Has_Name(*lobbies, lobby)) {
            const Available_Network_Session_List* list = m_list.Get();
            // A late lobby has no index from the platform, so its key comes from the number of
            // sessions listed so far: with 3 listed it gets 30.
            Append(*lobbies, lobby, 10.0f * static_cast<float>(list ? list->m_sessions.Size() : 0));
        }
        if (m_pending.Is_Empty())
            Set_State(state_succeeded);
    }

    // Shared with the caller of the search, who reads the sessions through it.
    Shared_Session_List_Ptr m_list;
    Vector<u64> m_pending;
    CCallResult<Find_Job, LobbyMatchList_t> m_result;
    CCallback<Find_Job, LobbyDataUpdate_t> m_data_update;
};

// Join ----------------------------------------------------------------------------------------

class Online_Matching_Steam::Join_Job : public Basic_Task {
public:
    Join_Job(Online_Matching::Anchor* anchor, const Ref_Ptr<Available_Network_Session>& session)
        : m_anchor(anchor), m_session(session)
    {
    }
    void Start() override
    {
        Basic_Task::Start();
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        // The order counts: m_session must be known to be set before its lobby id is read. The id
        // is checked because it may stem from an invitation or from lobby data.
        if (lobbies == nullptr || !m_session || !Is_Lobby_Id(m_session->m_lobby_id)) {
            JQZ_LOG_ERROR("Online_Matching_Steam: no lobby to join.");
            Fail();
            return;
        }
        m_result.Set(lobbies->JoinLobby(CSteamID(m_session->m_lobby_id)), this, &Join_Job::On_Entered);
        Set_State(state_running);
    }
    void Update(float) override {}
    void On_End() override { m_result.Cancel(); }

private:
    void Fail()
    {
        if (Online_Matching* m = m_anchor->m_matching)
            m->Set_Error(Network_Error(Network_Error::join_end));
        Set_State(state_failed);
    }
    void On_Entered(LobbyEnter_t* result, bool io_failure)
    {
        Online_Matching* m = m_anchor->m_matching;
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        if (Get_State() != state_running || m == nullptr || lobbies == nullptr)
            return;
        // The answer must also name the lobby that was asked for; entering a different one counts
        // as a failure.
        if (io_failure || result->m_response != Lobby_Enter_Success || result->m_lobby != m_session->m_lobby_id) {
            Fail();
            return;
        }
        Online_Matching_Steam* steam = Steam_Of(m);
        steam->m_lobby = CSteamID(result->m_lobby);
        // Done before the job succeeds, because the sign-in job that follows in the sequence sends
        // the join request for this same session. The owner's id replaces the placeholder address
        // the session was built with.
        m_session->m_host.m_steam_id = lobbies->GetLobbyOwner(steam->m_lobby).ConvertToUint64();
        m_session->m_host.m_name.Clear();
        Set_State(state_succeeded);
    }

    Ref_Ptr<Online_Matching::Anchor> m_anchor;
    Ref_Ptr<Available_Network_Session> m_session;
    CCallResult<Join_Job, LobbyEnter_t> m_result;
};

// Leave ---------------------------------------------------------------------------------------

class Online_Matching_Steam::Leave_Job : public Basic_Task {
public:
    explicit Leave_Job(Online_Matching::Anchor* anchor) : m_anchor(anchor) {}
    // Leaves the lobby at once, but the job ends only with its next Update. If the matching is
    // gone there is nothing to do, as its destructor has already left the lobby.
    void Start() override
    {
        Basic_Task::Start();
        if (Online_Matching* m = m_anchor->m_matching)
            Steam_Of(m)->Leave_Lobby();
        Set_State(state_running);
    }
    void Update(float) override { Set_State(state_succeeded); }

private:
    Ref_Ptr<Online_Matching::Anchor> m_anchor;
};

// Matching ------------------------------------------------------------------------------------

Online_Matching_Steam::Online_Matching_Steam(const Matching_Links& links) : Online_Matching(links)
{
    // Without an online context the callback cannot be bound yet; Update tries again each frame
    // until it is.
    if (Online_Context::Get_Current() != nullptr)
        m_join_requested.Register(this, &Online_Matching_Steam::On_Join_Requested);
    if (Has_Connect_Lobby_Option()) {
        const s64 id = Get_Connect_Lobby_Id();
        // The option is read as a signed number, so zero and negative values are turned away
        // before the cast to u64.
        if (id > 0 && Is_Lobby_Id(static_cast<u64>(id)))
            Make_Invitation(static_cast<u64>(id));
        else
            JQZ_LOG_ERROR("Online_Matching_Steam: \"+connect_lobby\" names no lobby (%lld), ignored.",
                          static_cast<long long>(id));
    }
}

// The goodbye is sent here and not left to the base destructor, because by then this class's
// overrides, Is_Partner and Get_Lobby_Id among them, no longer apply.
Online_Matching_Steam::~Online_Matching_Steam()
{
    // A program that ends says goodbye while its partner is still listed with it: once the lobby
    // is left there is no partner to say it to, and the partner would only see it gone from the
    // lobby and test the connection before it leaves.
    if (Get_State() == state_lobby || Get_State() == state_playing)
        Send_Goodbye();
    Leave_Lobby();
    m_join_requested.Unregister();
}

bool Online_Matching_Steam::Is_Lobby_Id(u64 id)
{
    // 0x0186000000000001 passes: its top 16 bits are 0x0186 and its low word is 1.
    // 0x0186000000000000 fails on the zero low word. Bits 32 to 47 are not looked at.
    return (id >> 48) == Lobby_Id_Kind && (id & 0xFFFFFFFFull) != 0;
}

// May be called repeatedly: the close task, a leaving partner and the destructor can all reach it
// for one lobby, and only the first call does anything. Afterwards m_lobby is invalid, so
// Is_Partner accepts nobody.
void Online_Matching_Steam::Leave_Lobby()
{
    if (!m_lobby.IsValid())
        return;
    if (ISteamMatchmaking* lobbies = SteamMatchmaking())
        lobbies->LeaveLobby(m_lobby);
    m_lobby = CSteamID();
}

// Both the command line and the platform's join request end here, and each checks the id
// beforehand. The session is only a handle for joining: its id is real, while slots and host are
// left blank, and the name stays empty if the lobby's data is not at hand.
void Online_Matching_Steam::Make_Invitation(u64 lobby)
{
    Network_Properties properties;
    properties.Set_Bool(npk_invited, true);
    const char* name = nullptr;
    if (ISteamMatchmaking* lobbies = SteamMatchmaking())
        name = lobbies->GetLobbyData(CSteamID(lobby), "name");
    const String text(name != nullptr ? name : "");
    Ref_Ptr<Available_Network_Session> session(
        new Available_Network_Session(text, text, 0, 0, 0, -1.0f, properties, Network_Address()));
    session->m_lobby_id = lobby;
    Set_Invite(session);
}

void Online_Matching_Steam::On_Join_Requested(GameLobbyJoinRequested_t* request)
{
    const u64 lobby = request->m_lobby.ConvertToUint64();
    if (!Is_Lobby_Id(lobby)) {
        JQZ_LOG_WARNING("Online_Matching_Steam: an invitation names no lobby (%llu), ignored.",
                        static_cast<unsigned long long>(lobby));
        return;
    }
    Make_Invitation(lobby);
}

void Online_Matching_Steam::Show_Invite_Dialog(s32)
{
    if (ISteamFriends* friends = SteamFriends())
        friends->ActivateGameOverlayInviteDialog(m_lobby);
}

void Online_Matching_Steam::Update(float dt)
{
    // The invitation callback binds to the online layer once it exists.
    if (!m_join_requested.IsRegistered() && Online_Context::Get_Current() != nullptr)
        m_join_requested.Register(this, &Online_Matching_Steam::On_Join_Requested);
    // Runs before the chat check, so a partner dropped in this frame is already missing from the
    // player count read below.
    Online_Matching::Update(dt);
    // Status 2 also stands for the cases with nobody to ask: fewer than two players, no platform
    // or no user.
    u32 status = 2;
    if (Get_Current_Player_Cnt() >= 2) {
        Online_Platform* platform = Online_Platform::Instance();
        User* user = platform ? platform->Get_User(Get_Local_Gamer().m_user_index) : nullptr;
        status = user ? static_cast<u32>(user->Get_Chat_Restriction()) : 2;
    }
    // Acts on a change only, so the log line and the talk reset do not repeat every frame.
    if (status != m_chat_restriction) {
        JQZ_LOG("Online_Matching_Steam: Chat restriction status changed to %u.", status);
        m_chat_restriction = status;
        if (status == 2)
            Set_Talking(Get_Local_Gamer(), false);
    }
}

u32 Online_Matching_Steam::Get_Session_Seed() const { return Session_Seed_Of(m_lobby.ConvertToUint64()); }

u32 Online_Matching_Steam::Session_Seed_Of(u64 lobby_id)
{
    // Both machines must get the same number, so the formula may use nothing but the id. For
    // 0x0186000000000005 the low word is 5 and the quotient 0x01860000, which gives 0x01860005.
    // The sum is made in 64 bits and then cut to 32.
    return static_cast<u32>((lobby_id & 0xFFFFFFFFull) + lobby_id / 0xFFFFFFFFull);
}

// Only the local gamer can take its id from this machine's user; a remote gamer is left as it is.
void Online_Matching_Steam::On_Gamer_Added(Network_Gamer& gamer)
{
    if (!gamer.Is_Local())
        return;
    if (ISteamUser* user = SteamUser())
        gamer.m_steam_id = user->GetSteamID().ConvertToUint64();
}

void Online_Matching_Steam::On_Create_Game(Task_Sequence& task, const Network_Properties& properties)
{
    task.Add_Task(new Create_Job(m_anchor.Get(), properties));
}

void Online_Matching_Steam::On_Find_Game(Task_Sequence& task, const Network_Properties&,
                                         const Shared_Session_List_Ptr& list)
{
    // This job gets no anchor, since it writes to the shared list and never touches the matching.
    task.Add_Task(new Find_Job(list));
}

void Online_Matching_Steam::On_Join_Game(Task_Sequence& task, const Network_Properties& properties,
                                         const Ref_Ptr<Available_Network_Session>& session)
{
    // The lobby has to be entered first: that is what sets m_lobby and the host's id before the
    // base class's sign-in job runs.
    task.Add_Task(new Join_Job(m_anchor.Get(), session));
    Online_Matching::On_Join_Game(task, properties, session);
}

void Online_Matching_Steam::On_Close_Game(Task_Sequence& task)
{
    // The goodbye goes into the sequence ahead of Leave_Job, because after leaving the lobby there
    // is no partner to address.
    Online_Matching::On_Close_Game(task);
    task.Add_Task(new Leave_Job(m_anchor.Get()));
}

// When the partner goes, this machine leaves the lobby as well instead of waiting in it for
// someone new, so the lobby id and the seed derived from it are gone from then on.
void Online_Matching_Steam::On_Player_Leave(Network_Gamer& gamer)
{
    Leave_Lobby();
    Online_Matching::On_Player_Leave(gamer);
    Set_Talking(Get_Local_Gamer(), false);
}

bool Online_Matching_Steam::Begin_Connection_Test()
{
    JQZ_LOG("Online_Matching_Steam: Started connection test...");
    // Refilled for every test; Update_Connection_Test counts it down.
    m_connection_test_timer = Connection_Test_Seconds;
    return true;
}

u32 Online_Matching_Steam::Update_Connection_Test(float dt)
{
    m_connection_test_timer -= dt;
    // Zero still counts as running. With dt = 1 the timer reads 4, 3, 2, 1, 0 and the sixth call,
    // at -1, decides.
    if (m_connection_test_timer >= 0.0f)
        return test_running;
    Online_Platform* platform = Online_Platform::Instance();
    // The online layer's own logon state is asked only when there is no platform object.
    const bool signed_in = platform ? platform->Is_Signed_In() : (SteamUser() && SteamUser()->BLoggedOn());
    return signed_in ? test_ok : test_failed;
}

// Asks the lobby afresh on each call, so a peer counts only while it is listed as a member. Zero
// and this user's own id are refused up front; the latter would otherwise match, since this user
// is a member too.
bool Online_Matching_Steam::Is_Partner(u64 id) const
{
    ISteamMatchmaking* lobbies = SteamMatchmaking();
    ISteamUser* user = SteamUser();
    if (!m_lobby.IsValid() || lobbies == nullptr || user == nullptr || id == 0 ||
        id == user->GetSteamID().ConvertToUint64())
        return false;
    const int members = lobbies->GetNumLobbyMembers(m_lobby);
    for (int i = 0; i < members; ++i)
        if (lobbies->GetLobbyMemberByIndex(m_lobby, i).ConvertToUint64() == id)
            return true;
    return false;
}
