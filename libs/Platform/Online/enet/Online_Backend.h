// Internals of an online context on local files and ENet: shared by the backend's source files only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "Link_Faults.h"
#include "Lobby_Record.h"
#include "Online/Online_Context.h"
#include "Peer_Seal.h"

/// Id of the user on seat N is this plus N.
constexpr JQZ_ORVO::u64 k_user_id_base = 0x0110000100000000ull;
/// Lobby ids carry this in their top bits.
constexpr JQZ_ORVO::u64 k_lobby_id_base = 0x0186000000000000ull;
/// Seats per machine.
constexpr int k_max_seats = 64;
/// Largest peer packet accepted, reliable and unreliable.
constexpr JQZ_ORVO::u32 k_max_reliable_packet = 16 * 1024 * 1024;
constexpr JQZ_ORVO::u32 k_max_unreliable_packet = 1200;
/// Packets held for a session that was not accepted yet, per user.
constexpr size_t k_max_held_packets = 4096;
constexpr size_t k_max_held_bytes = 32 * 1024 * 1024;
/// What a program that ends puts in its links' closing: the other side takes it as gone at once,
/// without waiting for its seat to be freed or for the link's time-out.
constexpr JQZ_ORVO::u32 k_program_ends = 0x454E4453;
/// What a program puts in the closing of a link it released (its game closed the session with that
/// user and shares no lobby with it): the other side takes it as a goodbye, not as a drop.
constexpr JQZ_ORVO::u32 k_link_released = 0x42594553;
/// The longest a program that ends waits for its links (never a hang at quitting).
constexpr JQZ_ORVO::u64 k_close_linger_ms = 300;
/// Largest remote-storage file.
constexpr JQZ_ORVO::s32 k_max_remote_file = 100 * 1024 * 1024;

/// 32 random bits from the kernel (the process and the clock where it has none).
JQZ_ORVO::u32 Online_Random_Seed();

/// What another process published about its user.
struct User_Info {
    JQZ_ORVO::u64 m_id = 0;
    JQZ_ORVO::u32 m_pid = 0;
    std::string m_address;
    JQZ_ORVO::u16 m_port = 0;
    std::string m_name;
    std::string m_presence;
    /// The secret of the program on that seat (none in a record without one).
    Run_Secret m_secret;
    bool m_has_secret = false;
};

/// Whether the other side has a reliable packet: ENet tells as it frees the packet, which may be
/// after the link that sent it is gone, so the note lives until both are done with it.
struct Delivery {
    bool m_acknowledged = false;
    bool m_packet_freed = false;
    bool m_record_gone = false;
};

/// One ENet link to another user; outgoing links carry our sends, incoming ones theirs.
struct Online_Link {
    ENetPeer* m_peer = nullptr;
    JQZ_ORVO::u64 m_user = 0;
    bool m_outgoing = false;
    bool m_connected = false;
    /// Packets waiting for an outgoing link to connect: channel, flags, bytes.
    struct Waiting {
        JQZ_ORVO::u8 m_channel;
        JQZ_ORVO::u32 m_flags;
        std::string m_bytes;
    };
    std::deque<Waiting> m_waiting;
    /// Reliable packets handed to ENet and not yet acknowledged, oldest first: what a new link
    /// sends again when this one is dropped.
    struct Unacknowledged {
        Waiting m_packet;
        Delivery* m_delivery;
        JQZ_ORVO::u64 m_sent_ms;
    };
    std::deque<Unacknowledged> m_unacknowledged;
    /// When the link was opened (monotonic milliseconds).
    JQZ_ORVO::u64 m_opened_ms = 0;
    /// The session with the user is closed: the link only delivers what is left, then closes.
    bool m_releasing = false;
    /// The secret of the program an outgoing link was opened to: what it carries is sealed for it.
    Run_Secret m_peer_secret;
};

/// What this program knows of another program that may send to it: the key of the two and the
/// last counter taken of each kind of message.
struct Peer_Trust {
    Run_Secret m_secret;
    Sip_Key m_key;
    JQZ_ORVO::u64 m_sent[Seal_Stream_Count] = {};
    JQZ_ORVO::u64 m_received[Seal_Stream_Count] = {};
    /// The counter of the last datagram sent to that program, and those taken from it.
    JQZ_ORVO::u64 m_datagrams_sent = 0;
    Datagram_Window m_datagrams;
};

/// What is dropped before it reaches the transport or the game, counted apart and logged together.
enum Drop_Kind {
    Drop_Unproven_Datagram, ///< a datagram without its sender's proof (or from no known program)
    Drop_Repeated_Datagram, ///< a datagram that came already, or too late to tell
    Drop_Unproven_Message,  ///< a message without its sender's seal, or on the wrong channel
    Drop_Repeated_Message,  ///< a message taken already (sent again on a new link, or played back)
    Drop_Bad_Control,       ///< a malformed, unexpected or unknown control message
    Drop_Empty_Or_Long_Datagram, ///< a datagram the transport itself drops (who sent it is not told)
    Drop_Kind_Count,
};

/// Peer-to-peer session with one user.
struct Online_Session {
    bool m_accepted = false;
    bool m_request_posted = false;
    std::deque<std::string> m_held;
    size_t m_held_bytes = 0;
    JQZ_ORVO::u8 m_error = 0;
};

/// A lobby this user is in.
struct Joined_Lobby {
    Lobby_Record m_record;
    int m_lock_fd = -1;       ///< held while we own it
    bool m_published = false; ///< our record is in the file
};

/// A join waiting for the owner's answer.
struct Pending_Join {
    JQZ_ORVO::u64 m_lobby = 0;
    JQZ_ORVO::u64 m_owner = 0;
    SteamAPICall_t m_call = 0;
    JQZ_ORVO::u64 m_deadline_ms = 0;
};

/// A record waiting for `SteamAPI_RunCallbacks`.
struct Queued_Record {
    int m_id = 0;
    SteamAPICall_t m_call = 0;
    bool m_io_failure = false;
    std::string m_payload;
    SteamLeaderboardEntries_t m_entries = 0;
};

struct Online_Backend;

struct Online_User_Impl final : ISteamUser {
    Online_Backend* b = nullptr;
    bool BLoggedOn() override;
    CSteamID GetSteamID() override;
};

struct Online_Friends_Impl final : ISteamFriends {
    Online_Backend* b = nullptr;
    const char* GetPersonaName() override;
    JQZ_ORVO::u32 GetUserRestrictions() override;
    int GetFriendCount(int flags) override;
    CSteamID GetFriendByIndex(int index, int flags) override;
    const char* GetFriendPersonaName(CSteamID user) override;
    int GetFriendPersonaState(CSteamID user) override;
    bool SetRichPresence(const char* key, const char* value) override;
    void ActivateGameOverlayInviteDialog(CSteamID lobby) override;
    void ActivateGameOverlayToUser(const char* dialog, CSteamID user) override;
};

struct Online_Utils_Impl final : ISteamUtils, ISteamApps, ISteamClient {
    Online_Backend* b = nullptr;
    void SetOverlayNotificationPosition(int position) override;
    JQZ_ORVO::u32 GetAppID() override;
    JQZ_ORVO::u32 GetServerRealTime() override;
    const char* GetCurrentGameLanguage() override;
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override;
};

struct Online_Storage_Impl final : ISteamRemoteStorage {
    Online_Backend* b = nullptr;
    bool FileExists(const char* name) override;
    JQZ_ORVO::s32 GetFileSize(const char* name) override;
    JQZ_ORVO::s32 FileRead(const char* name, void* buffer, JQZ_ORVO::s32 size) override;
    bool FileWrite(const char* name, const void* data, JQZ_ORVO::s32 size) override;
};

struct Online_Stats_Impl final : ISteamUserStats {
    Online_Backend* b = nullptr;
    bool RequestCurrentStats() override;
    bool GetStat(const char* name, JQZ_ORVO::s32* value) override;
    bool SetStat(const char* name, JQZ_ORVO::s32 value) override;
    bool SetAchievement(const char* name) override;
    bool GetAchievementAndUnlockTime(const char* name, bool* achieved, JQZ_ORVO::u32* unlock_time) override;
    bool StoreStats() override;
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, Leaderboard_Sort_Method sort,
                                           Leaderboard_Display_Type display) override;
    const char* GetLeaderboardName(SteamLeaderboard_t board) override;
    int GetLeaderboardEntryCount(SteamLeaderboard_t board) override;
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, Leaderboard_Upload_Score_Method method,
                                          JQZ_ORVO::s32 score, const JQZ_ORVO::s32* details,
                                          int detail_count) override;
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, Leaderboard_Data_Request request, int first,
                                              int last) override;
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                       JQZ_ORVO::s32* details, int details_max) override;
};

struct Online_Matchmaking_Impl final : ISteamMatchmaking {
    Online_Backend* b = nullptr;
    SteamAPICall_t CreateLobby(Lobby_Type type, int max_members) override;
    SteamAPICall_t RequestLobbyList() override;
    CSteamID GetLobbyByIndex(int index) override;
    SteamAPICall_t JoinLobby(CSteamID lobby) override;
    void LeaveLobby(CSteamID lobby) override;
    int GetNumLobbyMembers(CSteamID lobby) override;
    CSteamID GetLobbyMemberByIndex(CSteamID lobby, int index) override;
    const char* GetLobbyData(CSteamID lobby, const char* key) override;
    bool SetLobbyData(CSteamID lobby, const char* key, const char* value) override;
    bool RequestLobbyData(CSteamID lobby) override;
    CSteamID GetLobbyOwner(CSteamID lobby) override;
};

struct Online_Networking_Impl final : ISteamNetworking {
    Online_Backend* b = nullptr;
    bool SendP2PPacket(CSteamID user, const void* data, JQZ_ORVO::u32 size, P2P_Send send, int channel) override;
    bool IsP2PPacketAvailable(JQZ_ORVO::u32* size, int channel) override;
    bool ReadP2PPacket(void* buffer, JQZ_ORVO::u32 capacity, JQZ_ORVO::u32* size, CSteamID* from,
                       int channel) override;
    bool AcceptP2PSessionWithUser(CSteamID user) override;
    bool CloseP2PSessionWithUser(CSteamID user) override;
    bool GetP2PSessionState(CSteamID user, P2PSessionState_t* state) override;
};

/// Control messages on channel 1.
enum Control_Kind : JQZ_ORVO::u8 {
    Control_Join = 1,   ///< joiner -> owner
    Control_Enter = 2,  ///< owner -> joiner: response code + record
    Control_Update = 3, ///< owner -> members: record
    Control_Leave = 4,  ///< member -> owner
};
constexpr size_t k_control_header = 16; // kind u8, 3 zero bytes, lobby u64, code u32

/// Everything one context holds.
struct Online_Backend {
    Online_Context* m_owner = nullptr;
    Online_Config m_config;
    bool m_ready = false;
    int m_seat = -1;
    int m_seat_fd = -1;
    JQZ_ORVO::u64 m_user = 0;
    std::string m_persona;
    std::string m_online_dir; // <pref>/online/
    std::string m_user_dir;   // <pref>/online/<id>/
    SteamAPIWarningMessageHook_t m_hook = nullptr;
    std::map<std::string, std::string> m_presence;
    long long m_write_fault_after = -1;
    long long m_read_limit = -1;

    Online_User_Impl m_user_api;
    Online_Friends_Impl m_friends_api;
    Online_Utils_Impl m_utils_api;
    Online_Storage_Impl m_storage_api;
    Online_Stats_Impl m_stats_api;
    Online_Matchmaking_Impl m_matchmaking_api;
    Online_Networking_Impl m_networking_api;

    // Delivery.
    std::deque<Queued_Record> m_queue;
    std::map<int, std::vector<CCallbackBase*>> m_callbacks;
    std::map<SteamAPICall_t, CCallbackBase*> m_results;
    SteamAPICall_t m_next_call = 1;
    bool m_dispatching = false;

    // Transport.
    ENetHost* m_host = nullptr;
    JQZ_ORVO::u16 m_port = 0;
    std::vector<Online_Link*> m_links;
    /// Connected outgoing links ENet dropped (their partner went silent past the time-out): a link
    /// opened again on purpose is not counted.
    JQZ_ORVO::u32 m_links_dropped = 0;
    /// What each user's program said on a closing link (`k_program_ends`, which outweighs
    /// `k_link_released`), held until its last link is gone: the word may come on one link while
    /// another closes later without one.
    std::map<JQZ_ORVO::u64, JQZ_ORVO::u32> m_closing_words;
    /// Users whose links are all gone while their program still held its seat (and holds it still
    /// as far as this program knows): their seats are checked with the lobby members'.
    std::set<JQZ_ORVO::u64> m_held_users;
    std::map<JQZ_ORVO::u64, Online_Session> m_sessions;
    struct Readable {
        JQZ_ORVO::u64 m_from;
        std::string m_bytes;
    };
    std::deque<Readable> m_readable;
    size_t m_readable_bytes = 0;
    /// This program's secret and what it knows of the programs it talks to.
    Run_Secret m_secret;
    std::map<JQZ_ORVO::u64, Peer_Trust> m_trust;
    /// Which user published each address and port (`Address_Key`): whose key proves a datagram
    /// from there. Looked for again in the rendezvous folder at most this often.
    std::map<JQZ_ORVO::u64, JQZ_ORVO::u64> m_senders;
    JQZ_ORVO::u64 m_senders_scanned_ms = 0;
    static constexpr JQZ_ORVO::u64 k_sender_scan_ms = 500;
    /// What was dropped, by kind: in all, and since the last log line (at most one a second).
    JQZ_ORVO::u64 m_dropped[Drop_Kind_Count] = {};
    JQZ_ORVO::u64 m_dropped_unlogged[Drop_Kind_Count] = {};
    JQZ_ORVO::u64 m_dropped_logged_ms = 0;
    /// Who sent the last thing dropped ("user N", an address and port, or empty when not told).
    std::string m_dropped_from;
    /// When the transport last failed to send or read (logged at most once a second).
    JQZ_ORVO::u64 m_service_failed_ms = 0;
    /// When the transport was last pumped (monotonic milliseconds; 0 before the first pump).
    JQZ_ORVO::u64 m_last_pump_ms = 0;
    /// Faults injected into received peer packets (tests; none unless configured).
    Link_Faults m_faults;
    bool m_faults_announced = false;
    /// Test hook: run at each turn of the wait of a program that ends for its links (a partner
    /// the test runs in the same thread reads meanwhile, as a partner program would).
    std::function<void()> m_while_closing;
    /// The longest that wait lasts (tests that run the partner meanwhile wait on the links alone).
    JQZ_ORVO::u64 m_close_linger_ms = k_close_linger_ms;

    // Lobbies.
    std::map<JQZ_ORVO::u64, Joined_Lobby> m_lobbies;
    std::vector<JQZ_ORVO::u64> m_lobby_list;
    std::map<JQZ_ORVO::u64, Lobby_Record> m_lobby_cache;
    std::vector<Pending_Join> m_joins;
    std::vector<JQZ_ORVO::u64> m_data_requests;
    JQZ_ORVO::u64 m_next_invite_check_ms = 0;
    JQZ_ORVO::u64 m_next_member_check_ms = 0;
    std::string m_text_result; // storage of returned texts
    std::map<JQZ_ORVO::u64, std::string> m_names;
    std::vector<JQZ_ORVO::u64> m_friends;

    // Statistics and leaderboards.
    bool m_stats_loaded = false;
    std::map<std::string, JQZ_ORVO::s32> m_stats;
    std::map<std::string, JQZ_ORVO::u32> m_achievements; // name -> unlock time
    std::set<std::string> m_new_unlocks;
    std::vector<std::string> m_boards; // handle = index + 1
    std::map<SteamLeaderboardEntries_t, std::vector<LeaderboardEntry_t>> m_downloads;
    SteamLeaderboardEntries_t m_next_entries = 1;

    explicit Online_Backend(Online_Context* owner, const Online_Config& config);
    ~Online_Backend();

    // Core (Online_Context.cpp).
    void Log(int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
    SteamAPICall_t New_Call() { return m_next_call++; }
    void Post(int id, SteamAPICall_t call, const void* record, size_t size, bool io_failure = false,
              SteamLeaderboardEntries_t entries = 0);
    /// Records are copied into a fixed delivery buffer of this size.
    static constexpr size_t k_max_record = 512;
    template <class P>
    void Post_Callback(const P& record)
    {
        static_assert(sizeof(P) <= k_max_record, "record larger than the delivery buffer");
        Post(P::Callback_Id, 0, &record, sizeof(P));
    }
    template <class P>
    SteamAPICall_t Post_Result(const P& record, bool io_failure = false, SteamLeaderboardEntries_t entries = 0)
    {
        static_assert(sizeof(P) <= k_max_record, "record larger than the delivery buffer");
        SteamAPICall_t call = New_Call();
        Post(P::Callback_Id, call, &record, sizeof(P), io_failure, entries);
        return call;
    }
    void Run_Callbacks();
    void Deliver(Queued_Record& record);
    std::string Rendezvous(const std::string& sub) const { return m_config.m_rendezvous_dir + "/" + sub; }
    std::string Seat_Lock_Path(int seat) const;
    bool Publish_User();
    bool Read_User(JQZ_ORVO::u64 id, User_Info& info);
    bool Is_User_Live(JQZ_ORVO::u64 id);
    std::vector<JQZ_ORVO::u64> Live_Users();

    // Transport (Online_Transport.cpp).
    bool Open_Transport();
    void Close_Transport();
    /// The wait of a program that ends, at most `k_close_linger_ms`: its links go on until the
    /// other side acknowledged the last reliable packets, then close with an answered goodbye
    /// of the transport's, so the other program learns at once that this one ended.
    void Linger_Before_Close();
    void Pump_Transport();
    Online_Link* Outgoing_Link(JQZ_ORVO::u64 user, bool create);
    Online_Link* Add_Link(ENetPeer* peer, JQZ_ORVO::u64 user); // held in m_links and the peer's data
    bool Has_Live_Link(JQZ_ORVO::u64 user) const;
    bool Send_On_Link(JQZ_ORVO::u64 user, JQZ_ORVO::u8 channel, const void* data, size_t size, JQZ_ORVO::u32 flags);
    void On_Connect(ENetEvent& event);
    void On_Receive(ENetEvent& event);
    void On_Disconnect(ENetEvent& event);
    void On_User_Gone(JQZ_ORVO::u64 user);
    void Release_Link_If_Unused(JQZ_ORVO::u64 user);
    void Receive_P2P(JQZ_ORVO::u64 from, const JQZ_ORVO::u8* data, size_t size);
    /// Takes the secret of `user`'s program from its record; a new program there gets a new key.
    void Learn_Peer(JQZ_ORVO::u64 user, const User_Info& info);
    /// Seals a message to `user`; false when its program published no secret.
    bool Seal_For(JQZ_ORVO::u64 user, Seal_Stream stream, const void* data, size_t size, std::string& sealed);
    /// Opens a message that came on `link` on the channel: false (the message dropped and counted)
    /// unless its seal proves its sender, its kind belongs to the channel and it is newer than the
    /// last of its kind.
    bool Open_From(const Online_Link& link, JQZ_ORVO::u8 channel, const JQZ_ORVO::u8* data, size_t size, size_t& length);
    /// Hands a packet to a connected link's peer, keeping reliable ones until acknowledged.
    bool Put_On_Peer(Online_Link& link, Online_Link::Waiting packet);
    /// Forgets the acknowledged packets at the front of the link's list.
    void Forget_Delivered(Online_Link& link);
    /// Drops an outgoing link at once and opens a new one to the same user, which first sends
    /// what the old one had not delivered.
    void Reopen_Outgoing(Online_Link* link, const char* why);
    /// Opens a new outgoing link to the user of a dropped one (its secret and closing state given)
    /// that first sends the packets the dropped one had not delivered, when they were sealed for
    /// the same program.
    void Carry_Over(JQZ_ORVO::u64 user, const Run_Secret& secret, bool releasing, std::deque<Online_Link::Waiting> packets);
    /// An outgoing link that has not got through for a while (still connecting, or unanswered).
    bool Is_Stalled(const Online_Link& link, JQZ_ORVO::u64 now) const;
    /// Removes a link from the list and deletes it, its peer already reset or gone.
    void Delete_Link(Online_Link* link);

    // Datagrams (Online_Datagrams.cpp): every datagram between two programs proves its sender, so
    // that no one else can act through the transport's own commands.
    /// Sends and takes the host's datagrams with their proof, through the transport's hooks.
    void Register_Host();
    void Unregister_Host();
    /// Host and port in one number, the key of `m_senders`.
    static JQZ_ORVO::u64 Address_Key(const ENetAddress& address) { return (JQZ_ORVO::u64)address.host << 16 | address.port; }
    /// Notes which address and port the user's program published.
    void Note_Sender(JQZ_ORVO::u64 user, const User_Info& info);
    /// The user whose program published the address (0 when none); `look_again` reads the rendezvous
    /// folder again when it was not read lately.
    JQZ_ORVO::u64 Sender_At(const ENetAddress& address, bool look_again);
    /// The send hook: the datagram in `buffers` with its proof to `to`, or nothing when no known
    /// program is there (answered as sent: lost on the way). Answers as the socket's send does.
    int Send_Datagram(const ENetAddress& to, const ENetBuffer* buffers, size_t buffer_count);
    /// Writes the proof for the datagram to `to` after its `size` bytes; false when no known program
    /// is there (the datagram is not sent).
    bool Prove_For(const ENetAddress& to, JQZ_ORVO::u8* data, size_t size);
    /// Checks the datagram the transport just received and strips its proof: false (the datagram
    /// dropped and counted) unless it comes from a known program with its proof and came only once.
    bool Admit_Datagram();
    /// Counts things dropped and logs the counts when the last line is a second old.
    void Note_Drop(Drop_Kind kind, const std::string& from, JQZ_ORVO::u64 count = 1);
    /// Counts the datagrams the transport dropped since the last call.
    void Note_Transport_Drops();
    /// Logs the counts not logged yet when the last line is a second old.
    void Log_Drops();

    // Lobbies (Online_Matchmaking.cpp).
    std::string Lobby_Path(JQZ_ORVO::u64 lobby) const;
    std::string Lobby_Lock_Path(JQZ_ORVO::u64 lobby) const;
    bool Read_Lobby_File(JQZ_ORVO::u64 lobby, Lobby_Record& record);
    bool Is_Lobby_Live(JQZ_ORVO::u64 lobby) const;
    void Publish_Lobby(Joined_Lobby& lobby);
    void Send_Lobby_Update(const Joined_Lobby& lobby, JQZ_ORVO::u64 except);
    bool Send_Control(JQZ_ORVO::u64 user, Control_Kind kind, JQZ_ORVO::u64 lobby, JQZ_ORVO::u32 code,
                      const std::string& text);
    void On_Control(JQZ_ORVO::u64 from, const JQZ_ORVO::u8* data, size_t size);
    void Become_Owner(Joined_Lobby& lobby);
    void Remove_Member(Joined_Lobby& lobby, JQZ_ORVO::u64 user);
    void Leave_All_Lobbies();
    void Pump_Lobbies();
    /// Posts the result of join `index` and forgets the join; a failure is logged with `why`.
    void Finish_Join(size_t index, JQZ_ORVO::u32 response, const char* why = nullptr);
    bool Shares_Lobby(JQZ_ORVO::u64 user) const;

    // Statistics (Online_Stats.cpp).
    std::string Board_Path(const std::string& name) const;
};
