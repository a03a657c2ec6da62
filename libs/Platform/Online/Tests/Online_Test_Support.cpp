// Shared fixture of the online layer tests.
#include "Online_Test_Support.h"
#include "Core/Child_Command.h"
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "enet/Online_Backend.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

void Online_Test::SetUp()
{
    m_root = Testing::Make_Scratch_Folder("tessery-online-test-");
    ASSERT_FALSE(m_root.empty());
    m_rendezvous = m_root + "/rendezvous";
    m_pref = m_root + "/pref/";
}

void Online_Test::TearDown()
{
    Online_Context::Clear_Current();
    Testing::Remove_Tree(m_root);
}

Online_Config Online_Test::Make_Config() const
{
    Online_Config config;
    config.m_rendezvous_dir = m_rendezvous;
    config.m_pref_dir = m_pref;
    config.m_link_timeout_ms = m_link_timeout_ms;
    config.m_join_timeout_ms = 3000;
    return config;
}

std::unique_ptr<Online_Context> Online_Test::Make_Context()
{
    auto context = std::make_unique<Online_Context>(Make_Config());
    EXPECT_TRUE(context->Is_Ready());
    return context;
}

bool Online_Test::Pump_Until(const std::vector<Online_Context*>& contexts, const std::function<bool()>& done,
                             int timeout_ms)
{
    return Testing::Poll_Until(
        [&] {
            for (Online_Context* context : contexts) {
                Online_Context_Scope scope(*context);
                SteamAPI_RunCallbacks();
            }
            return done();
        },
        std::chrono::milliseconds(timeout_ms));
}

void Online_Test::Pump_For(const std::vector<Online_Context*>& contexts, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Pump_Until(contexts, [&] { return std::chrono::steady_clock::now() > deadline; }, ms + 1000);
}

void Online_Pair_Test::SetUp()
{
    Online_Test::SetUp();
    m_a = Make_Context();
    m_b = Make_Context();
}

void Online_Pair_Test::TearDown()
{
    m_b.reset();
    m_a.reset();
    Online_Test::TearDown();
}

bool Online_Pair_Test::Send(Online_Context& from, Online_Context& to, const std::string& text, P2P_Send send)
{
    Online_Context_Scope scope(from);
    return SteamNetworking()->SendP2PPacket(to.Get_User_Id(), text.data(), (JQZ_ORVO::u32)text.size(), send, 0);
}

std::vector<std::string> Online_Pair_Test::Drain(Online_Context& context)
{
    std::vector<std::string> texts;
    for (std::pair<CSteamID, std::string>& packet : Drain_With_Senders(context))
        texts.push_back(std::move(packet.second));
    return texts;
}

std::vector<std::pair<CSteamID, std::string>> Online_Pair_Test::Drain_With_Senders(Online_Context& context)
{
    Online_Context_Scope scope(context);
    std::vector<std::pair<CSteamID, std::string>> packets;
    JQZ_ORVO::u32 size = 0;
    while (SteamNetworking()->IsP2PPacketAvailable(&size, 0)) {
        std::string data(size, '\0');
        JQZ_ORVO::u32 read = 0;
        CSteamID from;
        if (!SteamNetworking()->ReadP2PPacket(data.data(), size, &read, &from, 0))
            break;
        data.resize(read);
        packets.emplace_back(from, std::move(data));
    }
    return packets;
}

void Online_Pair_Test::Link_Both_Ways()
{
    ASSERT_TRUE(Send(*m_a, *m_b, "hello"));
    ASSERT_TRUE(Send(*m_b, *m_a, "welcome"));
    size_t at_a = 0, at_b = 0;
    ASSERT_TRUE(Pump_Until(Both(), [&] {
        at_a += Drain(*m_a).size();
        at_b += Drain(*m_b).size();
        return at_a == 1 && at_b == 1;
    }));
}

namespace {

// The lobby calls' answers: the lobby made (1 on failure) and b's entry.
struct Lobby_Calls {
    JQZ_ORVO::u64 m_created = 0;
    int m_entered = 0;
    CCallResult<Lobby_Calls, LobbyCreated_t> m_create;
    CCallResult<Lobby_Calls, LobbyEnter_t> m_join;
    void On_Created(LobbyCreated_t* result, bool) { m_created = result->m_result == Online_Result_OK ? result->m_lobby : 1; }
    void On_Entered(LobbyEnter_t* result, bool) { m_entered = (int)result->m_response; }
};

} // namespace

void Online_Pair_Test::Open_Lobby_Of_Two(CSteamID& lobby)
{
    Lobby_Calls calls;
    {
        Online_Context_Scope scope(*m_a);
        calls.m_create.Set(SteamMatchmaking()->CreateLobby(Lobby_Type_Public, 2), &calls, &Lobby_Calls::On_Created);
    }
    ASSERT_TRUE(Pump_Until({m_a.get()}, [&] { return calls.m_created != 0; }));
    ASSERT_NE(1u, calls.m_created);
    lobby = CSteamID(calls.m_created);
    {
        Online_Context_Scope scope(*m_b);
        calls.m_join.Set(SteamMatchmaking()->JoinLobby(lobby), &calls, &Lobby_Calls::On_Entered);
    }
    ASSERT_TRUE(Pump_Until(Both(), [&] { return calls.m_entered != 0; }));
    ASSERT_EQ(Lobby_Enter_Success, calls.m_entered);
}

bool Online_Pair_Test::Linked(Online_Context& context, Online_Context& other)
{
    for (const Online_Link* link : context.Backend().m_links)
        if (link->m_user == other.Get_User_Id().ConvertToUint64() && link->m_connected)
            return true;
    return false;
}

void Online_Pair_Test::Stop_B_Until_A_Dropped_Its_Links()
{
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(Pump_Until({m_a.get()}, [&] { return !Linked(*m_a, *m_b); }));
    const auto away = std::chrono::milliseconds(Make_Config().m_link_timeout_ms);
    Pump_Until({m_a.get()}, [&] { return std::chrono::steady_clock::now() - stopped > away; });
}

::testing::AssertionResult Online_Pair_Test::Each_Hears_The_Other()
{
    bool a_heard = false, b_heard = false;
    const bool heard = Pump_Until(Both(), [&] {
        Send(*m_a, *m_b, "a", P2P_Send_Unreliable_No_Delay);
        Send(*m_b, *m_a, "b", P2P_Send_Unreliable_No_Delay);
        a_heard = a_heard || !Drain(*m_a).empty();
        b_heard = b_heard || !Drain(*m_b).empty();
        return a_heard && b_heard;
    });
    if (heard)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a heard b: " << a_heard << ", b heard a: " << b_heard;
}

Peer_Process::Peer_Process(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> argv_text = Testing::Child_Command(ONLINE_LOOPBACK_PEER, args);
    std::vector<char*> argv;
    for (auto& text : argv_text)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        env_text.push_back(*e);
    env_text.insert(env_text.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& text : env_text)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    m_out = pipe_fds[0];
    fcntl(m_out, F_SETFL, O_NONBLOCK);
}

Peer_Process::~Peer_Process()
{
    Kill();
    if (m_out >= 0)
        close(m_out);
}

std::string Peer_Process::Read_Line(const std::vector<Online_Context*>& contexts, int timeout_ms)
{
    std::string line;
    Online_Test::Pump_Until(
        contexts,
        [&] {
            char chunk[256];
            ssize_t n = read(m_out, chunk, sizeof(chunk));
            if (n > 0)
                m_buffer.append(chunk, (size_t)n);
            size_t end = m_buffer.find('\n');
            if (end == std::string::npos)
                return false;
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        },
        timeout_ms);
    return line;
}

int Peer_Process::Wait(const std::vector<Online_Context*>& contexts, int timeout_ms)
{
    int code = -1;
    Online_Test::Pump_Until(
        contexts,
        [&] {
            int status = 0;
            if (m_pid < 0 || waitpid(m_pid, &status, WNOHANG) != m_pid)
                return false;
            m_pid = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        timeout_ms);
    return code;
}

void Peer_Process::Kill()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}
