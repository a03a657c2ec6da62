// Shared fixture of the online layer tests.
#include "Online_Test_Support.h"
#include "Core/Child_Command.h"
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"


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
