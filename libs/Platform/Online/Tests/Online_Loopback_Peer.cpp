// Second process of the loopback tests: takes a seat, or finds a lobby, joins it and talks to its owner.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "Core/Poll_Until.h"
#include "Online/Online_API.h"

namespace {

using JQZ_ORVO::u32;

// Runs as a child process with a role from the command line and reports through printed lines and
// its exit code. The "seat" role prints its user number and stays alive for a while; the join
// roles search for the named lobby, enter it and greet its owner. After that one role idles until
// it is killed or times out, while the other counts numbered packets until "bye", reports the
// count and leaves. Waiting always goes through a loop that runs the callbacks, without which no
// result would arrive.
struct Joiner {
    int m_enter = 0;
    int m_list = -1;
    CCallResult<Joiner, LobbyMatchList_t> m_list_result;
    CCallResult<Joiner, LobbyEnter_t> m_enter_result;
    void On_List(LobbyMatchList_t* r, bool) { m_list = (int)r->m_lobbies_matching; }
    void On_Enter(LobbyEnter_t* r, bool) { m_enter = (int)r->m_response; }
};

bool Wait(const std::function<bool()>& done, int timeout_ms)
{
    return Testing::Poll_Until(
        [&] {
            // Callbacks run before each check, so a condition sees the newest results. A condition
            // that is always false turns this into pumping for a fixed time.
            SteamAPI_RunCallbacks();
            return done();
        },
        std::chrono::milliseconds(timeout_ms));
}

bool Read_Packet(std::string& packet, CSteamID& from)
{
    u32 size = 0;
    if (!SteamNetworking()->IsP2PPacketAvailable(&size, 0))
        return false;
    // The buffer takes the size announced for the waiting packet, so the read fits it exactly.
    packet.assign(size, '\0');
    return SteamNetworking()->ReadP2PPacket(packet.data(), size, &size, &from, 0);
}

bool Send(CSteamID to, const std::string& text)
{
    return SteamNetworking()->SendP2PPacket(to, text.data(), (u32)text.size(), P2P_Send_Reliable, 0);
}

int Run_Join(bool hang)
{
    Joiner joiner;
    CSteamID lobby;
    // Search until the owner's lobby is listed with its name.
    bool found = Wait([&] {
        // Asks again only when no answer is held and no request is pending, so one listing runs at
        // a time.
        if (joiner.m_list < 0 && !joiner.m_list_result.IsActive())
            joiner.m_list_result.Set(SteamMatchmaking()->RequestLobbyList(), &joiner, &Joiner::On_List);
        if (joiner.m_list < 0)
            return false;
        for (int i = 0; i < joiner.m_list; ++i) {
            CSteamID candidate = SteamMatchmaking()->GetLobbyByIndex(i);
            if (strcmp(SteamMatchmaking()->GetLobbyData(candidate, "name"), "Loopback Lobby") == 0) {
                lobby = candidate;
                return true;
            }
        }
        // The lobby is not there yet, or has no name so far; dropping the count makes the next
        // round ask again.
        joiner.m_list = -1;
        return false;
    }, 10000);
    if (!found)
        return 2;
    joiner.m_enter_result.Set(SteamMatchmaking()->JoinLobby(lobby), &joiner, &Joiner::On_Enter);
    if (!Wait([&] { return joiner.m_enter != 0; }, 10000) || joiner.m_enter != Lobby_Enter_Success)
        return 3;
    CSteamID owner = SteamMatchmaking()->GetLobbyOwner(lobby);
    if (SteamMatchmaking()->GetNumLobbyMembers(lobby) != 2 || !Send(owner, "join"))
        return 4;
    printf("joined\n");
    // Output to a pipe is buffered, and the parent waits for this line before it goes on.
    fflush(stdout);
    if (hang) {
        Wait([] { return false; }, 30000);
        return 0;
    }
    int expected = 0;
    bool bye = false;
    std::string packet;
    CSteamID from;
    if (!Wait([&] {
            while (Read_Packet(packet, from)) {
                // A packet from anyone else ends the wait early, and the check after the loop
                // turns it into exit code 5.
                if (from != owner)
                    return true;
                if (packet == "bye")
                    bye = true;
                else if (packet == "data " + std::to_string(expected))
                    ++expected;
            }
            return bye;
        }, 10000) || from != owner)
        return 5;
    Send(owner, "got " + std::to_string(expected));
    SteamMatchmaking()->LeaveLobby(lobby);
    SteamNetworking()->CloseP2PSessionWithUser(owner);
    // Keeps pumping briefly so the last message and the leave can go out before shutdown.
    Wait([] { return false; }, 300);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 64;
    std::string role = argv[1];
    if (!SteamAPI_Init())
        return 65;
    int code = 0;
    if (role == "seat") {
        printf("seat %llu\n", (unsigned long long)(SteamUser()->GetSteamID().ConvertToUint64() - 0x0110000100000000ull));
        fflush(stdout);
        Wait([] { return false; }, 30000);
    } else if (role == "join" || role == "join-and-hang") {
        code = Run_Join(role == "join-and-hang");
    } else {
        code = 64;
    }
    SteamAPI_Shutdown();
    return code;
}
