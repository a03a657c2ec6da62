// Coop_Resume_Pair: two copies of the program playing one co-op game from input-frame files at the
// link's own time-out as players have it, whose client can be stopped for a while and go on; shared
// by the co-op program tests.
#pragma once

#include "Coop_Pair.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace Testing {

// About a minute of play each: runs, jumps and attacks, different for the two players so that their
// paths through the level differ.
inline const char* const Coop_Host_Frames = "tessery-input-frames 1\n"
                                            "30 idle\n"
                                            "8 x=1 jump jump_held\n"
                                            "90 x=1\n"
                                            "attack\n10 idle\n"
                                            "60 x=-1\n"
                                            "x=-1 jump jump_held\n20 x=-1 jump_held\n"
                                            "80 x=1\n"
                                            "end\n";
inline const char* const Coop_Client_Frames = "tessery-input-frames 1\n"
                                              "45 idle\n"
                                              "120 x=1\n"
                                              "jump jump_held\n25 jump_held\n"
                                              "attack\n5 idle\nattack\n"
                                              "70 x=-0.5\n"
                                              "end\n";

// The file repeated until it covers the steps (the feed holds still past its end).
inline std::string Coop_Repeated_Frames(const char* frames, unsigned steps)
{
    const std::string text(frames);
    const std::string body = text.substr(text.find('\n') + 1, text.rfind("end\n") - text.find('\n') - 1);
    std::string out = "tessery-input-frames 1\n";
    for (unsigned i = 0; i <= steps / 250; ++i)
        out += body;
    return out + "end\n";
}

// Every "Step_Hash: step N hash 0x..." line of a console, by step.
inline std::map<unsigned, std::string> Coop_Step_Hashes(const std::string& console)
{
    std::map<unsigned, std::string> hashes;
    static const std::regex line("Step_Hash: step ([0-9]+) hash (0x[0-9a-f]{8})");
    for (auto it = std::sregex_iterator(console.begin(), console.end(), line); it != std::sregex_iterator(); ++it)
        hashes[unsigned(std::stoul((*it)[1].str()))] = (*it)[2].str();
    return hashes;
}

// The link's own time-out as players have it (the tests' usual one is far longer), and what the
// online layer logs when it drops a link whose partner still holds its seat.
constexpr unsigned Coop_Link_Time_Out_Ms = 10000;
inline constexpr const char* Coop_Link_Dropped = "its seat is held, so it may come back";

// The last step whose hash the console logged (0: none).
inline unsigned Coop_Last_Hashed_Step(const std::string& console)
{
    const std::map<unsigned, std::string> hashes = Coop_Step_Hashes(console);
    return hashes.empty() ? 0 : hashes.rbegin()->first;
}

// A pair at the link's own time-out as players have it (not the tests' long one), on a clean
// link, each copy fed its frame file with every step hashed and compared.
struct Coop_Resume_Pair {
    // Starts both, each with its own further arguments; false (with the failure given) when either
    // could not start.
    bool Start(const std::string& name, const std::vector<std::string>& host_arguments,
               const std::vector<std::string>& client_arguments)
    {
        std::string error;
        if (!host.Prepare("coop_" + name + "_host_", error) || !client.Prepare("coop_" + name + "_client_", error)) {
            ADD_FAILURE() << error;
            return false;
        }
        host.Write_Stream();
        client.Write_Stream();
        std::ofstream(host.Dir() + "/host.frames") << Coop_Repeated_Frames(Coop_Host_Frames, 60000);
        std::ofstream(client.Dir() + "/client.frames") << Coop_Repeated_Frames(Coop_Client_Frames, 60000);
        const std::string online = host.Dir() + "/online";
        auto side = [&](Program_Run& run, const std::string& keys, const std::string& frames,
                        const std::vector<std::string>& more) {
            Program_Run::Options options =
                Coop_Options(run, keys, online,
                             {{"TESSERY_INPUT_FRAMES", run.Dir() + "/" + frames}, {"TESSERY_DRAW_EVERY", "4"},
                              {"TESSERY_ONLINE_LINK_TIMEOUT_MS", std::to_string(Coop_Link_Time_Out_Ms)}});
            options.arguments = {"-w:96", "-h:90"};
            options.arguments.insert(options.arguments.end(), more.begin(), more.end());
            return options;
        };
        host_pid = host.Start(side(host, Coop_Host_Keys, "host.frames", host_arguments));
        if (host_pid <= 0) {
            ADD_FAILURE() << "the host did not start";
            return false;
        }
        client_pid =
            Coop_Start_Client_When_Open(client, side(client, Coop_Client_Keys, "client.frames", client_arguments), online);
        return client_pid > 0;
    }

    // The client stops (a debugger, a suspended laptop) for the stop's length and, where that is
    // past the link's time-out, until the host has seen the link drop: a busy host may notice
    // seconds late, and a stop it never noticed would test nothing. False when it never did.
    bool Stop_Client(unsigned seconds)
    {
        const bool outlasts_link = seconds * 1000 > Coop_Link_Time_Out_Ms;
        return Stop_Client_Until(seconds, outlasts_link ? Coop_Link_Dropped : "", 0);
    }

    // The client stops for at least the stop's length, until the host's console holds the text
    // (when given) and then for `after_text` seconds more. False when the host never logged it.
    bool Stop_Client_Until(unsigned seconds, const std::string& host_text, unsigned after_text)
    {
        kill(client_pid, SIGSTOP);
        const auto stop_ends = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        const bool seen = Poll_Until(
            [&] {
                return std::chrono::steady_clock::now() >= stop_ends &&
                       (host_text.empty() || host.Console().find(host_text) != std::string::npos);
            },
            Coop_Phase_Time_Out);
        if (seen && after_text > 0) {
            const auto more_ends = std::chrono::steady_clock::now() + std::chrono::seconds(after_text);
            Poll_Until([&] { return std::chrono::steady_clock::now() >= more_ends; }, Coop_Phase_Time_Out);
        }
        kill(client_pid, SIGCONT);
        return seen;
    }

    // Both took the step, or either shows the network error screen first; true for the step.
    bool Both_Past(unsigned step)
    {
        const auto lost = [](Program_Run& run) { return run.Console().find("Screen_Network_Error") != std::string::npos; };
        const auto past = [step](Program_Run& run) { return Coop_Last_Hashed_Step(run.Console()) >= step; };
        return Poll_Until([&] { return (past(host) && past(client)) || lost(host) || lost(client); },
                          Coop_Phase_Time_Out) &&
               past(host) && past(client);
    }

    Program_Run host, client;
    pid_t host_pid = -1, client_pid = -1;
};

} // namespace Testing
