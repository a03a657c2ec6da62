// One user's online platform state; the accessors and SteamAPI_* calls act on the current context.
#pragma once

#include <string>

#include "Base/Types.h"
#include "Online/Online_API.h"

/// Where a context keeps its files and who its user is.
struct Online_Config {
    /// Folder shared by the processes of this machine: seats, users, lobbies, invitations.
    std::string m_rendezvous_dir;
    /// The game's preference folder (ends with '/'): remote storage, statistics, leaderboards.
    std::string m_pref_dir;
    /// Display name; empty gives "Player N".
    std::string m_persona;
    /// Game language reported to the game; empty lets the game use the system language.
    std::string m_language;
    /// Address the transport binds and others connect to; loopback unless opened to the LAN.
    std::string m_bind_address = "127.0.0.1";
    /// Answer of `BLoggedOn`.
    bool m_logged_on = true;
    /// Answer of `GetAppID`.
    JQZ_ORVO::u32 m_app_id = 1;
    /// Answer of `GetUserRestrictions`.
    JQZ_ORVO::u32 m_restrictions = 0;
    /// A link silent this long is dropped (milliseconds).
    JQZ_ORVO::u32 m_link_timeout_ms = 10000;
    /// A join without an answer fails after this long (milliseconds).
    JQZ_ORVO::u32 m_join_timeout_ms = 10000;
    /// The build a joiner names and a lobby's owner must share: co-op steps in lock-step, and the
    /// 32-bit and 64-bit programs do not compute alike (Debian's i386 Box2D is x87 code).
    std::string m_build = Online_Build_Identity();
    /// Faults injected into received peer packets, for tests: unreliable packets lost (percent),
    /// every packet held back (milliseconds), unreliable packets overtaken (percent), the seed.
    JQZ_ORVO::u32 m_fault_loss_percent = 0;
    JQZ_ORVO::u32 m_fault_delay_ms = 0;
    JQZ_ORVO::u32 m_fault_reorder_percent = 0;
    JQZ_ORVO::u32 m_fault_seed = 1;

    /// This program's build: the identity the game gave Set_Program_Build_Identity, else the
    /// game's name and the architecture it was built for.
    static std::string Online_Build_Identity();
    /// The game names its whole build (commit, data, libraries) before the first context is made;
    /// every later config takes it as its m_build.
    static void Set_Program_Build_Identity(const std::string& build);

    /// Defaults, changed by the TESSERY_ONLINE_* environment variables (TESSERY_ONLINE_BUILD names
    /// another build, for tests of a mismatched peer; TESSERY_ONLINE_LOSS, _DELAY_MS, _REORDER and
    /// _FAULT_SEED inject faults).
    static Online_Config From_Environment();
};

struct Online_Backend;

/// All state of one user: seat, files, transport, lobbies, sessions and pending callbacks.
class Online_Context {
public:
    /// Takes a free seat and opens the transport; `Is_Ready` tells whether that worked.
    explicit Online_Context(const Online_Config& config);
    /// Leaves lobbies, closes links, frees the seat; registrations stay but receive nothing.
    ~Online_Context();
    Online_Context(const Online_Context&) = delete;
    Online_Context& operator=(const Online_Context&) = delete;

    /// True when the seat and the transport are usable.
    bool Is_Ready() const;
    /// The user id of this context's seat (invalid when not ready).
    CSteamID Get_User_Id() const;
    /// The seat number (-1 when not ready).
    int Get_Seat() const;
    /// Port of the transport (0 when not ready).
    JQZ_ORVO::u16 Get_Port() const;

    /// Makes this the context of the accessors and SteamAPI_* calls.
    void Make_Current();
    /// The current context, or null.
    static Online_Context* Get_Current();
    /// Makes no context current.
    static void Clear_Current();

    /// Test hook: posts overlay record 331 with the given active flag.
    void Post_Overlay_Activated(bool active);
    /// Test hook: remote-storage writes fail after `bytes` bytes (negative: never).
    void Set_Write_Fault_After(long long bytes);
    /// Test hook: remote-storage reads hand back at most `bytes` bytes (negative: all).
    void Set_Read_Limit(long long bytes);

    /// The internals (backend-private).
    Online_Backend& Backend() { return *m_backend; }

private:
    Online_Backend* m_backend;
};

/// Makes a context current for a scope, then restores the previous one.
class Online_Context_Scope {
public:
    explicit Online_Context_Scope(Online_Context& context) : m_previous(Online_Context::Get_Current())
    {
        context.Make_Current();
    }
    ~Online_Context_Scope()
    {
        if (m_previous != nullptr)
            m_previous->Make_Current();
        else
            Online_Context::Clear_Current();
    }
    Online_Context_Scope(const Online_Context_Scope&) = delete;
    Online_Context_Scope& operator=(const Online_Context_Scope&) = delete;

private:
    Online_Context* m_previous;
};
