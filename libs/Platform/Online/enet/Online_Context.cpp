// Online context: configuration, seat, published user record, callback delivery and the process calls.
#include "Online_Backend.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <unistd.h>

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include "Core/Log.h"
#include "Online_Files.h"

using namespace JQZ_ORVO;

void Online_Set_Crash_Folder(const std::string& folder);

namespace {

Online_Context* g_online_current = nullptr;
std::unique_ptr<Online_Context> g_online_process;

bool Env_U32(const char* name, u32& value)
{
    const char* text = getenv(name);
    u64 parsed = 0;
    if (text == nullptr || !Online_Files::Parse_U64(text, parsed) || parsed > 0xFFFFFFFFu)
        return false;
    value = (u32)parsed;
    return true;
}

} // namespace

Online_Config Online_Config::From_Environment()
{
    Online_Config config;
    if (const char* pref = getenv("TESSERY_ONLINE_PREF_DIR"); pref != nullptr && *pref != 0) {
        config.m_pref_dir = pref;
    } else if (char* sdl_pref = SDL_GetPrefPath("Quillometra", "Umbrane"); sdl_pref != nullptr) {
        config.m_pref_dir = sdl_pref;
        SDL_free(sdl_pref);
    }
    // Only folders of the user's own: a fixed shared path could be taken over by another user.
    if (const char* dir = getenv("TESSERY_ONLINE_DIR"); dir != nullptr && *dir != 0)
        config.m_rendezvous_dir = dir;
    else if (const char* run = getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != 0)
        config.m_rendezvous_dir = std::string(run) + "/tessery-online";
    else if (!config.m_pref_dir.empty())
        config.m_rendezvous_dir = config.m_pref_dir + "online";
    if (const char* name = getenv("TESSERY_ONLINE_NAME"))
        config.m_persona = name;
    if (const char* language = getenv("TESSERY_ONLINE_LANGUAGE"))
        config.m_language = language;
    if (const char* bind = getenv("TESSERY_ONLINE_BIND"); bind != nullptr && *bind != 0)
        config.m_bind_address = bind;
    u32 value = 0;
    if (Env_U32("TESSERY_ONLINE_LOGGED_ON", value))
        config.m_logged_on = value != 0;
    Env_U32("TESSERY_ONLINE_APP_ID", config.m_app_id);
    Env_U32("TESSERY_ONLINE_RESTRICTIONS", config.m_restrictions);
    Env_U32("TESSERY_ONLINE_LINK_TIMEOUT_MS", config.m_link_timeout_ms);
    if (const char* build = getenv("TESSERY_ONLINE_BUILD"); build != nullptr && *build != 0)
        config.m_build = build;
    Env_U32("TESSERY_ONLINE_LOSS", config.m_fault_loss_percent);
    Env_U32("TESSERY_ONLINE_DELAY_MS", config.m_fault_delay_ms);
    Env_U32("TESSERY_ONLINE_REORDER", config.m_fault_reorder_percent);
    Env_U32("TESSERY_ONLINE_FAULT_SEED", config.m_fault_seed);
    return config;
}

namespace {

std::string g_program_build;

} // namespace

void Online_Config::Set_Program_Build_Identity(const std::string& build) { g_program_build = build; }

std::string Online_Config::Online_Build_Identity()
{
    if (!g_program_build.empty())
        return g_program_build;
#if defined(__x86_64__)
    return "tessery x86_64";
#elif defined(__i386__)
    return "tessery i386";
#else
    return "tessery " + std::to_string(sizeof(void*) * 8) + "-bit";
#endif
}

Online_Backend::Online_Backend(Online_Context* owner, const Online_Config& config) : m_owner(owner), m_config(config)
{
    m_user_api.b = m_friends_api.b = m_utils_api.b = m_storage_api.b = this;
    m_stats_api.b = m_matchmaking_api.b = m_networking_api.b = this;
    if (!m_config.m_pref_dir.empty() && m_config.m_pref_dir.back() != '/')
        m_config.m_pref_dir += '/';
    if (m_config.m_pref_dir.empty())
        m_config.m_pref_dir = "./";
    Online_Set_Crash_Folder(m_config.m_pref_dir);

    // Others who could write here could plant lobbies, user records or links over our files.
    const std::string& root = m_config.m_rendezvous_dir;
    if (!Online_Files::Make_Dirs(root) || !Online_Files::Is_Private_Dir(root)) {
        Log(1, "Online: the rendezvous folder '%s' is not private to this user.", root.c_str());
        return;
    }
    const char* subdirs[] = {"seats", "users", "lobbies", "invites"};
    for (const char* sub : subdirs) {
        if (!Online_Files::Make_Dirs(Rendezvous(sub))) {
            Log(1, "Online: cannot create the rendezvous folder '%s'.", Rendezvous(sub).c_str());
            return;
        }
    }
    for (int seat = 0; seat < k_max_seats; ++seat) {
        m_seat_fd = Online_Files::Try_Lock(Seat_Lock_Path(seat));
        if (m_seat_fd >= 0) {
            m_seat = seat;
            break;
        }
    }
    if (m_seat < 0) {
        Log(1, "Online: no free seat in '%s'.", m_config.m_rendezvous_dir.c_str());
        return;
    }
    m_user = k_user_id_base + (u64)m_seat;
    m_persona = m_config.m_persona.empty() ? "Player " + std::to_string(m_seat + 1) : m_config.m_persona;
    if (m_persona.size() > 127)
        m_persona.resize(127);
    m_online_dir = m_config.m_pref_dir + "online/";
    m_user_dir = m_online_dir + Online_Files::Id_Name(m_user) + "/";
    if (!Online_Files::Make_Dirs(m_user_dir + "remote") || !Online_Files::Make_Dirs(m_online_dir + "boards")) {
        Log(1, "Online: cannot create '%s'.", m_user_dir.c_str());
        return;
    }
    // A process killed while writing a remote file leaves its temporary behind.
    if (int removed = Online_Files::Remove_Stale_Temporaries(m_user_dir + "remote/"); removed > 0)
        Log(0, "Online: removed %d unfinished remote file(s) of an earlier run.", removed);
    // Other programs know this one's messages by a key drawn from this secret, which only the
    // seat's record holds.
    if (!Make_Run_Secret(m_secret)) {
        Log(1, "Online: the kernel gave no random secret for this program's messages.");
        return;
    }
    if (!Open_Transport())
        return;
    if (!Publish_User())
        return;
    m_ready = true;
}

Online_Backend::~Online_Backend()
{
    Leave_All_Lobbies();
    Close_Transport();
    for (auto& entry : m_callbacks)
        for (CCallbackBase* callback : entry.second)
            callback->m_context = nullptr;
    for (auto& entry : m_results)
        entry.second->m_context = nullptr;
    if (m_user != 0)
        unlink(Rendezvous("users/" + Online_Files::Id_Name(m_user)).c_str());
    Online_Files::Unlock(m_seat_fd);
}

void Online_Backend::Log(int severity, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The game's hook when it installed one, else the engine log.
    if (m_hook != nullptr)
        m_hook(severity, text);
    else if (severity == 0)
        JQZ_LOG("%s", text);
    else
        JQZ_LOG_WARNING("%s", text);
}

std::string Online_Backend::Seat_Lock_Path(int seat) const { return Rendezvous("seats/" + std::to_string(seat) + ".lock"); }

bool Online_Backend::Publish_User()
{
    std::string text = "tessery-user 1\n";
    text += "id " + std::to_string(m_user) + "\n";
    text += "pid " + std::to_string((unsigned)getpid()) + "\n";
    text += "address " + Encode_Word(m_config.m_bind_address) + "\n";
    text += "port " + std::to_string(m_port) + "\n";
    text += "name " + Encode_Word(m_persona) + "\n";
    auto status = m_presence.find("status");
    text += "presence " + Encode_Word(status == m_presence.end() ? std::string() : status->second) + "\n";
    text += "secret " + m_secret.To_Hex() + "\n";
    if (!Online_Files::Write_File_Atomic(Rendezvous("users/" + Online_Files::Id_Name(m_user)), text.data(), text.size())) {
        Log(1, "Online: cannot publish the user record.");
        return false;
    }
    return true;
}

bool Online_Backend::Read_User(u64 id, User_Info& info)
{
    info = User_Info();
    std::string text;
    if (id < k_user_id_base || id >= k_user_id_base + k_max_seats ||
        !Online_Files::Read_File(Rendezvous("users/" + Online_Files::Id_Name(id)), text, 16384))
        return false;
    auto lines = Split_Records(text);
    if (lines.empty() || lines[0].size() != 2 || lines[0][0] != "tessery-user" || lines[0][1] != "1")
        return false;
    bool have_port = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto& w = lines[i];
        if (w.size() != 2)
            return false;
        u64 value = 0;
        if (w[0] == "id") {
            if (!Online_Files::Parse_U64(w[1], value) || value != id)
                return false;
            info.m_id = value;
        } else if (w[0] == "pid") {
            if (!Online_Files::Parse_U64(w[1], value) || value > 0xFFFFFFFFu)
                return false;
            info.m_pid = (u32)value;
        } else if (w[0] == "port") {
            if (!Online_Files::Parse_U64(w[1], value) || value == 0 || value > 65535)
                return false;
            info.m_port = (u16)value;
            have_port = true;
        } else if (w[0] == "address") {
            if (!Decode_Word(w[1], info.m_address) || info.m_address.size() > 64)
                return false;
        } else if (w[0] == "name") {
            if (!Decode_Word(w[1], info.m_name) || info.m_name.size() > 127)
                return false;
        } else if (w[0] == "presence") {
            if (!Decode_Word(w[1], info.m_presence) || info.m_presence.size() > 1023)
                return false;
        } else if (w[0] == "secret") {
            if (!info.m_secret.From_Hex(w[1]))
                return false;
            info.m_has_secret = true;
        }
    }
    return info.m_id == id && have_port && !info.m_address.empty();
}

bool Online_Backend::Is_User_Live(u64 id)
{
    if (id == m_user)
        return true;
    if (id < k_user_id_base || id >= k_user_id_base + k_max_seats)
        return false;
    return Online_Files::Is_Locked(Seat_Lock_Path((int)(id - k_user_id_base)));
}

std::vector<u64> Online_Backend::Live_Users()
{
    std::vector<u64> users;
    for (int seat = 0; seat < k_max_seats; ++seat) {
        u64 id = k_user_id_base + (u64)seat;
        User_Info info;
        if (id != m_user && Is_User_Live(id) && Read_User(id, info))
            users.push_back(id);
    }
    return users;
}

void Online_Backend::Post(int id, SteamAPICall_t call, const void* record, size_t size, bool io_failure,
                          SteamLeaderboardEntries_t entries)
{
    Queued_Record queued;
    queued.m_id = id;
    queued.m_call = call;
    queued.m_io_failure = io_failure;
    queued.m_payload.assign(static_cast<const char*>(record), size);
    queued.m_entries = entries;
    m_queue.push_back(std::move(queued));
}

void Online_Backend::Run_Callbacks()
{
    // A handler that pumps again (a wait loop) must not deliver records out of order.
    if (m_dispatching)
        return;
    Pump_Transport();
    Pump_Lobbies();
    m_dispatching = true;
    // Records posted by handlers wait for the next call.
    size_t count = m_queue.size();
    for (size_t i = 0; i < count && !m_queue.empty(); ++i) {
        Queued_Record record = std::move(m_queue.front());
        m_queue.pop_front();
        Deliver(record);
        if (record.m_entries != 0)
            m_downloads.erase(record.m_entries);
    }
    m_dispatching = false;
}

void Online_Backend::Deliver(Queued_Record& record)
{
    // The payload is copied to aligned storage: handlers read it as the record type.
    alignas(8) char storage[k_max_record];
    if (record.m_payload.size() > sizeof(storage))
        return;
    memcpy(storage, record.m_payload.data(), record.m_payload.size());
    if (record.m_call != 0) {
        auto it = m_results.find(record.m_call);
        if (it == m_results.end())
            return; // unbound: dropped
        CCallbackBase* target = it->second;
        m_results.erase(it);
        target->m_context = nullptr;
        target->Run(storage, record.m_io_failure, record.m_call);
        return;
    }
    auto it = m_callbacks.find(record.m_id);
    if (it == m_callbacks.end())
        return;
    std::vector<CCallbackBase*> targets = it->second;
    for (CCallbackBase* target : targets) {
        // A handler may unregister the ones after it.
        auto& live = m_callbacks[record.m_id];
        if (std::find(live.begin(), live.end(), target) == live.end())
            continue;
        target->Run(storage);
    }
}

// ---- Online_Context ----

Online_Context::Online_Context(const Online_Config& config) : m_backend(new Online_Backend(this, config)) {}

Online_Context::~Online_Context()
{
    if (g_online_current == this)
        g_online_current = nullptr;
    delete m_backend;
}

bool Online_Context::Is_Ready() const { return m_backend->m_ready; }
CSteamID Online_Context::Get_User_Id() const { return CSteamID(m_backend->m_ready ? m_backend->m_user : 0); }
int Online_Context::Get_Seat() const { return m_backend->m_ready ? m_backend->m_seat : -1; }
u16 Online_Context::Get_Port() const { return m_backend->m_port; }
void Online_Context::Make_Current() { g_online_current = this; }
Online_Context* Online_Context::Get_Current() { return g_online_current; }
void Online_Context::Clear_Current() { g_online_current = nullptr; }

void Online_Context::Post_Overlay_Activated(bool active)
{
    GameOverlayActivated_t record{};
    record.m_active = active ? 1 : 0;
    m_backend->Post_Callback(record);
}

void Online_Context::Set_Write_Fault_After(long long bytes) { m_backend->m_write_fault_after = bytes; }

void Online_Context::Set_Read_Limit(long long bytes) { m_backend->m_read_limit = bytes; }

// ---- Registrations ----

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callback_id)
{
    if (callback == nullptr || g_online_current == nullptr)
        return;
    if (callback->m_context != nullptr)
        SteamAPI_UnregisterCallback(callback);
    Online_Backend& b = g_online_current->Backend();
    b.m_callbacks[callback_id].push_back(callback);
    callback->m_context = g_online_current;
    callback->m_callback_id = callback_id;
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    if (callback == nullptr || callback->m_context == nullptr)
        return;
    auto& list = callback->m_context->Backend().m_callbacks[callback->m_callback_id];
    list.erase(std::remove(list.begin(), list.end(), callback), list.end());
    callback->m_context = nullptr;
    callback->m_callback_id = 0;
}

void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (callback == nullptr || call == 0 || g_online_current == nullptr)
        return;
    Online_Backend& b = g_online_current->Backend();
    auto it = b.m_results.find(call);
    if (it != b.m_results.end())
        it->second->m_context = nullptr;
    b.m_results[call] = callback;
    callback->m_context = g_online_current;
}

void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (callback == nullptr || callback->m_context == nullptr)
        return;
    auto& results = callback->m_context->Backend().m_results;
    auto it = results.find(call);
    if (it != results.end() && it->second == callback)
        results.erase(it);
    callback->m_context = nullptr;
}

// ---- Process calls ----

bool SteamAPI_Init()
{
    if (g_online_current != nullptr)
        return g_online_current->Is_Ready();
    // A failed start still gives a context (logged off, no transport): callers may use the accessors.
    g_online_process = std::make_unique<Online_Context>(Online_Config::From_Environment());
    g_online_process->Make_Current();
    return g_online_process->Is_Ready();
}

void SteamAPI_Shutdown()
{
    if (g_online_process != nullptr && g_online_current == g_online_process.get())
        g_online_current = nullptr;
    g_online_process.reset();
}

void SteamAPI_RunCallbacks()
{
    if (g_online_current != nullptr)
        g_online_current->Backend().Run_Callbacks();
}

ISteamUser* SteamUser() { return g_online_current ? &g_online_current->Backend().m_user_api : nullptr; }
ISteamFriends* SteamFriends() { return g_online_current ? &g_online_current->Backend().m_friends_api : nullptr; }
ISteamUtils* SteamUtils() { return g_online_current ? &g_online_current->Backend().m_utils_api : nullptr; }
ISteamApps* SteamApps() { return g_online_current ? &g_online_current->Backend().m_utils_api : nullptr; }
ISteamClient* SteamClient() { return g_online_current ? &g_online_current->Backend().m_utils_api : nullptr; }
ISteamRemoteStorage* SteamRemoteStorage()
{
    return g_online_current ? &g_online_current->Backend().m_storage_api : nullptr;
}
ISteamUserStats* SteamUserStats() { return g_online_current ? &g_online_current->Backend().m_stats_api : nullptr; }
ISteamMatchmaking* SteamMatchmaking()
{
    return g_online_current ? &g_online_current->Backend().m_matchmaking_api : nullptr;
}
ISteamNetworking* SteamNetworking()
{
    return g_online_current ? &g_online_current->Backend().m_networking_api : nullptr;
}

// ---- User, friends, utilities ----

bool Online_User_Impl::BLoggedOn() { return b->m_ready && b->m_config.m_logged_on; }
CSteamID Online_User_Impl::GetSteamID() { return CSteamID(b->m_ready ? b->m_user : 0); }

const char* Online_Friends_Impl::GetPersonaName() { return b->m_persona.c_str(); }
u32 Online_Friends_Impl::GetUserRestrictions() { return b->m_config.m_restrictions; }

int Online_Friends_Impl::GetFriendCount(int flags)
{
    // Friends are the other users of this machine; nobody is blocked.
    if ((flags & Friend_Flag_All) == Friend_Flag_Blocked)
        return 0;
    b->m_friends = b->Live_Users();
    return (int)b->m_friends.size();
}

CSteamID Online_Friends_Impl::GetFriendByIndex(int index, int flags)
{
    if ((flags & Friend_Flag_All) == Friend_Flag_Blocked || index < 0 || (size_t)index >= b->m_friends.size())
        return CSteamID();
    return CSteamID(b->m_friends[(size_t)index]);
}

const char* Online_Friends_Impl::GetFriendPersonaName(CSteamID user)
{
    u64 id = user.ConvertToUint64();
    if (id == b->m_user)
        return b->m_persona.c_str();
    User_Info info;
    std::string& name = b->m_names[id];
    if (b->Read_User(id, info))
        name = info.m_name;
    return name.c_str();
}

int Online_Friends_Impl::GetFriendPersonaState(CSteamID user)
{
    return b->Is_User_Live(user.ConvertToUint64()) ? Persona_State_Online : Persona_State_Offline;
}

bool Online_Friends_Impl::SetRichPresence(const char* key, const char* value)
{
    if (key == nullptr || *key == 0 || strlen(key) > 64 || (value != nullptr && strlen(value) > 1023))
        return false;
    if (value == nullptr || *value == 0)
        b->m_presence.erase(key);
    else
        b->m_presence[key] = value;
    return !b->m_ready || b->Publish_User();
}

void Online_Friends_Impl::ActivateGameOverlayInviteDialog(CSteamID lobby)
{
    // No overlay: every other user of this machine gets the invitation.
    u64 id = lobby.ConvertToUint64();
    std::string text = "tessery-invite 1\nlobby " + std::to_string(id) + "\nfrom " + std::to_string(b->m_user) + "\n";
    int sent = 0;
    for (u64 user : b->Live_Users()) {
        if (Online_Files::Write_File_Atomic(b->Rendezvous("invites/" + Online_Files::Id_Name(user)), text.data(),
                                            text.size()))
            ++sent;
    }
    b->Log(0, "Online: invited %d user(s); to join from a command line: +connect_lobby %llu", sent,
           (unsigned long long)id);
}

void Online_Friends_Impl::ActivateGameOverlayToUser(const char* dialog, CSteamID user)
{
    b->Log(0, "Online: no overlay for page '%s' of user %llu.", dialog ? dialog : "",
           (unsigned long long)user.ConvertToUint64());
}

void Online_Utils_Impl::SetOverlayNotificationPosition(int) {}
u32 Online_Utils_Impl::GetAppID() { return b->m_config.m_app_id; }
u32 Online_Utils_Impl::GetServerRealTime() { return (u32)time(nullptr); }
const char* Online_Utils_Impl::GetCurrentGameLanguage() { return b->m_config.m_language.c_str(); }
void Online_Utils_Impl::SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) { b->m_hook = hook; }
