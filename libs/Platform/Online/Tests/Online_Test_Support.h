// Shared fixture of the online layer tests: private folders, contexts, pumping until a condition holds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Poll_Until.h"
#include "Online/Online_Context.h"

/// Private rendezvous and preference folders per test, removed afterwards.
class Online_Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A config on this test's folders with short time-outs.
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
