// Shared fixture of the online layer tests: private folders, contexts, pumping until a condition holds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Poll_Until.h"
#include "Online/Online_Context.h"

/// Private rendezvous and preference folders per test, removed afterwards.
class Online_Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A config on this test's folders: a short join time-out, and the link time-out below.
    Online_Config Make_Config() const;
    /// A new context on this test's folders.
    std::unique_ptr<Online_Context> Make_Context();
public:
    /// Runs callbacks of every context until `done` answers true; false after `timeout_ms`.
    static bool Pump_Until(const std::vector<Online_Context*>& contexts, const std::function<bool()>& done,
                           int timeout_ms = static_cast<int>(Testing::Poll_Time_Out.count()));
    /// Runs callbacks of every context for `ms` milliseconds.
    static void Pump_For(const std::vector<Online_Context*>& contexts, int ms);

protected:

    std::string m_root;
    std::string m_rendezvous;
    std::string m_pref;
    /// Long enough that a test process starved of the processors (a loaded machine, the sanitizers,
    /// the emulator) keeps its links; a test that waits for a link to drop sets a shorter one
    /// before it makes its contexts.
    JQZ_ORVO::u32 m_link_timeout_ms = 10000;
};

/// Two users of one process, a and b, each on its own context, and the peer-to-peer packets
/// between them.
class Online_Pair_Test : public Online_Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<Online_Context*> Both() { return {m_a.get(), m_b.get()}; }
    /// Sends text from one user to the other (which accepts the session with that user).
    static bool Send(Online_Context& from, Online_Context& to, const std::string& text,
                     P2P_Send send = P2P_Send_Reliable);
    /// Reads every readable packet of `context`.
    static std::vector<std::string> Drain(Online_Context& context);
    /// Reads every readable packet of `context`, with its sender.
    static std::vector<std::pair<CSteamID, std::string>> Drain_With_Senders(Online_Context& context);
    /// Each sends the other a packet, which accepts both sessions; each reads the one packet.
    void Link_Both_Ways();
    /// a opens a public lobby of two and b joins it; the lobby.
    void Open_Lobby_Of_Two(CSteamID& lobby);
    /// True while `context` holds a connected link with the other user.
    static bool Linked(Online_Context& context, Online_Context& other);
    /// b stops: only a runs, until its links to b have dropped at their time-out and b has been
    /// away for longer than that.
    void Stop_B_Until_A_Dropped_Its_Links();
    /// Both run and each sends the other a packet every round until each has heard the other.
    ::testing::AssertionResult Each_Hears_The_Other();

    std::unique_ptr<Online_Context> m_a, m_b;
};

/// A process started with the loopback peer program; killed at destruction when still running.
class Peer_Process {
public:
    /// Starts the peer with the given arguments and extra environment; reads its standard output.
    Peer_Process(const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~Peer_Process();
    /// Next output line, or "" after `timeout_ms` (pumping `contexts` meanwhile).
    std::string Read_Line(const std::vector<Online_Context*>& contexts, int timeout_ms);
    /// Waits for the exit; its code, or -1 after `timeout_ms` (pumping `contexts` meanwhile).
    int Wait(const std::vector<Online_Context*>& contexts, int timeout_ms);
    /// Kills the process at once.
    void Kill();

private:
    int m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};
