// The online platform's interfaces, accessors and process calls, with the members the game uses.
#pragma once

#include "Online/Online_Callbacks.h"
#include "Online/Online_Types.h"

/// The signed-in user.
class ISteamUser {
public:
    /// True when the user is logged on to the online platform.
    virtual bool BLoggedOn() = 0;
    /// The user's id.
    virtual CSteamID GetSteamID() = 0;

protected:
    virtual ~ISteamUser() = default;
};

/// The user's name, friends, presence and overlay dialogs.
class ISteamFriends {
public:
    /// The user's display name (owned by the platform).
    virtual const char* GetPersonaName() = 0;
    /// Restriction flags; 0 = none.
    virtual JQZ_ORVO::u32 GetUserRestrictions() = 0;
    /// Number of friends matching the `Friend_Flags` mask.
    virtual int GetFriendCount(int flags) = 0;
    /// Friend `index` of the list for `flags`; invalid id when out of range.
    virtual CSteamID GetFriendByIndex(int index, int flags) = 0;
    /// Display name of any user ("" when unknown).
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    /// `Persona_State` of a user.
    virtual int GetFriendPersonaState(CSteamID user) = 0;
    /// Publishes `value` under `key` for friends; false when refused.
    virtual bool SetRichPresence(const char* key, const char* value) = 0;
    /// Lets the user invite friends to `lobby`.
    virtual void ActivateGameOverlayInviteDialog(CSteamID lobby) = 0;
    /// Opens the overlay page `dialog` ("steamid": profile) of `user`.
    virtual void ActivateGameOverlayToUser(const char* dialog, CSteamID user) = 0;

protected:
    virtual ~ISteamFriends() = default;
};

/// Application and time services.
class ISteamUtils {
public:
    /// Corner of overlay notifications (2 = bottom left).
    virtual void SetOverlayNotificationPosition(int position) = 0;
    /// The application id.
    virtual JQZ_ORVO::u32 GetAppID() = 0;
    /// The platform's time in whole seconds since 1970.
    virtual JQZ_ORVO::u32 GetServerRealTime() = 0;

protected:
    virtual ~ISteamUtils() = default;
};

/// Application settings.
class ISteamApps {
public:
    /// The language the user chose for the game, lower case ("" when none).
    virtual const char* GetCurrentGameLanguage() = 0;

protected:
    virtual ~ISteamApps() = default;
};

/// The client library.
class ISteamClient {
public:
    /// Receives the platform's warnings and messages (null: standard error).
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;

protected:
    virtual ~ISteamClient() = default;
};

/// The user's files kept by the online platform; every call completes before it returns.
class ISteamRemoteStorage {
public:
    /// True when `name` is stored.
    virtual bool FileExists(const char* name) = 0;
    /// Size in bytes, 0 when absent.
    virtual JQZ_ORVO::s32 GetFileSize(const char* name) = 0;
    /// Reads up to `size` bytes; returns the count read (0 on failure).
    virtual JQZ_ORVO::s32 FileRead(const char* name, void* buffer, JQZ_ORVO::s32 size) = 0;
    /// Replaces the whole file; the old content stays when this fails.
    virtual bool FileWrite(const char* name, const void* data, JQZ_ORVO::s32 size) = 0;

protected:
    virtual ~ISteamRemoteStorage() = default;
};

/// Statistics, achievements and leaderboards.
class ISteamUserStats {
public:
    /// Reads the user's statistics; posts 1101.
    virtual bool RequestCurrentStats() = 0;
    /// Integer statistic; false before the statistics were read or for a bad name.
    virtual bool GetStat(const char* name, JQZ_ORVO::s32* value) = 0;
    /// Sets an integer statistic (kept until `StoreStats`).
    virtual bool SetStat(const char* name, JQZ_ORVO::s32 value) = 0;
    /// Unlocks an achievement (kept until `StoreStats`).
    virtual bool SetAchievement(const char* name) = 0;
    /// Achieved flag and unlock time (seconds since 1970).
    virtual bool GetAchievementAndUnlockTime(const char* name, bool* achieved, JQZ_ORVO::u32* unlock_time) = 0;
    /// Stores statistics and achievements; posts 1102 and 1103 per new unlock.
    virtual bool StoreStats() = 0;
    /// Finds a board by name, creating it when missing; result 1104.
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, Leaderboard_Sort_Method sort,
                                                   Leaderboard_Display_Type display) = 0;
    /// Name of a found board ("" for an unknown handle).
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    /// Number of entries on a board (0 for an unknown handle).
    virtual int GetLeaderboardEntryCount(SteamLeaderboard_t board) = 0;
    /// Uploads the user's score; result 1106.
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, Leaderboard_Upload_Score_Method method,
                                                  JQZ_ORVO::s32 score, const JQZ_ORVO::s32* details,
                                                  int detail_count) = 0;
    /// Downloads entries (global ranks `first`..`last`, 1-based and inclusive, or friends); result 1105.
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, Leaderboard_Data_Request request,
                                                      int first, int last) = 0;
    /// Entry `index` of a download, inside its handler.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                               LeaderboardEntry_t* entry, JQZ_ORVO::s32* details,
                                               int details_max) = 0;

protected:
    virtual ~ISteamUserStats() = default;
};

/// Lobbies: small groups of users with shared key/value data.
class ISteamMatchmaking {
public:
    /// Creates and enters a lobby; result 513.
    virtual SteamAPICall_t CreateLobby(Lobby_Type type, int max_members) = 0;
    /// Lists public lobbies that are not full; result 510.
    virtual SteamAPICall_t RequestLobbyList() = 0;
    /// Lobby `index` of the last list.
    virtual CSteamID GetLobbyByIndex(int index) = 0;
    /// Enters a lobby; result 504.
    virtual SteamAPICall_t JoinLobby(CSteamID lobby) = 0;
    /// Leaves a lobby; peer-to-peer sessions stay open.
    virtual void LeaveLobby(CSteamID lobby) = 0;
    /// Members of a lobby the user is in (0 otherwise).
    virtual int GetNumLobbyMembers(CSteamID lobby) = 0;
    /// Member `index` of a lobby the user is in.
    virtual CSteamID GetLobbyMemberByIndex(CSteamID lobby, int index) = 0;
    /// Value of `key` ("" when absent or unknown).
    virtual const char* GetLobbyData(CSteamID lobby, const char* key) = 0;
    /// Sets `key`; only the owner may.
    virtual bool SetLobbyData(CSteamID lobby, const char* key, const char* value) = 0;
    /// Reads a lobby's data again; posts 505.
    virtual bool RequestLobbyData(CSteamID lobby) = 0;
    /// The owner of a lobby the user is in.
    virtual CSteamID GetLobbyOwner(CSteamID lobby) = 0;

protected:
    virtual ~ISteamMatchmaking() = default;
};

/// Packets between users; the game uses channel 0.
class ISteamNetworking {
public:
    /// Sends `size` bytes to `user` (also accepts the user's session); false when refused.
    virtual bool SendP2PPacket(CSteamID user, const void* data, JQZ_ORVO::u32 size, P2P_Send send, int channel) = 0;
    /// True when a packet is readable; `size` gets its size.
    virtual bool IsP2PPacketAvailable(JQZ_ORVO::u32* size, int channel) = 0;
    /// Takes the next packet; false when none or `capacity` is too small (the packet then stays).
    virtual bool ReadP2PPacket(void* buffer, JQZ_ORVO::u32 capacity, JQZ_ORVO::u32* size, CSteamID* from,
                               int channel) = 0;
    /// Accepts packets from `user`; held packets become readable.
    virtual bool AcceptP2PSessionWithUser(CSteamID user) = 0;
    /// Ends the session with `user` after queued packets went out.
    virtual bool CloseP2PSessionWithUser(CSteamID user) = 0;
    /// State of the session with `user`; false when there is none.
    virtual bool GetP2PSessionState(CSteamID user, P2PSessionState_t* state) = 0;

protected:
    virtual ~ISteamNetworking() = default;
};

/// Starts the online platform for this process (the environment configures it); true when usable.
bool SteamAPI_Init();
/// Ends it; accessors answer null afterwards.
void SteamAPI_Shutdown();
/// Pumps the transport and delivers pending callbacks and call results, oldest first.
void SteamAPI_RunCallbacks();
/// Text written into a crash report (at most 2047 characters kept).
void SteamAPI_SetMiniDumpComment(const char* comment);
/// Writes a crash report to the preference folder; safe inside a signal handler.
void SteamAPI_WriteMiniDump(JQZ_ORVO::u32 code, void* exception_info, JQZ_ORVO::u32 build);

/// The current context's interfaces; null when the platform is not started.
ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamUtils* SteamUtils();
ISteamApps* SteamApps();
ISteamClient* SteamClient();
ISteamRemoteStorage* SteamRemoteStorage();
ISteamUserStats* SteamUserStats();
ISteamMatchmaking* SteamMatchmaking();
ISteamNetworking* SteamNetworking();
