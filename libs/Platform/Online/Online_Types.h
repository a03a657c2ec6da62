// Ids, handles, enumerations and callback records of the online platform surface the game calls.
#pragma once

#include "Base/Types.h"

/// A 64-bit id of a user or a lobby on the online platform; 0 is no id.
class CSteamID {
public:
    /// The invalid id (0).
    CSteamID() : m_id(0) {}
    /// The id with the given 64-bit value.
    explicit CSteamID(JQZ_ORVO::u64 id) : m_id(id) {}
    /// The 64-bit value.
    JQZ_ORVO::u64 ConvertToUint64() const { return m_id; }
    /// Replaces the value.
    void SetFromUint64(JQZ_ORVO::u64 id) { m_id = id; }
    /// True for any non-zero id.
    bool IsValid() const { return m_id != 0; }
    /// Same 64-bit value.
    bool operator==(const CSteamID& other) const { return m_id == other.m_id; }
    /// Different 64-bit value.
    bool operator!=(const CSteamID& other) const { return m_id != other.m_id; }

private:
    JQZ_ORVO::u64 m_id;
};
static_assert(sizeof(CSteamID) == 8, "a platform id is 64 bits");

/// Handle of an asynchronous request; its result is delivered to the call result bound to it.
using SteamAPICall_t = JQZ_ORVO::u64;
/// The handle no valid request ever returns.
constexpr SteamAPICall_t k_uAPICallInvalid = 0;
/// Handle of a leaderboard found by name (0 = none).
using SteamLeaderboard_t = JQZ_ORVO::u64;
/// Handle of a set of downloaded leaderboard entries (valid inside the download's handler).
using SteamLeaderboardEntries_t = JQZ_ORVO::u64;

/// Severity 0 = message, 1 = warning; the text is one line.
using SteamAPIWarningMessageHook_t = void (*)(int severity, const char* text);

/// Outcome codes carried by results.
enum Online_Result : JQZ_ORVO::u32 {
    Online_Result_OK = 1,
    Online_Result_Fail = 2,
    Online_Result_Access_Denied = 15,
    Online_Result_Limit_Exceeded = 25,
};

/// Who may find and join a lobby.
enum Lobby_Type : JQZ_ORVO::u32 {
    Lobby_Type_Private = 0,
    Lobby_Type_Friends_Only = 1,
    Lobby_Type_Public = 2,
    Lobby_Type_Invisible = 3,
};

/// Answer to a lobby join.
enum Lobby_Enter_Response : JQZ_ORVO::u32 {
    Lobby_Enter_Success = 1,
    Lobby_Enter_Doesnt_Exist = 2,
    Lobby_Enter_Not_Allowed = 3,
    Lobby_Enter_Full = 4,
    Lobby_Enter_Error = 5,
};

/// Delivery kind of a peer-to-peer packet.
enum P2P_Send : JQZ_ORVO::u32 {
    P2P_Send_Unreliable = 0,          ///< may be dropped; sent with the next flush
    P2P_Send_Unreliable_No_Delay = 1, ///< may be dropped; sent at once
    P2P_Send_Reliable = 2,            ///< never dropped, in order
};

/// Leaderboard order: 1 ascending (lower is better), 2 descending (higher is better).
enum Leaderboard_Sort_Method : JQZ_ORVO::u32 {
    Leaderboard_Sort_None = 0,
    Leaderboard_Sort_Ascending = 1,
    Leaderboard_Sort_Descending = 2,
};

/// How scores are shown; 1 = plain number.
enum Leaderboard_Display_Type : JQZ_ORVO::u32 {
    Leaderboard_Display_None = 0,
    Leaderboard_Display_Numeric = 1,
    Leaderboard_Display_Time_Seconds = 2,
    Leaderboard_Display_Time_Milliseconds = 3,
};

/// 1 keeps the better of old and new score, 2 always replaces it.
enum Leaderboard_Upload_Score_Method : JQZ_ORVO::u32 {
    Leaderboard_Upload_None = 0,
    Leaderboard_Upload_Keep_Best = 1,
    Leaderboard_Upload_Force_Update = 2,
};

/// Which entries a download asks for: 0 global ranks, 1 around the user, 2 the user's friends.
enum Leaderboard_Data_Request : JQZ_ORVO::u32 {
    Leaderboard_Request_Global = 0,
    Leaderboard_Request_Global_Around_User = 1,
    Leaderboard_Request_Friends = 2,
};

/// Friend list masks: 1 blocked users, 0xFFFF everyone.
enum Friend_Flags : JQZ_ORVO::u32 {
    Friend_Flag_Blocked = 1,
    Friend_Flag_All = 0xFFFF,
};

/// Online state of a friend: 0 offline, 1 online, 6 looking to play.
enum Persona_State : JQZ_ORVO::u32 {
    Persona_State_Offline = 0,
    Persona_State_Online = 1,
    Persona_State_Looking_To_Play = 6,
};

/// 331: the platform overlay opened or closed.
struct GameOverlayActivated_t {
    static constexpr int Callback_Id = 331;
    JQZ_ORVO::u8 m_active; ///< non-zero while the overlay is shown (first byte)
};

/// 333: the user accepted an invitation to a lobby.
struct GameLobbyJoinRequested_t {
    static constexpr int Callback_Id = 333;
    CSteamID m_lobby;  ///< the lobby to join
    CSteamID m_friend; ///< who invited
};

/// 504: result of a lobby join.
struct LobbyEnter_t {
    static constexpr int Callback_Id = 504;
    JQZ_ORVO::u64 m_lobby;    ///< the lobby
    JQZ_ORVO::u32 m_response; ///< a `Lobby_Enter_Response`
};

/// 505: a lobby's data was read or changed.
struct LobbyDataUpdate_t {
    static constexpr int Callback_Id = 505;
    JQZ_ORVO::u64 m_lobby;  ///< the lobby
    JQZ_ORVO::u64 m_member; ///< the lobby again for lobby data, else the member
    JQZ_ORVO::u8 m_success; ///< 0 when the lobby could not be read
};

/// 510: result of a lobby list request.
struct LobbyMatchList_t {
    static constexpr int Callback_Id = 510;
    JQZ_ORVO::u32 m_lobbies_matching; ///< lobbies readable through `GetLobbyByIndex`
};

/// 513: result of a lobby creation.
struct LobbyCreated_t {
    static constexpr int Callback_Id = 513;
    JQZ_ORVO::u32 m_result; ///< an `Online_Result`
    JQZ_ORVO::u64 m_lobby;  ///< the new lobby when OK
};

/// 1101: the current user's statistics were read.
struct UserStatsReceived_t {
    static constexpr int Callback_Id = 1101;
    JQZ_ORVO::u64 m_game_id; ///< the application id
    JQZ_ORVO::u32 m_result;  ///< an `Online_Result`
    CSteamID m_user;         ///< whose statistics
};

/// 1102: the statistics were stored.
struct UserStatsStored_t {
    static constexpr int Callback_Id = 1102;
    JQZ_ORVO::u64 m_game_id; ///< the application id
    JQZ_ORVO::u32 m_result;  ///< an `Online_Result`
};

/// 1103: a newly unlocked achievement was stored.
struct UserAchievementStored_t {
    static constexpr int Callback_Id = 1103;
    JQZ_ORVO::u64 m_game_id;           ///< the application id
    char m_achievement_name[128];      ///< API name, NUL-terminated
};

/// 1104: result of a leaderboard search by name.
struct LeaderboardFindResult_t {
    static constexpr int Callback_Id = 1104;
    SteamLeaderboard_t m_leaderboard; ///< 0 when not found
    JQZ_ORVO::u8 m_found;             ///< non-zero when found or created
};

/// 1105: result of a leaderboard download.
struct LeaderboardScoresDownloaded_t {
    static constexpr int Callback_Id = 1105;
    SteamLeaderboard_t m_leaderboard;      ///< the board
    SteamLeaderboardEntries_t m_entries;   ///< read with `GetDownloadedLeaderboardEntry` inside the handler
    int m_entry_count;                     ///< number of entries
};

/// 1106: result of a score upload.
struct LeaderboardScoreUploaded_t {
    static constexpr int Callback_Id = 1106;
    JQZ_ORVO::u8 m_success;           ///< non-zero when the upload was applied
    SteamLeaderboard_t m_leaderboard; ///< the board
    JQZ_ORVO::s32 m_score;            ///< the uploaded score
    JQZ_ORVO::u8 m_score_changed;     ///< non-zero when the stored score changed
    int m_global_rank_new;            ///< rank after the upload (1-based)
    int m_global_rank_previous;       ///< rank before the upload, 0 when none
};

/// 1202: a user sends packets without an accepted session.
struct P2PSessionRequest_t {
    static constexpr int Callback_Id = 1202;
    CSteamID m_remote; ///< who asks
};

/// 1203: packets could not reach a user.
struct P2PSessionConnectFail_t {
    static constexpr int Callback_Id = 1203;
    CSteamID m_remote;      ///< the user
    JQZ_ORVO::u8 m_error;   ///< 1 not reachable, 4 timed out
};

/// One downloaded leaderboard entry.
struct LeaderboardEntry_t {
    CSteamID m_user;            ///< whose score
    JQZ_ORVO::s32 m_global_rank; ///< 1-based rank on the whole board
    JQZ_ORVO::s32 m_score;      ///< the score
    JQZ_ORVO::s32 m_details;    ///< count of detail values (always 0 here)
    JQZ_ORVO::u64 m_ugc;        ///< attached content handle (always 0 here)
};

/// State of a peer-to-peer session.
struct P2PSessionState_t {
    JQZ_ORVO::u8 m_connection_active;     ///< a link to the user is up
    JQZ_ORVO::u8 m_connecting;            ///< a link is being set up
    JQZ_ORVO::u8 m_session_error;         ///< last failure (0 none)
    JQZ_ORVO::s32 m_bytes_queued_for_send;   ///< waiting for the link
    JQZ_ORVO::s32 m_packets_queued_for_send; ///< waiting for the link
};
