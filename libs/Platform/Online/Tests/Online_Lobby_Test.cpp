// Lobbies between two users in one process: listing, data, join, leave, hand-over, invitations.
#include "Online_Test_Support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using JQZ_ORVO::u64;

/// One user: its context and what its handlers received.
struct Lobby_User {
    // Declared first and therefore destroyed last: the call results and callbacks below go away
    // while their context still exists.
    std::unique_ptr<Online_Context> m_context;
    u64 m_created = 0;
    int m_create_result = 0;
    // -1 means no answer yet, because 0 is a real answer for an empty list.
    int m_list_count = -1;
    // 0 means no answer yet; the waits end as soon as a response code replaces it.
    int m_enter = 0;
    std::vector<u64> m_data_updates;
    std::vector<u64> m_invites;
    CCallResult<Lobby_User, LobbyCreated_t> m_create;
    CCallResult<Lobby_User, LobbyMatchList_t> m_list;
    CCallResult<Lobby_User, LobbyEnter_t> m_join;
    CCallback<Lobby_User, LobbyDataUpdate_t> m_data;
    CCallback<Lobby_User, GameLobbyJoinRequested_t> m_invite;

    explicit Lobby_User(std::unique_ptr<Online_Context> context) : m_context(std::move(context))
    {
        // Registration happens in this user's scope, so the handlers belong to its context and not
        // to whichever was current. They keep this object's address, which is why users are held
        // by pointer and not moved.
        Online_Context_Scope scope(*m_context);
        m_data.Register(this, &Lobby_User::On_Data);
        m_invite.Register(this, &Lobby_User::On_Invite);
    }
    void On_Created(LobbyCreated_t* r, bool)
    {
        m_create_result = (int)r->m_result;
        m_created = r->m_lobby;
    }
    void On_List(LobbyMatchList_t* r, bool) { m_list_count = (int)r->m_lobbies_matching; }
    void On_Enter(LobbyEnter_t* r, bool) { m_enter = (int)r->m_response; }
    // A failed update is stored as 0, so a test can tell it from a real lobby id in the same list.
    void On_Data(LobbyDataUpdate_t* r) { m_data_updates.push_back(r->m_success ? r->m_lobby : 0); }
    void On_Invite(GameLobbyJoinRequested_t* r) { m_invites.push_back(r->m_lobby.ConvertToUint64()); }
    CSteamID Id() const { return m_context->Get_User_Id(); }
};

// Holds two users with a context each. The helpers enter the acting user's scope, start a request
// and pump until its handler has replaced a "no answer yet" value. Which contexts are pumped
// matters: creating and listing need just the caller, while a join also needs the owner to run.
class Online_Lobby : public Online_Test {
protected:
    void SetUp() override
    {
        Online_Test::SetUp();
        m_a = std::make_unique<Lobby_User>(Make_Context());
        m_b = std::make_unique<Lobby_User>(Make_Context());
    }
    void TearDown() override
    {
        // Both users are released before the base fixture's own teardown, the reverse of the order
        // in SetUp.
        m_b.reset();
        m_a.reset();
        Online_Test::TearDown();
    }
    std::vector<Online_Context*> Both() { return {m_a->m_context.get(), m_b->m_context.get()}; }

    CSteamID Create(Lobby_User& user, Lobby_Type type, int limit, const char* name)
    {
        Online_Context_Scope scope(*user.m_context);
        // Cleared because one user may create several lobbies in a test; an old result would end
        // the wait at once and return the previous lobby's id.
        user.m_create_result = 0;
        user.m_create.Set(SteamMatchmaking()->CreateLobby(type, limit), &user, &Lobby_User::On_Created);
        EXPECT_TRUE(Pump_Until({user.m_context.get()}, [&] { return user.m_create_result != 0; }));
        EXPECT_EQ(user.m_create_result, Online_Result_OK);
        CSteamID lobby(user.m_created);
        // A null name leaves the lobby without one, for the test that fetches the name later.
        if (name != nullptr) {
            EXPECT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "name", name));
        }
        return lobby;
    }
    std::vector<CSteamID> List(Lobby_User& user)
    {
        Online_Context_Scope scope(*user.m_context);
        // Reset so that the count of an earlier listing cannot pass for the new answer.
        user.m_list_count = -1;
        user.m_list.Set(SteamMatchmaking()->RequestLobbyList(), &user, &Lobby_User::On_List);
        EXPECT_TRUE(Pump_Until({user.m_context.get()}, [&] { return user.m_list_count >= 0; }));
        std::vector<CSteamID> lobbies;
        for (int i = 0; i < user.m_list_count; ++i)
            lobbies.push_back(SteamMatchmaking()->GetLobbyByIndex(i));
        // The index equal to the count must give an invalid id, also when the list is empty and
        // that index is 0.
        EXPECT_FALSE(SteamMatchmaking()->GetLobbyByIndex(user.m_list_count).IsValid());
        return lobbies;
    }
    int Join(Lobby_User& user, CSteamID lobby)
    {
        {
            Online_Context_Scope scope(*user.m_context);
            user.m_enter = 0;
            user.m_join.Set(SteamMatchmaking()->JoinLobby(lobby), &user, &Lobby_User::On_Enter);
        }
        // Both users are pumped because the owner has to answer the request; if it never runs, the
        // join ends in an error.
        EXPECT_TRUE(Pump_Until(Both(), [&] { return user.m_enter != 0; }));
        return user.m_enter;
    }
    // Gives the lobby size as this one user sees it, which may differ from the other's view until
    // both have been pumped. It enters its own scope, so it can be called from inside a wait.
    static int Members(Lobby_User& user, CSteamID lobby)
    {
        Online_Context_Scope scope(*user.m_context);
        return SteamMatchmaking()->GetNumLobbyMembers(lobby);
    }

    std::unique_ptr<Lobby_User> m_a, m_b;
};

TEST_F(Online_Lobby, Private_Full_And_Dead_Lobbies_Are_Hidden)
{
    CSteamID listed = Create(*m_a, Lobby_Type_Public, 2, "A's Lobby");
    Create(*m_a, Lobby_Type_Private, 2, "secret");
    // With a limit of 1 the owner alone fills the lobby.
    Create(*m_a, Lobby_Type_Public, 1, "full");
    // A lobby file whose owner holds no lock: its process is gone.
    std::ofstream(m_rendezvous + "/lobbies/0186000000000001")
        << "tessery-lobby 1\nid 109634165223587841\nowner 76561197960265728\ntype 2\nlimit 2\ncreated 1\n"
           "member 76561197960265728\n";
    // A damaged file of a live owner is ignored, not trusted.
    std::ofstream(m_rendezvous + "/lobbies/0186000000000002") << "tessery-lobby 1\nid 5\nlimit 9999\n";
    // The test holds this lock itself to play a live owner, so the damaged content is the only
    // reason left to skip the record. An flock belongs to the open file description, so a separate
    // open of the file conflicts with it even within one process.
    int lock = open((m_rendezvous + "/lobbies/0186000000000002.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // Five records are in the folder now: listed, private, full, ownerless and damaged. Only the
    // first may come back.
    auto lobbies = List(*m_b);
    ASSERT_EQ(lobbies.size(), 1u);
    EXPECT_EQ(lobbies[0], listed);
    Online_Context_Scope scope(*m_b->m_context);
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(listed, "name"), "A's Lobby");
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(listed, "missing"), "");
    // Listing also clears away the record whose owner is gone, while the damaged one stays because
    // its lock is held.
    EXPECT_FALSE(std::filesystem::exists(m_rendezvous + "/lobbies/0186000000000001"));
    EXPECT_TRUE(std::filesystem::exists(m_rendezvous + "/lobbies/0186000000000002"));
    close(lock);
}

TEST_F(Online_Lobby, A_Nameless_Lobby_Gets_Its_Name_Through_A_Data_Request)
{
    CSteamID lobby = Create(*m_a, Lobby_Type_Public, 2, nullptr);
    auto lobbies = List(*m_b);
    ASSERT_EQ(lobbies.size(), 1u);
    Online_Context_Scope scope(*m_b->m_context);
    // The listing has already given this user the record, and an unset name reads as an empty
    // string, not null.
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "name"), "");
    {
        // The owner acts inside this nested scope; after the block the calls run as the second
        // user again, which the refused change below relies on.
        Online_Context_Scope owner(*m_a->m_context);
        ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "name", "late"));
        EXPECT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "game_mode", "3"));
    }
    EXPECT_FALSE(SteamMatchmaking()->SetLobbyData(lobby, "name", "not the owner"));
    ASSERT_TRUE(SteamMatchmaking()->RequestLobbyData(lobby));
    // The request alone changes nothing: the old data stays visible until the callbacks run and
    // deliver the answer.
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "name"), "");
    SteamAPI_RunCallbacks();
    // Exactly one update is expected, for the request; the owner's two changes sent none of their
    // own to this user, who is not a member.
    EXPECT_EQ(m_b->m_data_updates, std::vector<u64>{lobby.ConvertToUint64()});
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "name"), "late");
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "game_mode"), "3");
    // A request for a lobby that does not exist still answers, unsuccessfully.
    ASSERT_TRUE(SteamMatchmaking()->RequestLobbyData(CSteamID(77)));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(m_b->m_data_updates.back(), 0u);
}

TEST_F(Online_Lobby, Join_Lists_Both_Members_On_Both_Sides_And_Leave_Removes_One)
{
    CSteamID lobby = Create(*m_a, Lobby_Type_Public, 2, "A's Lobby");
    ASSERT_EQ(Join(*m_b, lobby), Lobby_Enter_Success);
    // The owner listed the joiner before the joiner heard of it.
    EXPECT_EQ(Members(*m_a, lobby), 2);
    EXPECT_EQ(Members(*m_b, lobby), 2);
    {
        Online_Context_Scope scope(*m_b->m_context);
        EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(lobby), m_a->Id());
        // The owner keeps index 0 and the joiner follows at 1; index 2 is past the end and gives
        // an invalid id.
        EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberByIndex(lobby, 0), m_a->Id());
        EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberByIndex(lobby, 1), m_b->Id());
        EXPECT_FALSE(SteamMatchmaking()->GetLobbyMemberByIndex(lobby, 2).IsValid());
        EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "name"), "A's Lobby");
    }
    // A full lobby is neither listed nor joinable.
    auto third = std::make_unique<Lobby_User>(Make_Context());
    EXPECT_TRUE(List(*third).empty());
    {
        Online_Context_Scope scope(*third->m_context);
        third->m_join.Set(SteamMatchmaking()->JoinLobby(lobby), third.get(), &Lobby_User::On_Enter);
    }
    // Only the third user is pumped, so the refusal must come without the owner taking part.
    EXPECT_TRUE(Pump_Until({third->m_context.get()}, [&] { return third->m_enter != 0; }));
    EXPECT_EQ(third->m_enter, Lobby_Enter_Full);

    {
        Online_Context_Scope scope(*m_b->m_context);
        SteamMatchmaking()->LeaveLobby(lobby);
        // The leaver's own view is empty at once, with no pumping; the owner learns of it only
        // through the wait below.
        EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(lobby), 0);
    }
    EXPECT_TRUE(Pump_Until(Both(), [&] { return Members(*m_a, lobby) == 1; }));
    // One seat of two is free again, so the lobby returns to the list.
    EXPECT_EQ(List(*third).size(), 1u);
}

TEST_F(Online_Lobby, The_Owner_Leaving_Hands_The_Lobby_Over)
{
    CSteamID lobby = Create(*m_a, Lobby_Type_Public, 2, "A's Lobby");
    ASSERT_EQ(Join(*m_b, lobby), Lobby_Enter_Success);
    {
        Online_Context_Scope scope(*m_a->m_context);
        SteamMatchmaking()->LeaveLobby(lobby);
    }
    Online_Context* b = m_b->m_context.get();
    // Owner and member count are checked in one condition, so the wait ends only when the second
    // user sees itself as owner and sole member.
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        Online_Context_Scope scope(*b);
        return SteamMatchmaking()->GetLobbyOwner(lobby) == m_b->Id() && SteamMatchmaking()->GetNumLobbyMembers(lobby) == 1;
    }));
    // The new owner publishes the lobby again and may change its data.
    EXPECT_TRUE(Pump_Until(Both(), [&] { return List(*m_a).size() == 1; }));
    // Data changes are refused to anyone but the owner, so the success below confirms the
    // hand-over.
    Online_Context_Scope scope(*b);
    EXPECT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "name", "B's now"));
}

// Global because the warning hook is a plain function with no user pointer. Each test that reads
// it clears it first, so lines from an earlier test cannot match.
std::vector<std::string> g_warnings;

// Stores a copy of the text, so nothing depends on how long the caller keeps its buffer.
void Keep_Warning(int, const char* text) { g_warnings.push_back(text); }

TEST_F(Online_Lobby, A_Joiner_Of_Another_Build_Is_Refused_And_Told_Why)
{
    CSteamID lobby = Create(*m_a, Lobby_Type_Public, 2, "A's Lobby");
    // The other architecture's program: the same game, but it would not step alike.
    Online_Config other = Make_Config();
    // Picks whichever of the two names is not this program's own, so the builds differ on either
    // architecture.
    other.m_build = other.m_build == "tessery i386" ? "tessery x86_64" : "tessery i386";
    auto stranger = std::make_unique<Lobby_User>(std::make_unique<Online_Context>(other));
    ASSERT_TRUE(stranger->m_context->Is_Ready());
    g_warnings.clear();
    {
        Online_Context_Scope scope(*stranger->m_context);
        // The hook is set before the join starts, so the refusal's warning cannot be missed.
        SteamClient()->SetWarningMessageHook(Keep_Warning);
        stranger->m_join.Set(SteamMatchmaking()->JoinLobby(lobby), stranger.get(), &Lobby_User::On_Enter);
    }
    EXPECT_TRUE(Pump_Until({m_a->m_context.get(), stranger->m_context.get()}, [&] { return stranger->m_enter != 0; }));
    EXPECT_EQ(stranger->m_enter, Lobby_Enter_Not_Allowed);
    EXPECT_EQ(Members(*m_a, lobby), 1) << "the owner never listed it";
    const std::string expected = "its owner runs build \"" + Make_Config().m_build + "\", this program \"" +
                                 other.m_build + "\" (co-op needs the same build on both machines)";
    // Searches inside each line, since the explanation may follow other text.
    EXPECT_TRUE(std::any_of(g_warnings.begin(), g_warnings.end(),
                            [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
        << ::testing::PrintToString(g_warnings);

    // A joiner of the owner's own build still gets in.
    EXPECT_EQ(Join(*m_b, lobby), Lobby_Enter_Success);
}

TEST_F(Online_Lobby, A_Join_The_Owner_Never_Answers_Fails_And_Says_So)
{
    CSteamID lobby = Create(*m_a, Lobby_Type_Public, 2, "A's Lobby");
    g_warnings.clear();
    {
        Online_Context_Scope scope(*m_b->m_context);
        SteamClient()->SetWarningMessageHook(Keep_Warning);
        m_b->m_join.Set(SteamMatchmaking()->JoinLobby(lobby), m_b.get(), &Lobby_User::On_Enter);
    }
    // The owner is never pumped, so no answer ever comes: the link or the join times out.
    EXPECT_TRUE(Pump_Until({m_b->m_context.get()}, [&] { return m_b->m_enter != 0; }, 30000));
    // The handler still gets an answer when the owner stays silent: an error code instead of an
    // endless wait.
    EXPECT_EQ(m_b->m_enter, Lobby_Enter_Error);
    EXPECT_EQ(Members(*m_b, lobby), 0);
    // Only the start of the line is compared, because the reason after it depends on which timeout
    // strikes first.
    const std::string expected = "Online: joining lobby " + std::to_string(lobby.ConvertToUint64()) + " failed: ";
    EXPECT_TRUE(std::any_of(g_warnings.begin(), g_warnings.end(),
                            [&](const std::string& line) { return line.rfind(expected, 0) == 0; }))
        << ::testing::PrintToString(g_warnings);
}

TEST_F(Online_Lobby, Joining_A_Missing_Lobby_Fails_And_An_Invitation_Arrives)
{
    // No record exists under this id, so the join must report a missing lobby and not a general
    // error.
    EXPECT_EQ(Join(*m_b, CSteamID(0x0186000000000099ull)), Lobby_Enter_Doesnt_Exist);
    CSteamID lobby = Create(*m_a, Lobby_Type_Private, 2, "A's Lobby");
    {
        Online_Context_Scope scope(*m_a->m_context);
        SteamFriends()->ActivateGameOverlayInviteDialog(lobby);
    }
    // Both are pumped, as the invitation goes from one context to the other and arrives there as a
    // callback.
    EXPECT_TRUE(Pump_Until(Both(), [&] { return !m_b->m_invites.empty(); }));
    EXPECT_EQ(m_b->m_invites, std::vector<u64>{lobby.ConvertToUint64()});
    // A private lobby is joinable by its id.
    EXPECT_EQ(Join(*m_b, lobby), Lobby_Enter_Success);
}

} // namespace
