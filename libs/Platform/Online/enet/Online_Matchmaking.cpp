// Lobbies: owner-written files in the rendezvous folder, join and leave over the control channel.
#include "Online_Backend.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <unistd.h>

#include "Online_Files.h"

using namespace JQZ_ORVO;

namespace {

u64 Wall_Clock_Ns()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
}

void Put_U32(std::string& out, u32 value)
{
    for (int i = 0; i < 4; ++i)
        out += (char)((value >> (8 * i)) & 0xFF);
}

void Put_U64(std::string& out, u64 value)
{
    for (int i = 0; i < 8; ++i)
        out += (char)((value >> (8 * i)) & 0xFF);
}

u64 Get_Le(const u8* data, int bytes)
{
    u64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[i];
    return value;
}

/// A peer's text as a log line may show it: at most 64 characters, anything unprintable as '?'.
// A peer's text for the log: whole up to the length of any real build identity (the part that
// differs may be its last), longer ones cut and marked.
std::string Printable(const std::string& text)
{
    constexpr size_t Longest = 400;
    std::string out = text.substr(0, Longest);
    for (char& c : out)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    if (text.size() > Longest)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace

std::string Online_Backend::Lobby_Path(u64 lobby) const { return Rendezvous("lobbies/" + Online_Files::Id_Name(lobby)); }
std::string Online_Backend::Lobby_Lock_Path(u64 lobby) const { return Lobby_Path(lobby) + ".lock"; }

bool Online_Backend::Read_Lobby_File(u64 lobby, Lobby_Record& record)
{
    std::string text, reason;
    if (!Online_Files::Read_File(Lobby_Path(lobby), text, k_lobby_max_text))
        return false;
    if (!Lobby_From_Text(text, record, reason) || record.m_id != lobby) {
        Log(1, "Online: ignored lobby %llu: %s.", (unsigned long long)lobby,
            reason.empty() ? "wrong id" : reason.c_str());
        return false;
    }
    return true;
}

bool Online_Backend::Is_Lobby_Live(u64 lobby) const { return Online_Files::Is_Locked(Lobby_Lock_Path(lobby)); }

bool Online_Backend::Shares_Lobby(u64 user) const
{
    for (const auto& entry : m_lobbies)
        if (entry.second.m_record.Has_Member(user))
            return true;
    return false;
}

void Online_Backend::Publish_Lobby(Joined_Lobby& lobby)
{
    if (lobby.m_lock_fd < 0)
        return;
    std::string text = Lobby_To_Text(lobby.m_record);
    lobby.m_published = Online_Files::Write_File_Atomic(Lobby_Path(lobby.m_record.m_id), text.data(), text.size());
    if (!lobby.m_published)
        Log(1, "Online: cannot write lobby %llu.", (unsigned long long)lobby.m_record.m_id);
}

bool Online_Backend::Send_Control(u64 user, Control_Kind kind, u64 lobby, u32 code, const std::string& text)
{
    std::string message;
    message += (char)kind;
    message.append(3, '\0');
    Put_U64(message, lobby);
    Put_U32(message, code);
    message += text;
    return Send_On_Link(user, 1, message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
}

void Online_Backend::Send_Lobby_Update(const Joined_Lobby& lobby, u64 except)
{
    std::string text = Lobby_To_Text(lobby.m_record);
    for (u64 member : lobby.m_record.m_members)
        if (member != m_user && member != except)
            Send_Control(member, Control_Update, lobby.m_record.m_id, 0, text);
}

void Online_Backend::Become_Owner(Joined_Lobby& lobby)
{
    lobby.m_record.m_owner = m_user;
    if (lobby.m_lock_fd < 0)
        lobby.m_lock_fd = Online_Files::Try_Lock(Lobby_Lock_Path(lobby.m_record.m_id));
    // Without the lock yet (the old owner still holds it) the next pump tries again.
    Publish_Lobby(lobby);
}

void Online_Backend::Remove_Member(Joined_Lobby& lobby, u64 user)
{
    if (!lobby.m_record.Remove_Member(user))
        return;
    Publish_Lobby(lobby);
    Send_Lobby_Update(lobby, 0);
}

void Online_Backend::Finish_Join(size_t index, u32 response, const char* why)
{
    if (response != Lobby_Enter_Success) {
        static const char* const texts[] = {"", "", "it does not exist", "not allowed", "it is full", "an error"};
        Log(1, "Online: joining lobby %llu failed: %s.", (unsigned long long)m_joins[index].m_lobby,
            why != nullptr ? why : response < 6 ? texts[response] : "an error");
    }
    LobbyEnter_t record{};
    record.m_lobby = m_joins[index].m_lobby;
    record.m_response = response;
    Post(LobbyEnter_t::Callback_Id, m_joins[index].m_call, &record, sizeof(record));
    m_joins.erase(m_joins.begin() + (long)index);
}

void Online_Backend::On_Control(u64 from, const u8* data, size_t size)
{
    if (size < k_control_header || size - k_control_header > k_lobby_max_text) {
        Note_Drop(Drop_Bad_Control, "user " + std::to_string(from));
        return;
    }
    u8 kind = data[0];
    u64 lobby_id = Get_Le(data + 4, 8);
    u32 code = (u32)Get_Le(data + 12, 4);
    std::string text(reinterpret_cast<const char*>(data) + k_control_header, size - k_control_header);
    auto it = m_lobbies.find(lobby_id);
    bool owned = it != m_lobbies.end() && it->second.m_record.m_owner == m_user;

    switch (kind) {
    case Control_Join: {
        u32 response = Lobby_Enter_Success;
        if (!owned || it->second.m_lock_fd < 0) {
            response = Lobby_Enter_Doesnt_Exist;
        } else if (text != m_config.m_build) {
            // Lock-step co-op needs the same program on both machines.
            Log(1, "Online: refused a join from %llu: it runs build \"%s\", this program \"%s\".",
                (unsigned long long)from, Printable(text).c_str(), m_config.m_build.c_str());
            Send_Control(from, Control_Enter, lobby_id, Lobby_Enter_Not_Allowed, m_config.m_build);
            break;
        } else if (!it->second.m_record.Has_Member(from)) {
            if (it->second.m_record.m_members.size() >= it->second.m_record.m_limit) {
                response = Lobby_Enter_Full;
            } else {
                // Listed before the joiner hears of it, so both sides see two members.
                it->second.m_record.m_members.push_back(from);
                Publish_Lobby(it->second);
                Send_Lobby_Update(it->second, from);
            }
        }
        Send_Control(from, Control_Enter, lobby_id, response,
                     response == Lobby_Enter_Success ? Lobby_To_Text(it->second.m_record) : std::string());
        break;
    }
    case Control_Enter: {
        size_t index = 0;
        while (index < m_joins.size() && !(m_joins[index].m_lobby == lobby_id && m_joins[index].m_owner == from))
            ++index;
        if (index == m_joins.size()) {
            Note_Drop(Drop_Bad_Control, "user " + std::to_string(from));
            return;
        }
        if (code != Lobby_Enter_Success) {
            if (code == Lobby_Enter_Not_Allowed && !text.empty() && text != m_config.m_build) {
                const std::string why = "its owner runs build \"" + Printable(text) + "\", this program \"" +
                                        m_config.m_build + "\" (co-op needs the same build on both machines)";
                Finish_Join(index, code, why.c_str());
                return;
            }
            Finish_Join(index, code >= Lobby_Enter_Doesnt_Exist && code <= Lobby_Enter_Error ? code : Lobby_Enter_Error);
            return;
        }
        Lobby_Record record;
        std::string reason;
        if (!Lobby_From_Text(text, record, reason) || record.m_id != lobby_id || record.m_owner != from ||
            !record.Has_Member(m_user)) {
            Log(1, "Online: refused a lobby answer from %llu: %s.", (unsigned long long)from,
                reason.empty() ? "inconsistent" : reason.c_str());
            Finish_Join(index, Lobby_Enter_Error, "its owner's answer was refused");
            return;
        }
        Joined_Lobby joined;
        joined.m_record = record;
        m_lobbies[lobby_id] = joined;
        Finish_Join(index, Lobby_Enter_Success);
        break;
    }
    case Control_Update: {
        if (it == m_lobbies.end() || it->second.m_record.m_owner != from)
            return;
        Lobby_Record record;
        std::string reason;
        if (!Lobby_From_Text(text, record, reason) || record.m_id != lobby_id) {
            Log(1, "Online: refused a lobby update from %llu: %s.", (unsigned long long)from,
                reason.empty() ? "wrong id" : reason.c_str());
            return;
        }
        if (!record.Has_Member(m_user)) {
            m_lobbies.erase(it);
            return;
        }
        it->second.m_record = record;
        if (record.m_owner == m_user)
            Become_Owner(it->second);
        LobbyDataUpdate_t update{};
        update.m_lobby = lobby_id;
        update.m_member = lobby_id;
        update.m_success = 1;
        Post_Callback(update);
        break;
    }
    case Control_Leave:
        if (owned)
            Remove_Member(it->second, from);
        break;
    default:
        Note_Drop(Drop_Bad_Control, "user " + std::to_string(from));
        break;
    }
}

void Online_Backend::Pump_Lobbies()
{
    u64 now = Online_Files::Now_Ms();
    for (size_t i = m_joins.size(); i-- > 0;)
        if (now >= m_joins[i].m_deadline_ms)
            Finish_Join(i, Lobby_Enter_Error, "no answer from its owner");

    for (auto& entry : m_lobbies)
        if (entry.second.m_record.m_owner == m_user && entry.second.m_lock_fd < 0)
            Become_Owner(entry.second);

    std::vector<u64> requests;
    requests.swap(m_data_requests);
    for (u64 lobby : requests) {
        LobbyDataUpdate_t update{};
        update.m_lobby = lobby;
        update.m_member = lobby;
        Lobby_Record record;
        if (m_lobbies.count(lobby) != 0) {
            update.m_success = 1;
        } else if (Read_Lobby_File(lobby, record) && Is_Lobby_Live(lobby)) {
            m_lobby_cache[lobby] = record;
            update.m_success = 1;
        }
        Post_Callback(update);
    }

    // A member whose program ended (its seat's lock went with it) is gone at once: the link would
    // only notice after its time-out, and until then the partner's game waits for its frames. So is
    // a user whose links all went while it held its seat, lobby or not: nothing else would tell.
    if (m_ready && now >= m_next_member_check_ms) {
        m_next_member_check_ms = now + 500;
        const auto users_gone = [this] {
            std::vector<u64> gone;
            const auto check = [&](u64 user) {
                if (user != m_user && std::find(gone.begin(), gone.end(), user) == gone.end() && !Is_User_Live(user))
                    gone.push_back(user);
            };
            for (const auto& entry : m_lobbies)
                for (u64 member : entry.second.m_record.m_members)
                    check(member);
            for (u64 user : m_held_users)
                check(user);
            return gone;
        };
        std::vector<u64> gone = users_gone();
        if (!gone.empty()) {
            // A program frees its seat only after its last packets left (its goodbye, its leaving
            // the lobby), so they wait in the socket by now: read first, or dropping its links
            // would drop them unread.
            Pump_Transport();
            gone = users_gone();
        }
        for (u64 user : gone) {
            Log(1, "Online: user %llu left: its seat is free.", (unsigned long long)user);
            // Its links lead nowhere now: dropped without waiting for an answer.
            for (size_t i = m_links.size(); i-- > 0;) {
                Online_Link* link = m_links[i];
                if (link->m_user != user)
                    continue;
                if (link->m_peer != nullptr) {
                    link->m_peer->data = nullptr;
                    enet_peer_reset(link->m_peer);
                }
                Delete_Link(link);
            }
            On_User_Gone(user);
        }
    }

    if (m_ready && now >= m_next_invite_check_ms) {
        m_next_invite_check_ms = now + 200;
        std::string path = Rendezvous("invites/" + Online_Files::Id_Name(m_user)), text;
        if (Online_Files::Read_File(path, text, 4096)) {
            unlink(path.c_str());
            auto lines = Split_Records(text);
            u64 lobby = 0, from = 0;
            bool valid = !lines.empty() && lines[0].size() == 2 && lines[0][0] == "tessery-invite" && lines[0][1] == "1";
            for (size_t i = 1; valid && i < lines.size(); ++i) {
                u64 value = 0;
                valid = lines[i].size() == 2 && Online_Files::Parse_U64(lines[i][1], value);
                if (valid && lines[i][0] == "lobby")
                    lobby = value;
                else if (valid && lines[i][0] == "from")
                    from = value;
            }
            if (valid && lobby != 0 && from != 0) {
                GameLobbyJoinRequested_t record{};
                record.m_lobby = CSteamID(lobby);
                record.m_friend = CSteamID(from);
                Post_Callback(record);
            } else {
                Log(1, "Online: ignored a malformed invitation.");
            }
        }
    }
}

void Online_Backend::Leave_All_Lobbies()
{
    std::vector<u64> ids;
    for (const auto& entry : m_lobbies)
        ids.push_back(entry.first);
    for (u64 id : ids)
        m_matchmaking_api.LeaveLobby(CSteamID(id));
    if (m_host != nullptr)
        enet_host_flush(m_host);
}

// ---- Matchmaking interface ----

SteamAPICall_t Online_Matchmaking_Impl::CreateLobby(Lobby_Type type, int max_members)
{
    LobbyCreated_t result{};
    result.m_result = Online_Result_Fail;
    if (!b->m_ready || !b->m_config.m_logged_on || (u32)type > 3 || max_members < 1 ||
        (u32)max_members > k_lobby_max_members)
        return b->Post_Result(result);
    u64 id = 0;
    int lock_fd = -1;
    for (int attempt = 0; attempt < 1000 && lock_fd < 0; ++attempt) {
        // Random, as a service's lobby ids are: a session's seed is drawn from its lobby's id.
        const u64 bits = ((u64)Online_Random_Seed() << 16) ^ (u64)Online_Random_Seed();
        id = k_lobby_id_base | (bits & 0xFFFFFFFFFFFFull);
        if ((id & 0xFFFFFFFFull) == 0)
            continue;
        if (access(b->Lobby_Path(id).c_str(), F_OK) == 0 || access(b->Lobby_Lock_Path(id).c_str(), F_OK) == 0)
            continue;
        lock_fd = Online_Files::Try_Lock(b->Lobby_Lock_Path(id));
    }
    if (lock_fd < 0)
        return b->Post_Result(result);
    Joined_Lobby lobby;
    lobby.m_lock_fd = lock_fd;
    lobby.m_record.m_id = id;
    lobby.m_record.m_owner = b->m_user;
    lobby.m_record.m_type = (u32)type;
    lobby.m_record.m_limit = (u32)max_members;
    lobby.m_record.m_created = Wall_Clock_Ns();
    lobby.m_record.m_members.push_back(b->m_user);
    b->Publish_Lobby(lobby);
    if (!lobby.m_published) {
        unlink(b->Lobby_Lock_Path(id).c_str());
        Online_Files::Unlock(lock_fd);
        return b->Post_Result(result);
    }
    b->m_lobbies[id] = lobby;
    result.m_result = Online_Result_OK;
    result.m_lobby = id;
    return b->Post_Result(result);
}

SteamAPICall_t Online_Matchmaking_Impl::RequestLobbyList()
{
    b->m_lobby_list.clear();
    b->m_lobby_cache.clear();
    std::vector<Lobby_Record> found;
    if (DIR* dir = b->m_ready ? opendir(b->Rendezvous("lobbies").c_str()) : nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() != 16 || name.find_first_not_of("0123456789abcdef") != std::string::npos)
                continue;
            u64 id = strtoull(name.c_str(), nullptr, 16);
            Lobby_Record record;
            if (!b->Is_Lobby_Live(id)) {
                // The owner is gone: clear the leftovers, holding the lock so no new owner races us.
                int fd = Online_Files::Try_Lock(b->Lobby_Lock_Path(id));
                if (fd >= 0) {
                    unlink(b->Lobby_Path(id).c_str());
                    unlink(b->Lobby_Lock_Path(id).c_str());
                    Online_Files::Unlock(fd);
                }
                continue;
            }
            if (!b->Read_Lobby_File(id, record))
                continue;
            if (record.m_type != Lobby_Type_Public || record.m_members.size() >= record.m_limit)
                continue;
            found.push_back(record);
            if (found.size() >= 100)
                break;
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end(), [](const Lobby_Record& x, const Lobby_Record& y) {
        return x.m_created != y.m_created ? x.m_created < y.m_created : x.m_id < y.m_id;
    });
    for (const Lobby_Record& record : found) {
        b->m_lobby_list.push_back(record.m_id);
        b->m_lobby_cache[record.m_id] = record;
    }
    LobbyMatchList_t result{};
    result.m_lobbies_matching = (u32)b->m_lobby_list.size();
    return b->Post_Result(result);
}

CSteamID Online_Matchmaking_Impl::GetLobbyByIndex(int index)
{
    if (index < 0 || (size_t)index >= b->m_lobby_list.size())
        return CSteamID();
    return CSteamID(b->m_lobby_list[(size_t)index]);
}

SteamAPICall_t Online_Matchmaking_Impl::JoinLobby(CSteamID lobby)
{
    u64 id = lobby.ConvertToUint64();
    SteamAPICall_t call = b->New_Call();
    Pending_Join join;
    join.m_lobby = id;
    join.m_call = call;
    join.m_deadline_ms = Online_Files::Now_Ms() + b->m_config.m_join_timeout_ms;
    b->m_joins.push_back(join);
    size_t index = b->m_joins.size() - 1;
    if (b->m_lobbies.count(id) != 0) {
        b->Finish_Join(index, Lobby_Enter_Success);
        return call;
    }
    Lobby_Record record;
    if (!b->m_ready || !b->m_config.m_logged_on) {
        b->Finish_Join(index, Lobby_Enter_Error, "not logged on");
    } else if (id == 0 || !b->Is_Lobby_Live(id) || !b->Read_Lobby_File(id, record) || record.m_owner == b->m_user) {
        b->Finish_Join(index, Lobby_Enter_Doesnt_Exist);
    } else if (record.m_members.size() >= record.m_limit) {
        b->Finish_Join(index, Lobby_Enter_Full);
    } else {
        b->m_joins[index].m_owner = record.m_owner;
        if (!b->Send_Control(record.m_owner, Control_Join, id, 0, b->m_config.m_build))
            b->Finish_Join(index, Lobby_Enter_Error, "its owner cannot be reached");
    }
    return call;
}

void Online_Matchmaking_Impl::LeaveLobby(CSteamID lobby)
{
    auto it = b->m_lobbies.find(lobby.ConvertToUint64());
    if (it == b->m_lobbies.end())
        return;
    Joined_Lobby left = it->second;
    b->m_lobbies.erase(it);
    Lobby_Record& record = left.m_record;
    std::vector<u64> others = record.m_members;
    if (record.m_owner == b->m_user) {
        record.Remove_Member(b->m_user);
        if (record.m_members.empty()) {
            if (left.m_lock_fd >= 0) {
                unlink(b->Lobby_Path(record.m_id).c_str());
                unlink(b->Lobby_Lock_Path(record.m_id).c_str());
            }
        } else {
            // The first remaining member takes over; it rewrites the file once it holds the lock.
            record.m_owner = record.m_members[0];
            b->Send_Lobby_Update(left, 0);
        }
        Online_Files::Unlock(left.m_lock_fd);
    } else {
        b->Send_Control(record.m_owner, Control_Leave, record.m_id, 0, std::string());
    }
    for (u64 other : others)
        if (other != b->m_user)
            b->Release_Link_If_Unused(other);
}

int Online_Matchmaking_Impl::GetNumLobbyMembers(CSteamID lobby)
{
    auto it = b->m_lobbies.find(lobby.ConvertToUint64());
    return it == b->m_lobbies.end() ? 0 : (int)it->second.m_record.m_members.size();
}

CSteamID Online_Matchmaking_Impl::GetLobbyMemberByIndex(CSteamID lobby, int index)
{
    auto it = b->m_lobbies.find(lobby.ConvertToUint64());
    if (it == b->m_lobbies.end() || index < 0 || (size_t)index >= it->second.m_record.m_members.size())
        return CSteamID();
    return CSteamID(it->second.m_record.m_members[(size_t)index]);
}

const char* Online_Matchmaking_Impl::GetLobbyData(CSteamID lobby, const char* key)
{
    if (key == nullptr)
        return "";
    u64 id = lobby.ConvertToUint64();
    const Lobby_Record* record = nullptr;
    if (auto it = b->m_lobbies.find(id); it != b->m_lobbies.end())
        record = &it->second.m_record;
    else if (auto cached = b->m_lobby_cache.find(id); cached != b->m_lobby_cache.end())
        record = &cached->second;
    const std::string* value = record != nullptr ? record->Find_Data(key) : nullptr;
    return value != nullptr ? value->c_str() : "";
}

bool Online_Matchmaking_Impl::SetLobbyData(CSteamID lobby, const char* key, const char* value)
{
    auto it = b->m_lobbies.find(lobby.ConvertToUint64());
    if (it == b->m_lobbies.end() || it->second.m_record.m_owner != b->m_user || key == nullptr || value == nullptr)
        return false;
    if (!it->second.m_record.Set_Data(key, value))
        return false;
    b->Publish_Lobby(it->second);
    b->Send_Lobby_Update(it->second, 0);
    return true;
}

bool Online_Matchmaking_Impl::RequestLobbyData(CSteamID lobby)
{
    if (!lobby.IsValid())
        return false;
    b->m_data_requests.push_back(lobby.ConvertToUint64());
    return true;
}

CSteamID Online_Matchmaking_Impl::GetLobbyOwner(CSteamID lobby)
{
    auto it = b->m_lobbies.find(lobby.ConvertToUint64());
    return it == b->m_lobbies.end() ? CSteamID() : CSteamID(it->second.m_record.m_owner);
}
