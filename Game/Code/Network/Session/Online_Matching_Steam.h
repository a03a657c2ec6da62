// Online_Matching_Steam: online matching over the online layer's lobbies. A hosted game is a lobby
// of at most two members whose data advertises the game parameters; its other member is the peer.
#pragma once

#include "Network/Session/Online_Matching.h"
#include "Online/Online_API.h"

class Online_Matching_Steam : public Online_Matching {
public:
    /// Lobby ids carry the lobby kind in their top 16 bits.
    static constexpr JQZ_ORVO::u64 Lobby_Id_Kind = 0x0186;
    /// Lobbies a search takes from the platform's answer.
    static constexpr JQZ_ORVO::u32 Max_Found_Lobbies = 32;

    /// Turns "+connect_lobby <id>" into a pending invitation when the id is a lobby id.
    explicit Online_Matching_Steam(const Matching_Links& links = Matching_Links());
    /// Leaves the current lobby.
    ~Online_Matching_Steam() override;

    /// Whether id has the form of a lobby id (kind bits and a non-zero account part).
    static bool Is_Lobby_Id(JQZ_ORVO::u64 id);

    CSteamID Get_Lobby_Id() const override { return m_lobby; }
    void Show_Invite_Dialog(JQZ_ORVO::s32 user_index) override;
    void Update(float dt) override;
    /// Derived from the lobby id, which both members share.
    JQZ_ORVO::u32 Get_Session_Seed() const override;
    /// The seed of the lobby lobby_id: its low word plus the id divided by 2^32 - 1, wrapped to
    /// 32 bits.
    static JQZ_ORVO::u32 Session_Seed_Of(JQZ_ORVO::u64 lobby_id);
    bool Is_Local_Talking() const override { return Get_Local_Gamer().Is_Talking(); }
    JQZ_ORVO::u32 Get_Chat_Restriction_Status() const { return m_chat_restriction; }

protected:
    void On_Gamer_Added(Network_Gamer& gamer) override;
    void On_Create_Game(Task_Sequence& task, const Network_Properties& properties) override;
    void On_Find_Game(Task_Sequence& task, const Network_Properties& properties,
                      const Shared_Session_List_Ptr& list) override;
    void On_Join_Game(Task_Sequence& task, const Network_Properties& properties,
                      const JQZ_ORVO::Ref_Ptr<Available_Network_Session>& session) override;
    void On_Close_Game(Task_Sequence& task) override;
    void On_Player_Leave(Network_Gamer& gamer) override;
    bool Begin_Connection_Test() override;
    JQZ_ORVO::u32 Update_Connection_Test(float dt) override;
    /// A member of the current lobby other than this user.
    bool Is_Partner(JQZ_ORVO::u64 id) const override;

private:
    class Create_Job;
    class Find_Job;
    class Join_Job;
    class Leave_Job;

    void On_Join_Requested(GameLobbyJoinRequested_t* request);
    void Make_Invitation(JQZ_ORVO::u64 lobby);
    void Leave_Lobby();

    CSteamID m_lobby;
    CCallback<Online_Matching_Steam, GameLobbyJoinRequested_t> m_join_requested;
    JQZ_ORVO::u32 m_chat_restriction = 2;
    float m_connection_test_timer = 0.0f;
};
